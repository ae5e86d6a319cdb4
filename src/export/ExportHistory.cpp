/*
 * Keeps a record of export runs in an SQLite file in the settings folder, and builds and updates
 * the run records that the export fills in as it goes. Free functions shape a HistoryRun from the
 * request at its start, from the files and rows written, from the stamps and from the result at
 * its end. ExportHistory::save writes each version of that record: the first save, without an id,
 * adds a new run, and later saves with the returned id replace that run's record. The writer
 * connection and the last saved run are kept between saves, so that only the details that changed
 * are written again. Each reader opens its own connection and returns nothing while there is no
 * history file or no schema; a file found unreadable while saving is renamed aside and a new
 * history is started.
 */
#include "export/ExportHistory.h"

#include "env/DebugLog.h"
#include "export/ExportRun.h"
#include "platform/AppLocations.h"
#include "platform/Folders.h"
#include "platform/ProcessList.h"
#include "settings/Settings.h"
#include "sql/Sqlite.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>

#include <Version.h>

#include <algorithm>
#include <memory>

#include <pwd.h>
#include <unistd.h>

using db::sqlite::Connection;
using db::sqlite::Statement;

namespace {

// Wait up to 60 seconds for another program's lock on the history before an operation fails as
// busy.
const int BusyTimeoutMs = 60000;

// The statements that bring the schema from version i to version i + 1.
const QVector<QStringList> &schemaUpgrades()
{
    // The schema version is the count of these lists, 3 here, and a file at user_version v gets
    // lists v onward: a version 1 file gets the columns of the second list and the packed table of
    // the third.
    static const QVector<QStringList> upgrades = {
        {QStringLiteral("CREATE TABLE runs (id INTEGER PRIMARY KEY, program TEXT, started TEXT, ended TEXT, "
                        "user TEXT, host TEXT, version TEXT, data_folder TEXT, project_folder TEXT, "
                        "project_title TEXT, project_short TEXT, job_number TEXT, tasks INTEGER, tasks_by INTEGER, "
                        "materials INTEGER, materials_by INTEGER, status TEXT, reason TEXT, stamped_field TEXT)"),
         QStringLiteral("CREATE TABLE run_phases (run_id INTEGER NOT NULL REFERENCES runs(id), position INTEGER, "
                        "phase_id INTEGER, name TEXT, stamped INTEGER)"),
         QStringLiteral("CREATE TABLE run_totals (run_id INTEGER NOT NULL REFERENCES runs(id), kind TEXT, "
                        "rows INTEGER, quantity REAL, cost REAL)"),
         QStringLiteral("CREATE TABLE run_files (run_id INTEGER NOT NULL REFERENCES runs(id), position INTEGER, "
                        "path TEXT, size INTEGER, sha256 TEXT)"),
         QStringLiteral("CREATE TABLE run_rows (run_id INTEGER NOT NULL REFERENCES runs(id), position INTEGER, "
                        "phase_id INTEGER, phase_name TEXT, type TEXT, code TEXT, name TEXT, quantity REAL, "
                        "cost REAL)"),
         QStringLiteral("CREATE INDEX run_phases_by_run ON run_phases(run_id)"),
         QStringLiteral("CREATE INDEX run_phases_by_phase ON run_phases(phase_id)"),
         QStringLiteral("CREATE INDEX run_totals_by_run ON run_totals(run_id)"),
         QStringLiteral("CREATE INDEX run_files_by_run ON run_files(run_id)"),
         QStringLiteral("CREATE INDEX run_rows_by_run ON run_rows(run_id)")},
        // A run's record is kept from its start, with the step it reached and its files' temporary names.
        {QStringLiteral("ALTER TABLE runs ADD COLUMN inbox TEXT"),
         QStringLiteral("ALTER TABLE runs ADD COLUMN process TEXT"),
         QStringLiteral("ALTER TABLE runs ADD COLUMN step TEXT"),
         QStringLiteral("ALTER TABLE runs ADD COLUMN login TEXT"),
         QStringLiteral("ALTER TABLE run_files ADD COLUMN temporary TEXT"),
         QStringLiteral("CREATE INDEX runs_by_status ON runs(status)")},
        // A run's rows in one value (packedRows), written and read far faster than a record each.
        {QStringLiteral("CREATE TABLE run_rows_packed (run_id INTEGER PRIMARY KEY REFERENCES runs(id), "
                        "row_count INTEGER, rows BLOB)")},
    };
    return upgrades;
}

// insertRun binds and runFromRow reads the columns in this order, so a column added here must be
// added in both and counted in RunColumnCount.
const char *const RunColumns = "id, program, started, ended, user, host, version, data_folder, project_folder, "
                               "project_title, project_short, job_number, tasks, tasks_by, materials, materials_by, "
                               "status, reason, stamped_field, inbox, process, step, login";
// The number of names in RunColumns.
const int RunColumnCount = 23;

// Stored as UTC ISO text, so comparing the texts orders them in time, as the started >= ? filter
// in runs() relies on.
QString isoText(const QDateTime &when) { return when.toUTC().toString(Qt::ISODate); }

QDateTime fromIsoText(const QVariant &text) { return QDateTime::fromString(text.toString(), Qt::ISODate); }

// Reads the schema version kept in the file's header, which is 0 for a file whose schema was never
// set.
int userVersion(Connection &db)
{
    Statement statement = db.prepare(QStringLiteral("PRAGMA user_version"));
    statement.step();
    return statement.columnValue(0).toInt();
}

// A file newer than this program is refused rather than written in a schema it does not know;
// older versions are upgraded.
void requireKnownVersion(int version, const QString &fileName)
{
    if (version > ExportHistory::schemaVersion())
        throw db::DbError(QStringLiteral("The export history %1 has schema version %2; this program knows "
                                         "versions up to %3 and leaves it as it is.")
                              .arg(fileName)
                              .arg(version)
                              .arg(ExportHistory::schemaVersion()));
}

// Brings the schema to the current version in one transaction; another copy that got
// there first leaves nothing to do.
void upgradeSchema(Connection &db, const QString &fileName)
{
    // Checked once outside a transaction, so an up-to-date history costs no write lock.
    if (userVersion(db) == ExportHistory::schemaVersion())
        return;
    db::sqlite::Transaction transaction(db);
    // Read again inside the transaction, because another program may have upgraded the file
    // between the first check and this one.
    const int version = userVersion(db);
    requireKnownVersion(version, fileName);
    for (int step = version; step < ExportHistory::schemaVersion(); ++step)
        for (const QString &sql : schemaUpgrades().at(step))
            db.exec(sql);
    // user_version takes no bound parameter, so the number is put into the statement text.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(ExportHistory::schemaVersion()));
    transaction.commit();
}

// A link under the history's name, or under one of its journal files' names, would make
// the history be written wherever it points.
void refuseLinks(const QString &fileName)
{
    // The empty suffix checks the history itself; the others are the files SQLite keeps beside it
    // for the WAL and rollback journals.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QFileInfo file(fileName + QLatin1String(suffix));
        if (file.isSymLink())
            throw db::DbError(QStringLiteral("%1 is a symbolic link (to %2); it is not followed, so that nothing is "
                                             "written outside the settings folder. Remove the link.")
                                  .arg(file.filePath(), file.symLinkTarget()));
    }
}

std::unique_ptr<Connection> openHistory(const QString &fileName)
{
    // Checked before any connection is made, because opening would already create the files or
    // follow the links.
    refuseLinks(fileName);
    const QString folder = QFileInfo(fileName).absolutePath();
    makeUserFolder(folder);
    // Found out before the connection is made, because opening creates the file.
    const bool created = !QFileInfo::exists(fileName);
    auto db = std::make_unique<Connection>(fileName);
    db->setBusyTimeout(BusyTimeoutMs);
    // Holds only until writer() sets synchronous for the save, so it covers the creation of the
    // schema below.
    if (created) // a new history holds nothing yet that a power cut could lose
        db->exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // WAL needs memory shared between the programs, which a network file system does not give.
    db->exec(isOnNetworkFileSystem(folder) ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                           : QStringLiteral("PRAGMA journal_mode=WAL"));
    if (created) // its journal files take its permissions
        shareWithFolderGroup(fileName);
    // Also runs for a file just created, which takes it from version 0 to the current version.
    upgradeSchema(*db, fileName);
    return db;
}

// Moves an unreadable history and its journal files to a dated name; the name, empty
// when the file could not be moved.
QString setAside(const QString &fileName)
{
    // The suffix is the current UTC time to the second, as yyyyMMdd-HHmmss.
    const QString aside =
        fileName + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
    // If the history itself cannot be renamed, nothing is moved and the caller reports the
    // failure.
    if (!QFile::rename(fileName, aside))
        return QString();
    // The results of these renames are not checked; each journal file moves under the same new
    // name with its own suffix.
    for (const char *suffix : {"-wal", "-shm"})
        QFile::rename(fileName + QLatin1String(suffix), aside + QLatin1String(suffix));
    return aside;
}

// Values bound by their own types, without a variant for each: texts as UTF-8, flags as 1 or 0.
void bindValue(Statement &statement, int index, const QString &text) { statement.bindText(index, QStringView(text)); }

void bindValue(Statement &statement, int index, qint64 value) { statement.bindInteger(index, value); }

void bindValue(Statement &statement, int index, int value) { statement.bindInteger(index, value); }

void bindValue(Statement &statement, int index, bool value) { statement.bindInteger(index, value ? 1 : 0); }

void bindValue(Statement &statement, int index, double value) { statement.bindReal(index, value); }

// The values bound to the statement's parameters in order, from the parameter first on.
template <class... Values> void bindValuesFrom(Statement &statement, int first, const Values &...values)
{
    // Starts one below first because the fold pre-increments, and the comma fold binds left to
    // right: bindValuesFrom(s, 2, a, b) binds a to 2 and b to 3.
    int index = first - 1;
    (bindValue(statement, ++index, values), ...);
}

template <class... Values> void bindValues(Statement &statement, const Values &...values)
{
    bindValuesFrom(statement, 1, values...);
}

// A new run gets the next id; a run with an id replaces the record of that id.
qint64 insertRun(Connection &db, const HistoryRun &run)
{
    // The placeholders come out as one "?" followed by 22 ", ?", which makes 23 in all.
    Statement insert =
        db.prepare(QStringLiteral("INSERT OR REPLACE INTO runs (%1) VALUES (?%2)")
                       .arg(QLatin1String(RunColumns), QStringLiteral(", ?").repeated(RunColumnCount - 1)));
    // A null id lets SQLite pick the next rowid; with OR REPLACE, an existing id overwrites that
    // run's record instead of raising a conflict.
    insert.bind(1, run.id > 0 ? QVariant(run.id) : QVariant());
    bindValuesFrom(insert, 2, run.program, isoText(run.started), isoText(run.ended), run.user, run.host, run.version,
                   run.dataFolder, run.projectFolder, run.projectTitle, run.projectShort, run.jobNumber, run.tasks,
                   run.tasksBy, run.materials, run.materialsBy, run.status, run.reason, run.stampedField, run.inbox,
                   run.process, run.step, run.login);
    insert.step();
    // The rowid of the row just inserted or replaced: the id that was given, or the new one.
    return db.lastInsertRowId();
}

// The version a file has once the third upgrade list, which creates run_rows_packed, has run;
// readDetails looks for packed rows only from this version on.
const int PackedRowsVersion = 3; // the schema from which a run's rows are packed
// A packed row: its phase id and the places of its four texts (32 bits each), quantity and cost.
const int PackedRowBytes = 5 * 4 + 2 * 8;

// A run's rows in one value, as a data stream of a fixed version writes it: the distinct texts of
// the rows in UTF-8, then each row's phase id, the texts of its phase name, type, code and name by
// their places in that list, its quantity and cost. A run's rows share few texts.
QByteArray packedRows(const QVector<ExportRow> &rows)
{
    QHash<QString, quint32> places;
    QVector<QString> texts;
    // Returns the index of text in texts and appends it the first time it is seen, so rows that
    // share type "A" store that text once and each row keeps only its place.
    const auto place = [&](const QString &text) {
        const auto found = places.constFind(text);
        if (found != places.constEnd())
            return *found;
        texts.append(text);
        return places[text] = quint32(texts.size() - 1);
    };
    // Each row as a data stream writes it, big-endian, but into bytes sized once.
    QByteArray rowBytes(rows.size() * PackedRowBytes, Qt::Uninitialized);
    char *at = rowBytes.data();
    // Writes value big-endian at the cursor and moves it on by the value's size, 4 bytes for the
    // integers and 8 for the doubles, the same layout that QDataStream reads back in unpackedRows.
    const auto put = [&at](auto value) {
        qToBigEndian(value, at);
        at += sizeof value;
    };
    for (const ExportRow &r : rows) {
        put(qint32(r.phaseId));
        for (const QString *text : {&r.phaseName, &r.type, &r.code, &r.name})
            put(place(*text));
        put(r.quantity);
        put(r.cost);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed so that a history written now reads the same under a later Qt.
    out.setVersion(QDataStream::Qt_6_0);
    // The header holds the count of texts, each text as a QByteArray (its length, then its bytes),
    // and then the row count; the fixed-size rows follow with no length of their own.
    out << quint32(texts.size());
    for (const QString &text : texts)
        out << text.toUtf8();
    out << quint32(rows.size());
    return bytes + rowBytes;
}

QVector<ExportRow> unpackedRows(const QByteArray &bytes, const QString &fileName, qint64 id)
{
    // Reads back what packedRows wrote, in the same order and with the same stream version.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 textCount = 0, rowCount = 0;
    in >> textCount;
    QVector<QString> texts;
    // The loop stops on a bad status, so a damaged count does not keep reading past the end of the
    // data.
    for (quint32 i = 0; i < textCount && in.status() == QDataStream::Ok; ++i) {
        QByteArray text;
        in >> text;
        texts.append(QString::fromUtf8(text));
    }
    in >> rowCount;
    QVector<ExportRow> rows;
    // The row count comes from the stored bytes, so the reservation is capped at the rows the blob
    // could hold at 36 bytes each; a damaged count near four billion reserves no more than that.
    rows.reserve(int(std::min<qint64>(rowCount, bytes.size() / PackedRowBytes)));
    const auto text = [&](quint32 place) { return place < quint32(texts.size()) ? texts.at(int(place)) : QString(); };
    for (quint32 i = 0; i < rowCount && in.status() == QDataStream::Ok; ++i) {
        qint32 phaseId = 0;
        quint32 phaseName = 0, type = 0, code = 0, name = 0;
        double quantity = 0, cost = 0;
        in >> phaseId >> phaseName >> type >> code >> name >> quantity >> cost;
        // A place past the end of the text list marks the stream corrupt, which ends the loop and
        // makes the throw below report the run as damaged.
        if (std::max({phaseName, type, code, name}) >= quint32(texts.size()))
            in.setStatus(QDataStream::ReadCorruptData);
        rows.append({phaseId, text(phaseName), text(type), text(code), text(name), quantity, cost});
    }
    // Too few bytes show as a bad status and surplus bytes as not at end; in both cases the run's
    // rows are refused whole rather than returned in part.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        throw db::DbError(QStringLiteral("The export history %1 cannot be read: the rows of run %2 are damaged")
                              .arg(fileName)
                              .arg(id));
    return rows;
}

// The detail tables a save writes: all of them for a run new to the history; else those whose
// details differ from the run as saved before (its rows only when asked to).
struct Details {
    // The defaults write every detail, as for a new run or for a history just started again.
    bool phases = true, totals = true, files = true, rows = true;
};

// saved is the run this object saved last. Example: run 7 saved again with the same phases and
// files but new totals, and without asking for rows, writes only run_totals again.
Details detailsToWrite(const HistoryRun &run, ExportHistory::Rows rows, const HistoryRun *saved)
{
    Details write;
    // Rows are written for a new run, and for a run already saved only when the caller asks.
    write.rows = run.id <= 0 || rows == ExportHistory::Rows::Write;
    // The comparison with the last save is made only when it is the same run; for any other run,
    // every detail except the rows is written again.
    if (saved && run.id > 0 && saved->id == run.id) {
        write.phases = run.phases != saved->phases;
        write.totals = run.totals != saved->totals;
        write.files = run.files != saved->files;
    }
    return write;
}

void deleteDetails(Connection &db, qint64 id, const Details &write)
{
    // Both row tables are cleared together, so a run written again leaves no old per-row records
    // that readDetails could fall back on.
    const std::pair<const char *, bool> tables[] = {{"run_phases", write.phases},
                                                    {"run_totals", write.totals},
                                                    {"run_files", write.files},
                                                    {"run_rows", write.rows},
                                                    {"run_rows_packed", write.rows}};
    for (const auto &[table, written] : tables) {
        if (!written)
            continue;
        // Table names cannot be bound, so each goes into the text; they come only from the list
        // above.
        Statement remove = db.prepare(QStringLiteral("DELETE FROM %1 WHERE run_id = ?").arg(QLatin1String(table)));
        remove.bindInteger(1, id);
        remove.step();
    }
}

// One row per item into a table of run details, the statement prepared once; bindItem(insert,
// position, item) binds the values of each.
template <class Item, class BindItem>
void insertEach(Connection &db, const QString &sql, const QVector<Item> &items, BindItem bindItem)
{
    // Prepared once and reset before each item so that it can run again; every parameter is bound
    // again for each item.
    Statement insert = db.prepare(sql);
    for (int i = 0; i < items.size(); ++i) {
        insert.reset();
        bindItem(insert, i, items.at(i));
        insert.step();
    }
}

void insertDetails(Connection &db, qint64 id, const HistoryRun &run, const Details &write)
{
    if (write.phases)
        insertEach(db, QStringLiteral("INSERT INTO run_phases VALUES (?, ?, ?, ?, ?)"), run.phases,
                   [&](Statement &insert, int i, const HistoryPhase &p) {
                       // The item's index is stored as its position, which keeps the phases in the
                       // order of run.phases.
                       bindValues(insert, id, i, p.id, p.name, p.stamped);
                   });
    if (write.totals)
        insertEach(db, QStringLiteral("INSERT INTO run_totals VALUES (?, ?, ?, ?, ?)"), run.totals,
                   [&](Statement &insert, int, const HistoryTotal &t) {
                       // run_totals has no position column; its order is kept by rowid, which
                       // readDetails sorts on.
                       bindValues(insert, id, t.kind, t.rows, t.quantity, t.cost);
                   });
    if (write.files)
        insertEach(db,
                   QStringLiteral("INSERT INTO run_files (run_id, position, path, size, sha256, temporary) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   run.files, [&](Statement &insert, int i, const HistoryFile &f) {
                       bindValues(insert, id, i, f.path, f.size, f.sha256, f.temporary);
                   });
    // With no rows nothing is packed, and deleteDetails has already emptied both row tables, so
    // the run reads back with no rows.
    if (!write.rows || run.rows.isEmpty())
        return;
    Statement insert = db.prepare(QStringLiteral("INSERT INTO run_rows_packed VALUES (?, ?, ?)"));
    const QByteArray packed = packedRows(run.rows);
    // The row count is stored beside the blob as its own column.
    bindValues(insert, id, int(run.rows.size()));
    insert.bindBlob(3, packed);
    insert.step();
}

// Columns are read in RunColumns order; flags were stored as 1 or 0 and come back as bools.
HistoryRun runFromRow(const Statement &s)
{
    HistoryRun run;
    int c = 0;
    run.id = s.columnValue(c++).toLongLong();
    run.program = s.columnValue(c++).toString();
    run.started = fromIsoText(s.columnValue(c++));
    run.ended = fromIsoText(s.columnValue(c++));
    run.user = s.columnValue(c++).toString();
    run.host = s.columnValue(c++).toString();
    run.version = s.columnValue(c++).toString();
    run.dataFolder = s.columnValue(c++).toString();
    run.projectFolder = s.columnValue(c++).toString();
    run.projectTitle = s.columnValue(c++).toString();
    run.projectShort = s.columnValue(c++).toString();
    run.jobNumber = s.columnValue(c++).toString();
    run.tasks = s.columnValue(c++).toInt() != 0;
    run.tasksBy = s.columnValue(c++).toInt();
    run.materials = s.columnValue(c++).toInt() != 0;
    run.materialsBy = s.columnValue(c++).toInt();
    run.status = s.columnValue(c++).toString();
    run.reason = s.columnValue(c++).toString();
    run.stampedField = s.columnValue(c++).toString();
    run.inbox = s.columnValue(c++).toString();
    run.process = s.columnValue(c++).toString();
    run.step = s.columnValue(c++).toString();
    run.login = s.columnValue(c++).toString();
    return run;
}

// Sorting by rowid returns the details in the order insertDetails wrote them.
Statement detailsOf(Connection &db, const QString &columns, const QString &table, qint64 id)
{
    Statement statement =
        db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE run_id = ? ORDER BY rowid").arg(columns, table));
    statement.bindInteger(1, id);
    return statement;
}

void readDetails(Connection &db, const QString &fileName, HistoryRun &run)
{
    Statement phases = detailsOf(db, QStringLiteral("phase_id, name, stamped"), QStringLiteral("run_phases"), run.id);
    while (phases.step())
        run.phases.append(
            {phases.columnValue(0).toInt(), phases.columnValue(1).toString(), phases.columnValue(2).toInt() != 0});
    Statement totals =
        detailsOf(db, QStringLiteral("kind, rows, quantity, cost"), QStringLiteral("run_totals"), run.id);
    while (totals.step())
        run.totals.append({totals.columnValue(0).toString(), totals.columnValue(1).toInt(),
                           totals.columnValue(2).toDouble(), totals.columnValue(3).toDouble()});
    Statement files =
        detailsOf(db, QStringLiteral("path, size, sha256, temporary"), QStringLiteral("run_files"), run.id);
    while (files.step())
        run.files.append({files.columnValue(0).toString(), files.columnValue(1).toLongLong(),
                          files.columnValue(2).toString(), files.columnValue(3).toString()});
    // Files below the packed version have no run_rows_packed table, so the query is made only from
    // that version on.
    if (userVersion(db) >= PackedRowsVersion) {
        Statement packed = detailsOf(db, QStringLiteral("rows"), QStringLiteral("run_rows_packed"), run.id);
        // When a packed value is present, it holds all of the run's rows.
        if (packed.step()) {
            run.rows = unpackedRows(packed.columnBytes(0), fileName, run.id);
            return;
        }
    }
    // A run recorded before the rows were packed has a record for each.
    Statement rows = detailsOf(db, QStringLiteral("phase_id, phase_name, type, code, name, quantity, cost"),
                               QStringLiteral("run_rows"), run.id);
    while (rows.step())
        run.rows.append({rows.columnValue(0).toInt(), rows.columnValue(1).toString(), rows.columnValue(2).toString(),
                         rows.columnValue(3).toString(), rows.columnValue(4).toString(), rows.columnValue(5).toDouble(),
                         rows.columnValue(6).toDouble()});
}

// The history to read, or null when there is none yet.
std::unique_ptr<Connection> openForReading(const QString &fileName)
{
    // Unlike openHistory, a missing file is not created here: no history simply means no runs.
    refuseLinks(fileName);
    if (!QFileInfo::exists(fileName))
        return nullptr;
    auto db = std::make_unique<Connection>(fileName);
    db->setBusyTimeout(BusyTimeoutMs);
    int version = 0;
    // The first read is where a file that is not a database fails; the error is thrown again with
    // the file's name.
    try {
        version = userVersion(*db);
    } catch (const db::DbError &e) {
        throw db::DbError(QStringLiteral("The export history %1 cannot be read: %2").arg(fileName, e.message()));
    }
    requireKnownVersion(version, fileName);
    // Version 0 is a file with no schema yet, which is read as no history.
    if (version == 0)
        return nullptr;
    return db;
}

HistoryFile fileRecord(const QString &path, const QString &sha256)
{
    // The size is taken from the file as it is at the time of the call; the temporary name is left
    // empty.
    return {path, QFileInfo(path).size(), sha256, QString()};
}

QString canonicalFolder(const QString &folder)
{
    // An existing folder is resolved through links to a single spelling, so lastDoneRunIds finds
    // runs recorded under another path to the same folder; a folder that does not exist is only
    // made absolute.
    const QFileInfo info(folder);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

QString loginName()
{
    // The account name of the effective user id, or USER from the environment when the system has
    // no entry for that id.
    const struct passwd *account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : qEnvironmentVariable("USER");
}

QString userName(const QString &quarvexUser)
{
    // The name given in the request, or the USER environment variable when that is empty.
    return quarvexUser.isEmpty() ? qEnvironmentVariable("USER") : quarvexUser;
}

} // namespace

HistoryRun startHistoryRun(const ExportRequest &request, const QVector<PhaseEntry> &phases)
{
    // The record saved at a run's start: its status is "running" and its step is "started", with
    // its process tag, which finishHistoryRun clears. It has no id, so its first save adds it.
    HistoryRun run;
    run.program = QCoreApplication::applicationName();
    run.started = QDateTime::currentDateTimeUtc();
    run.user = userName(request.userName);
    run.login = loginName();
    run.host = QSysInfo::machineHostName();
    run.version = QString::fromLatin1(version::kFileVersion);
    run.dataFolder = request.dataFolder;
    run.projectFolder = canonicalFolder(request.projectPath);
    run.projectTitle = request.projectName;
    run.projectShort = request.projectShort;
    run.jobNumber = request.jobNumber;
    QHash<QString, QString> names; // of the first entry of each id, by its text
    // When an id appears twice, the first entry's name wins: entries (12, "Roof") and (12, "Roof
    // 2") give id "12" the name "Roof".
    for (const PhaseEntry &phase : phases)
        if (const QString id = QString::number(phase.id); !names.contains(id))
            names.insert(id, phase.name);
    // Phases follow the request's order and start unstamped; an id missing from phases gets an
    // empty name, and an id that is not a number is stored as 0.
    for (const QString &id : request.phaseIds)
        run.phases.append({id.toInt(), names.value(id), false});
    run.tasks = request.tasks;
    run.tasksBy = int(request.tasksBy);
    run.materials = request.materials;
    run.materialsBy = int(request.materialsBy);
    run.inbox = inboxFolder(request);
    run.status = QStringLiteral("running");
    run.process = processTag();
    run.step = QStringLiteral("started");
    return run;
}

QString historyStatusText(ExportStatus status)
{
    // The three refusal statuses all become "refused"; Failed, and any value not listed here, give
    // "failed".
    switch (status) {
    case ExportStatus::Done: return QStringLiteral("done");
    case ExportStatus::Cancelled: return QStringLiteral("cancelled");
    case ExportStatus::Refused:
    case ExportStatus::FilesWaiting:
    case ExportStatus::NamesInUse: return QStringLiteral("refused");
    case ExportStatus::NothingToExport: return QStringLiteral("nothing");
    case ExportStatus::Failed: break;
    }
    return QStringLiteral("failed");
}

QVector<HistoryTotal> rowTotals(const QVector<ExportRow> &rows)
{
    QVector<HistoryTotal> totals;
    // Totals are made for type "A", then "M", in one pass over the rows each; a type with no rows
    // gets no total, and rows of other types are counted in neither. Example: A rows of quantity 2
    // at cost 10 and quantity 3 at cost 5 give one total, A, with 2 rows, quantity 5 and cost 15.
    for (const char *kind : {"A", "M"}) {
        HistoryTotal total{QLatin1String(kind), 0, 0, 0};
        for (const ExportRow &row : rows)
            if (row.type == QLatin1String(kind)) {
                ++total.rows;
                total.quantity += row.quantity;
                total.cost += row.cost;
            }
        if (total.rows > 0)
            totals.append(total);
    }
    return totals;
}

void finishHistoryRun(HistoryRun &run, const ExportResult &result)
{
    run.ended = QDateTime::currentDateTimeUtc();
    // Clearing process and step marks the run as no longer in progress; the reason is folded onto
    // one line.
    run.process.clear();
    run.step.clear();
    run.status = historyStatusText(result.status);
    run.reason = result.reason.simplified();
    // Rows, totals and files are replaced only for a finished export; otherwise whatever
    // addFilesToHistoryRun put there is kept.
    if (result.status != ExportStatus::Done)
        return;
    run.rows = result.rows;
    run.totals = rowTotals(result.rows);
    run.files = {fileRecord(result.xlsPath, result.xlsSha256), fileRecord(result.csvPath, result.csvSha256)};
}

void addFilesToHistoryRun(HistoryRun &run, const QVector<WrittenFile> &files, const QVector<ExportRow> &rows)
{
    // The files are replaced by those just written, temporary names included, and the totals are
    // counted from the rows given.
    run.files.clear();
    for (const WrittenFile &file : files)
        run.files.append({file.path, file.size, file.sha256, file.temporary});
    run.rows = rows;
    run.totals = rowTotals(rows);
}

void addStampsToHistoryRun(HistoryRun &run, const StampChoice &choice, const StampResult &stamps)
{
    // The end time moves on even when nothing was stamped.
    run.ended = QDateTime::currentDateTimeUtc();
    if (!choice.any())
        return;
    QStringList fields;
    if (choice.milestone)
        fields << milestoneColumnName(choice.mileIndex);
    if (choice.reference)
        fields << QStringLiteral("REFERENCE");
    // With both choices, the field reads as the milestone column's name, then "+", then REFERENCE.
    run.stampedField = fields.join(QLatin1Char('+'));
    // Each phase's flag is set again from this result, which clears any phase not stamped this
    // time; markStamped only ever adds.
    for (HistoryPhase &phase : run.phases)
        phase.stamped = stamps.stamped.contains(QString::number(phase.id));
}

void markStamped(HistoryRun &run, const QStringList &phaseIds)
{
    // Flags already set are kept, and the phases listed are added, matched by the phase id as
    // text.
    for (HistoryPhase &phase : run.phases)
        phase.stamped = phase.stamped || phaseIds.contains(QString::number(phase.id));
}

QString historyFilePath() { return settingsFolder() + QStringLiteral("/history.db"); }

ExportHistory::ExportHistory(QString fileName) : m_fileName(std::move(fileName)) {}

ExportHistory::~ExportHistory() = default;
ExportHistory::ExportHistory(ExportHistory &&) noexcept = default;
ExportHistory &ExportHistory::operator=(ExportHistory &&) noexcept = default;

Connection &ExportHistory::writer(Durability durability)
{
    // The connection is opened on first use and kept for later saves.
    if (!m_writer)
        m_writer = openHistory(m_fileName);
    // Set on every call, so each save gets the durability it asks for: NORMAL for Deferred, FULL
    // otherwise.
    m_writer->exec(durability == Durability::Deferred ? QStringLiteral("PRAGMA synchronous=NORMAL")
                                                      : QStringLiteral("PRAGMA synchronous=FULL"));
    return *m_writer;
}

// There is one upgrade list per version, so the current version is their count.
int ExportHistory::schemaVersion() { return int(schemaUpgrades().size()); }

namespace {

qint64 writeRun(Connection &db, const HistoryRun &run, const Details &write)
{
    // All of a save's deletes and inserts run in one transaction, so a failure part way leaves the
    // run's record as it was.
    db::sqlite::Transaction transaction(db);
    // A new run has no details to delete.
    if (run.id > 0)
        deleteDetails(db, run.id, write);
    const qint64 id = insertRun(db, run);
    insertDetails(db, id, run, write);
    transaction.commit();
    return id;
}

} // namespace

// A history found unreadable or damaged, when it is opened or while the run is written, is set
// aside once and the run written into a new one.
qint64 ExportHistory::save(const HistoryRun &run, QStringList &messages, Rows rows, Durability durability)
{
    qint64 id = 0;
    // Only the messages this call adds are sent to the debug log at the end.
    const int logged = int(messages.size());
    try {
        try {
            Connection &db = writer(durability);
            id = writeRun(db, run, detailsToWrite(run, rows, &m_saved));
        } catch (const db::sqlite::SqliteError &e) {
            // Any SQLite error here drops the connection and the last saved run, so the next save
            // reopens the file and writes every detail.
            m_writer.reset();
            m_saved = {};
            // Other SQLite errors leave this handler unchanged.
            if (!e.unreadableFile())
                throw;
            const QString aside = setAside(m_fileName);
            // Through the outer handler, this becomes the message "...: it cannot be read (...)
            // nor set aside".
            if (aside.isEmpty())
                throw db::DbError(QStringLiteral("it cannot be read (%1) nor set aside").arg(e.message()));
            messages << QStringLiteral("The export history %1 could not be read (%2); it was set aside as %3 and a "
                                       "new history started.")
                            .arg(m_fileName, e.message(), aside);
            // The new history holds none of the run's details, so all of them are written, rows
            // included.
            id = writeRun(writer(durability), run, Details());
        }
        // Kept with the id it got, so a later save of the same run can skip the details that have
        // not changed.
        m_saved = run;
        m_saved.id = id;
    } catch (const db::DbError &e) {
        // A failure to record the run is added to messages and returns id 0 instead of being
        // thrown.
        m_writer.reset();
        m_saved = {};
        messages << QStringLiteral("The export run was not recorded in the export history %1: %2")
                        .arg(m_fileName, e.message());
    }
    for (int i = logged; i < messages.size(); ++i)
        debugLog(messages.at(i));
    return id;
}

QStringList ExportHistory::record(const HistoryRun &run)
{
    QStringList messages;
    HistoryRun added = run;
    // The id is cleared, so the run is always added as a new record with all its details.
    added.id = 0;
    save(added, messages);
    return messages;
}

QVector<HistoryRun> ExportHistory::unfinishedRuns() const
{
    const std::unique_ptr<Connection> db = openForReading(m_fileName);
    if (!db)
        return {};
    // Runs still marked "running", which were started and never finished; their details are read
    // once the select has stepped through every row.
    Statement select = db->prepare(
        QStringLiteral("SELECT %1 FROM runs WHERE status = 'running' ORDER BY id").arg(QLatin1String(RunColumns)));
    QVector<HistoryRun> runs;
    while (select.step())
        runs.append(runFromRow(select));
    for (HistoryRun &run : runs)
        readDetails(*db, m_fileName, run);
    return runs;
}

QVector<HistoryRun> ExportHistory::runs(const HistoryQuery &query) const
{
    const std::unique_ptr<Connection> db = openForReading(m_fileName);
    if (!db)
        return {};
    Statement select = db->prepare(
        QStringLiteral("SELECT %1 FROM runs WHERE started >= ? ORDER BY id DESC").arg(QLatin1String(RunColumns)));
    select.bind(1, query.since.isValid() ? isoText(query.since) : QString());
    QVector<HistoryRun> runs;
    // The limit counts only the runs kept after the project title filter, which ignores case; a
    // limit of 0 or less means no limit.
    while ((query.limit <= 0 || runs.size() < query.limit) && select.step()) {
        HistoryRun run = runFromRow(select);
        if (query.projectTitle.isEmpty() || run.projectTitle.compare(query.projectTitle, Qt::CaseInsensitive) == 0)
            runs.append(run);
    }
    for (HistoryRun &run : runs)
        readDetails(*db, m_fileName, run);
    return runs;
}

QHash<int, qint64> ExportHistory::lastDoneRunIds(const QString &projectFolder) const
{
    QHash<int, qint64> ids;
    const std::unique_ptr<Connection> db = openForReading(m_fileName);
    if (!db)
        return ids;
    // For each phase, the highest id among the done runs of this project folder that included that
    // phase.
    Statement select = db->prepare(QStringLiteral("SELECT p.phase_id, MAX(r.id) FROM runs AS r JOIN run_phases AS p "
                                                  "ON p.run_id = r.id WHERE r.status = 'done' AND r.project_folder = ? "
                                                  "GROUP BY p.phase_id"));
    // Given the same canonical spelling that startHistoryRun stored.
    select.bind(1, canonicalFolder(projectFolder));
    while (select.step())
        ids.insert(select.columnValue(0).toInt(), select.columnValue(1).toLongLong());
    return ids;
}

HistoryRun ExportHistory::run(qint64 id) const
{
    const std::unique_ptr<Connection> db = openForReading(m_fileName);
    // An empty run is returned when there is no history or no run with that id.
    if (!db)
        return {};
    Statement select = db->prepare(QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(QLatin1String(RunColumns)));
    select.bindInteger(1, id);
    if (!select.step())
        return {};
    HistoryRun run = runFromRow(select);
    readDetails(*db, m_fileName, run);
    return run;
}

/*
 * Loads Paradox table files into one in-memory SQLite database and keeps, per absolute path, the
 * loaded table, the file stamp its bytes were read at and which columns were filled. table()
 * reuses an entry only while its stamp matches and every field the statement uses is filled.
 * Otherwise it reads the raw records and store() rebuilds that SQL table under the same SQL name.
 * Column declared types carry each field's Paradox type and size, so fieldFromDeclaredType can
 * recover them. forget() and updateRecords() mark an entry stale, which makes the next table()
 * read the file again.
 */
#include "sql/TableCache.h"

#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/ParadoxValue.h"
#include "paradox/TableReadScope.h"
#include "sql/Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace db {

namespace {

// SQLite takes a column's affinity from words in its declared type, so the leading word chosen
// here sets it: integer types and Logical get INT, other numeric types REAL, everything else TEXT.
const char *affinity(FieldType type)
{
    if (isIntegerType(type) || type == FieldType::Logical)
        return "INT";
    if (isNumeric(type))
        return "REAL";
    return "TEXT";
}

// Embedded quotes are doubled, so a"b becomes "a""b".
QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

TableCache::TableCache() = default;
TableCache::~TableCache() = default;

sqlite::Connection &TableCache::connection()
{
    if (!m_connection) {
        // The connection is made on first use; clear() drops it, so the next call starts an empty
        // database.
        m_connection = std::make_unique<sqlite::Connection>();
        // The database lives in memory; so do the sorts and DISTINCTs of its statements, which
        // would otherwise spill hundreds of megabytes into temporary files on a large estimate.
        m_connection->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    }
    return *m_connection;
}

void TableCache::clear()
{
    // Entries name tables inside the connection's database, so both go together.
    m_entries.clear();
    m_connection.reset();
}

QString TableCache::declaredType(const FieldDef &field)
{
    // A field of affinity INT whose type converts to 3 and whose size is 4 gives "INT_PX3_4".
    return QStringLiteral("%1_PX%2_%3").arg(QLatin1String(affinity(field.type))).arg(int(field.type)).arg(field.size);
}

bool TableCache::fieldFromDeclaredType(const QString &declared, FieldDef &field)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]+_PX(\\d+)_(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(declared);
    // Only the shape declaredType makes is accepted, and type numbers above Bytes are refused; on
    // false the field is left untouched.
    if (!match.hasMatch() || match.captured(1).toInt() > int(FieldType::Bytes))
        return false;
    field.type = FieldType(match.captured(1).toInt());
    field.size = match.captured(2).toInt();
    return true;
}

ColumnUse::ColumnUse(const QString &statement) : m_all(false)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    // Every identifier-like word counts, including words inside string literals, which can only
    // add fields, never drop one.
    for (auto it = word.globalMatch(statement); it.hasNext();)
        m_words.insert(it.next().captured().toLower());
    static const QRegularExpression star(QStringLiteral("count\\s*\\(\\s*\\*\\s*\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The COUNT(*) forms are removed first, so only another "*" marks every field as used.
    m_all = QString(statement).remove(star).contains(QLatin1Char('*')) || m_words.contains(QStringLiteral("natural"));
}

bool ColumnUse::uses(const QString &field) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name with spaces or other characters cannot be found as one word, so it always counts as
    // used.
    return m_all || m_words.contains(field.toLower()) || !plain.match(field).hasMatch();
}

namespace {

// Binds one stored value as the statement's parameter, converted as decodeValue converts.
void bindRaw(sqlite::Statement &insert, int index, const FieldDef &field, const char *bytes, CodePageText &text)
{
    const RawValue raw = rawValue(field, bytes);
    switch (raw.kind) {
    case RawValue::Kind::Null: insert.bindNull(index); break;
    case RawValue::Kind::Integer: insert.bindInteger(index, raw.integer); break;
    case RawValue::Kind::Real: insert.bindReal(index, raw.real); break;
    case RawValue::Kind::Text: {
        // Pure ASCII bytes are the same in UTF-8 and are bound as they are; any other text is
        // decoded from the code page and re-encoded as UTF-8.
        if (std::all_of(raw.text, raw.text + raw.length, [](char c) { return uchar(c) < 0x80; }))
            insert.bindText(index, raw.text, raw.length);
        else {
            const QByteArray utf8 = text.decode(raw.text, raw.length).toUtf8();
            insert.bindText(index, utf8.constData(), int(utf8.size()));
        }
        break;
    }
    case RawValue::Kind::Other: insert.bind(index, decodeValue(field, bytes, text)); break;
    }
}

} // namespace

LoadedTable TableCache::store(const QString &key, RawTable raw, const QVector<bool> &filled)
{
    sqlite::Connection &db = connection();
    const FieldList &fields = raw.layout.fields;
    // A reloaded key keeps its SQL name, so one file has one SQL table name; a new key gets px1,
    // px2 and so on from m_serial.
    LoadedTable table{m_entries.contains(key) ? m_entries[key].table.sqlName : QStringLiteral("px%1").arg(++m_serial),
                      fields, raw.layout.codePage};
    QStringList columns, names, marks;
    QVector<int> used;
    for (int f = 0; f < fields.size(); ++f) {
        // Every field gets a column, but only filled fields are inserted, so the others hold null.
        columns << quotedName(fields[f].name) + QLatin1Char(' ') + declaredType(fields[f]);
        if (filled[f]) {
            used << f;
            names << quotedName(fields[f].name);
            marks << QStringLiteral("?");
        }
    }
    // Dropping first makes a reload replace the old rows instead of adding to them.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table.sqlName));
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.sqlName, columns.join(QLatin1String(", "))));
    // All inserts and indexes go in one transaction; on a DbError it is rolled back and the entry
    // removed, so a half-filled table is never taken as current.
    db.exec(QStringLiteral("BEGIN"));
    try {
        if (used.isEmpty()) {
            // Only the rows are asked for (as by COUNT(*)): blank rows, made by SQLite in one statement.
            const qsizetype rows = raw.recordOffsets.size();
            raw.bytes.clear(); // the bytes are not needed for that
            raw.storage.reset();
            raw.recordOffsets.clear();
            // With 3 records the recursive query yields i = 1, 2, 3 and inserts three rows whose
            // first column is NULL.
            if (rows > 0)
                db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO %2 (%3) SELECT NULL FROM n")
                            .arg(rows)
                            .arg(table.sqlName, quotedName(fields.value(0).name)));
        } else {
            sqlite::Statement insert =
                db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table.sqlName, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            CodePageText text(raw.layout.codePage);
            RawBytesRelease release(raw);
            // Every 4096 rows (after rows 4095, 8191, …) the release is told how far the inserts
            // have got, so that bytes of rows already stored can be let go of.
            for (int row = 0; row < raw.recordOffsets.size(); ++row) {
                for (int i = 0; i < used.size(); ++i)
                    bindRaw(insert, i + 1, fields[used[i]], raw.field(row, used[i]), text);
                insert.step();
                // The reset makes the prepared statement ready to be bound and stepped again for
                // the next row.
                insert.reset();
                if (row % 4096 == 4095)
                    release.passed(row);
            }
        }
        for (int f : used)
            if (fields[f].name.startsWith(QLatin1String("Link_"), Qt::CaseInsensitive))
                db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                            .arg(quotedName(table.sqlName + QLatin1Char('_') + fields[f].name), table.sqlName,
                                 quotedName(fields[f].name)));
        db.exec(QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        db.exec(QStringLiteral("ROLLBACK"));
        m_entries.remove(key);
        throw;
    }
    // The stamp is left empty here; table() sets it to the stamp of the read.
    m_entries[key] = Entry{table, FileStamp(), filled};
    return table;
}

LoadedTable TableCache::table(const QString &path, const ColumnUse &use)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath();
    if (!info.isFile())
        throw DbError(QStringLiteral("Table file \"%1\" does not exist").arg(path));
    const FileStamp stamp = FileStamp::of(key);
    const auto found = m_entries.constFind(key);
    const bool current = found != m_entries.constEnd() && found->stamp == stamp;
    if (current) {
        bool covered = true;
        // The entry is covered when every field the statement uses is already filled.
        for (int f = 0; f < found->table.fields.size() && covered; ++f)
            covered = found->filled[f] || !use.uses(found->table.fields[f].name);
        if (covered)
            return found->table;
    }
    RawTable raw = sharedRawTable(path);
    QVector<bool> filled(raw.layout.fields.size());
    // Columns filled before are kept only when the layout is unchanged: with A filled and a
    // statement using B, the reload fills both A and B.
    for (int f = 0; f < filled.size(); ++f)
        filled[f] = use.uses(raw.layout.fields[f].name) ||
                    (current && found->table.fields == raw.layout.fields && found->filled[f]);
    // The stamp is taken from the read rather than from the earlier stat, so a change made after
    // those bytes were read still triggers a reload.
    const FileStamp readStamp = raw.stamp; // the file as it was read, which a scope may have done earlier
    const LoadedTable table = store(key, std::move(raw), filled);
    m_entries[key].stamp = readStamp;
    return table;
}

void TableCache::forget(const QString &path)
{
    const auto found = m_entries.find(QFileInfo(path).absoluteFilePath());
    if (found != m_entries.end())
        found->stamp.size = -2; // no file state has this size
}

void TableCache::updateRecords(ParadoxFile &file, const ParadoxFile::RecordUpdates &updates)
{
    try {
        file.updateRecords(updates);
    } catch (const DbError &) {
        forget(file.path());
        throw;
    }
    forget(file.path());
}

} // namespace db

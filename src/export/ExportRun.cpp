#include "export/ExportRun.h"

#include "env/DebugLog.h"
#include "export/ExportGrouping.h"
#include "export/ExportTableRows.h"
#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/ParadoxValue.h"
#include "paradox/TableFiles.h"
#include "paradox/TableReadScope.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "sql/BatchMove.h"
#include "sql/Query.h"
#include "writers/CsvWriter.h"
#include "writers/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <future>

namespace {

const int JobFieldLength = 40;

// Bidirectional controls and zero-width characters: they make a file name
// display as something other than what it is.
bool isInvisibleInFileName(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           (u >= 0x200B && u <= 0x200D) || u == 0x2060 || u == 0xFEFF;
}

bool isForbiddenInFileName(QChar c)
{
    return c.category() == QChar::Other_Control || isInvisibleInFileName(c) ||
           QStringLiteral("/\\:*?\"<>|").contains(c);
}

// A short name also names its section of the settings file, which "]" would end.
bool isForbiddenInShortName(QChar c) { return isForbiddenInFileName(c) || c == QLatin1Char(']'); }

// The characters of text that the export files' code page, Windows-1252, cannot hold: written,
// each would become "?" in the files while the file names keep it.
QStringList unencodableCharacters(const QString &text)
{
    QStringList characters;
    for (const uint codePoint : text.toUcs4()) {
        const char32_t character = codePoint;
        const QString one = QString::fromUcs4(&character, 1);
        const QString quoted = QStringLiteral("\"%1\"").arg(one);
        if (db::decodeText(db::encodeText(one, 1252), 1252) != one && !characters.contains(quoted))
            characters << quoted;
    }
    return characters;
}

QString characterText(QChar c)
{
    return c.isPrint() ? QStringLiteral("\"%1\"").arg(c)
                       : QStringLiteral("code %1 (U+%2)")
                             .arg(c.unicode())
                             .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// Completes the rows of the lists as they are made and keeps each as the files would show it:
// the first list's fields are the table's, those of the next are cut or padded to them.
class CompletedRows : public GroupedRowSink {
public:
    CompletedRows(const ExportRequest &request, QVector<ExportRow> &rows, Progress *progress, const QString &caption,
                  int count)
        : m_request(request), m_rows(rows), m_progress(progress)
    {
        m_rows.reserve(count);
        if (m_progress)
            m_progress->begin(caption, QString(), count);
    }
    void start(const db::FieldList &fields, int codePage, int) override
    {
        if (!m_table)
            m_table = std::make_unique<ExportTableRows>(fields, codePage, m_request.jobNumber, m_request.projectName);
    }
    void take(QVector<QVariant> &row) override
    {
        if (m_progress)
            m_progress->step(++m_position, QString());
        row.resize(m_table->fields().size());
        m_table->complete(row);
        m_rows.append(m_table->exportRow(row));
    }

private:
    const ExportRequest &m_request;
    QVector<ExportRow> &m_rows;
    Progress *m_progress;
    std::unique_ptr<ExportTableRows> m_table;
    int m_position = 0;
};

} // namespace

QString spreadsheetRowProblem(int dataRows)
{
    const qint64 rows = qint64(dataRows) + 1;
    if (rows <= XlsWriter::MaxRows)
        return QString();
    return QStringLiteral("The export would need %1 spreadsheet rows (%2 grouped rows and the title row), but an "
                          "XLS file holds at most %3 rows including the title. Group tasks or materials by category "
                          "or library, or export fewer phases.")
        .arg(rows)
        .arg(dataRows)
        .arg(XlsWriter::MaxRows);
}

QString inboxFolder(const ExportRequest &request)
{
    return request.inbox == QLatin1String("~") ? request.defaultInbox : request.inbox;
}

QStringList exportFilePaths(const QString &inbox, const QString &projectShort, const QString &jobNumber)
{
    const QString base = inbox + QLatin1Char('/') + projectShort + QLatin1Char('_') + jobNumber;
    return {base + QStringLiteral(".xls"), base + QStringLiteral(".csv")};
}

QStringList exportFileNames(const ExportRequest &request)
{
    return exportFilePaths(inboxFolder(request), request.projectShort, request.jobNumber);
}

QString exportClaimFile(const QString &xlsPath)
{
    const QFileInfo xls(xlsPath);
    return xls.path() + QStringLiteral("/.") + xls.completeBaseName() + QStringLiteral(".lock");
}

QStringList waitingExportFiles(const ExportRequest &request)
{
    if (!exportNameProblem(request.jobNumber, request.projectShort, inboxFolder(request)).isEmpty())
        return {}; // names that cannot name a file are refused for that reason
    QStringList waiting;
    for (const QString &fileName : exportFileNames(request)) {
        const QFileInfo file(fileName);
        if (file.isFile() && !file.isSymLink()) // a link is refused by the run, naming it
            waiting << fileName;
    }
    return waiting;
}

QString waitingFilesProblem(const QStringList &files)
{
    return QStringLiteral("Files of the same name still wait in the inbox, not yet taken by Crewmint: %1. "
                          "Replacing them would lose the phases they hold.")
        .arg(files.join(QStringLiteral(", ")));
}

QString exportNameProblem(const QString &jobNumber, const QString &projectShort, const QString &inbox)
{
    if (jobNumber.trimmed().isEmpty())
        return QStringLiteral("Job number is empty; enter the job number the export files are named after.");
    for (const QChar c : jobNumber)
        if (isForbiddenInFileName(c))
            return QStringLiteral("Job number \"%1\" cannot name a file: it holds the character %2.")
                .arg(jobNumber, characterText(c));
    if (const QStringList characters = unencodableCharacters(jobNumber); !characters.isEmpty())
        return QStringLiteral("Job number \"%1\" holds characters the export files' text (Windows-1252) cannot "
                              "hold: %2.")
            .arg(jobNumber, characters.join(QStringLiteral(", ")));
    const bool plainFolderName = !projectShort.trimmed().isEmpty() && projectShort != QLatin1String(".") &&
                                 projectShort != QLatin1String("..") &&
                                 std::none_of(projectShort.begin(), projectShort.end(), isForbiddenInShortName);
    if (!plainFolderName)
        return QStringLiteral("Project short name \"%1\" is not a plain folder name; it cannot name the export files.")
            .arg(projectShort);
    const QString longest = projectShort + QLatin1Char('_') + jobNumber + QStringLiteral(".xls");
    const int limit = fileNameLimit(inbox);
    if (QFile::encodeName(longest).size() > limit)
        return QStringLiteral("Job number \"%1\" is too long: the file name \"%2\" takes %3 bytes, and the file "
                              "system of %4 allows at most %5.")
            .arg(jobNumber, longest)
            .arg(QFile::encodeName(longest).size())
            .arg(inbox)
            .arg(limit);
    return QString();
}

ExportRun::ExportRun(ExportRequest request, Progress *runProgress, Progress *writerProgress, ExportSteps *steps)
    : m_request(std::move(request)), m_runProgress(runProgress), m_writerProgress(writerProgress), m_steps(steps)
{
}

ExportRun::~ExportRun()
{
    try {
        removeExportTable();
    } catch (const db::DbError &e) {
        debugLog(e.message());
    }
}

QString ExportRun::scratchFolder() const { return m_scratch ? m_scratch->path() : QString(); }

void ExportRun::makeScratchFolder()
{
    if (m_scratch)
        return;
    QDir().mkpath(m_request.scratchFolder);
    auto folder = std::make_unique<QTemporaryDir>(m_request.scratchFolder + QStringLiteral("/run-XXXXXX"));
    if (!folder->isValid())
        throw db::DbError(QStringLiteral("Cannot create a scratch folder in %1: %2")
                              .arg(m_request.scratchFolder, folder->errorString()));
    m_scratch = std::move(folder);
}

bool ExportRun::exportTableExists() const
{
    return m_scratch && !db::findTableFile(scratchFolder(), tableName()).isEmpty();
}

void ExportRun::removeExportTable()
{
    if (exportTableExists())
        db::deleteTableFiles(scratchFolder(), tableName());
}

void ExportRun::GroupedList::close()
{
    directCount = -1;
    direct.reset();
    query.close();
}

// Opens a list the run uses on the ticked phases: the direct grouping counts its groups and
// makes them rows only when the list is built, so that a refused run builds none; the
// statement's query is opened. An error is kept for the build to report.
void ExportRun::openList(GroupedList &list, bool used, GroupKind kind, GroupLevel groupLevel)
{
    list.close();
    list.error.clear();
    const int level = int(groupLevel);
    const QStringList sql = used ? groupingQuery(kind, level) : QStringList();
    list.named = !sql.isEmpty();
    if (!list.named)
        return;
    if (!m_grouping)
        m_grouping = std::make_shared<ExportGrouping>(m_request.projectPath);
    list.kind = kind;
    list.level = level;
    list.directCount = m_grouping->rowCount(kind, level, m_request.phaseIds);
    if (list.directCount >= 0)
        return;
    try {
        list.query.setDatabaseName(m_request.projectPath);
        list.query.setSql(sql);
        list.query.setFiltered(true);
        list.query.setFilter(buildPhaseFilter(m_request.phaseIds));
        list.query.open();
    } catch (const db::DbError &e) {
        list.error = e.message();
    }
}

namespace {

// Memory given back on a thread of its own: the rows of a large export take a millisecond or
// two to free. The thread holds the last references; its future waits for it.
std::future<void> releaseOnThread(std::vector<QVector<QVector<QVariant>>> rows)
{
    return std::async(std::launch::async, [rows = std::move(rows)]() mutable { rows.clear(); });
}

QVector<ExportGrouping::Statement> groupedStatements(const ExportRequest &request)
{
    QVector<ExportGrouping::Statement> lists;
    if (request.tasks)
        lists.append({GroupKind::Tasks, int(request.tasksBy)});
    if (request.materials)
        lists.append({GroupKind::Materials, int(request.materialsBy)});
    return lists;
}

} // namespace

GroupingAhead ExportRun::groupAhead(const ExportRequest &request)
{
    auto grouping = std::make_shared<ExportGrouping>(request.projectPath);
    const QVector<ExportGrouping::Statement> statements = groupedStatements(request);
    grouping->readTables(statements);
    return std::async(std::launch::async, [grouping, statements, phaseIds = request.phaseIds] {
        grouping->groupTogether(statements, phaseIds);
        return grouping;
    });
}

// A grouping started ahead has the statements of the request it was started for grouped
// already; any other is grouped here.
void ExportRun::groupListsTogether()
{
    if (m_groupedAhead.valid())
        m_grouping = m_groupedAhead.get();
    if (!m_grouping)
        m_grouping = std::make_shared<ExportGrouping>(m_request.projectPath);
    m_grouping->groupTogether(groupedStatements(m_request), m_request.phaseIds);
    // The run reads no table after grouping: a scope that kept them for it lets them go, so that
    // the rows and the files reuse their memory.
    if (db::TableReadScope *scope = db::TableReadScope::active())
        scope->releaseTables();
}

void ExportRun::buildList(GroupedList &list, bool append)
{
    db::BatchMove move(QStringLiteral("BatchMove"));
    move.setDestination(&m_exportRows);
    move.setMode(append ? db::BatchMove::Mode::Append : db::BatchMove::Mode::Copy);
    try {
        if (!list.error.isEmpty())
            throw db::DbError(list.error);
        if (list.directCount >= 0)
            list.direct = m_grouping->rows(list.kind, list.level, m_request.phaseIds);
        if (list.direct) {
            takeRows(*list.direct, append);
        } else {
            if (list.named)
                move.setSource(&list.rows());
            move.execute();
        }
        m_exportRowsBuilt = true;
    } catch (const db::DbError &e) {
        fail(ExportStatus::Failed, e.message());
    }
    list.close();
}

// The direct grouping's rows become the table's rows as the batch move gives them, but moved,
// not copied: all of them with their fields, or appended, cut or padded to the table's fields.
void ExportRun::takeRows(db::MemoryDataset &rows, bool append)
{
    if (!append) {
        m_exportRows = {rows.fields(), 0, rows.codePage(), rows.takeRows()};
        return;
    }
    const int width = int(m_exportRows.fields.size());
    for (QVector<QVariant> &row : rows.takeRows()) {
        row.resize(width);
        m_exportRows.records.append(std::move(row));
    }
}

// The rows get the job number, the job description and a code, and the values the table holds
// (ExportTableRows); m_rows keeps them as the files show them. The table is written once, in
// that layout, on a thread of its own while the files are written from the same rows
// (placeFiles waits for it).
void ExportRun::writeExportTable()
{
    db::TableData &data = m_exportRows;
    ExportTableRows table(data.fields, data.codePage, m_request.jobNumber, m_request.projectName);
    data.fields = table.fields();
    const int count = int(data.records.size());
    if (m_runProgress)
        m_runProgress->begin(m_caption, QString(), count);
    m_rows.reserve(count);
    for (int i = 1; i <= count; ++i) {
        if (m_runProgress)
            m_runProgress->step(i, QString());
        QVector<QVariant> &row = data.records[i - 1];
        table.complete(row);
        m_rows.append(table.exportRow(row));
    }
    if (m_request.rowsOnly) // rows that stay in memory need no table
        return;
    m_tableWritten = std::async(std::launch::async, [path = db::tableFilePath(scratchFolder(), tableName()), data] {
        db::writeParadoxTable(path, data, SafeFile::Sync::Nothing);
    });
}

void ExportRun::prepareInbox()
{
    m_inbox = inboxFolder(m_request);
    if (!folderExists(m_inbox) && !makeFolder(m_inbox))
        throw db::DbError(QStringLiteral("Cannot create the inbox folder %1").arg(m_inbox));
    // What writers of an earlier export of these names that was killed left behind. Only these
    // names: another export's may still be needed to finish it.
    QStringList names;
    for (const QString &fileName : exportFileNames(m_request))
        names << QFileInfo(fileName).fileName();
    for (const QString &name : removeAbandonedTemporaries(m_inbox, names))
        debugLog(QStringLiteral("Removed the abandoned temporary file ") + name + QStringLiteral(" from the inbox"));
}

// The spreadsheet, then the text file. Both are put in place only when both
// were written and forced to disk, so a writer that fails or is cancelled ends the
// export with the inbox as it was: no partial export is imported and earlier files of
// these names stay.
bool ExportRun::writeFiles(db::MemoryDataset rows, const QString &baseName)
{
    m_codePage = rows.codePage();
    XlsWriter xls;
    CsvWriter text;
    text.setSeparator(QLatin1Char(','));
    text.setRecordSeparator(QStringLiteral("\r\n"));
    const QVector<QPair<CellFileWriter *, QString>> writers = {{&xls, baseName + QStringLiteral(".xls")},
                                                               {&text, baseName + QStringLiteral(".csv")}};
    std::vector<db::MemoryDataset> cursors(std::size_t(writers.size()), rows); // each writer reads with its own
    for (int i = 0; i < writers.size(); ++i) {
        CellFileWriter &writer = *writers[i].first;
        useExportSettings(writer);
        writer.setDataSet(&cursors[std::size_t(i)]);
        writer.setProgress(m_writerProgress);
        writer.setFileName(writers[i].second);
        writer.setDeferredCommit(true);
    }
    const QVector<RunStatus> statuses = runWriters(writers);
    for (int i = 0; i < statuses.size(); ++i) {
        const CellFileWriter &writer = *writers[i].first;
        m_messages += writer.messages();
        if (statuses[i] != RunStatus::Done) {
            debugLog(QStringLiteral("Export writer ended without success: ") + writer.closingText());
            endWith(statuses[i] == RunStatus::Cancelled ? ExportStatus::Cancelled : ExportStatus::Failed,
                    writer.closingText());
            return false;
        }
    }
    if (!tableWritten())
        return false;
    // The rows are read no more: they are freed beside the files' syncs, which leave the
    // processors idle.
    std::vector<QVector<QVector<QVariant>>> read{rows.takeRows()};
    for (db::MemoryDataset &cursor : cursors)
        read.push_back(cursor.takeRows());
    const std::future<void> released = releaseOnThread(std::move(read));
    if (!placeFiles(writers))
        return false;
    m_xlsFile = writers.at(0).second;
    m_csvFile = writers.at(1).second;
    return true;
}

// The writers' outcomes, up to the first that did not end done. While a window shows their
// progress they write one after the other; else side by side, each on a thread of its own.
QVector<RunStatus> ExportRun::runWriters(const QVector<QPair<CellFileWriter *, QString>> &writers)
{
    QVector<RunStatus> statuses;
    if (m_writerProgress) {
        for (const auto &writer : writers) {
            statuses.append(writer.first->execute());
            if (statuses.last() != RunStatus::Done)
                break;
        }
        return statuses;
    }
    std::vector<std::future<RunStatus>> others;
    for (int i = 1; i < writers.size(); ++i)
        others.push_back(std::async(std::launch::async, &CellFileWriter::execute, writers[i].first));
    statuses.append(writers.first().first->execute());
    for (std::future<RunStatus> &other : others)
        statuses.append(other.get());
    for (int i = 0; i < statuses.size(); ++i)
        if (statuses[i] != RunStatus::Done)
            return statuses.mid(0, i + 1);
    return statuses;
}

// Waits for tmpCrew.db; false, the run failed, when it could not be written.
bool ExportRun::tableWritten()
{
    try {
        m_tableWritten.get();
        return true;
    } catch (const db::DbError &e) {
        fail(ExportStatus::Failed, e.message());
        return false;
    }
}

// The files forced to disk side by side while they are told, then renamed into place one after
// the other once both are on disk: a run cut short between the renames leaves what it needs to
// finish them, and one cut short before the first rename is undone, whatever it told.
bool ExportRun::placeFiles(const QVector<QPair<CellFileWriter *, QString>> &writers)
{
    QVector<WrittenFile> written;
    for (const auto &[writer, fileName] : writers) {
        const QString temporary = writer->temporaryFileName();
        written.append({fileName, temporary, QFileInfo(temporary).size(), writer->writtenSha256()});
    }
    std::vector<std::future<QString>> syncs;
    for (const auto &writer : writers)
        syncs.push_back(std::async(std::launch::async, &CellFileWriter::syncFile, writer.first));
    if (m_steps)
        m_steps->filesWritten(written, m_rows);
    for (std::future<QString> &sync : syncs) {
        const QString problem = sync.get();
        if (!problem.isEmpty()) {
            fail(ExportStatus::Failed, problem);
            return false;
        }
    }
    for (const auto &[writer, fileName] : writers) {
        const QString problem = writer->commitFile();
        if (!problem.isEmpty()) {
            fail(ExportStatus::Failed, problem);
            removeWrittenFiles();
            return false;
        }
        m_written << fileName;
        m_writtenSha256 << writer->writtenSha256();
    }
    syncFolder(m_inbox); // both new names on disk
    if (m_steps)
        m_steps->filesPlaced();
    return true;
}

void ExportRun::removeWrittenFiles()
{
    for (const QString &fileName : qAsConst(m_written))
        if (!QFile::remove(fileName))
            debugLog(QStringLiteral("Cannot remove the partial export file ") + fileName);
    m_written.clear();
    m_writtenSha256.clear();
    m_xlsFile.clear();
    m_csvFile.clear();
}

bool ExportRun::readBackCsv()
{
    QFile file(m_csvFile);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(ExportStatus::Failed,
             QStringLiteral("Cannot read the export file %1 back: %2").arg(m_csvFile, file.errorString()));
        removeWrittenFiles();
        return false;
    }
    QString text = db::decodeText(file.readAll(), m_codePage);
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    if (!text.isEmpty())
        m_memo << text.split(QStringLiteral("\r\n"));
    return true;
}

void ExportRun::addSummary()
{
    m_memo << QString()
           << QStringLiteral("\tTasks grouped by\t\t") + groupingWord(GroupKind::Tasks, int(m_request.tasksBy))
           << QStringLiteral("\tMaterials grouped by\t") +
                  groupingWord(GroupKind::Materials, int(m_request.materialsBy))
           << QString() << QStringLiteral("** Export sent to:") << m_csvFile;
}

// An export never replaces files of its names that wait in the inbox unless asked to; a run
// that only builds the rows writes no file there.
bool ExportRun::refuseWaitingFiles()
{
    const bool writes = !m_request.replaceWaiting && !m_request.rowsOnly;
    const QStringList waiting = writes ? waitingExportFiles(m_request) : QStringList();
    if (waiting.isEmpty())
        return false;
    fail(ExportStatus::FilesWaiting, waitingFilesProblem(waiting));
    m_memo << QStringLiteral("** Export Aborted");
    return true;
}

void ExportRun::fail(ExportStatus status, const QString &message)
{
    m_messages.append({UserMessage::Kind::Inform, message});
    endWith(status, message);
}

void ExportRun::endWith(ExportStatus status, const QString &reason)
{
    if (failed())
        return;
    m_status = status;
    m_reason = reason;
}

void ExportRun::reset()
{
    m_status = ExportStatus::Done;
    m_reason.clear();
    m_messages.clear();
    m_memo.clear();
    m_written.clear();
    m_writtenSha256.clear();
    m_xlsFile.clear();
    m_csvFile.clear();
    m_inbox.clear();
    m_rows.clear();
    m_grouping.reset();
    m_caption = QStringLiteral("Exporting - ") + m_request.projectName;
}

// The checks before anything is built: the names, files waiting in the inbox, the scratch
// folder and the spreadsheet's row limit. True when the run is refused.
bool ExportRun::refuseAtStart()
{
    QString problem = exportNameProblem(m_request.jobNumber, m_request.projectShort, inboxFolder(m_request));
    if (problem.isEmpty() && refuseWaitingFiles())
        return true;
    if (problem.isEmpty()) {
        try {
            makeScratchFolder();
            removeExportTable();
        } catch (const db::DbError &e) {
            problem = e.message();
        }
    }
    if (problem.isEmpty()) {
        // The spreadsheet's row limit is checked on the grouped rows, before anything is written;
        // a list that cannot be built fails the run without a spreadsheet, as the build reports.
        // Both lists are grouped in one pass over the cost lines.
        groupListsTogether();
        openList(m_tasks, m_request.tasks, GroupKind::Tasks, m_request.tasksBy);
        openList(m_materials, m_request.materials, GroupKind::Materials, m_request.materialsBy);
        const bool limited = !m_request.rowsOnly; // rows that stay in memory need no spreadsheet
        if (limited && (!m_request.tasks || m_tasks.buildable()) && (!m_request.materials || m_materials.buildable()))
            problem = spreadsheetRowProblem(m_tasks.count() + m_materials.count());
    }
    if (problem.isEmpty())
        return false;
    m_tasks.close();
    m_materials.close();
    fail(ExportStatus::Refused, problem);
    m_memo << QStringLiteral("** Export Aborted");
    return true;
}

// A run of the rows alone whose lists the direct grouping answers completes each row as it is
// made and keeps it as the files would show it: no table of all the rows is held. False when
// the run needs the table.
bool ExportRun::streamRows()
{
    const auto direct = [](bool used, const GroupedList &list) { return !used || list.directCount >= 0; };
    if (!m_request.rowsOnly || !direct(m_request.tasks, m_tasks) || !direct(m_request.materials, m_materials))
        return false;
    const int count = (m_request.tasks ? m_tasks.directCount : 0) + (m_request.materials ? m_materials.directCount : 0);
    try {
        CompletedRows rows(m_request, m_rows, m_runProgress, m_caption, count);
        for (GroupedList *list : {&m_tasks, &m_materials})
            if (list->directCount >= 0)
                m_grouping->makeRows(list->kind, list->level, m_request.phaseIds, rows);
        m_exportRowsBuilt = m_request.tasks || m_request.materials;
    } catch (const db::DbError &e) {
        m_rows.clear(); // a failed run gives no rows
        fail(ExportStatus::Failed, e.message());
    }
    m_tasks.close();
    m_materials.close();
    return true;
}

void ExportRun::run()
{
    reset();
    if (m_runProgress)
        m_runProgress->begin(m_caption, QString(), 0);
    if (refuseAtStart())
        return;
    m_exportRows = {};
    m_exportRowsBuilt = false;
    const bool streamed = streamRows();
    if (!streamed && m_request.tasks)
        buildList(m_tasks, false);
    if (!streamed && m_request.materials)
        buildList(m_materials, m_exportRowsBuilt);
    m_grouping.reset(); // the decoded tables are not needed past the lists
    if (!m_exportRowsBuilt) {
        m_memo << QStringLiteral("No export file found.");
        return;
    }
    if (!streamed)
        writeOutput();
}

// tmpCrew.db, then the rows alone or both files with the memo. The files are written from the
// rows as the table holds them, without reading it back.
void ExportRun::writeOutput()
{
    try {
        writeExportTable();
        if (m_request.rowsOnly) {
            m_exportRows = {};
            return;
        }
        db::MemoryDataset table(m_exportRows.fields, std::move(m_exportRows.records), m_exportRows.codePage);
        m_exportRows = {};
        prepareInbox();
        if (!failed() && !writeFiles(std::move(table), m_inbox + QLatin1Char('/') + m_request.projectShort +
                                                           QLatin1Char('_') + m_request.jobNumber))
            m_rows.clear();
    } catch (const db::DbError &e) {
        fail(ExportStatus::Failed, e.message());
    }
    if (m_tableWritten.valid()) // the run ended before it needed the table
        m_tableWritten.wait();
    if (!failed() && (!m_request.memoFile || readBackCsv()))
        addSummary();
    else
        m_memo << QStringLiteral("** Export Aborted");
}

ExportResult ExportRun::result() const
{
    ExportResult result;
    const bool rowsTaken = m_request.rowsOnly && m_exportRowsBuilt;
    result.status = m_status;
    result.reason = m_reason;
    if (!failed() && m_csvFile.isEmpty() && !rowsTaken) {
        result.status = ExportStatus::NothingToExport;
        result.reason = m_memo.value(m_memo.size() - 1);
    }
    result.messages = m_messages;
    result.xlsPath = m_xlsFile;
    result.csvPath = m_csvFile;
    result.xlsSha256 = m_writtenSha256.value(0);
    result.csvSha256 = m_writtenSha256.value(1);
    result.inbox = m_inbox;
    result.memo = m_memo;
    result.rows = m_rows;
    return result;
}

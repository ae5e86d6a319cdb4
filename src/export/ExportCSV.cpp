/*
 * Runs one export of grouped task and material rows into a spreadsheet and a comma-separated file
 * in the inbox, and checks names and limits beforehand. Run resets its state, checks the job
 * number, short name and waiting files, creates a scratch folder, and opens both grouped lists. It
 * then checks the spreadsheet row limit, copies the lists into the scratch table, widens and fills
 * the job fields, writes both files with deferred commit, and reads the CSV back into Memo. abort
 * keeps the first failure and clears ExportOk. result turns ExportOk, the CSV name, waiting files
 * and cancellation into one status.
 */
#include "export/ExportCSV.h"

#include "env/DebugLog.h"
#include "export/ExportGrouping.h"
#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "paradox/Restructure.h"
#include "paradox/TableFiles.h"
#include "platform/Folders.h"
#include "platform/Ui.h"
#include "sql/BatchMove.h"
#include "sql/Query.h"
#include "sql/Table.h"
#include "writers/Felv2TXT.h"
#include "writers/Felv2XLS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Length of JOB and JOB_DESC after restructuring; fillRows cuts the values to it.
const int JobFieldLength = 40;

// Bidirectional controls and zero-width characters: they make a file name
// display as something other than what it is.
bool isInvisibleInFileName(QChar c)
{
    // Embedding and override controls U+202A to U+202E, isolates U+2066 to U+2069, the LRM and RLM
    // marks, zero-width space and joiners U+200B to U+200D, word joiner U+2060 and U+FEFF.
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           (u >= 0x200B && u <= 0x200D) || u == 0x2060 || u == 0xFEFF;
}

bool isForbiddenInFileName(QChar c)
{
    // Control characters, the invisible characters above and the characters Windows reserves in
    // file names.
    return c.category() == QChar::Other_Control || isInvisibleInFileName(c) ||
           QStringLiteral("/\\:*?\"<>|").contains(c);
}

// A short name also names its section of the settings file, which "]" would end.
bool isForbiddenInShortName(QChar c) { return isForbiddenInFileName(c) || c == QLatin1Char(']'); }

QString characterText(QChar c)
{
    // A printable "x" gives "x" in quotes. A tab gives code 9 (U+0009), padded to four upper-case
    // hex digits.
    return c.isPrint() ? QStringLiteral("\"%1\"").arg(c)
                       : QStringLiteral("code %1 (U+%2)")
                             .arg(c.unicode())
                             .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

QString spreadsheetRowProblem(int dataRows)
{
    // One row is added for the title, in 64 bits so a count near the int limit cannot overflow.
    // For example, dataRows equal to MaxRows gives MaxRows + 1 rows and a problem text.
    const qint64 rows = qint64(dataRows) + 1;
    if (rows <= TFelvanToXLS::MaxRows)
        return QString();
    return QStringLiteral("The export would need %1 spreadsheet rows (%2 grouped rows and the title row), but an "
                          "XLS file holds at most %3 rows including the title. Group tasks or materials by category "
                          "or library, or export fewer phases.")
        .arg(rows)
        .arg(dataRows)
        .arg(TFelvanToXLS::MaxRows);
}

QString inboxFolder(const ExportRequest &request)
{
    // The setting "~" alone stands for the default inbox; any other text is used as the folder.
    return request.inbox == QLatin1String("~") ? request.defaultInbox : request.inbox;
}

QStringList waitingExportFiles(const ExportRequest &request)
{
    // Invalid names make no file to collide with, so none are reported as waiting.
    if (!exportNameProblem(request.jobNumber, request.projectShort, inboxFolder(request)).isEmpty())
        return {}; // names that cannot name a file are refused for that reason
    const QString base =
        inboxFolder(request) + QLatin1Char('/') + request.projectShort + QLatin1Char('_') + request.jobNumber;
    QStringList waiting;
    // Both names are checked, and only those that exist as regular files are listed.
    for (const QString &fileName : {base + QStringLiteral(".xls"), base + QStringLiteral(".csv")})
        if (QFileInfo(fileName).isFile())
            waiting << fileName;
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
    // A job number of only whitespace counts as empty.
    if (jobNumber.trimmed().isEmpty())
        return QStringLiteral("Job number is empty; enter the job number the export files are named after.");
    for (const QChar c : jobNumber)
        if (isForbiddenInFileName(c))
            return QStringLiteral("Job number \"%1\" cannot name a file: it holds the character %2.")
                .arg(jobNumber, characterText(c));
    // The short name must not be blank, must not be "." or "..", and must hold no forbidden
    // character and no "]".
    const bool plainFolderName = !projectShort.trimmed().isEmpty() && projectShort != QLatin1String(".") &&
                                 projectShort != QLatin1String("..") &&
                                 std::none_of(projectShort.begin(), projectShort.end(), isForbiddenInShortName);
    if (!plainFolderName)
        return QStringLiteral("Project short name \"%1\" is not a plain folder name; it cannot name the export files.")
            .arg(projectShort);
    // .xls and .csv are the same length, so the .xls name stands for both. For example, short name
    // AB and job 123 give AB_123.xls, 10 bytes in the local 8-bit encoding, compared with the
    // inbox's limit.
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

TExportRun::TExportRun(ExportRequest request, Progress *runProgress, Progress *writerProgress)
    : m_request(std::move(request)), m_runProgress(runProgress), m_writerProgress(writerProgress)
{
}

TExportRun::~TExportRun()
{
    // Errors are only logged, so destroying a run never throws.
    try {
        removeExportTable();
    } catch (const db::DbError &e) {
        DebugLog(e.message());
    }
}

QString TExportRun::scratchFolder() const { return m_scratch ? m_scratch->path() : QString(); }

void TExportRun::makeScratchFolder()
{
    // The folder is made once per run object, and later calls reuse it.
    if (m_scratch)
        return;
    QDir().mkpath(m_request.scratchFolder);
    // The random suffix keeps runs apart. The QTemporaryDir owns the folder and by default removes
    // it when it is destroyed.
    auto folder = std::make_unique<QTemporaryDir>(m_request.scratchFolder + QStringLiteral("/run-XXXXXX"));
    // m_scratch is set only when the folder is valid, so on failure scratchFolder stays empty.
    if (!folder->isValid())
        throw db::DbError(QStringLiteral("Cannot create a scratch folder in %1: %2")
                              .arg(m_request.scratchFolder, folder->errorString()));
    m_scratch = std::move(folder);
}

bool TExportRun::exportTableExists() const
{
    // Always false before a scratch folder exists, since there is no folder to look in.
    return m_scratch && !db::findTableFile(scratchFolder(), tableName()).isEmpty();
}

void TExportRun::removeExportTable()
{
    if (exportTableExists())
        db::deleteTableFiles(scratchFolder(), tableName());
}

void TExportRun::GroupedList::close()
{
    direct.reset();
    query.close();
}

// Takes the grouped rows of a list the run uses on the ticked phases; an error is kept
// for the build to report.
void TExportRun::openList(GroupedList &list, bool used, GroupKind kind, int level)
{
    // Resetting first means a list left from an earlier run is never reused, and a stale error
    // does not survive.
    list.close();
    list.error.clear();
    // When the list is not used or has no grouping SQL, named stays false and buildList runs the
    // move with no source.
    const QStringList sql = used ? groupingQuery(kind, level) : QStringList();
    list.named = !sql.isEmpty();
    if (!list.named)
        return;
    // Grouping is created on the first list that needs it and shared by both. Run resets it.
    if (!m_grouping)
        m_grouping = std::make_unique<ExportGrouping>(m_request.projectPath);
    // Rows from the grouping are preferred; the query is opened only when the grouping gives none.
    list.direct = m_grouping->rows(kind, level, m_request.phaseIds);
    if (list.direct)
        return;
    try {
        list.query.setDatabaseName(m_request.projectPath);
        list.query.setSql(sql);
        list.query.setFiltered(true);
        list.query.setFilter(BuildPhaseFilter(m_request.phaseIds));
        list.query.open();
    } catch (const db::DbError &e) {
        list.error = e.message();
    }
}

void TExportRun::buildList(GroupedList &list, bool append)
{
    db::BatchMove move(QStringLiteral("BatchMove"));
    move.setDestination(scratchFolder(), tableName());
    // Tasks always copy, which creates the table afresh. Materials append only when a table
    // already exists.
    move.setMode(append ? db::BatchMove::Mode::Append : db::BatchMove::Mode::Copy);
    try {
        // A stored open error is rethrown so it goes through the same abort path as a failing
        // move.
        if (!list.error.isEmpty())
            throw db::DbError(list.error);
        if (list.named)
            move.setSource(&list.rows());
        move.execute();
    } catch (const db::DbError &e) {
        abort(e.message());
    }
    // The list is closed whether the move succeeded or not.
    list.close();
}

void TExportRun::BuildTaskList() { buildList(m_tasks, false); }

// Without a task table the materials copy creates it; otherwise they are added after the tasks.
void TExportRun::BuildMaterialList() { buildList(m_materials, exportTableExists()); }

// Two passes, one per field: the job number and the job description become alpha 40.
void TExportRun::restructureJobFields()
{
    TRestructure restruct;
    restruct.setDatabaseName(scratchFolder());
    restruct.setTableName(tableName());
    restruct.setPackTable(true);
    const QStringList names = {QStringLiteral("JOB"), QStringLiteral("JOB_DESC")};
    // Positions 1 and 2 are JOB and JOB_DESC. A restructure, which packs the table, is run once
    // per field.
    for (int position = 1; position <= names.size(); ++position) {
        restruct.Field().FieldType = pxAlpha;
        restruct.Field().Name = names.at(position - 1);
        restruct.Field().Length = JobFieldLength;
        restruct.ModifyField(position, false);
        restruct.DoRestructure();
    }
}

// Every row gets the job number and description, and a code where it has none; the
// changes are written together.
void TExportRun::fillRows(const QString &jobNumber)
{
    db::Table table;
    table.setDatabaseName(scratchFolder());
    table.setTableName(tableName());
    table.open();
    // Rows are counted from 1 for progress and from 0 for values and changes.
    const int count = table.recordCount();
    if (m_runProgress)
        m_runProgress->begin(Caption, QString(), count);
    const int code = table.fieldIndex(QStringLiteral("CODE"));
    const int codeName = table.fieldIndex(QStringLiteral("codeName"));
    QVector<db::Table::RowChange> changes;
    // At most three changes per row: JOB, JOB_DESC and maybe CODE.
    changes.reserve(3 * count);
    for (int i = 1; i <= count; ++i) {
        if (m_runProgress)
            m_runProgress->step(i, QString());
        changes.append({i - 1, QStringLiteral("JOB"), jobNumber.left(JobFieldLength)});
        changes.append({i - 1, QStringLiteral("JOB_DESC"), m_request.projectName.left(JobFieldLength)});
        // An empty CODE takes the row's codeName.
        if (table.valueAt(i - 1, code).toString().isEmpty())
            changes.append({i - 1, QStringLiteral("CODE"), table.valueAt(i - 1, codeName).toString()});
    }
    // Every change is posted in one call after the loop.
    table.postRows(changes);
}

void TExportRun::prepareInbox()
{
    Inbox = inboxFolder(m_request);
    // An existing folder passes. A folder that cannot be made throws, and Run turns that into
    // abort.
    if (!FolderExists(Inbox) && !MakeFolder(Inbox))
        throw db::DbError(QStringLiteral("Cannot create the inbox folder %1").arg(Inbox));
}

// The spreadsheet, then the text file. Both are put in place only when both
// were written, so a writer that fails or is cancelled ends the export with
// the inbox as it was: no partial export is imported and earlier files of
// these names stay.
bool TExportRun::writeFiles(const QString &baseName)
{
    db::Table table;
    table.setDatabaseName(scratchFolder());
    table.setTableName(tableName());
    table.open(db::Table::Access::ReadOnly);
    // The code page is kept so readBackCsv decodes the CSV the way the table's text was written.
    m_codePage = table.codePage();
    TFelvanToXLS xls;
    TFelvanToText text;
    text.setSeparator(QLatin1Char(','));
    text.setRecordSeparator(QStringLiteral("\r\n"));
    const QVector<QPair<TFelvanToCellFile *, QString>> writers = {{&xls, baseName + QStringLiteral(".xls")},
                                                                  {&text, baseName + QStringLiteral(".csv")}};
    // First loop: both writers write with deferred commit. A failure returns before any commit, so
    // the inbox is untouched.
    for (const auto &[writer, fileName] : writers) {
        useExportSettings(*writer);
        writer->setDataSet(&table);
        writer->setProgress(m_writerProgress);
        writer->setFileName(fileName);
        writer->setDeferredCommit(true);
        const RunStatus status = writer->Execute();
        if (status != RunStatus::Done) {
            DebugLog(QStringLiteral("Export writer ended without success: ") + writer->closingText());
            ExportOk = false;
            // Cancelled is kept apart from failed so result can report it.
            m_cancelled = status == RunStatus::Cancelled;
            m_failure = writer->closingText();
            return false;
        }
    }
    // Second loop: commit each file. If the CSV commit fails, the committed spreadsheet is in
    // m_written and is removed.
    for (const auto &[writer, fileName] : writers) {
        const QString problem = writer->commitFile();
        if (!problem.isEmpty()) {
            abort(problem);
            removeWrittenFiles();
            return false;
        }
        m_written << fileName;
    }
    // Index 0 is the spreadsheet and index 1 the text file, as built above.
    XlsFileName = writers.at(0).second;
    CsvFileName = writers.at(1).second;
    return true;
}

void TExportRun::removeWrittenFiles()
{
    // A file that cannot be removed is only logged, and the lists are cleared anyway.
    for (const QString &fileName : qAsConst(m_written))
        if (!QFile::remove(fileName))
            DebugLog(QStringLiteral("Cannot remove the partial export file ") + fileName);
    m_written.clear();
    XlsFileName.clear();
    CsvFileName.clear();
}

bool TExportRun::readBackCsv()
{
    QFile file(CsvFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        abort(QStringLiteral("Cannot read the export file %1 back: %2").arg(CsvFileName, file.errorString()));
        removeWrittenFiles();
        return false;
    }
    QString text = db::decodeText(file.readAll(), m_codePage);
    // Dropping the final CRLF keeps split from adding an empty line. For example, "a\r\nb\r\n"
    // gives "a" and "b".
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    // An empty file adds no lines.
    if (!text.isEmpty())
        Memo << text.split(QStringLiteral("\r\n"));
    return true;
}

void TExportRun::addSummary()
{
    // Memo then ends with a blank line, the two grouping lines, a blank line, the heading and the
    // CSV path.
    Memo << QString() << QStringLiteral("\tTasks grouped by\t\t") + groupingWord(GroupKind::Tasks, m_request.tasksBy)
         << QStringLiteral("\tMaterials grouped by\t") + groupingWord(GroupKind::Materials, m_request.materialsBy)
         << QString() << QStringLiteral("** Export sent to:") << CsvFileName;
}

// An export never replaces files of its names that wait in the inbox unless asked to.
bool TExportRun::refuseWaitingFiles()
{
    // With replaceWaiting set, the check is skipped and the files are overwritten.
    const QStringList waiting = m_request.replaceWaiting ? QStringList() : waitingExportFiles(m_request);
    if (waiting.isEmpty())
        return false;
    // This flag makes result report FilesWaiting rather than Failed.
    m_filesWaiting = true;
    abort(waitingFilesProblem(waiting));
    Memo << QStringLiteral("** Export Aborted");
    return true;
}

void TExportRun::abort(const QString &message)
{
    Ui::current().inform(message);
    ExportOk = false;
    // Only the first message becomes the failure reason; later ones are shown but not kept.
    if (m_failure.isEmpty())
        m_failure = message;
}

void TExportRun::Run()
{
    // All run state is reset, so one object can run more than once.
    ExportOk = true;
    Memo.clear();
    m_written.clear();
    XlsFileName.clear();
    CsvFileName.clear();
    Inbox.clear();
    m_cancelled = false;
    m_filesWaiting = false;
    m_failure.clear();
    m_grouping.reset();
    Caption = QStringLiteral("Exporting - ") + m_request.projectName;
    if (m_runProgress)
        m_runProgress->begin(Caption, QString(), 0);
    const QString jobNumber = m_request.jobNumber;
    QString startProblem = exportNameProblem(jobNumber, m_request.projectShort, inboxFolder(m_request));
    // Waiting files are checked only once the names pass. The check adds its own Memo line and
    // returns.
    if (startProblem.isEmpty() && refuseWaitingFiles())
        return;
    if (startProblem.isEmpty()) {
        try {
            makeScratchFolder();
            removeExportTable();
        } catch (const db::DbError &e) {
            startProblem = e.message();
        }
    }
    if (startProblem.isEmpty()) {
        // The spreadsheet's row limit is checked on the grouped rows, before anything is written;
        // a list that cannot be built fails the run without a spreadsheet, as the build reports.
        openList(m_tasks, m_request.tasks, GroupKind::Tasks, m_request.tasksBy);
        openList(m_materials, m_request.materials, GroupKind::Materials, m_request.materialsBy);
        // The limit is checked only when each requested list can be built; otherwise buildList
        // reports the list's error.
        if ((!m_request.tasks || m_tasks.buildable()) && (!m_request.materials || m_materials.buildable()))
            startProblem = spreadsheetRowProblem(m_tasks.rows().recordCount() + m_materials.rows().recordCount());
    }
    // Any start problem closes both lists and aborts before the scratch table is built.
    if (!startProblem.isEmpty()) {
        m_tasks.close();
        m_materials.close();
        abort(startProblem);
        Memo << QStringLiteral("** Export Aborted");
        return;
    }
    if (m_request.tasks)
        BuildTaskList();
    if (m_request.materials)
        BuildMaterialList();
    m_grouping.reset(); // the decoded tables are not needed past the lists
    // When neither list made a table, ExportOk stays true, so result gives NothingToExport with
    // this Memo line as reason.
    if (!exportTableExists()) {
        Memo << QStringLiteral("No export file found.");
        return;
    }
    try {
        restructureJobFields();
        fillRows(jobNumber);
        prepareInbox();
        // A failed list build has already called abort, so the files are not written, although the
        // table was still restructured and filled.
        if (ExportOk)
            writeFiles(Inbox + QLatin1Char('/') + m_request.projectShort + QLatin1Char('_') + jobNumber);
    } catch (const db::DbError &e) {
        abort(e.message());
    }
    // The read-back happens only after a successful write. Any failure ends Memo with the aborted
    // line.
    if (ExportOk && readBackCsv())
        addSummary();
    else
        Memo << QStringLiteral("** Export Aborted");
}

ExportResult TExportRun::result() const
{
    ExportResult result;
    // Done needs a written CSV. ExportOk without one means nothing to export. Otherwise waiting
    // files come before cancelled and failed.
    if (ExportOk && !CsvFileName.isEmpty())
        result.status = ExportStatus::Done;
    else if (ExportOk)
        result.status = ExportStatus::NothingToExport;
    else if (m_filesWaiting)
        result.status = ExportStatus::FilesWaiting;
    else
        result.status = m_cancelled ? ExportStatus::Cancelled : ExportStatus::Failed;
    // For NothingToExport the reason is Memo's last line, empty if Memo is empty; otherwise it is
    // the first failure.
    result.reason = result.status == ExportStatus::NothingToExport ? Memo.value(Memo.size() - 1) : m_failure;
    result.xlsPath = XlsFileName;
    result.csvPath = CsvFileName;
    result.inbox = Inbox;
    result.memo = Memo;
    return result;
}

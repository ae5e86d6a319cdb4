#include "cli/ExportCommand.h"

#include "cli/CliProject.h"
#include "cli/CliText.h"
#include "cli/CliUi.h"
#include "env/DebugLog.h"
#include "export/ExportHistory.h"
#include "export/ExportJob.h"
#include "export/ExportPreview.h"
#include "export/ExportRun.h"
#include "export/ExportWorkflow.h"
#include "export/LineItemStamping.h"
#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "paradox/TableFiles.h"
#include "paradox/TableReadScope.h"
#include "platform/Progress.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <unistd.h>

namespace {

constexpr int ExportCodePage = 1252; // the code page of the export files' text

// The command line shows no progress; the status lines of stamping go to the log.
class CliProgress : public NullProgress {
public:
    void status(const QString &text) override { debugLog(text); }
};

// The workflow's questions answered by the options: files waiting are replaced only with
// --replace, which the request already carries; stamping as the options asked. The paths
// are printed once the phases are recorded, so that a reader that goes away cannot leave
// the export unrecorded; the tables' reads end before stamping reads the line items afresh.
class CliFrontEnd : public ExportFrontEnd {
public:
    CliFrontEnd(QTextStream &out, bool quiet, std::optional<db::TableReadScope> &reads)
        : m_out(out), m_quiet(quiet), m_reads(reads)
    {
    }
    bool replaceWaitingFiles(const QStringList &) override { return false; }
    void exportRecorded(const ExportResult &result, const QVector<PhaseEntry> &) override
    {
        if (!m_quiet)
            m_out << result.xlsPath << '\n' << result.csvPath << '\n';
        m_out.flush();
        m_reads.reset();
    }
    bool stampLineItems(const ExportRequest &) override { return true; }
    Progress &stampProgress() override { return m_progress; }

private:
    QTextStream &m_out;
    bool m_quiet;
    std::optional<db::TableReadScope> &m_reads;
    CliProgress m_progress;
};

// The settings' request with the options of this run laid over it.
ExportRequest requestFor(const CliSession &session, const ExportOptions &options, const QStringList &phaseIds)
{
    ExportRequest request = exportRequest(session.settings, session.context, *session.project, phaseIds,
                                          options.job.value_or(session.settings.project.jobNumber));
    if (options.inbox)
        request.inbox = QDir::cleanPath(QDir::current().absoluteFilePath(*options.inbox));
    request.tasksBy = options.tasksBy.value_or(request.tasksBy);
    request.materialsBy = options.materialsBy.value_or(request.materialsBy);
    request.tasks = options.tasks.value_or(request.tasks);
    request.materials = options.materials.value_or(request.materials);
    request.stamp = {options.stampMilestone.has_value(), options.stampMilestone.value_or(1) - 1,
                     options.stampReference};
    request.replaceWaiting = options.replace;
    request.memoFile = false; // the command line prints the file names, not the rows
    return request;
}

// Ticks the phases asked for; false with one line on err for an unknown id.
bool tickPhases(const QString &projectName, const ExportOptions &options, QVector<PhaseEntry> &phases, QTextStream &err)
{
    for (PhaseEntry &phase : phases)
        if (options.pending && phase.state == PhaseState::White)
            phase.state = PhaseState::Ticked;
    for (const QString &id : options.phases) {
        auto found =
            std::find_if(phases.begin(), phases.end(), [&](const PhaseEntry &phase) { return phase.id == id.toInt(); });
        if (found == phases.end()) {
            cliFailure(err, ExitNotFound,
                       QStringLiteral("Phase %1 not found in project \"%2\" (only phases with line items can be "
                                      "exported)")
                           .arg(id, projectName));
            return false;
        }
        found->state = PhaseState::Ticked;
    }
    return true;
}

QString failureText(const QString &projectName, const ExportResult &result)
{
    const QString what =
        result.status == ExportStatus::Cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed");
    return QStringLiteral("Export of \"%1\" %2: %3")
        .arg(projectName, what,
             result.reason.isEmpty() ? result.memo.value(result.memo.size() - 1) : result.reason.simplified());
}

// The CSV's exact bytes into a pipe or a file; to a terminal, which shows UTF-8, as UTF-8.
int runDryRun(const QString &projectName, const ExportRequest &request, QTextStream &out, QTextStream &err)
{
    const ExportPreview preview = previewExport(request);
    if (preview.result.status != ExportStatus::Done)
        return cliFailure(err, ExitFailed, failureText(projectName, preview.result));
    out.flush();
    const QByteArray bytes =
        ::isatty(STDOUT_FILENO) ? db::decodeText(preview.csv, ExportCodePage).toUtf8() : preview.csv;
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(bytes) != bytes.size())
        return ExitFailed;
    standardOutput.flush();
    err << spreadsheetRowCountText(int(preview.result.rows.size())) << Qt::endl;
    return ExitOk;
}

// Stamping's failure in one line: each reason once (the log's heading taken off), the phases
// stamped and those not, and what stands of the export.
QString stampFailureText(const QString &lineItemTable, const StampResult &stamps)
{
    QStringList reasons;
    for (const QString &message : stamps.messages) {
        const QString reason = QString(message).remove(QStringLiteral("DoLogging - Error opening table")).simplified();
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons << reason;
    }
    if (reasons.size() > 1)
        reasons.removeAll(QStringLiteral("Unknown error")); // what a later phase met after the real failure
    const auto phaseList = [](const QStringList &ids) {
        return ids.isEmpty() ? QStringLiteral("none") : ids.join(QStringLiteral(", "));
    };
    return QStringLiteral("Stamping the line items in %1 failed: %2. Phases stamped: %3; not stamped: %4. The "
                          "export files are in the inbox and the phases are recorded as done.")
        .arg(lineItemTable, reasons.isEmpty() ? QStringLiteral("no reason given") : reasons.join(QStringLiteral("; ")),
             phaseList(stamps.stamped), phaseList(stamps.failed));
}

void printLines(const QStringList &lines, QTextStream &err)
{
    for (const QString &line : lines)
        err << cliMessageLine(line) << Qt::endl;
}

// The outcome on err and as the exit status, in the order it happened: a failed run or a
// failed recording, what the history has to tell, stamping's failure.
int reportOutcome(const ExportRequest &request, const ExportOutcome &outcome, QTextStream &err)
{
    const ExportResult &result = outcome.result;
    const QString &projectName = request.projectName;
    for (const UserMessage &message : result.messages)
        debugLog(message.text); // told once below, by the failure's line
    if (result.status == ExportStatus::Done && !outcome.recorded.ok()) {
        printLines(outcome.historyMessages, err);
        return cliFailure(err, ExitFailed,
                          QStringLiteral("Export of \"%1\": the files %2 and %3 are in the inbox, but the phases could "
                                         "not be recorded as sent: %4. The next run records them.")
                              .arg(projectName, result.xlsPath, result.csvPath, outcome.recorded.error.simplified()));
    }
    printLines(outcome.historyMessages, err);
    if (result.status == ExportStatus::NamesInUse)
        return cliFailure(err, ExitFilesWaiting,
                          QStringLiteral("Export of \"%1\" refused: %2").arg(projectName, result.reason));
    if (result.status == ExportStatus::FilesWaiting)
        return cliFailure(err, ExitFilesWaiting,
                          QStringLiteral("Export of \"%1\" refused: %2 Give --replace to replace them, or another "
                                         "job number with --job.")
                              .arg(projectName, result.reason));
    if (result.status != ExportStatus::Done)
        return cliFailure(err, ExitFailed, failureText(projectName, result));
    if (!outcome.stamps.ok())
        return cliFailure(
            err, ExitFailed,
            stampFailureText(db::tableFilePath(request.projectPath, lineItemTableName()), outcome.stamps));
    return ExitOk;
}

} // namespace

int runExportCommand(CliSession &session, const ExportOptions &options, QTextStream &out, QTextStream &err)
{
    // The phase list and the export read each table once; stamping reads the line items afresh.
    std::optional<db::TableReadScope> reads(std::in_place, phaseListAndGroupingColumns());
    QVector<PhaseEntry> phases;
    if (const int opened = openProjectPhases(session, options.title, phases, err); opened != ExitOk)
        return opened;
    const QString &projectName = session.project->name;
    if (!tickPhases(projectName, options, phases, err))
        return ExitNotFound;
    const ExportRequest request = requestFor(session, options, rebuildExportList(phases));
    if (!request.tasks && !request.materials)
        return cliFailure(err, ExitFailed, QStringLiteral("Both Activities and Materials have been disabled"));
    const QString nothingPending =
        QStringLiteral("No pending phases in project \"%1\"; nothing exported").arg(projectName);
    if (options.dryRun && request.phaseIds.isEmpty())
        return options.quiet ? ExitOk : cliFailure(err, ExitOk, nothingPending);
    if (options.dryRun)
        return runDryRun(projectName, request, out, err);
    // The rows are grouped while the history and the inbox are made ready for the run.
    GroupingAhead grouping = request.phaseIds.isEmpty() ? GroupingAhead() : ExportRun::groupAhead(request);
    CliFrontEnd frontEnd(out, options.quiet, reads);
    ExportWorkflow workflow(request, phases, session.settings, frontEnd);
    const ExportOutcome outcome = workflow.execute([&grouping](const ExportRequest &asked, ExportSteps &steps) {
        return runExport(asked, nullptr, nullptr, &steps, &grouping);
    });
    if (request.phaseIds.isEmpty()) { // recorded in the history as a run with nothing to export
        printLines(outcome.historyMessages, err);
        return options.quiet ? ExitOk : cliFailure(err, ExitOk, nothingPending);
    }
    return reportOutcome(request, outcome, err);
}

namespace {

// Which of two statuses is the worse: failed before not found before refused before done.
int worseStatus(int a, int b)
{
    const auto rank = [](int status) {
        return QVector<int>{ExitOk, ExitFilesWaiting, ExitNotFound, ExitFailed}.indexOf(status);
    };
    return rank(b) > rank(a) ? b : a;
}

QString outcomeWord(int status, const QString &printed)
{
    switch (status) {
    case ExitOk: return printed.isEmpty() ? QStringLiteral("nothing pending") : QStringLiteral("exported");
    case ExitNotFound: return QStringLiteral("not found");
    case ExitFilesWaiting: return QStringLiteral("refused");
    default: return QStringLiteral("failed");
    }
}

// What one project's run printed, on one line: its file paths, or its messages without the prefix.
QString projectDetail(const QString &printed, const QString &told)
{
    QStringList lines = (printed.isEmpty() ? told : printed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString prefix = cliMessageLine(QString());
    for (QString &line : lines)
        if (line.startsWith(prefix))
            line.remove(0, prefix.size());
    return lines.join(QStringLiteral(" "));
}

} // namespace

int runAllPendingExport(const CliSession &started, const QString &dataFolder, const ExportOptions &options,
                        QTextStream &out, QTextStream &err)
{
    QVector<CatalogueEntry> catalogue;
    try {
        catalogue = readCatalogue(started.context.dataPath);
    } catch (const db::DbError &e) {
        return cliFailure(err, ExitFailed, e.message());
    }
    int worst = ExitOk;
    for (const CatalogueEntry &entry : catalogue) {
        ExportOptions one = options;
        one.title = entry.title;
        one.pending = true;
        one.quiet = false;
        QString printed, told;
        QTextStream projectOut(&printed), projectErr(&told);
        CliSession session; // each project with the settings as the run before it left them
        startCliSession(session, dataFolder, projectErr);
        const int status = runExportCommand(session, one, projectOut, projectErr);
        projectOut.flush();
        projectErr.flush();
        worst = worseStatus(worst, status);
        if (!options.quiet || status != ExitOk)
            out << tabSeparatedLine({entry.title, outcomeWord(status, printed), projectDetail(printed, told)}) << '\n';
        out.flush();
    }
    return worst;
}

#include "cli/ExportCommand.h"

#include "cli/CliProject.h"
#include "cli/CliUi.h"
#include "env/DebugLog.h"
#include "env/QuarvexRec.h"
#include "export/ExportHistory.h"
#include "export/ExportJob.h"
#include "export/ExportPreview.h"
#include "paradox/TableReadScope.h"
#include "platform/Progress.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// The command line shows no progress; the status lines of stamping go to the log.
class CliProgress : public NullProgress {
public:
    void status(const QString &text) override { debugLog(text); }
};

// The settings' request with the options of this run laid over it.
ExportRequest requestFor(const ExportOptions &options, const QStringList &phaseIds)
{
    ExportRequest request = exportRequestFromSettings();
    request.phaseIds = phaseIds;
    request.jobNumber = options.job.value_or(request.jobNumber);
    if (options.inbox)
        request.inbox = QDir::cleanPath(QDir::current().absoluteFilePath(*options.inbox));
    request.tasksBy = options.tasksBy.value_or(request.tasksBy);
    request.materialsBy = options.materialsBy.value_or(request.materialsBy);
    request.tasks = options.tasks.value_or(request.tasks);
    request.materials = options.materials.value_or(request.materials);
    request.stamp = {options.stampMilestone.has_value(), options.stampMilestone.value_or(1) - 1,
                     options.stampReference};
    request.replaceWaiting = options.replace;
    return request;
}

// Ticks the phases asked for; false with one line on err for an unknown id.
bool tickPhases(const ExportOptions &options, QVector<PhaseEntry> &phases, QTextStream &err)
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
                           .arg(id, QuarvexRec.ProjectName));
            return false;
        }
        found->state = PhaseState::Ticked;
    }
    return true;
}

QString failureText(const ExportResult &result)
{
    const QString what =
        result.status == ExportStatus::Cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed");
    return QStringLiteral("Export of \"%1\" %2: %3")
        .arg(QuarvexRec.ProjectName, what,
             result.reason.isEmpty() ? result.memo.value(result.memo.size() - 1) : result.reason.simplified());
}

// Adds the run to the export history; what that reports goes to err. The run's outcome stays.
void recordHistory(const HistoryRun &run, QTextStream &err)
{
    for (const QString &message : ExportHistory(historyFilePath()).record(run))
        err << cliMessageLine(message) << Qt::endl;
}

int runDryRun(const ExportRequest &request, QTextStream &out, QTextStream &err)
{
    const ExportPreview preview = previewExport(request);
    if (preview.result.status != ExportStatus::Done)
        return cliFailure(err, ExitFailed, failureText(preview.result));
    out.flush();
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(preview.csv) != preview.csv.size())
        return ExitFailed;
    standardOutput.flush();
    err << spreadsheetRowCountText(int(preview.result.rows.size())) << Qt::endl;
    return ExitOk;
}

} // namespace

int runExportCommand(const ExportOptions &options, QTextStream &out, QTextStream &err)
{
    // The phase list and the export read each table once; stamping reads the line items afresh.
    std::optional<db::TableReadScope> reads(std::in_place, phaseListAndGroupingColumns());
    QVector<PhaseEntry> phases;
    if (const int opened = openProjectPhases(options.title, phases, err); opened != ExitOk)
        return opened;
    if (!tickPhases(options, phases, err))
        return ExitNotFound;
    const ExportRequest request = requestFor(options, rebuildExportList(phases));
    if (!request.tasks && !request.materials)
        return cliFailure(err, ExitFailed, QStringLiteral("Both Activities and Materials have been disabled"));
    if (request.phaseIds.isEmpty())
        return cliFailure(
            err, ExitOk,
            QStringLiteral("No pending phases in project \"%1\"; nothing exported").arg(QuarvexRec.ProjectName));
    if (options.dryRun)
        return runDryRun(request, out, err);
    HistoryRun history = startHistoryRun(request, phases);
    ExportResult result;
    {
        const LoggedUi quiet; // the run's messages end in its result, printed once below
        result = runExport(request);
    }
    finishHistoryRun(history, result);
    if (result.status != ExportStatus::Done)
        recordHistory(history, err);
    if (result.status == ExportStatus::FilesWaiting)
        return cliFailure(err, ExitFilesWaiting,
                          QStringLiteral("Export of \"%1\" refused: %2 Give --replace to replace them, or another "
                                         "job number with --job.")
                              .arg(QuarvexRec.ProjectName, result.reason));
    if (result.status != ExportStatus::Done)
        return cliFailure(err, ExitFailed, failureText(result));
    // Recorded before anything is printed: a reader that goes away cannot leave the export unrecorded.
    if (!recordExport(request, result, phases)) {
        recordHistory(history, err);
        return ExitFailed; // the settings store has printed why
    }
    out << result.xlsPath << '\n' << result.csvPath << '\n';
    out.flush();
    reads.reset();
    CliProgress progress;
    const StampResult stamps = stampExport(request, progress);
    addStampsToHistoryRun(history, request.stamp, stamps);
    recordHistory(history, err);
    if (!stamps.ok())
        return cliFailure(err, ExitFailed,
                          QStringLiteral("stamping the exported line items failed for at least one phase"));
    return ExitOk;
}

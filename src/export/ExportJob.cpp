/*
 * Gives the window and the command line the steps of one export as functions over value types.
 * exportRequest gathers the inputs from the settings, the context and the open project, runExport
 * hands them to an ExportRun, recordExport writes what was sent into the settings file, and
 * stampExport marks the exported phases' line items. After a Done result the settings are recorded
 * before the stamping, so a later run knows what was sent even when the stamping is cut short.
 */
#include "export/ExportJob.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "export/ExportRun.h"
#include "platform/Progress.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"
#include "sql/RecordPatcher.h"

ExportRequest exportRequest(const AppSettings &settings, const QuarvexContext &context, const ProjectContext &project,
                            const QStringList &phaseIds, const QString &jobNumber)
{
    ExportRequest request;
    request.projectName = project.name;
    request.projectPath = project.path;
    request.projectShort = project.shortName;
    request.phaseIds = phaseIds;
    request.jobNumber = jobNumber;
    request.inbox = settings.inbox;
    request.defaultInbox = defaultInboxFolder();
    request.scratchFolder = settings.scratchFolder;
    request.dataFolder = context.dataPath;
    request.userName = context.userName;
    request.tasksBy = settings.tasksBy;
    request.materialsBy = settings.materialsBy;
    request.tasks = settings.tasks;
    request.materials = settings.materials;
    request.stamp = stampChoice(settings);
    return request;
}

ExportResult runExport(const ExportRequest &request, Progress *runProgress, Progress *writerProgress,
                       ExportSteps *steps, GroupingAhead *ahead)
{
    // The run takes over a grouping started ahead before it runs, so that grouping is reused
    // instead of done again; the caller's future is left moved from.
    ExportRun run(request, runProgress, writerProgress, steps);
    if (ahead)
        run.takeGrouping(std::move(*ahead));
    run.run();
    return run.result();
}

RecordedExport recordExport(AppSettings &settings, const ExportRequest &request, const ExportResult &result,
                            QVector<PhaseEntry> &phases)
{
    // Compared as text: only a run that used the stored inbox writes the folder it resolved back,
    // and a request given another folder leaves the stored one alone.
    if (request.inbox == settings.inbox)
        settings.inbox = result.inbox; // "~" is kept as the folder it became
    settings.project.donePhases = markExportedPhases(phases);
    settings.project.jobNumber = request.jobNumber;
    RecordedExport recorded;
    recorded.error = writeSettings(settings);
    recorded.donePhases = settings.project.donePhases;
    return recorded;
}

StampResult stampExport(const ExportRequest &request, Progress &progress,
                        const std::function<void(const QStringList &phaseIds)> &phasesStamped)
{
    const DebugLogBatch logBatch; // the status lines of every phase, written once
    db::RecordPatcher lineItems(request.projectPath, lineItemTableName());
    LineItemStamper stamper(request.stamp, lineItems, progress);
    // One entry per requested id, so the stamps below can be matched back by position; an id that
    // is not a number is never given to the stamper.
    QVector<bool> added; // by phase: given to the stamper, a plain number
    for (const QString &id : request.phaseIds) {
        bool isNumber = false;
        const int phaseId = id.toInt(&isNumber); // Link_Phs, a signed long
        if (isNumber)
            stamper.add(phaseId);
        added << isNumber;
    }
    const QVector<PhaseStamp> stamps = stamper.write();
    StampResult result;
    // next advances only over added ids. With the ids "12", "x", "15", 12 takes stamps[0], "x"
    // takes a default PhaseStamp and 15 takes stamps[1].
    for (int i = 0, next = 0; i < request.phaseIds.size(); ++i) {
        const QString &id = request.phaseIds.at(i);
        const PhaseStamp stamp = added.at(i) ? stamps.at(next++) : PhaseStamp();
        (stamp ? result.stamped : result.failed) << id;
        if (!stamp.message.isEmpty())
            result.messages << stamp.message;
    }
    // Called once, with all stamped phases together, after write returned; it is not called when
    // no phase was stamped.
    if (!result.stamped.isEmpty() && phasesStamped)
        phasesStamped(result.stamped);
    return result;
}

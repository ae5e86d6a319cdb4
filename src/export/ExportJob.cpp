#include "export/ExportJob.h"

#include "env/DebugLog.h"
#include "env/QuarvexRec.h"
#include "export/ExportRun.h"
#include "platform/Progress.h"
#include "settings/Settings.h"
#include "sql/RecordPatcher.h"

ExportRequest exportRequestFromSettings()
{
    ExportRequest request;
    request.projectName = QuarvexRec.ProjectName;
    request.projectPath = QuarvexRec.ProjectPath;
    request.projectShort = QuarvexRec.ProjectShort;
    request.phaseIds = AppRec.ExportList;
    request.jobNumber = AppRec.JOBNUMBER;
    request.inbox = AppRec.Inbox;
    request.defaultInbox = defaultInboxFolder();
    request.scratchFolder = AppRec.myTemp;
    request.tasksBy = AppRec.COLLAPSETASKS;
    request.materialsBy = AppRec.COLLAPSEMATERIALS;
    request.tasks = AppRec.showActivity;
    request.materials = AppRec.showMaterial;
    request.stamp = stampChoiceFromSettings();
    return request;
}

ExportResult runExport(const ExportRequest &request, Progress *runProgress, Progress *writerProgress)
{
    ExportRun run(request, runProgress, writerProgress);
    run.run();
    return run.result();
}

bool recordExport(const ExportRequest &request, const ExportResult &result, QVector<PhaseEntry> &phases)
{
    if (request.inbox == AppRec.Inbox)
        AppRec.Inbox = result.inbox; // "~" is kept as the folder it became
    AppRec.donePhases = markExportedPhases(phases);
    AppRec.JOBNUMBER = request.jobNumber;
    return writeSettings();
}

StampResult stampExport(const ExportRequest &request, Progress &progress)
{
    const DebugLogBatch logBatch; // the status lines of every phase, written once
    StampResult result;
    db::RecordPatcher lineItems(request.projectPath, lineItemTableName());
    for (const QString &id : request.phaseIds) {
        bool isNumber = false;
        const int phaseId = id.toInt(&isNumber); // Link_Phs, a signed long
        if (isNumber && stampPhaseLineItems(phaseId, request.stamp, lineItems, progress))
            result.stamped << id;
        else
            result.failed << id;
    }
    return result;
}

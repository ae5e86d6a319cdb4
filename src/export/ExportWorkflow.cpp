/*
 * Runs one export from start to history record. Interrupted runs are recovered first, and the
 * phases they recorded are merged into the settings before this run opens its journal. The export
 * names are claimed only when the request has phases, a usable name and an inbox folder. Then the
 * run is refused or run. A Done result is recorded, reported to the front-end and possibly
 * stamped. The journal is finished on every path, refusals included.
 */
#include "export/ExportWorkflow.h"

#include "export/ExportRun.h"
#include "export/RunRecovery.h"
#include "platform/Folders.h"
#include "platform/NameClaim.h"

#include <optional>

namespace {

// Builds a refusal: the reason becomes both the result's reason and an Inform message, and the
// memo gets the aborted line the run's memo would end with.
ExportResult refused(ExportStatus status, const QString &reason)
{
    ExportResult result;
    result.status = status;
    result.reason = reason;
    result.messages.append({UserMessage::Kind::Inform, reason});
    result.memo << QStringLiteral("** Export Aborted");
    return result;
}

QString namesInUseText(const QStringList &files)
{
    return QStringLiteral("Another export is writing %1 into the inbox now. Try again when it has finished, or "
                          "give another job number.")
        .arg(files.join(QStringLiteral(" and ")));
}

} // namespace

ExportWorkflow::ExportWorkflow(ExportRequest request, QVector<PhaseEntry> phases, AppSettings &settings,
                               ExportFrontEnd &frontEnd)
    : m_request(std::move(request)), m_phases(std::move(phases)), m_settings(settings), m_frontEnd(frontEnd)
{
}

ExportOutcome ExportWorkflow::execute(const Runner &runner)
{
    ExportOutcome outcome;
    // Recovery must come before recordExport: takeRecordedPhases adds the recovered phases to
    // m_settings, so the settings this run writes include them.
    const RunRecovery recovery = recoverInterruptedRuns(historyFilePath());
    takeRecordedPhases(recovery.recorded);
    outcome.historyMessages = recovery.messages;
    RunJournal journal(historyFilePath(), startHistoryRun(m_request, m_phases));
    // Lives until execute returns, so the names stay claimed through recording and stamping too.
    std::optional<NameClaim> claim;
    const QStringList files = exportFileNames(m_request);
    // Without a claim the run still goes ahead; an empty phase list is refused in run(), and other
    // name or folder problems are left to the runner.
    if (!m_request.phaseIds.isEmpty() &&
        exportNameProblem(m_request.jobNumber, m_request.projectShort, inboxFolder(m_request)).isEmpty() &&
        (folderExists(inboxFolder(m_request)) || makeFolder(inboxFolder(m_request))))
        claim.emplace(exportClaimFile(files.first()));
    // Busy means another export holds the names; Failed carries the claim's own error text as the
    // reason.
    if (claim && claim->state() == NameClaim::State::Busy)
        outcome.result = refused(ExportStatus::NamesInUse, namesInUseText(files));
    else if (claim && claim->state() == NameClaim::State::Failed)
        outcome.result = refused(ExportStatus::Failed, claim->errorString());
    else
        outcome.result = run(runner, journal);
    StampChoice stamped;
    // Recording happens only for Done, and stamping only when recording succeeded; otherwise
    // stamped stays the empty choice the journal is given.
    if (outcome.result.status == ExportStatus::Done) {
        outcome.recorded = recordExport(m_settings, m_request, outcome.result, m_phases);
        if (outcome.recorded.ok()) {
            m_frontEnd.exportRecorded(outcome.result, m_phases);
            stamped = stamp(outcome, journal);
        }
    }
    // Reached on every path, so each run's history record is closed whatever the outcome.
    journal.finish(outcome.result, outcome.recorded.error, stamped, outcome.stamps);
    outcome.historyMessages += journal.messages();
    return outcome;
}

// With the names claimed: the question about files still waiting, then the run.
ExportResult ExportWorkflow::run(const Runner &runner, RunJournal &journal)
{
    if (m_request.phaseIds.isEmpty())
        return refused(ExportStatus::NothingToExport, QStringLiteral("No phases to export"));
    // A request that already allows replacing skips the inbox lookup, leaving waiting empty.
    const QStringList waiting = m_request.replaceWaiting ? QStringList() : waitingExportFiles(m_request);
    if (!waiting.isEmpty())
        m_request.replaceWaiting = m_frontEnd.replaceWaitingFiles(waiting);
    const bool keepWaiting = !waiting.isEmpty() && !m_request.replaceWaiting;
    // Files the user keeps are refused by the run at once, before it shows anything.
    return keepWaiting ? runExport(m_request) : runner(m_request, journal);
}

StampChoice ExportWorkflow::stamp(ExportOutcome &outcome, RunJournal &journal)
{
    // The front-end is asked only when the stamp choice stamps something; the && short-circuits
    // the question.
    outcome.stamped = m_request.stamp.any() && m_frontEnd.stampLineItems(m_request);
    const StampChoice stamped = outcome.stamped ? m_request.stamp : StampChoice();
    // Noted before stamping starts, with the empty choice when nothing will be stamped.
    journal.phasesRecorded(stamped);
    if (outcome.stamped)
        outcome.stamps = stampExport(m_request, m_frontEnd.stampProgress(),
                                     [&journal](const QStringList &ids) { journal.phasesStamped(ids); });
    return stamped;
}

// Phases of the open project that a run cut short sent: the settings count them as done, so
// that writing the settings keeps them.
void ExportWorkflow::takeRecordedPhases(const QVector<HistoryRun> &runs)
{
    // Projects match case-insensitively; ids are compared as decimal text, so a phase already
    // listed is not added twice.
    QStringList &done = m_settings.project.donePhases;
    for (const HistoryRun &run : runs)
        if (run.projectShort.compare(m_settings.project.section, Qt::CaseInsensitive) == 0)
            for (const HistoryPhase &phase : run.phases)
                if (!done.contains(QString::number(phase.id)))
                    done << QString::number(phase.id);
}

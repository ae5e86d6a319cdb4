#include "export/ExportWorkflow.h"

#include "export/ExportRun.h"

ExportWorkflow::ExportWorkflow(ExportRequest request, QVector<PhaseEntry> phases, AppSettings &settings,
                               ExportFrontEnd &frontEnd)
    : m_request(std::move(request)), m_phases(std::move(phases)), m_settings(settings), m_frontEnd(frontEnd)
{
}

ExportOutcome ExportWorkflow::execute(const Runner &runner)
{
    ExportOutcome outcome;
    const QStringList waiting = m_request.replaceWaiting ? QStringList() : waitingExportFiles(m_request);
    if (!waiting.isEmpty())
        m_request.replaceWaiting = m_frontEnd.replaceWaitingFiles(waiting);
    const bool keepWaiting = !waiting.isEmpty() && !m_request.replaceWaiting;
    HistoryRun history = startHistoryRun(m_request, m_phases);
    // Files the user keeps are refused by the run at once, before it shows anything.
    outcome.result = keepWaiting ? runExport(m_request) : runner(m_request);
    finishHistoryRun(history, outcome.result);
    if (outcome.result.status == ExportStatus::Done) {
        outcome.recorded = recordExport(m_settings, m_request, outcome.result, m_phases);
        if (outcome.recorded.ok()) {
            m_frontEnd.exportRecorded(outcome.result, m_phases);
            stamp(outcome, history);
        }
    }
    outcome.historyMessages = ExportHistory(historyFilePath()).record(history);
    return outcome;
}

void ExportWorkflow::stamp(ExportOutcome &outcome, HistoryRun &history)
{
    outcome.stamped = m_request.stamp.any() && m_frontEnd.stampLineItems(m_request);
    if (outcome.stamped)
        outcome.stamps = stampExport(m_request, m_frontEnd.stampProgress());
    addStampsToHistoryRun(history, outcome.stamped ? m_request.stamp : StampChoice(), outcome.stamps);
}

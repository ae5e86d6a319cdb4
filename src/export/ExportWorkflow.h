#pragma once

// One export from the request to the history, as both front-ends run it, as one
// transaction: runs that earlier copies left cut short are finished first; the run's
// history record is opened, the export's file names in the inbox are claimed, then come
// the question about files still waiting there, the run, recording the exported phases and
// stamping on request, each step noted in the record, which is closed at the end. A run cut
// short at any step is finished or undone by the next one (see RunRecovery).
// The front-end gathers the request, answers the questions and shows the outcome.

#include "export/ExportHistory.h"
#include "export/ExportJob.h"
#include "export/RunJournal.h"

#include <functional>

class Progress;

// What the workflow asks its front-end and tells it on the way.
class ExportFrontEnd {
public:
    virtual ~ExportFrontEnd() = default;
    // Files of the request's names still wait in the inbox, not yet taken by Crewmint:
    // may the export replace them? No lets the run refuse them.
    virtual bool replaceWaitingFiles(const QStringList &files) = 0;
    // The files are in the inbox and the phases recorded: the exported ones are grey.
    virtual void exportRecorded(const ExportResult &result, const QVector<PhaseEntry> &phases) = 0;
    // May the exported line items be stamped as the request's stamp choice says?
    virtual bool stampLineItems(const ExportRequest &request) = 0;
    // Follows the stamping.
    virtual Progress &stampProgress() = 0;
};

struct ExportOutcome {
    ExportResult result;
    RecordedExport recorded; // for a finished run only
    bool stamped = false;    // stamping was asked for and done (see stamps)
    StampResult stamps;
    QStringList historyMessages; // what the history and finishing earlier runs have to tell, each already logged
    // The export finished and its phases are recorded.
    bool done() const { return result.status == ExportStatus::Done && recorded.ok(); }
};

class ExportWorkflow {
public:
    // The run itself, telling steps how its files are placed: the window runs it in its export
    // dialog, the command line as it is.
    using Runner = std::function<ExportResult(const ExportRequest &request, ExportSteps &steps)>;

    ExportWorkflow(ExportRequest request, QVector<PhaseEntry> phases, AppSettings &settings, ExportFrontEnd &frontEnd);

    // Runs the export and, when it finished, records its phases (the workflow stops
    // there when the settings file cannot be written), stamps when the request and the
    // front-end say so, and writes the run into the export history whatever its outcome.
    // Files waiting that the front-end does not let go, and names another export is writing,
    // are refused without the runner; so is a request without phases.
    ExportOutcome execute(const Runner &runner);

private:
    ExportResult run(const Runner &runner, RunJournal &journal);
    StampChoice stamp(ExportOutcome &outcome, RunJournal &journal);
    void takeRecordedPhases(const QVector<HistoryRun> &runs);

    ExportRequest m_request;
    QVector<PhaseEntry> m_phases;
    AppSettings &m_settings;
    ExportFrontEnd &m_frontEnd;
};

#pragma once

// One export from the request to the history, as both front-ends run it: the
// question about files still waiting in the inbox, the run, recording the
// exported phases, stamping on request and the history record, in that order.
// The front-end gathers the request, answers the questions and shows the outcome.

#include "export/ExportHistory.h"
#include "export/ExportJob.h"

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
    QStringList historyMessages; // what recording the history has to tell, each already logged
    // The export finished and its phases are recorded.
    bool done() const { return result.status == ExportStatus::Done && recorded.ok(); }
};

class ExportWorkflow {
public:
    // The run itself: the window runs it in its export dialog, the command line as it is.
    using Runner = std::function<ExportResult(const ExportRequest &request)>;

    ExportWorkflow(ExportRequest request, QVector<PhaseEntry> phases, AppSettings &settings, ExportFrontEnd &frontEnd);

    // Runs the export and, when it finished, records its phases (the workflow stops
    // there when the settings file cannot be written), stamps when the request and the
    // front-end say so, and writes the run into the export history whatever its outcome.
    // Files waiting that the front-end does not let go are refused without the runner.
    ExportOutcome execute(const Runner &runner);

private:
    void stamp(ExportOutcome &outcome, HistoryRun &history);

    ExportRequest m_request;
    QVector<PhaseEntry> m_phases;
    AppSettings &m_settings;
    ExportFrontEnd &m_frontEnd;
};

#pragma once

// One export run's record in the export history, kept from the run's start: each step is
// saved as it is reached (started, files written, files placed, phases recorded, phases
// stamped), so that a run cut short at any step can be finished or undone by the next run
// (see RunRecovery). It never throws: what could not be recorded is kept in messages, each
// told once; a run goes on without it.

#include "export/ExportHistory.h"

class RunJournal : public ExportSteps {
public:
    // Saves the run as running.
    RunJournal(QString historyFile, HistoryRun run);

    void filesWritten(const QVector<WrittenFile> &files, const QVector<ExportRow> &rows) override;
    void filesPlaced() override;
    // The phases are recorded as sent; stamping as choice says may follow (none for no stamps).
    void phasesRecorded(const StampChoice &choice);
    void phasesStamped(const QStringList &phaseIds);
    // The run's end: its outcome and stamps. When the files are in the inbox but the phases could
    // not be recorded (recordError), the record stays running at the step "placed", so that a
    // later run records them.
    void finish(const ExportResult &result, const QString &recordError, const StampChoice &stamped,
                const StampResult &stamps);

    const QStringList &messages() const { return m_messages; }

private:
    void save(ExportHistory::Rows rows = ExportHistory::Rows::Keep,
              ExportHistory::Durability durability = ExportHistory::Durability::Now);

    ExportHistory m_history;
    HistoryRun m_run;
    QStringList m_messages;
};

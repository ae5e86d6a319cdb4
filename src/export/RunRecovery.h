#pragma once

// Finishing what a killed export left: the export history shows a run as running while the
// process that ran it has ended. Each such run is completed from what is on disk, under the
// claim on its file names, at the step it reached:
// - before its files were complete: their temporary files are removed; nothing was sent
//   ("interrupted");
// - between putting the two files in place: the first rename is the point of no return, so the
//   other file is put in place from its temporary file, and the run goes on as below; when
//   neither is in place the temporary files are removed instead;
// - files in place, phases not recorded: the phases are recorded as sent in the settings file;
// - phases recorded, stamping cut short: the record keeps which phases were stamped, and
//   restampRun() stamps the others.
// Runs of another machine, whose process cannot be checked, are left as they are.

#include "export/ExportHistory.h"

class Progress;

struct RunRecovery {
    QStringList messages;         // one text a run finished, and what could not be done
    QVector<HistoryRun> recorded; // the runs whose phases were recorded as sent now
};

RunRecovery recoverInterruptedRuns(const QString &historyFile);

// What restamping a run did: the stamps, or why nothing was stamped; historyMessages as
// ExportHistory::save gives them.
struct Restamp {
    HistoryRun run;
    QStringList phaseIds; // the phases it set out to stamp
    StampResult stamps;
    QString error;
    QStringList historyMessages;
};

// Stamps the phases of a done run that its stamping left unstamped, in the field it stamped,
// and notes them in the run's record.
Restamp restampRun(const QString &historyFile, qint64 runId, Progress &progress);

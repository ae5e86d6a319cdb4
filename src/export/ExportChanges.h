#pragma once

// What changed in a project's estimate since each phase's last done export: the rows the
// estimate gives now, grouped as that export grouped them, against the rows it wrote.

#include "export/ExportHistory.h"

#include <QDateTime>
#include <QVector>

struct RowChange {
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Changed;
    ExportRow before; // as exported; empty for an added row
    ExportRow after;  // as the estimate gives it now; empty for a removed row
};

struct PhaseChanges {
    int phaseId = 0;
    QString phaseName;
    qint64 runId = 0; // the phase's last done export
    QDateTime exportedAt;
    QString jobNumber;
    QVector<RowChange> changes;
};

struct ChangeReport {
    QVector<PhaseChanges> phases; // those with a done export, in the order asked
    QString error;                // why the current rows could not be had
};

// Rows are the same row when phase, type, code and name agree (repeats are summed); a
// same row whose quantity or cost differs is changed. Removed rows in exported order, then
// changed and added rows in current order.
QVector<RowChange> compareRows(const QVector<ExportRow> &exported, const QVector<ExportRow> &current);

// The changes of the phases (every exported phase of the project when empty). The request
// gives the project and folders; each phase is grouped as its last done export was.
ChangeReport changesSinceExport(const ExportRequest &project, const QVector<int> &phaseIds,
                                const ExportHistory &history);

QString rowChangeKindText(RowChange::Kind kind); // "added", "removed", "changed"

// The grey phases whose rows changed since their last done export in the history beside the
// settings file. When the changes cannot be had none is marked, and the reason is logged.
QVector<int> changedDonePhases(const ExportRequest &project, const QVector<PhaseEntry> &phases);

// The window's preview: the rows of the request's phases as its export would group them,
// and their changes since each phase's last done export.
struct RowsPreview {
    ExportResult rows;
    ChangeReport changes;
};
RowsPreview previewRows(const ExportRequest &request);

/*
 * Compares the rows each phase was last exported with against the rows an export would produce
 * now, and reports added, removed and changed rows per phase. changesSinceExport reads each
 * phase's last done run from the history and groups the phases by how that run grouped tasks and
 * materials. It runs one rows-only export per grouping and passes each phase's old and new rows to
 * compareRows. changedDonePhases and previewRows use it for grey phases and for the export
 * preview.
 */
#include "export/ExportChanges.h"

#include "env/DebugLog.h"
#include "export/ExportPreview.h"
#include "paradox/DbError.h"

#include <QMap>

#include <algorithm>
#include <tuple>

namespace {

using RowKey = std::tuple<int, QString, QString, QString>;

// Quantity and cost are left out of the key, so rows with the same key are one row whose amounts
// can change.
RowKey keyOf(const ExportRow &row) { return {row.phaseId, row.type, row.code, row.name}; }

// The rows by key, repeats summed, with the keys in the order they came.
QMap<RowKey, ExportRow> summedRows(const QVector<ExportRow> &rows, QVector<RowKey> &order)
{
    QMap<RowKey, ExportRow> byKey;
    for (const ExportRow &row : rows) {
        const RowKey key = keyOf(row);
        // For example, two rows with one key and quantities 2 and 3 become one row of 5. order
        // keeps first appearance, since QMap sorts by key.
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            byKey.insert(key, row);
            order.append(key);
        } else {
            found->quantity += row.quantity;
            found->cost += row.cost;
        }
    }
    return byKey;
}

QVector<ExportRow> rowsOfPhase(const QVector<ExportRow> &rows, int phaseId)
{
    QVector<ExportRow> phaseRows;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(phaseRows),
                 [&](const ExportRow &row) { return row.phaseId == phaseId; });
    return phaseRows;
}

// The grouping of a run, which phases grouped alike share.
using Grouping = std::tuple<bool, int, bool, int>;
// The tasks flag, the task level, the materials flag and the material level.
Grouping groupingOf(const HistoryRun &run) { return {run.tasks, run.tasksBy, run.materials, run.materialsBy}; }

// The current rows of the phases, grouped as the run was.
QVector<ExportRow> currentRows(ExportRequest request, const HistoryRun &run, const QVector<int> &phaseIds,
                               QString &error)
{
    // The request is a copy, so replacing its phases, job number and grouping with the run's
    // leaves the caller's request as it was.
    request.phaseIds.clear();
    for (int id : phaseIds)
        request.phaseIds << QString::number(id);
    request.jobNumber = run.jobNumber;
    request.tasks = run.tasks;
    request.tasksBy = GroupLevel(run.tasksBy);
    request.materials = run.materials;
    request.materialsBy = GroupLevel(run.materialsBy);
    const ExportResult result = exportRows(request);
    // NothingToExport is not an error and gives empty rows. Every other non-Done status sets the
    // error.
    if (result.status != ExportStatus::Done && result.status != ExportStatus::NothingToExport)
        error = result.reason;
    return result.rows;
}

QVector<int> sortedKeys(const QHash<int, qint64> &hash)
{
    // Sorting gives the report a stable order by phase id.
    QVector<int> keys = hash.keys().toVector();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The last done runs of the phases asked for, each read once.
QHash<qint64, HistoryRun> runsOf(const QVector<int> &asked, const QHash<int, qint64> &lastRuns,
                                 const ExportHistory &history)
{
    QHash<qint64, HistoryRun> runs;
    for (int id : asked) {
        const qint64 runId = lastRuns.value(id);
        // A run id of 0 means no done run. A run shared by several phases is read once.
        if (runId != 0 && !runs.contains(runId))
            runs.insert(runId, history.run(runId));
    }
    return runs;
}

// The current rows of each phase asked for that has a done export: one rows-only run for the
// phases whose last exports grouped alike. Empty, with the error, when a run fails.
QHash<int, QVector<ExportRow>> currentRowsByPhase(const ExportRequest &project, const QVector<int> &asked,
                                                  const QHash<int, qint64> &lastRuns,
                                                  const QHash<qint64, HistoryRun> &runs, QString &error)
{
    QMap<Grouping, QVector<int>> phasesByGrouping;
    for (int id : asked)
        if (lastRuns.contains(id))
            phasesByGrouping[groupingOf(runs.value(lastRuns.value(id)))].append(id);
    QHash<int, QVector<ExportRow>> current;
    for (auto group = phasesByGrouping.cbegin(); group != phasesByGrouping.cend(); ++group) {
        // The first phase's run supplies the job number for the whole group; all runs in the group
        // share the grouping.
        const HistoryRun &someRun = runs.value(lastRuns.value(group.value().first()));
        const QVector<ExportRow> rows = currentRows(project, someRun, group.value(), error);
        // One failing group stops all of it, so the report never mixes partial results with an
        // error.
        if (!error.isEmpty())
            return {};
        for (int id : group.value())
            current.insert(id, rowsOfPhase(rows, id));
    }
    return current;
}

PhaseChanges phaseChanges(const HistoryRun &run, int phaseId, const QVector<ExportRow> &current)
{
    const auto phase =
        std::find_if(run.phases.begin(), run.phases.end(), [&](const HistoryPhase &p) { return p.id == phaseId; });
    return {phaseId,       phase != run.phases.end() ? phase->name : QString(), run.id, run.started,
            run.jobNumber, compareRows(rowsOfPhase(run.rows, phaseId), current)};
}

} // namespace

QVector<RowChange> compareRows(const QVector<ExportRow> &exported, const QVector<ExportRow> &current)
{
    QVector<RowKey> beforeOrder, afterOrder;
    const QMap<RowKey, ExportRow> before = summedRows(exported, beforeOrder);
    const QMap<RowKey, ExportRow> after = summedRows(current, afterOrder);
    QVector<RowChange> changes;
    // Removals come first, in exported order, then additions and changes in current order.
    for (const RowKey &key : beforeOrder)
        if (!after.contains(key))
            changes.append({RowChange::Kind::Removed, before.value(key), ExportRow()});
    for (const RowKey &key : afterOrder) {
        const ExportRow now = after.value(key);
        const auto old = before.constFind(key);
        if (old == before.constEnd())
            changes.append({RowChange::Kind::Added, ExportRow(), now});
        else if (old->quantity != now.quantity || old->cost != now.cost)
            changes.append({RowChange::Kind::Changed, *old, now});
    }
    return changes;
}

ChangeReport changesSinceExport(const ExportRequest &project, const QVector<int> &phaseIds,
                                const ExportHistory &history)
{
    ChangeReport report;
    try {
        const QHash<int, qint64> lastRuns = history.lastDoneRunIds(project.projectPath);
        // No phases asked for means every phase with a done run, in ascending id order.
        const QVector<int> asked = phaseIds.isEmpty() ? sortedKeys(lastRuns) : phaseIds;
        const QHash<qint64, HistoryRun> runs = runsOf(asked, lastRuns, history);
        const QHash<int, QVector<ExportRow>> current = currentRowsByPhase(project, asked, lastRuns, runs, report.error);
        // Phases with no done run, or none at all after an error, are skipped.
        for (int id : asked)
            if (current.contains(id))
                report.phases.append(phaseChanges(runs.value(lastRuns.value(id)), id, current.value(id)));
    } catch (const db::DbError &e) {
        report.error = e.message();
    }
    return report;
}

QString rowChangeKindText(RowChange::Kind kind)
{
    switch (kind) {
    case RowChange::Kind::Added: return QStringLiteral("added");
    case RowChange::Kind::Removed: return QStringLiteral("removed");
    // Changed, and any value outside the enum, reach the "changed" text after the switch.
    case RowChange::Kind::Changed: break;
    }
    return QStringLiteral("changed");
}

QVector<int> changedDonePhases(const ExportRequest &project, const QVector<PhaseEntry> &phases)
{
    QVector<int> grey;
    for (const PhaseEntry &phase : phases)
        if (phase.state == PhaseState::Grey)
            grey << phase.id;
    if (grey.isEmpty())
        return {};
    // Only grey phases are compared, so nothing is read when there are none.
    const ChangeReport report = changesSinceExport(project, grey, ExportHistory(historyFilePath()));
    // On error the report holds no phases, so no phase is returned as changed; the error is only
    // logged.
    if (!report.error.isEmpty())
        debugLog(QStringLiteral("The changes since the last exports cannot be had: ") + report.error);
    QVector<int> changed;
    for (const PhaseChanges &phase : report.phases)
        if (!phase.changes.isEmpty())
            changed << phase.phaseId;
    return changed;
}

RowsPreview previewRows(const ExportRequest &request)
{
    QVector<int> phaseIds;
    // toInt gives 0 for an id that is not a number.
    for (const QString &id : request.phaseIds)
        phaseIds << id.toInt();
    const ExportResult rows = exportRows(request);
    if (phaseIds.isEmpty()) // no phase asked for is not every exported phase
        return {rows, ChangeReport()};
    return {rows, changesSinceExport(request, phaseIds, ExportHistory(historyFilePath()))};
}

/*
 * Builds the check list's entries for a project: one per phase that has line items, with its name,
 * description, id and count of line items that have a quantity. When the id field is Link_Phs, the
 * entries come straight from the table files if these have the expected layout; otherwise the SQL
 * statement runs. loadProjectPhases is the entry point: it keeps entries read before a
 * db::DbError, records the error, and greys the ids in the done list either way. The remaining
 * functions step a box through its three states and turn the states into the export and done
 * lists.
 */
#include "phases/PhaseChecklist.h"

#include "paradox/DbError.h"
#include "paradox/TableColumns.h"
#include "sql/Query.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

// Ticked falls out of the switch and, like any other value, becomes White.
PhaseState nextPhaseState(PhaseState state)
{
    switch (state) {
    case PhaseState::White: return PhaseState::Grey;
    case PhaseState::Grey: return PhaseState::Ticked;
    case PhaseState::Ticked: break;
    }
    return PhaseState::White;
}

QStringList checklistSql()
{
    // The inner join leaves out phases without line items, and COUNT(T.Qty) skips line items whose
    // Qty is null.
    return {QStringLiteral("SELECT PH.Name, PH.Desct, PH.Link_Phs, SUM(T.Qty) As ItemCount, COUNT(T.Qty) As LineCount"),
            QStringLiteral("FROM \"phase.db\" AS PH JOIN \"Qvex_prd.db\" AS T ON (PH.Link_Phs=T.Link_Phs)"),
            QStringLiteral("GROUP BY PH.Name, PH.Desct, PH.Link_Phs"), QStringLiteral("ORDER BY PH.Name")};
}

namespace {

// Builds the list text: name "Roof", description "Tiles" and 12 lines give "Roof - Tiles (12)
// lines". A null description drops the " - " part: "Roof (12) lines".
PhaseEntry phaseEntry(const QString &name, const QString *description, int lineCount, int id)
{
    PhaseEntry entry;
    entry.name = name;
    entry.text = name;
    if (description) {
        entry.description = *description;
        entry.text += QStringLiteral(" - ") + entry.description;
    }
    entry.lineCount = lineCount;
    entry.text += QStringLiteral(" (") + QString::number(lineCount) + QStringLiteral(") lines");
    entry.id = id;
    return entry;
}

} // namespace

const QHash<QString, QVector<db::TableColumns::Want>> &phaseListColumns()
{
    using Kind = db::TableColumns::Kind;
    // fillPhaseEntriesFromTables reads these columns by position (0, 1, 2), so changing the order
    // here changes which column each read takes.
    static const QHash<QString, QVector<db::TableColumns::Want>> columns = {
        {QStringLiteral("phase.db"), {{"Link_Phs", Kind::Key}, {"Name", Kind::Text}, {"Desct", Kind::Text}}},
        {QStringLiteral("qvex_prd.db"), {{"Link_Phs", Kind::Key}, {"Qty", Kind::Number}}},
    };
    return columns;
}

bool fillPhaseEntriesFromTables(const QString &projectPath, QVector<PhaseEntry> &entries)
{
    const auto table = [&](const QString &name) {
        return db::TableColumns::readIfUsable(projectPath, name, phaseListColumns().value(name));
    };
    const auto phases = table(QStringLiteral("phase.db"));
    const auto items = table(QStringLiteral("qvex_prd.db"));
    // Returns false before anything is appended, so the caller can fall back to the statement with
    // entries untouched.
    if (!phases || !items)
        return false;
    // The line items of each phase row that have a quantity (COUNT(T.Qty)): 0 for a phase with
    // line items but no quantity, -1 for one without line items.
    const db::KeyIndex phaseRows(phases->columns[0].keys);
    // Uses -1 to mean "no line item joined", unlike 0, which means items with no quantity.
    std::vector<int> quantities(std::size_t(phases->rowCount), -1);
    for (int row = 0; row < items->rowCount; ++row)
        phaseRows.forEach(items->columns[0].keys[row], [&](int phase) {
            int &quantity = quantities[std::size_t(phase)];
            // A phase row matched by three items, the second with a blank (NaN) Qty, goes -1 → 1 →
            // 1 → 2. An item whose key matches several phase rows counts once for each.
            quantity = std::max(quantity, 0) + (std::isnan(items->columns[1].numbers[row]) ? 0 : 1);
        });
    // One group per name, description and id that has line items; a phase row that repeats
    // another counts its line items again. Ordered by name, then description and id.
    using Group = std::tuple<db::SortText, db::SortText, qint64>;
    // Orders groups by name, then description (both by SortText comparison), then by numeric id.
    const auto before = [](const Group &a, const Group &b) {
        for (int c : {std::get<0>(a).compare(std::get<0>(b)), std::get<1>(a).compare(std::get<1>(b))})
            if (c != 0)
                return c < 0;
        return std::get<2>(a) < std::get<2>(b);
    };
    std::map<Group, int, decltype(before)> lineCounts(before);
    // Skips phase rows left at -1, matching the join that drops them. Rows that share name,
    // description and id add their counts into one group.
    for (int row = 0; row < phases->rowCount; ++row)
        if (const int quantity = quantities[std::size_t(row)]; quantity >= 0)
            lineCounts[{db::SortText(phases->columns[1].texts[row]), db::SortText(phases->columns[2].texts[row]),
                        phases->columns[0].keys[row]}] += quantity;
    for (const auto &[group, lineCount] : lineCounts)
        entries.append(
            phaseEntry(std::get<0>(group).text, &std::get<1>(group).text, lineCount, int(std::get<2>(group))));
    return true;
}

void fillPhaseEntriesByQuery(const QString &projectPath, const QString &idField, QVector<PhaseEntry> &entries)
{
    db::Query query;
    query.setDatabaseName(projectPath);
    query.setSql(checklistSql());
    query.open();
    const int nameField = query.fieldIndex(QStringLiteral("Name"));
    const int descField = query.fieldIndex(QStringLiteral("Desct"));
    const int countField = query.fieldIndex(QStringLiteral("LineCount"));
    // The id comes from whichever column idField names. A missing Desct column (index -1) gives
    // entries without a description.
    const int id = query.fieldIndex(idField);
    for (query.first(); !query.eof(); query.next()) {
        const QString description = descField >= 0 ? query.value(descField).toString() : QString();
        entries.append(phaseEntry(query.value(nameField).toString(), descField >= 0 ? &description : nullptr,
                                  query.value(countField).toInt(), query.value(id).toInt()));
    }
    query.close();
}

void fillPhaseEntries(const QString &projectPath, const QString &idField, QVector<PhaseEntry> &entries)
{
    // The table route groups by Link_Phs alone, so any other id field, in any letter case, goes
    // straight to the statement.
    const bool byId = idField.compare(QLatin1String("Link_Phs"), Qt::CaseInsensitive) == 0;
    if (!byId || !fillPhaseEntriesFromTables(projectPath, entries))
        fillPhaseEntriesByQuery(projectPath, idField, entries);
}

void markDonePhases(QVector<PhaseEntry> &entries, const QStringList &mruPhase)
{
    // Matches the id as decimal text: id 42 matches "42" but not "042".
    for (PhaseEntry &entry : entries)
        if (mruPhase.contains(QString::number(entry.id)))
            entry.state = PhaseState::Grey;
}

QStringList rebuildExportList(const QVector<PhaseEntry> &entries)
{
    QStringList ids;
    for (const PhaseEntry &entry : entries)
        if (entry.state == PhaseState::Ticked)
            ids << QString::number(entry.id);
    return ids;
}

// Grey entries stay in the returned list, so previously exported phases are kept alongside the
// newly ticked ones; white entries are left out.
QStringList markExportedPhases(QVector<PhaseEntry> &entries)
{
    QStringList done;
    for (PhaseEntry &entry : entries) {
        if (entry.state == PhaseState::White)
            continue;
        done << QString::number(entry.id);
        entry.state = PhaseState::Grey;
    }
    return done;
}

PhaseLoad loadProjectPhases(const QString &projectPath, const QStringList &mruPhase)
{
    PhaseLoad load;
    try {
        fillPhaseEntries(projectPath, QStringLiteral("Link_Phs"), load.phases);
    } catch (const db::DbError &e) {
        load.error = e.message();
    }
    // Runs even after a failure, so the entries that were read still show their done state.
    markDonePhases(load.phases, mruPhase);
    return load;
}

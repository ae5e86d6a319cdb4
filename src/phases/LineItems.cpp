/*
 * Produces the project's line items as the itemsSql statement would, normally without running it.
 * readLineItems decodes only the needed columns of the five tables and joins them through KeyIndex
 * lookups. It then sorts and drops repeats to match the statement's ORDER BY and DISTINCT. If any
 * table cannot be decoded, it runs the statement through db::Query instead. Both paths give a
 * LineItemRows over a Source, and the row filters, labour sums, status text and column fitting
 * below work on either.
 */
#include "phases/LineItems.h"

#include "paradox/TableColumns.h"
#include "platform/LocaleFormat.h"
#include "sql/Query.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <tuple>

QStringList itemsSql()
{
    return {QStringLiteral("SELECT DISTINCT d2.Name AS PHASE, d3.Name AS LOCATION, d1.Qty AS Quantity, d4.Desct AS "
                           "Product,  d5.Name AS UOM, d1.LabQty1, d1.LabQty2,"),
            QStringLiteral("d1.Link_QuarvexPrd AS QuarvexID, d1.Link_Phs as PhaseID"),
            QStringLiteral("FROM \"qvex_prd.db\" d1, \"phase.db\" d2, \"Location.db\" d3, \"product.db\" d4, "
                           "\"uom.db\" d5"),
            QStringLiteral("WHERE (d1.Link_Phs = d2.Link_PHS)"),
            QStringLiteral("AND (d1.Link_loc = d3.Link_loc)"),
            QStringLiteral("AND (d1.Link_prod = d4.Link_prod)"),
            QStringLiteral("AND (d4.Link_Uom = d5.Link_UOM)"),
            QStringLiteral("ORDER BY d2.Name, d3.Name, d1.Link_QuarvexPrd")};
}

namespace {

using Kind = db::TableColumns::Kind;
using Columns = std::shared_ptr<const db::TableColumns>;

// The tables of the statement, as they are joined.
struct ItemTables {
    Columns items, phases, locations, products, units;
    bool usable() const { return items && phases && locations && products && units; }
};

ItemTables readItemTables(const QString &folder)
{
    const auto read = [&](const char *name, const QVector<db::TableColumns::Want> &wants) {
        return db::TableColumns::readIfUsable(folder, QString::fromLatin1(name), wants);
    };
    // cellOf and joinItems address columns by position, so this order matters. For qvex_prd.db, 0
    // is the item id, 1 to 3 are the phase, location and product links, and 4 to 6 are Qty,
    // LabQty1 and LabQty2.
    return {read("qvex_prd.db", {{"Link_QuarvexPrd", Kind::Key},
                                 {"Link_Phs", Kind::Key},
                                 {"Link_loc", Kind::Key},
                                 {"Link_prod", Kind::Key},
                                 {"Qty", Kind::Number},
                                 {"LabQty1", Kind::Number},
                                 {"LabQty2", Kind::Number}}),
            read("phase.db", {{"Link_PHS", Kind::Key}, {"Name", Kind::Text}}),
            read("Location.db", {{"Link_loc", Kind::Key}, {"Name", Kind::Text}}),
            read("product.db", {{"Link_prod", Kind::Key}, {"Desct", Kind::Text}, {"Link_Uom", Kind::Key}}),
            read("uom.db", {{"Link_UOM", Kind::Key}, {"Name", Kind::Text}})};
}

// One joined row: its line item and the rows of the other tables it meets.
struct Joined {
    int item, phase, location, product, unit;
};

// Blank values become nulls, as the statement returns them: NaN numbers, NullKey keys and empty
// texts.
QVariant number(double value) { return std::isnan(value) ? QVariant() : QVariant(value); }
QVariant key(qint64 value) { return value == db::TableColumns::NullKey ? QVariant() : QVariant(int(value)); }
QVariant text(const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); }

QVariant cellOf(const ItemTables &t, const Joined &j, LineItemRows::Field field)
{
    const auto &item = t.items->columns;
    switch (field) {
    case LineItemRows::Phase: return text(t.phases->columns[1].texts[j.phase]);
    case LineItemRows::Location: return text(t.locations->columns[1].texts[j.location]);
    case LineItemRows::Quantity: return number(item[4].numbers[j.item]);
    case LineItemRows::Product: return text(t.products->columns[1].texts[j.product]);
    case LineItemRows::Uom: return text(t.units->columns[1].texts[j.unit]);
    case LineItemRows::Labour1: return number(item[5].numbers[j.item]);
    case LineItemRows::Labour2: return number(item[6].numbers[j.item]);
    case LineItemRows::QuarvexId: return key(item[0].keys[j.item]);
    case LineItemRows::PhaseId: return key(item[1].keys[j.item]);
    }
    return {};
}

bool sameCells(const ItemTables &t, const Joined &a, const Joined &b)
{
    // All nine fields are compared, as DISTINCT does over the whole select list; QVariant equality
    // treats two nulls as equal.
    for (int field = LineItemRows::Phase; field <= LineItemRows::PhaseId; ++field)
        if (cellOf(t, a, LineItemRows::Field(field)) != cellOf(t, b, LineItemRows::Field(field)))
            return false;
    return true;
}

// The rows as joins of the tables' rows; the tables stay while the rows do.
class JoinedRows : public LineItemRows::Source {
public:
    // Holding the ItemTables keeps the shared column sets alive as long as the rows point into
    // them.
    JoinedRows(ItemTables tables, QVector<Joined> rows) : m_tables(std::move(tables)), m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, LineItemRows::Field field) const override { return cellOf(m_tables, m_rows[row], field); }

private:
    ItemTables m_tables;
    QVector<Joined> m_rows;
};

// The rows as the statement gave them.
class QueriedRows : public LineItemRows::Source {
public:
    explicit QueriedRows(QVector<QVector<QVariant>> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    // The query's columns follow fieldNames order, so a Field value doubles as the column index.
    QVariant value(int row, LineItemRows::Field field) const override { return m_rows[row][field]; }

private:
    QVector<QVector<QVariant>> m_rows;
};

// The inner joins of the statement, each table's matches in table order.
QVector<Joined> joinItems(const ItemTables &t)
{
    const db::KeyIndex phases(t.phases->columns[0].keys), locations(t.locations->columns[0].keys);
    const db::KeyIndex products(t.products->columns[0].keys), units(t.units->columns[0].keys);
    const auto &item = t.items->columns;
    QVector<Joined> joined;
    joined.reserve(t.items->rowCount);
    // For each item the loops nest phase, location, product and unit matches, so output follows
    // item order and then each table's order. A key with no match, or a NullKey, gives no row for
    // that item.
    for (int i = 0; i < t.items->rowCount; ++i)
        phases.forEach(item[1].keys[i], [&](int p) {
            locations.forEach(item[2].keys[i], [&](int l) {
                products.forEach(item[3].keys[i], [&](int d) {
                    // The unit comes from the matched product's Link_Uom, not from the item.
                    units.forEach(t.products->columns[2].keys[d], [&](int u) { joined.append({i, p, l, d, u}); });
                });
            });
        });
    return joined;
}

// The rank of each text in SQLite's binary order; equal texts share a rank.
QVector<int> sortRanks(const QVector<QString> &texts)
{
    QVector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    const auto compare = [&](int a, int b) { return db::SortText(texts[a]).compare(db::SortText(texts[b])); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    QVector<int> ranks(texts.size());
    // Texts ["b", "a", "b"] get ranks [1, 0, 1], so the later sort compares integers instead of
    // strings.
    for (int i = 0, rank = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

// ORDER BY phase name, location name, line item, with SQLite's binary order of texts; rows
// alike in all three keep their table order. Then DISTINCT: a row equal to one before it
// within the same three goes.
LineItemRows orderedDistinct(const ItemTables &t, QVector<Joined> joined)
{
    const QVector<int> phaseRanks = sortRanks(t.phases->columns[1].texts);
    const QVector<int> locationRanks = sortRanks(t.locations->columns[1].texts);
    const auto &ids = t.items->columns[0].keys;
    // Item ids compare as plain integers, so a NullKey id, the lowest int, sorts first.
    const auto key = [&](const Joined &j) {
        return std::tuple(phaseRanks[j.phase], locationRanks[j.location], ids[j.item]);
    };
    const auto order = [&](const Joined &a, const Joined &b) { return key(a) < key(b); };
    std::stable_sort(joined.begin(), joined.end(), order);
    QVector<Joined> kept;
    kept.reserve(joined.size());
    int groupStart = 0;
    for (int i = 0; i < joined.size(); ++i) {
        // The rows are sorted, so order(previous, current) is true exactly when the key changed; a
        // new group then starts at the current end of kept.
        if (i > 0 && order(joined[i - 1], joined[i]))
            groupStart = int(kept.size());
        const auto repeats = [&](const Joined &k) { return sameCells(t, k, joined[i]); };
        // Each row is compared only with rows already kept in its own group, so the first of
        // identical rows survives. A group of g rows costs up to g squared comparisons.
        if (std::none_of(kept.cbegin() + groupStart, kept.cend(), repeats))
            kept.append(joined[i]);
    }
    return LineItemRows(std::make_shared<JoinedRows>(t, std::move(kept)));
}

LineItemRows queriedItems(const QString &projectPath)
{
    db::Query query;
    query.setDatabaseName(projectPath);
    query.setSql(itemsSql());
    query.open();
    // Each record copies its first nine values, one per name in fieldNames, in the select list's
    // order.
    const int fields = int(LineItemRows::fieldNames().size());
    QVector<QVector<QVariant>> rows;
    rows.reserve(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row) {
        QVector<QVariant> values(fields);
        for (int f = 0; f < fields; ++f)
            values[f] = query.valueAt(row, f);
        rows.append(std::move(values));
    }
    return LineItemRows(std::make_shared<QueriedRows>(std::move(rows)));
}

} // namespace

QStringList LineItemRows::fieldNames()
{
    return {QStringLiteral("PHASE"),   QStringLiteral("LOCATION"),  QStringLiteral("Quantity"),
            QStringLiteral("Product"), QStringLiteral("UOM"),       QStringLiteral("LabQty1"),
            QStringLiteral("LabQty2"), QStringLiteral("QuarvexID"), QStringLiteral("PhaseID")};
}

QVector<QVariant> LineItemRows::row(int row) const
{
    QVector<QVariant> cells;
    for (int field = Phase; field <= PhaseId; ++field)
        cells.append(value(row, Field(field)));
    return cells;
}

LineItemRows readLineItems(const QString &projectPath)
{
    const ItemTables tables = readItemTables(projectPath);
    // A single table that is missing or lacks a field sends the whole read to the statement.
    if (!tables.usable())
        return queriedItems(projectPath);
    return orderedDistinct(tables, joinItems(tables));
}

QVector<int> rowsOfPhases(const LineItemRows &items, const QStringList &phaseIds)
{
    QSet<int> wanted;
    // Ids that do not parse as numbers become 0 through toInt.
    for (const QString &id : phaseIds)
        wanted.insert(id.toInt());
    QVector<int> rows;
    for (int row = 0; row < items.size(); ++row) {
        const QVariant phase = items.value(row, LineItemRows::PhaseId);
        // Rows without a phase id never match, and the result keeps row order.
        if (!phase.isNull() && wanted.contains(phase.toInt()))
            rows.append(row);
    }
    return rows;
}

LabourSums sumLabour(const LineItemRows &items, const QVector<int> &rows)
{
    LabourSums sums;
    sums.rows = int(rows.size());
    for (int row : rows) {
        // A null labour value adds 0, yet its row still counts in sums.rows.
        sums.labour1 += items.value(row, LineItemRows::Labour1).toDouble();
        sums.labour2 += items.value(row, LineItemRows::Labour2).toDouble();
    }
    return sums;
}

QString itemsStatusText(const LabourSums &sums, const QString &labor1, const QString &labor2)
{
    // With 3 rows and names L1 and L2 this reads "3 Line items L1=…; L2=…", with the sums
    // formatted by sumText.
    return QString::number(sums.rows) + QStringLiteral(" Line items ") + labor1 + QLatin1Char('=') +
           sumText(sums.labour1) + QStringLiteral("; ") + labor2 + QLatin1Char('=') + sumText(sums.labour2);
}

QVector<int> fittedColumnWidths(const QVector<ColumnFit> &columns, int available, bool columnLines)
{
    const int n = int(columns.size());
    QVector<int> fitted(n);
    QVector<int> text; // the columns that give or take
    // With column lines on, each column takes one unit more for its line.
    int total = columnLines ? n : 0;
    for (int i = 0; i < n; ++i) {
        fitted[i] = std::max(columns[i].width, columns[i].title);
        total += fitted[i];
        if (!columns[i].numeric)
            text.append(i);
    }
    if (text.isEmpty())
        return fitted;
    // Spare width is shared evenly among text columns, and integer division leaves any remainder
    // unused: 9 spare over two text columns adds 4 to each.
    if (available > total)
        for (int i : text)
            fitted[i] += (available - total) / int(text.size());
    // Each pass takes an even share, rounded up, from the text columns still above their
    // titles; a column that reaches its title leaves the rest to the others.
    for (int shortBy = total - available; shortBy > 0;) {
        QVector<int> givers;
        for (int i : text)
            if (fitted[i] > columns[i].title)
                givers.append(i);
        // When every text column is at its title nothing more can be taken, and the result stays
        // wider than available; numeric columns never shrink.
        if (givers.isEmpty())
            break;
        // Take text columns A (width 10, title 4) and C (20, title 5), numeric B (6, title 8),
        // lines on and available 25. The total is 3 + 10 + 8 + 20 = 41, short by 16. A share of 8
        // takes 6 from A, which reaches 4, and 8 from C, leaving 2. On the next pass only C gives,
        // dropping to 10, so the widths sum to 25.
        const int share = (shortBy + int(givers.size()) - 1) / int(givers.size());
        for (int i : givers) {
            const int taken = std::min(share, fitted[i] - columns[i].title);
            fitted[i] -= taken;
            shortBy -= taken;
        }
    }
    return fitted;
}

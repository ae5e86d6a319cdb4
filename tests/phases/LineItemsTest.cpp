// The line-item grid's rows read straight from the table files against its statement run
// through SQLite: the same rows in the same order, and the same rows for a choice of phases.

#include "phases/LineItems.h"
#include "fixtures/QuarvexFixture.h"
#include "fixtures/RoughProject.h"
#include "sql/Query.h"

#include <gtest/gtest.h>

namespace {

QStringList shown(const QVector<QVector<QVariant>> &rows)
{
    QStringList lines;
    for (const QVector<QVariant> &row : rows) {
        QStringList cells;
        for (const QVariant &value : row)
            cells << (value.isNull() ? QStringLiteral("<null>")
                                     : value.toString() + QLatin1Char(':') + value.typeName());
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

QVector<QVector<QVariant>> queried(const QString &folder, const QString &filter)
{
    db::Query query;
    query.setDatabaseName(folder);
    query.setSql(itemsSql());
    query.setFilter(filter);
    query.setFiltered(!filter.isEmpty());
    query.open();
    QVector<QVector<QVariant>> rows;
    for (int row = 0; row < query.recordCount(); ++row) {
        QVector<QVariant> values;
        for (int f = 0; f < query.fields().size(); ++f)
            values << query.valueAt(row, f);
        rows << values;
    }
    return rows;
}

QVector<QVector<QVariant>> rowsOf(const LineItemRows &items)
{
    QVector<QVector<QVariant>> rows;
    for (int row = 0; row < items.size(); ++row)
        rows << items.row(row);
    return rows;
}

void expectSameAsQuery(const QString &folder, const QStringList &phases)
{
    const LineItemRows items = readLineItems(folder);
    EXPECT_EQ(shown(rowsOf(items)), shown(queried(folder, {})));
    QStringList filter;
    for (const QString &phase : phases)
        filter << QStringLiteral("(PhaseID=%1)").arg(phase);
    QVector<QVector<QVariant>> picked;
    for (int row : rowsOfPhases(items, phases))
        picked << items.row(row);
    EXPECT_EQ(shown(picked), shown(queried(folder, filter.join(QStringLiteral(" OR ")))));
}

TEST(LineItemsTest, RowsFromTheTablesAreTheStatementsRows)
{
    QuarvexFixture standard;
    standard.standardProject();
    standard.write();
    expectSameAsQuery(standard.projectPath(QStringLiteral("HILL")), {"3", "9"});
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        QuarvexFixture f;
        expectSameAsQuery(addRoughProject(f, seed), {"1", "2", "5"});
    }
}

// Keys repeated in the joined tables: a phase row twice (the same rows, kept once), a product
// twice under other descriptions (a row each); items out of order within a phase and location,
// names that sort by their code points, a blank location name.
TEST(LineItemsTest, RepeatedKeysAndTiesComeOutAsTheStatementsRows)
{
    QuarvexFixture f;
    f.project("Tie Works", "TIE");
    f.phase(1, "Frame", "first").phase(1, "Frame", "twin").phase(2, "frame", "lower").phase(3, "Édifice", "");
    f.location(1, "Level 1").location(2, "").location(3, "Level 10");
    f.uom(1, "hr").library(1, "Labour", "L", 1).category(1, 1, "Work", "W");
    f.product(10, 1, 1, "Task", "T", "L0")
        .product(10, 1, 1, "Task again", "T", "L0")
        .product(11, 1, 1, "Fit", "F", "L0");
    int id = 40;
    for (int phase : {3, 1, 2, 1})
        for (int location : {3, 1, 2})
            for (int product : {11, 10}) {
                const int item = id--;
                f.lineItem(item, phase, location, product, item % 3 ? QVariant(item * 0.5) : QVariant(), item,
                           QVariant());
            }
    f.write();
    expectSameAsQuery(f.projectPath("TIE"), {"1", "3"});
}

TEST(LineItemsTest, TheSumsTakeBlanksAsNothing)
{
    QuarvexFixture f;
    f.standardProject();
    f.write();
    const LineItemRows items = readLineItems(f.projectPath(QStringLiteral("HILL")));
    const LabourSums sums = sumLabour(items, rowsOfPhases(items, {"3", "7", "9"}));
    EXPECT_EQ(sums.rows, items.size());
    double first = 0, second = 0;
    for (const QVector<QVariant> &row : queried(f.projectPath(QStringLiteral("HILL")), {})) {
        first += row[LineItemRows::Labour1].toDouble();
        second += row[LineItemRows::Labour2].toDouble();
    }
    EXPECT_EQ(sums.labour1, first);
    EXPECT_EQ(sums.labour2, second);
}

} // namespace

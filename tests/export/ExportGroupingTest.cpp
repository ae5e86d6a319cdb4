// The direct grouping against the grouping queries run through SQLite: the same fields,
// rows, order and sums to the last bit, on the standard project and on generated projects
// with duplicate and blank keys, blank values, texts that start with a zero byte, non-ASCII
// names and sums whose result depends on the order of their terms; and tables with two
// fields of one name, which both refuse.

#include "export/ExportGrouping.h"
#include "fixtures/HostileTables.h"
#include "fixtures/QuarvexFixture.h"
#include "fixtures/RoughProject.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableFiles.h"
#include "sql/Query.h"
#include "support/FileOpens.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Rows {
    db::FieldList fields;
    QVector<QVector<QVariant>> rows;
    int codePage = 0;
};

Rows readAll(db::Dataset &set)
{
    Rows r{set.fields(), {}, set.codePage()};
    for (set.first(); !set.eof(); set.next()) {
        QVector<QVariant> row;
        for (int f = 0; f < r.fields.size(); ++f)
            row << set.value(f);
        r.rows << row;
    }
    return r;
}

Rows sqlRows(const QString &folder, GroupKind kind, int level, const QStringList &phases)
{
    db::Query query;
    query.setDatabaseName(folder);
    query.setSql(groupingQuery(kind, level));
    query.setFiltered(true);
    query.setFilter(buildPhaseFilter(phases));
    query.open();
    return readAll(query);
}

// Doubles compared bit for bit, everything else by value and type.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

QString shown(const QVector<QVariant> &row)
{
    QStringList parts;
    for (const QVariant &v : row)
        parts << (v.isNull()                        ? QStringLiteral("null")
                  : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                    : v.toString());
    return parts.join(QLatin1Char('|'));
}

void expectSameAsSql(const QString &folder, GroupKind kind, int level, const QStringList &phases)
{
    SCOPED_TRACE(QStringLiteral("%1 level %2 phases [%3]")
                     .arg(kind == GroupKind::Tasks ? "tasks" : "materials")
                     .arg(level)
                     .arg(phases.join(QLatin1Char(',')))
                     .toStdString());
    const Rows sql = sqlRows(folder, kind, level, phases);
    // Alone, and grouped in one pass with a statement of the other kind at another level.
    ExportGrouping alone(folder), together(folder);
    const GroupKind other = kind == GroupKind::Tasks ? GroupKind::Materials : GroupKind::Tasks;
    together.groupTogether({{other, (level + 1) % 3}, {kind, level}}, phases);
    for (ExportGrouping *grouping : {&alone, &together}) {
        const std::unique_ptr<db::MemoryDataset> direct = grouping->rows(kind, level, phases);
        ASSERT_TRUE(direct);
        const Rows fast = readAll(*direct);
        EXPECT_EQ(fast.fields, sql.fields);
        EXPECT_EQ(fast.codePage, sql.codePage);
        ASSERT_EQ(fast.rows.size(), sql.rows.size());
        for (int r = 0; r < sql.rows.size(); ++r)
            for (int f = 0; f < sql.fields.size(); ++f)
                ASSERT_TRUE(sameValue(fast.rows[r][f], sql.rows[r][f]))
                    << "row " << r << " field " << sql.fields[f].name.toStdString() << "\n direct   "
                    << shown(fast.rows[r]).toStdString() << "\n sql      " << shown(sql.rows[r]).toStdString();
    }
}

void expectSameForEveryStatement(const QString &folder, const QVector<QStringList> &phaseChoices)
{
    for (GroupKind kind : {GroupKind::Tasks, GroupKind::Materials})
        for (int level = 0; level <= 2; ++level)
            for (const QStringList &phases : phaseChoices)
                expectSameAsSql(folder, kind, level, phases);
}

TEST(ExportGroupingTest, StandardProjectGivesWhatTheQueriesGive)
{
    QuarvexFixture f;
    f.standardProject();
    f.write();
    expectSameForEveryStatement(f.projectPath(QStringLiteral("HILL")),
                                {{"3", "7", "9"}, {"7"}, {}, {"42"}, {"7", "7"}, {"-1", "3"}});
}

TEST(ExportGroupingTest, GeneratedProjectsGiveWhatTheQueriesGiveToTheLastBit)
{
    for (quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QuarvexFixture f;
        const QString folder = addRoughProject(f, seed);
        expectSameForEveryStatement(folder, {{}, {"1", "5", "3", "9", "0"}, {"5"}});
    }
}

// The sums of the generated project depend on the order of their terms: adding them in
// reverse changes some, so agreeing with SQLite to the bit is a real check of the order.
TEST(ExportGroupingTest, GeneratedSumsDependOnTheirOrder)
{
    QuarvexFixture f;
    const db::TableData costs = db::readParadoxTable(db::findTableFile(addRoughProject(f, 1), "qvex_cst.db"));
    double forward = 0, backward = 0;
    for (int r = 0; r < costs.records.size(); ++r) {
        forward += costs.records[r][5].toDouble();
        backward += costs.records[costs.records.size() - 1 - r][5].toDouble();
    }
    EXPECT_NE(forward, backward);
}

// Values a damaged file can hold: a NaN is null to SQLite, and infinities that cancel give
// a NaN sum, which SQLite gives as null.
TEST(ExportGroupingTest, NaNAndInfinitiesAreTakenAsSQLiteTakesThem)
{
    QuarvexFixture f;
    f.standardProject();
    f.write();
    const QString folder = f.projectPath(QStringLiteral("HILL"));
    const QString path = db::findTableFile(folder, QStringLiteral("qvex_cst.db"));
    const db::RawTable raw = db::readRawParadoxTable(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Stored with the sign bit set for a positive value and every bit inverted for a negative one.
    const QByteArray nan = QByteArray::fromHex("fff8000000000000"), infinity = QByteArray::fromHex("fff0000000000000"),
                     minusInfinity = QByteArray::fromHex("000fffffffffffff");
    const struct {
        int row, field;
        QByteArray bytes;
    } damaged[] = {{0, 4, nan}, {2, 4, nan}, {0, 5, infinity}, {1, 5, minusInfinity}, {3, 5, infinity}};
    for (const auto &d : damaged) {
        file.seek(raw.recordOffsets[d.row] + raw.fieldOffsets[d.field]);
        file.write(d.bytes);
    }
    file.close();
    expectSameForEveryStatement(folder, {{}});
}

// Two fields of one name, as SQL compares names: every statement that reads the table is
// refused by both paths, with the table and the field named; the others answer alike.
TEST(ExportGroupingTest, ATableWithTwoFieldsOfOneNameIsRefusedByBothPaths)
{
    for (const char *table :
         {"qvex_cst.db", "qvex_prd.db", "phase.db", "product.db", "material.db", "prod_cat.db", "prod_lib.db"})
        for (quint32 seed : {1u, 2u, 3u}) {
            QuarvexFixture f;
            f.standardProject();
            f.write();
            const QString folder = f.projectPath(QStringLiteral("HILL"));
            const QString path = db::findTableFile(folder, QLatin1String(table));
            const RepeatedField repeated = repeatFieldName(path, seed);
            SCOPED_TRACE(QStringLiteral("%1: %2 and %3").arg(table, repeated.field, repeated.twinField).toStdString());
            int refused = 0;
            for (GroupKind kind : {GroupKind::Tasks, GroupKind::Materials})
                for (int level = 0; level <= 2; ++level) {
                    const bool direct = bool(ExportGrouping(folder).rows(kind, level, {}));
                    try {
                        sqlRows(folder, kind, level, {});
                        EXPECT_TRUE(direct) << "level " << level;
                    } catch (const db::DbError &e) {
                        ++refused;
                        EXPECT_FALSE(direct) << "level " << level;
                        EXPECT_TRUE(e.message().contains(QFileInfo(path).fileName()) &&
                                    e.message().contains(repeated.field, Qt::CaseInsensitive))
                            << e.message().toStdString();
                    }
                }
            EXPECT_GT(refused, 0);
        }
}

TEST(ExportGroupingTest, TablesItDoesNotKnowAreLeftToTheQueries)
{
    const auto answered = [](const QString &folder, const QStringList &phases = {}) {
        return bool(ExportGrouping(folder).rows(GroupKind::Tasks, 0, phases));
    };
    QuarvexFixture f;
    f.standardProject();
    f.write();
    const QString folder = f.projectPath(QStringLiteral("HILL"));
    EXPECT_TRUE(answered(folder));
    EXPECT_FALSE(answered(folder, {QStringLiteral("3 OR 1=1")}));
    EXPECT_FALSE(ExportGrouping(folder).rows(GroupKind::Tasks, 3, {}));

    // A key field of another type.
    const QString costs = db::findTableFile(folder, QStringLiteral("qvex_cst.db"));
    db::TableData data = db::readParadoxTable(costs);
    data.fields[2] = {QStringLiteral("Link_Cost"), db::FieldType::Number, 8};
    db::writeParadoxTable(costs, data);
    EXPECT_FALSE(answered(folder));
    // Such a statement is not tried again: counting its rows, then making them, reads each table once.
    FileOpens opens(folder);
    ASSERT_TRUE(opens.watching());
    ExportGrouping grouping(folder);
    EXPECT_EQ(grouping.rowCount(GroupKind::Tasks, 0, {}), -1);
    EXPECT_FALSE(grouping.rows(GroupKind::Tasks, 0, {}));
    const QMap<QString, int> counts = opens.take();
    EXPECT_FALSE(counts.isEmpty());
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " was opened " << it.value() << " times";

    // A missing table.
    QFile::remove(db::findTableFile(folder, QStringLiteral("prod_lib.db")));
    EXPECT_FALSE(answered(folder));
}

} // namespace

#include "paradox/TableReadScope.h"
#include "paradox/TableColumns.h"
#include "support/FileOpens.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using db::FieldType;
using db::TableColumns;

namespace {

void writeIds(const QString &path, const QVector<int> &ids)
{
    db::TableData table{{{"Id", FieldType::Long, 4}}, 0, 1252, {}};
    for (int id : ids)
        table.records.append(QVector<QVariant>{id});
    db::writeParadoxTable(path, table);
}

QVector<qint64> readIds(const QString &path)
{
    const LargeArray<qint32> keys = TableColumns::read(path, {{"Id", TableColumns::Kind::Key}})->columns[0].keys;
    return QVector<qint64>(keys.begin(), keys.end());
}

// A table of the ids 1 and 2 in a folder of its own, whose opens are counted from then on.
class IdsTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeIds(path, {1, 2});
        ASSERT_TRUE(opens.watching());
        opens.takeTotal(); // the writer's own opens
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    FileOpens opens{dir.path()};
};

// Within a scope a table is read from its file once, whatever reads it; a file rewritten in the
// meantime is read again, and after the scope every read goes to the file.
TEST_F(IdsTable, AScopeReadsEachFileOnceAndAgainOnlyWhenItChanged)
{
    {
        const db::TableReadScope scope;
        const db::TableReadScope inner; // adds nothing
        EXPECT_EQ(readIds(path), (QVector<qint64>{1, 2}));
        EXPECT_EQ(db::sharedRawTable(path).recordOffsets.size(), 2);
        EXPECT_EQ(readIds(path), (QVector<qint64>{1, 2}));
        EXPECT_EQ(opens.takeTotal(), 1);

        writeIds(path, {3, 4, 5});
        opens.takeTotal(); // the writer's own opens
        EXPECT_EQ(readIds(path), (QVector<qint64>{3, 4, 5}));
        EXPECT_EQ(readIds(path), (QVector<qint64>{3, 4, 5}));
        EXPECT_EQ(opens.takeTotal(), 1);
    }
    readIds(path);
    readIds(path);
    EXPECT_EQ(opens.takeTotal(), 2);
}

// Told the columns its readers will want of a table, a scope decodes them all at the first read
// and keeps those instead of the file's bytes: a column nobody announced takes another read.
TEST(TableReadScope, AnnouncedColumnsAreDecodedAtTheFirstReadAndTheBytesNotKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DB");
    db::writeParadoxTable(path,
                          {{{"Id", FieldType::Long, 4}, {"Qty", FieldType::Number, 8}, {"Code", FieldType::Alpha, 4}},
                           0,
                           1252,
                           {{7, 2.5, "A"}, {8, QVariant(), "B"}}});
    using Kind = TableColumns::Kind;
    FileOpens opens(dir.path());
    ASSERT_TRUE(opens.watching());
    const db::TableReadScope scope({{"t.db", {{"Qty", Kind::Number}}}});
    EXPECT_EQ(TableColumns::read(path, {{"Id", Kind::Key}})->columns.size(), 1);
    const auto quantities = TableColumns::read(path, {{"qty", Kind::Number}, {"ID", Kind::Key}});
    ASSERT_TRUE(quantities);
    ASSERT_EQ(quantities->columns.size(), 2);
    EXPECT_EQ(quantities->columns[0].numbers[0], 2.5);
    EXPECT_TRUE(std::isnan(quantities->columns[0].numbers[1]));
    EXPECT_EQ(quantities->columns[1].keys[1], 8);
    EXPECT_EQ(opens.takeTotal(), 1);

    const auto codes = TableColumns::read(path, {{"Code", Kind::Text}});
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->columns[0].texts, (QVector<QString>{"A", "B"}));
    EXPECT_EQ(opens.takeTotal(), 1);
    EXPECT_FALSE(TableColumns::read(path, {{"Code", Kind::Key}})); // a text is no key, read or not
}

// A scope that let its tables go holds none and reads each again at the next read, once; what
// readers took before stays theirs.
TEST_F(IdsTable, AScopesReleasedTablesAreReadAgainOnce)
{
    db::TableReadScope scope({{"t.db", {{"Id", TableColumns::Kind::Key}}}});
    const auto taken = TableColumns::read(path, {{"Id", TableColumns::Kind::Key}});
    ASSERT_NE(scope.decodedColumns(path), nullptr);
    EXPECT_EQ(opens.takeTotal(), 1);

    scope.releaseTables();
    EXPECT_EQ(scope.decodedColumns(path), nullptr);
    EXPECT_EQ(taken->columns[0].keys[1], 2);
    EXPECT_EQ(readIds(path), (QVector<qint64>{1, 2}));
    EXPECT_EQ(readIds(path), (QVector<qint64>{1, 2}));
    EXPECT_EQ(opens.takeTotal(), 1);
}

} // namespace

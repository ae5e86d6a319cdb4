#include "sql/RecordPatcher.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace db;

namespace {

struct Change {
    int record;
    QString field;
    QVariant value;
};

// The changes in order, each with a value of its own.
RecordPatcher::Changes changes(const QVector<Change> &list)
{
    RecordPatcher::Changes changes;
    for (const Change &change : list)
        changes.set(change.record, changes.addValue(change.field, change.value));
    return changes;
}

class RecordPatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeParadoxTable(dir.filePath("Qvex_Prd.DB"), original);
    }
    const TableData original{{{"Link_QuarvexPrd", FieldType::Long, 4},
                              {"Link_Phs", FieldType::Long, 4},
                              {"M1", FieldType::Short, 2},
                              {"REFERENCE", FieldType::Alpha, 12}},
                             1,
                             1252,
                             {{1, 3, QVariant(), "a"},
                              {2, 7, QVariant(), "b"},
                              {3, -7, 1, QVariant()},
                              {4, QVariant(), QVariant(), "d"},
                              {5, 7, QVariant(), "e"}}};
    QByteArray bytes() const
    {
        QFile file(dir.filePath("Qvex_Prd.DB"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QVector<QVector<QVariant>> records() const { return readParadoxTable(dir.filePath("Qvex_Prd.DB")).records; }

    QTemporaryDir dir;
};

TEST_F(RecordPatcherTest, FindsRecordsByNumberAndFollowsItsOwnWrites)
{
    RecordPatcher patcher(dir.path(), "QVEX_PRD.db");
    patcher.open();
    EXPECT_EQ(patcher.recordsHolding("link_phs", 7), (QVector<int>{1, 4}));
    EXPECT_EQ(patcher.recordsHolding("Link_Phs", -7), QVector<int>{2});
    EXPECT_TRUE(patcher.recordsHolding("Link_Phs", 0).isEmpty()); // the null holds no number

    // Both changes of record 1 and the one of record 4, then the phase of record 0 moved.
    patcher.write(changes({{1, "M1", 1}, {1, "REFERENCE", "stamped"}, {4, "M1", 2}, {0, "Link_Phs", 7}}));
    const auto after = records();
    EXPECT_EQ(after.at(1), (QVector<QVariant>{2, 7, 1, "stamped"}));
    EXPECT_EQ(after.at(4), (QVector<QVariant>{5, 7, 2, "e"}));
    EXPECT_EQ(after.at(0).at(1), 7);
    EXPECT_EQ(patcher.recordsHolding("Link_Phs", 7), (QVector<int>{0, 1, 4}));
    EXPECT_TRUE(patcher.recordsHolding("Link_Phs", 3).isEmpty());
}

// A phase field stored as a number holds a phase only when it is whole; a fraction or a value
// past any phase id holds none.
TEST_F(RecordPatcherTest, ANumberFieldHoldsOnlyWholeNumbers)
{
    writeParadoxTable(dir.filePath("Numbers.db"),
                      {{{"Link_Phs", FieldType::Number, 8}}, 0, 1252, {{7.0}, {7.5}, {1e300}, {-7.0}, {7.0}}});
    RecordPatcher patcher(dir.path(), "Numbers.db");
    patcher.open();
    EXPECT_EQ(patcher.recordsHolding("Link_Phs", 7), (QVector<int>{0, 4}));
    EXPECT_EQ(patcher.recordsHolding("Link_Phs", -7), QVector<int>{3});
    EXPECT_TRUE(patcher.recordsHolding("Link_Phs", std::numeric_limits<qint64>::min()).isEmpty());
}

TEST_F(RecordPatcherTest, RefusalsNameTheFaultAndKeepTheChangesBefore)
{
    RecordPatcher missing(dir.filePath("nowhere"), "QVEX_PRD.db");
    try {
        missing.open();
        FAIL() << "a missing table opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("QVEX_PRD.db: the table does not exist")) << e.message().toStdString();
    }

    RecordPatcher patcher(dir.path(), "QVEX_PRD.db");
    patcher.open();
    EXPECT_THROW(patcher.recordsHolding("M9", 1), DbError);
    const struct {
        Change bad;
        const char *named;
    } cases[] = {{{2, "M9", 1}, "no field M9"}, {{5, "M1", 1}, "no record 6"}, {{2, "M1", "x"}, "M1"}};
    for (const auto &c : cases) {
        writeParadoxTable(dir.filePath("Qvex_Prd.DB"), original);
        patcher.open();
        try {
            patcher.write(changes({{0, "REFERENCE", "first"}, c.bad, {1, "REFERENCE", "after"}}));
            FAIL() << c.named;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
        EXPECT_EQ(records().at(0).at(3), "first") << c.named;
        EXPECT_EQ(records().at(1).at(3), "b") << c.named;
    }
}

TEST_F(RecordPatcherTest, NothingIsWrittenWhileQuarvexHoldsTheTable)
{
    RecordPatcher patcher(dir.path(), "QVEX_PRD.db");
    patcher.open();
    patcher.write(changes({{0, "REFERENCE", "one"}}));
    QFile lock(dir.filePath("QVEX_PRD.LCK")); // quarvex opens the table meanwhile
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("QVEX_PRD");
    lock.close();
    const QByteArray before = bytes();
    EXPECT_THROW(patcher.write(changes({{1, "REFERENCE", "two"}})), DbError);
    EXPECT_EQ(bytes(), before);

    RecordPatcher later(dir.path(), "QVEX_PRD.db");
    later.open(); // reading takes no lock
    EXPECT_THROW(later.write(changes({{1, "REFERENCE", "two"}})), DbError);
    EXPECT_EQ(bytes(), before);
}

// One read and shared values leave the file as posting each change to its record alone does:
// values taken by many records, records across many blocks, out of order and changed twice.
TEST_F(RecordPatcherTest, WritingLeavesTheBytesOfPostingRecordByRecord)
{
    TableData items = original;
    items.records.clear();
    for (int i = 0; i < 3000; ++i)
        items.records.append({i + 1, i % 7, i % 5 == 0 ? QVariant(3) : QVariant(), QStringLiteral("item %1").arg(i)});
    const QVector<std::pair<QString, QVariant>> values = {
        {"M1", 1}, {"REFERENCE", "Crewmint: March 5, 2024 - 14:07"}, {"m1", 2}, {"Reference", QVariant()}};
    QVector<std::pair<int, int>> sets; // record, value
    for (int record = 0; record < 3000; record += 3)
        sets << std::pair(record, 0) << std::pair(record, 1);
    for (int record = 2999; record >= 0; record -= 7)
        sets << std::pair(record, record % 2 == 0 ? 2 : 3);
    sets << std::pair(1500, 1) << std::pair(12, 3) << std::pair(1500, 0);

    // Twins of one name in two folders: the header holds the table's name.
    for (const char *folder : {"together", "byRecord"}) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        writeParadoxTable(dir.filePath(QStringLiteral("%1/Qvex_Prd.DB").arg(folder)), items);
    }
    RecordPatcher patcher(dir.filePath("together"), "QVEX_PRD.db");
    patcher.open();
    RecordPatcher::Changes shared; // each value once, however many records take it
    for (const auto &[field, value] : values)
        shared.addValue(field, value);
    for (const auto &[record, value] : sets)
        shared.set(record, value);
    patcher.write(shared);

    const QString byRecord = dir.filePath("byRecord/Qvex_Prd.DB");
    const QHash<QString, int> fieldOf = {{"M1", 2}, {"m1", 2}, {"REFERENCE", 3}, {"Reference", 3}};
    ParadoxFile posted = ParadoxFile::load(byRecord);
    for (const auto &[record, value] : sets)
        posted.updateRecord(record, {{fieldOf.value(values[value].first), values[value].second}});

    QFile together(dir.filePath("together/Qvex_Prd.DB")), oneByOne(byRecord);
    ASSERT_TRUE(together.open(QIODevice::ReadOnly) && oneByOne.open(QIODevice::ReadOnly));
    EXPECT_EQ(together.readAll(), oneByOne.readAll());
    EXPECT_EQ(readParadoxTable(together.fileName()).records.at(1500), (QVector<QVariant>{1501, 2, 1, "Crewmint: Ma"}));
}

// A record that another program rewrote after the read is left as that program wrote it, and
// none of the records written together with it is written: a phase is stamped whole or not at
// all, also when two copies stamp the table one after the other.
TEST_F(RecordPatcherTest, ARecordChangedByAnotherProgramIsNotOverwritten)
{
    RecordPatcher patcher(dir.path(), "QVEX_PRD.db");
    patcher.open();
    ParadoxFile::load(dir.filePath("Qvex_Prd.DB")).updateRecord(2, {{3, "theirs"}});
    try {
        patcher.write(changes({{1, "M1", 5}, {2, "M1", 5}, {3, "M1", 5}}));
        FAIL() << "a record changed behind our back was written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(dir.filePath("Qvex_Prd.DB")) && e.message().contains("record 3"))
            << e.message().toStdString();
    }
    const auto after = records();
    EXPECT_EQ(after.at(1), (QVector<QVariant>{2, 7, QVariant(), "b"}));
    EXPECT_EQ(after.at(2), (QVector<QVariant>{3, -7, 1, "theirs"}));
    EXPECT_EQ(after.at(3), (QVector<QVariant>{4, QVariant(), QVariant(), "d"}));

    // Cut inside the last record (a block of 2 KB holds them): neither record is written, nor is
    // the file made longer.
    patcher.close(); // gives up its write lock
    RecordPatcher later(dir.path(), "QVEX_PRD.db");
    later.open();
    const qint64 lastRecordEnd = bytes().size() - 2048 + 6 + 5 * 22;
    ASSERT_TRUE(QFile::resize(dir.filePath("Qvex_Prd.DB"), lastRecordEnd - 10));
    const QByteArray cut = bytes();
    EXPECT_THROW(later.write(changes({{3, "M1", 6}, {4, "M1", 6}})), DbError);
    EXPECT_EQ(bytes(), cut);
}

} // namespace

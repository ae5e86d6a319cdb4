/*
 * Tests BatchMove, which copies the rows of an open Query into a table file on disk or into an
 * in-memory TableData. Each test starts from a three-row lines.db and a query grouped by Name and
 * phase. The query is filtered on the client to phase 7, leaving Doors and Walls in name order.
 * Copy mode creates or replaces the destination with the query's columns. Without setMode the move
 * appends, putting each source column into the destination field at the same position and
 * converting it to that field's type. Failures are thrown as DbError.
 */
#include "sql/BatchMove.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "sql/Query.h"
#include "sql/Session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace db;

namespace {

class BatchMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeParadoxTable(
            dir.filePath("lines.db"),
            {{{"Link_Phs", FieldType::Long, 4}, {"Name", FieldType::Alpha, 20}, {"Cost", FieldType::Money, 8}},
             1,
             1252,
             {{7, "Walls", 10.5}, {9, "Roof", 3.0}, {7, "Doors", 1.25}}});
        query.setDatabaseName(dir.path());
        // The empty "" column becomes a one-letter Alpha field holding null, and SUM(Cost) keeps
        // the Money type.
        query.setSql({"SELECT \"\" AS JOB, Name AS codeName, SUM(Cost) AS cost, Link_Phs AS phaseID",
                      "FROM \"lines.db\" GROUP BY Name, Link_Phs ORDER BY Name"});
        query.setFiltered(true);
        // The filter names PhaseID while the column is phaseID, because filter field names match
        // regardless of case.
        query.setFilter("(PhaseID=7)");
        query.open();
        move.setSource(&query);
        move.setDestination(dir.path(), "tmpCrew.db");
    }
    void TearDown() override { Session::defaultSession().dropConnections(); }

    TableData result() { return readParadoxTable(dir.filePath("tmpCrew.db")); }

    QTemporaryDir dir;
    Query query;
    BatchMove move;
};

} // namespace

TEST_F(BatchMoveTest, CopyCreatesTableWithTheSourceColumns)
{
    move.setMode(BatchMove::Mode::Copy);
    // Two rows, because the client filter drops Roof (phase 9). A copy writes no key fields.
    EXPECT_EQ(move.execute(), 2);
    const TableData table = result();
    const FieldList expected = {{"JOB", FieldType::Alpha, 1},
                                {"codeName", FieldType::Alpha, 20},
                                {"cost", FieldType::Money, 8},
                                {"phaseID", FieldType::Long, 4}};
    EXPECT_EQ(table.fields, expected);
    EXPECT_EQ(table.keyFieldCount, 0);
    // JOB's empty text reads back as a null QVariant.
    const QVector<QVector<QVariant>> rows = {{QVariant(), "Doors", 1.25, 7}, {QVariant(), "Walls", 10.5, 7}};
    EXPECT_EQ(table.records, rows);
}

TEST_F(BatchMoveTest, CopyReplacesTableAndCompanionFiles)
{
    // The existing table and its companion file differ in case from "tmpCrew.db". After the copy
    // only TMPCREW.DB remains, under its old casing, holding the four new fields.
    writeParadoxTable(dir.filePath("TMPCREW.DB"), {{{"Other", FieldType::Number, 8}}, 1, 1252, {{1.0}, {2.0}, {3.0}}});
    QFile index(dir.filePath("tmpcrew.px"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    move.setMode(BatchMove::Mode::Copy);
    move.execute();
    EXPECT_EQ(QDir(dir.path()).entryList({"tmpcrew*"}, QDir::Files | QDir::CaseSensitive), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList({"TMPCREW*"}, QDir::Files | QDir::CaseSensitive), QStringList({"TMPCREW.DB"}));
    EXPECT_EQ(readParadoxTable(dir.filePath("TMPCREW.DB")).fields.size(), 4);
}

// Values are cut or converted by position: "Doors" fits Alpha 3 as "Doo", phaseID 7 becomes the
// text "7", and Money goes into Number. Extra has no source column and gets null, as does the
// empty JOB.
TEST_F(BatchMoveTest, AppendConvertsToTheDestinationTypes)
{
    writeParadoxTable(dir.filePath("tmpCrew.db"), {{{"JOB", FieldType::Alpha, 40},
                                                    {"codeName", FieldType::Alpha, 3},
                                                    {"cost", FieldType::Number, 8},
                                                    {"phaseID", FieldType::Alpha, 5},
                                                    {"Extra", FieldType::Short, 2}},
                                                   0,
                                                   1252,
                                                   {{"J-1", "Old", 1.0, "1", 5}}});
    move.setMode(BatchMove::Mode::Append);
    EXPECT_EQ(move.execute(), 2);
    const QVector<QVector<QVariant>> rows = {{"J-1", "Old", 1.0, "1", 5},
                                             {QVariant(), "Doo", 1.25, "7", QVariant()},
                                             {QVariant(), "Wal", 10.5, "7", QVariant()}};
    EXPECT_EQ(result().records, rows);
}

// Each failure leaves the existing row as it was. In the third case the second source column,
// codeName text, lands in the Long field Qty and cannot be converted.
TEST_F(BatchMoveTest, FailuresNameTheCauseAndLeaveTheTable)
{
    writeParadoxTable(dir.filePath("tmpCrew.db"),
                      {{{"JOB", FieldType::Alpha, 40}, {"Qty", FieldType::Long, 4}}, 0, 1252, {{"J-1", 4}}});
    const struct {
        bool withSource;
        const char *table;
        const char *mentions;
    } cases[] = {
        {false, "tmpCrew.db", "BatchMove: Invalid batch move parameters"},
        {true, "absent.db", "table absent.db does not exist"},
        {true, "tmpCrew.db", "does not fit field Qty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mentions);
        BatchMove append;
        append.setSource(c.withSource ? &query : nullptr);
        append.setDestination(dir.path(), c.table);
        try {
            append.execute();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.what();
        }
        const QVector<QVector<QVariant>> unchanged = {{"J-1", 4}};
        EXPECT_EQ(result().records, unchanged);
    }
}

// Rows moved into memory by a copy and an append, written once, make the table that the same
// copy and append make on disk, and the missing source is refused as on disk.
TEST_F(BatchMoveTest, IntoMemoryWrittenOnceEqualsCopyAndAppendOnDisk)
{
    move.setMode(BatchMove::Mode::Copy);
    move.execute();
    Query roof;
    roof.setDatabaseName(dir.path());
    roof.setSql({"SELECT Name, Name, Cost FROM \"lines.db\" WHERE Link_Phs = 9"});
    roof.open();
    BatchMove append;
    append.setSource(&roof);
    append.setDestination(dir.path(), "tmpCrew.db");
    EXPECT_EQ(append.execute(), 1);
    const TableData onDisk = result();

    TableData rows;
    // Both moves share rows: the copy sets its fields and first two records, and the append adds
    // the Roof record.
    BatchMove copyToMemory, appendToMemory, withoutSource;
    copyToMemory.setMode(BatchMove::Mode::Copy);
    for (BatchMove *m : {&copyToMemory, &appendToMemory})
        m->setDestination(&rows);
    copyToMemory.setSource(&query);
    appendToMemory.setSource(&roof);
    EXPECT_EQ(copyToMemory.execute(), 2);
    EXPECT_EQ(appendToMemory.execute(), 1);
    writeParadoxTable(dir.filePath("once.db"), rows);
    const TableData once = readParadoxTable(dir.filePath("once.db"));
    EXPECT_EQ(once.fields, onDisk.fields);
    EXPECT_EQ(once.records, onDisk.records);
    // Roof's first column, Name, goes into the one-letter JOB field as "R". The source has only
    // three columns, so phaseID stays null.
    EXPECT_EQ(once.records.value(2), (QVector<QVariant>{"R", "Roof", 3.0, QVariant()})); // cut to JOB's one letter

    withoutSource.setDestination(&rows);
    EXPECT_THROW(withoutSource.execute(), DbError);
    // The refused move leaves the three records already in memory untouched.
    EXPECT_EQ(rows.records.size(), 3);
}

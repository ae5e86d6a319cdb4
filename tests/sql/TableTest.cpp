/*
 * Tests the Table class against Paradox files that are written fresh into a temporary folder for
 * each test. One is a four-row Qvex_Prd table keyed on its first field, the other a five-row Items
 * table keyed on PHS and LINE. Each test drives one of the fixture's two Table objects through
 * filters, indexes, key searches, edits, creation or deletion. It then checks the rows the table
 * yields, the files left on disk, or the text of the DbError thrown. The column helper starts at
 * first() and reads to eof(), so it moves the cursor and sees every row the current filter and
 * order let through.
 */
#include "sql/Table.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace db;

namespace {

// The message of the DbError the action throws; empty when it throws none.
QString errorOf(const std::function<void()> &action)
{
    // Only DbError is caught, so an action that throws anything else ends the test instead of
    // reading as an empty message.
    try {
        action();
    } catch (const DbError &e) {
        return e.message();
    }
    // An action that throws nothing gives an empty string, which never contains a non-empty
    // expected message, so a missing error fails its case.
    return QString();
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable temporary folder no table file can be written, so the test stops here.
        ASSERT_TRUE(dir.isValid());
        // Rows have Link_QuarvexPrd 1 to 4 and Link_Phs 3, 7, 7, 9. Only the third row has M1 set
        // and no REFERENCE, which the edit and filter tests rely on. The 1 after the field list is
        // the key field count, as in create() in the creation test.
        writeParadoxTable(
            dir.filePath("Qvex_Prd.DB"),
            {{{"Link_QuarvexPrd", FieldType::Long, 4},
              {"Link_Phs", FieldType::Long, 4},
              {"M1", FieldType::Short, 2},
              {"REFERENCE", FieldType::Alpha, 12}},
             1,
             1252,
             {{1, 3, QVariant(), "a"}, {2, 7, QVariant(), "b"}, {3, 7, 1, QVariant()}, {4, 9, QVariant(), "d"}}});
        // The table is found as a file in this folder under the name set next.
        table.setDatabaseName(dir.path());
        table.setTableName("QVEX_PRD.db"); // found without case
        // Keyed on PHS and LINE; names in mixed case, a blank name and number, a tie on QTY.
        writeParadoxTable(dir.filePath("Items.db"), {{{"PHS", FieldType::Long, 4},
                                                      {"LINE", FieldType::Short, 2},
                                                      {"NAME", FieldType::Alpha, 12},
                                                      {"QTY", FieldType::Number, 8}},
                                                     2,
                                                     1252,
                                                     {{7, 1, "beta", 9.5},
                                                      {7, 2, "Alpha", 10.0},
                                                      {7, 3, QVariant(), QVariant()},
                                                      {7, 4, "Charlie", 9.5},
                                                      {9, 1, "aardvark", 1.0}}});
        items.setDatabaseName(dir.path());
        items.setTableName("Items");
    }
    // Reads the raw Qvex_Prd file, or gives an empty array when it cannot be opened. The post test
    // compares its size before and after.
    QByteArray bytes() const
    {
        QFile file(dir.filePath("Qvex_Prd.DB"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Starts with first(), so each call rereads the whole current view; a field the table lacks
    // makes value() throw.
    static QVariantList column(Table &t, const QString &field)
    {
        QVariantList values;
        for (t.first(); !t.eof(); t.next())
            values << t.value(field);
        return values;
    }

    QTemporaryDir dir;
    Table table;
    Table items;
};

TEST_F(TableTest, FilterLocateAndReadByName)
{
    ASSERT_TRUE(table.exists());
    table.setFiltered(true);
    table.setFilter("Link_Phs=7");
    table.open(Table::Access::ReadOnly);
    EXPECT_EQ(table.recordCount(), 2);
    // The field is named in lower case and still read, so names are matched without regard to
    // case.
    EXPECT_EQ(column(table, "link_quarvexprd"), (QVariantList{2, 3}));
    // A new filter on an open table takes effect at once, with no reopen.
    table.setFilter("(Link_Phs=3) OR (Link_Phs=9)");
    EXPECT_EQ(column(table, "Link_QuarvexPrd"), (QVariantList{1, 4}));
    EXPECT_TRUE(table.locate("REFERENCE", "d"));
    EXPECT_EQ(table.value("Link_QuarvexPrd"), 4);
    EXPECT_FALSE(table.locate("REFERENCE", "b")); // filtered out
    // The failed locate leaves the cursor on record 4, where the previous locate put it.
    EXPECT_EQ(table.value("Link_QuarvexPrd"), 4);
}

// A filter on one field is answered from an index of its values kept across filters: a
// change of other fields keeps it, a change of the field itself is seen by the next filter.
TEST_F(TableTest, RepeatedFiltersFollowChangesOfTheFilteredField)
{
    table.setFiltered(true);
    table.setFilter("Link_Phs=7");
    table.open();
    EXPECT_EQ(column(table, "Link_QuarvexPrd"), (QVariantList{2, 3}));
    // Each triple is row, field, value, and the row counts within the filtered rows. So 0 and 1
    // are records 2 and 3, not the first two records of the file; record 1 reads M1 null below.
    table.postRows({{0, "M1", 1}, {1, "M1", 1}});
    table.setFilter("Link_Phs=3");
    EXPECT_EQ(column(table, "Link_QuarvexPrd"), (QVariantList{1}));
    table.postRows({{0, "Link_Phs", 7}});
    EXPECT_EQ(column(table, "Link_QuarvexPrd"), (QVariantList{1})); // the rows stay until filtered again
    table.setFilter("Link_Phs=7");
    // Filtering again on Link_Phs sees record 1's new value 7, so records 1, 2 and 3 all match.
    EXPECT_EQ(column(table, "Link_QuarvexPrd"), (QVariantList{1, 2, 3}));
    EXPECT_EQ(column(table, "M1"), (QVariantList{QVariant(), 1, 1}));
    table.setFilter("Link_Phs=3");
    // Record 1 no longer holds 3, so the kept index was updated and no row is left.
    EXPECT_EQ(table.recordCount(), 0);
}

TEST_F(TableTest, PostRewritesTheRecordAndCancelForgetsTheEdit)
{
    const QByteArray before = bytes();
    table.open();
    // Record 2, whose REFERENCE is "b", is the second record in the file.
    ASSERT_TRUE(table.locate("Link_QuarvexPrd", 2));
    table.edit();
    table.setValue("M1", 1);
    table.setValue("REFERENCE", "stamped");
    EXPECT_EQ(table.value("REFERENCE"), "stamped"); // the edit buffer
    table.post();
    EXPECT_EQ(table.value("REFERENCE"), "stamped");

    // next() reaches record 3, whose REFERENCE is null; after cancel() it reads null again.
    table.next();
    table.edit();
    table.setValue("REFERENCE", "forgotten");
    table.cancel();
    EXPECT_EQ(table.value("REFERENCE"), QVariant());

    const TableData after = readParadoxTable(dir.filePath("Qvex_Prd.DB"));
    // Records count from zero, so at(1) is record 2: M1 and REFERENCE changed, the key fields
    // kept.
    EXPECT_EQ(after.records.at(1), (QVector<QVariant>{2, 7, 1, "stamped"}));
    EXPECT_EQ(after.records.at(2), (QVector<QVariant>{3, 7, 1, QVariant()}));
    // A post that added a record instead of rewriting the old one would have grown the file.
    EXPECT_EQ(bytes().size(), before.size());
}

TEST_F(TableTest, ErrorsNameTheTableAndTheFault)
{
    struct Case {
        std::function<void()> action;
        QString message;
    } cases[] = {
        {[&] {
             table.open();
             table.value("Nope");
         },
         "no field Nope"},
        {[&] {
             table.open();
             table.setValue("M1", 1);
         },
         "outside edit mode"},
        {[&] {
             table.open();
             table.setFiltered(true);
             // A filter cut short throws, and the message quotes the filter text.
             table.setFilter("Link_Phs=");
         },
         "Link_Phs="},
        {[&] {
             table.setTableName("missing.db");
             table.open();
         },
         "missing.db: the table does not exist"},
    };
    // After each case the table name and the unfiltered state are restored, since one case renames
    // the table and another turns filtering on.
    for (const Case &c : cases) {
        EXPECT_TRUE(errorOf(c.action).contains(c.message)) << c.message.toStdString();
        table.setTableName("QVEX_PRD.db");
        table.setFiltered(false);
    }
}

TEST_F(TableTest, DeleteRemovesTheTable)
{
    table.open();
    // deleteTable closes the open table before removing its file.
    table.deleteTable();
    EXPECT_FALSE(table.isOpen());
    EXPECT_FALSE(table.exists());
    EXPECT_FALSE(QFile::exists(dir.filePath("Qvex_Prd.DB")));
}

TEST_F(TableTest, IndexOrdersTheFilteredRecords)
{
    // Index field names are matched without case, so "name" means NAME.
    items.addIndex("ByName", "name", IndexOption::CaseInsensitive);
    items.addIndex("ByNameDesc", "NAME", IndexOption::CaseInsensitive | IndexOption::Descending);
    items.addIndex("ByNameExact", "NAME", {});
    items.addIndex("ByNameExactDesc", "NAME", IndexOption::Descending);
    items.setFiltered(true);
    // Only PHS 7 rows pass, so "aardvark" (PHS 9) never enters any of the orders.
    items.setFilter("PHS=7");
    items.open(Table::Access::ReadOnly);
    struct Case {
        QString indexName;
        QString fieldNames;
        QVariantList lines;
    } cases[] = {
        {"", "", {1, 2, 3, 4}},            // file order
        {"byname", "", {3, 2, 1, 4}},      // blank, Alpha, beta, Charlie
        {"ByNameDesc", "", {4, 1, 2, 3}},  // Charlie, beta, Alpha, blank
        {"ByNameExact", "", {3, 2, 4, 1}}, // capitals before small letters
        {"ByNameExactDesc", "", {1, 4, 2, 3}},
        {"", "QTY;NAME", {3, 4, 1, 2}}, // 9.5 before 10; the tie decided by NAME
    };
    for (const Case &c : cases) {
        // An empty field list selects an index by name, matched without case ("byname" finds
        // ByName), and an empty name gives file order. Otherwise the fields themselves give the
        // order.
        if (c.fieldNames.isEmpty())
            items.setIndexName(c.indexName);
        else
            items.setIndexFieldNames(c.fieldNames);
        // For QTY;NAME the blank row comes first, then the 9.5 tie, where "Charlie" precedes
        // "beta", so the tie compares with case, capitals first.
        EXPECT_EQ(column(items, "LINE"), c.lines) << c.indexName.toStdString() << c.fieldNames.toStdString();
    }
}

TEST_F(TableTest, IndexesPersistAndGoWithTheTable)
{
    // The key written with the file, PHS and LINE, shows as an unnamed primary unique index ahead
    // of the added ones.
    const IndexDef primary{"", "PHS;LINE", IndexOption::Primary | IndexOption::Unique};
    const IndexDef byName{"ByName", "NAME;QTY", IndexOption::CaseInsensitive | IndexOption::Unique};
    const IndexDef byQty{"ByQty", "QTY", IndexOption::Descending};
    // The fields are given in lower case, but the definition read back, byName, spells them as the
    // table does.
    items.addIndex(byName.name, "name;qty", byName.options); // closed: as the grid adds them
    items.open();
    items.addIndex(byQty.name, byQty.fields, byQty.options);
    // An index added while open joins the same list, after the one added while closed.
    EXPECT_EQ(items.indexDefs(), (IndexDefs{primary, byName, byQty}));

    Table reopened;
    reopened.setDatabaseName(dir.path());
    reopened.setTableName("ITEMS.DB");
    // A second Table, naming the file with other case and extension, reads the same definitions
    // back from disk.
    reopened.refreshIndexDefs();
    EXPECT_EQ(reopened.indexDefs(), (IndexDefs{primary, byName, byQty}));
    reopened.setIndexName("ByName");
    reopened.open();
    // Deleting the index in use, named here in capitals, clears the current index name back to
    // file order.
    reopened.deleteIndex("BYNAME");
    EXPECT_EQ(reopened.indexName(), "");
    // items reads the list again from the file, which no longer holds ByName.
    items.refreshIndexDefs();
    EXPECT_EQ(items.indexDefs(), (IndexDefs{primary, byQty}));

    // The index definitions live in a file of their own beside the table, and deleteTable removes
    // it together with the table.
    const QString indexFile = indexFilePath(dir.filePath("Items.db"));
    ASSERT_TRUE(QFile::exists(indexFile));
    reopened.deleteTable();
    EXPECT_FALSE(QFile::exists(indexFile));
}

TEST_F(TableTest, FindKeySearchesTheLeadingKeyFields)
{
    items.open(Table::Access::ReadOnly);
    struct Case {
        QVariantList key;
        QVariant name; // null: not found
    } cases[] = {
        {{7}, "beta"},        {{7, 2}, "Alpha"}, {{"9", 1}, "aardvark"}, // converted to the field's type
        {{9, 2}, QVariant()}, {{8}, QVariant()},
    };
    for (const Case &c : cases) {
        items.first();
        items.next();
        // A one-value key matches the first record with that PHS: {7} lands on 7/1 "beta", while
        // {9, 2} and {8} match nothing.
        const bool found = items.findKey(c.key);
        EXPECT_EQ(found, !c.name.isNull()) << c.key.size();
        EXPECT_EQ(items.value("NAME"), found ? c.name : QVariant("Alpha")) << "no move on a miss";
    }
    items.setFiltered(true);
    items.setFilter("PHS=7");
    // With the filter on, record 9/1 is hidden, so the search misses although the record exists.
    EXPECT_FALSE(items.findKey({9, 1}));
}

TEST_F(TableTest, CreateMakesAnEmptyTableAndReplacesOnlyWhenAsked)
{
    const FieldList fields{{"JOB", FieldType::Alpha, 40}, {"QTY", FieldType::Number, 8}};
    Table created;
    created.setDatabaseName(dir.path());
    created.setTableName("New");
    // A key count of 1 makes JOB the key, which reads back as an unnamed primary unique index.
    created.create(fields, 1);
    created.open();
    EXPECT_EQ(created.fields(), fields);
    EXPECT_EQ(created.recordCount(), 0);
    EXPECT_EQ(created.indexDefs(), (IndexDefs{{"", "JOB", IndexOption::Primary | IndexOption::Unique}}));
    EXPECT_EQ(created.driverName(), "PARADOX");

    items.addIndex("ByName", "NAME", {});
    // Without true as third argument, create() refuses a table that already exists.
    EXPECT_THROW(items.create(fields, 0), DbError);
    EXPECT_THROW(items.create({}, 0, true), DbError); // no fields: the old table stays whole
    items.open();
    EXPECT_EQ(items.recordCount(), 5);
    // The primary index and ByName both survive the two failed calls.
    EXPECT_EQ(items.indexDefs().size(), 2);

    // With true as third argument the old records, indexes and index file are all replaced.
    items.create(fields, 0, true);
    items.open();
    EXPECT_EQ(items.fields(), fields);
    EXPECT_EQ(items.recordCount(), 0);
    // A key count of 0 gives no primary index, so the list is empty.
    EXPECT_TRUE(items.indexDefs().isEmpty());
    EXPECT_FALSE(QFile::exists(indexFilePath(dir.filePath("Items.db"))));
}

TEST_F(TableTest, IndexErrorsNameTheTableIndexAndField)
{
    items.addIndex("ByName", "NAME", {});
    struct Case {
        std::function<void()> action;
        QString message;
    } cases[] = {
        {[&] { items.addIndex("byname", "QTY", {}); }, "index byname already exists"},
        {[&] { items.addIndex("ByCode", "NAME;CODE", {}); }, "index ByCode: no field CODE"},
        {[&] { items.deleteIndex("ByCode"); }, "no index ByCode"},
        {[&] {
             items.setIndexName("ByCode");
             items.open();
         },
         "no index ByCode"},
        {[&] {
             items.open();
             items.setIndexFieldNames("QTY;CODE");
         },
         "index fields QTY;CODE: no field CODE"},
        {[&] {
             // Items has two key fields, so a key of three values is refused.
             items.open();
             items.findKey({7, 1, "beta"});
         },
         "a key search takes 1 to 2 values, not 3"},
        {[&] {
             // "x" given for the Long key field Link_QuarvexPrd gives an error naming that field.
             items.setTableName("Qvex_Prd");
             items.open();
             items.findKey({"x"});
         },
         "Link_QuarvexPrd"},
        {[&] {
             items.setTableName("Gone");
             items.addIndex("ByName", "NAME", {});
         },
         "Gone: the table does not exist"},
    };
    // Besides its own text, every message begins with "Table" and the folder. Each case is
    // followed by a return to the name Items and to file order.
    for (const Case &c : cases) {
        const QString error = errorOf(c.action);
        EXPECT_TRUE(error.contains(c.message)) << c.message.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(error.startsWith("Table " + dir.path())) << error.toStdString();
        items.setTableName("Items");
        items.setIndexName("");
    }
}

TEST_F(TableTest, AFailedOrderChangeKeepsTheOrderAndABadIndexFileIsNamed)
{
    items.addIndex("ByName", "NAME", IndexOption::Descending);
    items.setIndexName("ByName");
    items.open();
    // The unknown name throws, and ByName stays in force. The rows still come in descending
    // case-sensitive order: beta, aardvark, Charlie, Alpha, then the blank.
    EXPECT_THROW(items.setIndexName("Nope"), DbError);
    EXPECT_EQ(items.indexName(), "ByName");
    EXPECT_EQ(column(items, "NAME"), (QVariantList{"beta", "aardvark", "Charlie", "Alpha", QVariant()}));

    QFile indexFile(indexFilePath(dir.filePath("Items.db")));
    ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly));
    // Overwrites the index file with an option the reader does not know; the next open reads it
    // and fails, naming the file and the option.
    indexFile.write(R"({"indexes": [{"name": "X", "fields": "NAME", "options": ["sideways"]}]})");
    indexFile.close();
    try {
        items.open();
        // Reaching here means open() accepted the bad index file.
        ADD_FAILURE() << "a bad index file was read";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), "Index file " + indexFile.fileName() + ": unknown index option \"sideways\"");
    }
}

} // namespace

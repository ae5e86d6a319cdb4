/*
 * Tests Query, which runs a local-dialect SELECT over table files on disk by loading them into
 * SQLite through the default Session. It exposes the result as a cursor with typed fields, a
 * filter, named parameters and locate. The test fixture writes two small tables into a temporary
 * folder. Each test builds its queries with query(), opens them, and reads them back through
 * column() or valueAt(). TearDown drops the session's connections so that loaded table data never
 * carries over from one test to the next.
 */
#include "sql/Query.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableColumns.h"
#include "paradox/TableReadScope.h"
#include "sql/Session.h"
#include "sql/Table.h"
#include "sql/TableCache.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

using namespace db;

namespace {

// Two small tables on disk: cost lines with money and number columns, and their groups.
class QueryTest : public ::testing::Test {
protected:
    // In groups, Spare's Reserved is null. In the cost lines, record 3 has a null Qty and record 4
    // has GrpType C, so the "L" filter used below leaves records 1 to 3.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeGroups({{1, "Walls", 0}, {2, "Roof", 1}, {3, "Spare", QVariant()}});
        writeParadoxTable(
            dir.filePath("Cost_Lines.DB"),
            {{{"Link_Cost", FieldType::Long, 4},
              {"Link_Grp", FieldType::Long, 4},
              {"GrpType", FieldType::Alpha, 1},
              {"Qty", FieldType::Number, 8},
              {"Cost", FieldType::Money, 8}},
             1,
             1252,
             {{1, 1, "L", 2.5, 10.0}, {2, 1, "L", 1.5, 5.25}, {3, 2, "L", QVariant(), 7.0}, {4, 2, "C", 4.0, 1.0}}});
    }
    // Dropping connections also empties the session's table cache (see
    // SessionCloseClosesOpenQueries).
    void TearDown() override { Session::defaultSession().dropConnections(); }

    // Rewrites groups.db whole. Tests also call it midway to change the file under an existing
    // query.
    void writeGroups(const QVector<QVector<QVariant>> &rows)
    {
        writeParadoxTable(
            dir.filePath("groups.db"),
            {{{"Link_Grp", FieldType::Long, 4}, {"Name", FieldType::Alpha, 20}, {"Reserved", FieldType::Short, 2}},
             1,
             1252,
             rows});
    }

    // setSql takes the statement as a list of lines, so the text is split at each newline.
    std::unique_ptr<Query> query(const QString &sql)
    {
        auto q = std::make_unique<Query>();
        q->setDatabaseName(dir.path());
        q->setSql(sql.split('\n'));
        return q;
    }

    // Walks from first to eof, so it leaves the cursor past the last row. A null value turns into
    // an empty string, so "" in an expectation stands for null.
    static QStringList column(Query &q, const QString &field)
    {
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.value(field).toString();
        return values;
    }

    QTemporaryDir dir;
};

} // namespace

// With GrpType L, group 1 Walls sums Qty 2.5+1.5=4 and Cost 10+5.25=15.25 over a count of 2. Group
// 2 Roof has only a null Qty, so its SUM is null and its COUNT is 0. The join names the table
// Groups although it is aliased G.
TEST_F(QueryTest, GroupsJoinsAndTypesColumns)
{
    Query q;
    q.setDatabaseName(dir.path());
    q.setSql({"SELECT", "  \"\" AS JOB, G.Name AS codeName, SUM(C.Qty) AS QTY, \"A\" AS TYPE, SUM(C.Cost) AS cost,",
              "  COUNT(C.Qty) As ItemCount, G.Link_Grp AS phaseID", "FROM", "  \"cost_lines.db\" AS C",
              "  JOIN  \"GROUPS.db\" AS G ON (Groups.Link_Grp = C.Link_Grp)", "WHERE", " (C.GrpType = \"L\")",
              "GROUP BY", " G.Name, G.Link_Grp", "ORDER BY", " G.Name"});
    q.open();
    // An empty literal still types as Alpha 1. SUM keeps Number and Money, COUNT is Long, and
    // G.Name keeps its table width of 20.
    const FieldList expected = {{"JOB", FieldType::Alpha, 1},   {"codeName", FieldType::Alpha, 20},
                                {"QTY", FieldType::Number, 8},  {"TYPE", FieldType::Alpha, 1},
                                {"cost", FieldType::Money, 8},  {"ItemCount", FieldType::Long, 4},
                                {"phaseID", FieldType::Long, 4}};
    EXPECT_EQ(q.fields(), expected);
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(column(q, "codeName"), QStringList({"Roof", "Walls"}));
    EXPECT_EQ(column(q, "QTY"), QStringList({"", "4"}));
    EXPECT_EQ(column(q, "cost"), QStringList({"7", "15.25"}));
    EXPECT_EQ(column(q, "ItemCount"), QStringList({"0", "2"}));
    q.first();
    // The empty string literal reads back as null, like a blank alpha value.
    EXPECT_TRUE(q.value("JOB").isNull());
    EXPECT_EQ(q.value("TYPE"), QVariant("A"));
    // Long fields read as Int and Money fields as Double.
    EXPECT_EQ(q.value("phaseID").typeId(), QMetaType::Int);
    EXPECT_EQ(q.value("cost").typeId(), QMetaType::Double);
    EXPECT_EQ(q.codePage(), 1252);
}

TEST_F(QueryTest, BlankValuesPassNotOfAComparison)
{
    // Reserved is 0 for Walls, 1 for Roof and null for Spare. The null comparison still passes the
    // not(), so Walls and Spare remain, sorted by name descending.
    auto qPtr = query("Select * from Groups where not(Groups.reserved =1) ORDER BY NAME DESC, LINK_GRP ASC ");
    Query &q = *qPtr;
    q.open();
    EXPECT_EQ(column(q, "Name"), QStringList({"Walls", "Spare"}));
    // SELECT * keeps the table's own field definitions.
    EXPECT_EQ(q.fields().size(), 3);
    EXPECT_EQ(q.fields()[2], (FieldDef{"Reserved", FieldType::Short, 2}));
}

TEST_F(QueryTest, FilterHidesRowsBeforeTheyAreRead)
{
    auto qPtr = query("SELECT Link_Cost, Link_Grp AS PhaseID FROM cost_lines ORDER BY Link_Cost");
    Query &q = *qPtr;
    q.setFiltered(true);
    // The filter is set before open and names the result alias PhaseID in two spellings. It keeps
    // Link_Grp 2, which is records 3 and 4.
    q.setFilter("(phaseid=2) OR (PhaseID=7)");
    q.open();
    EXPECT_EQ(column(q, "Link_Cost"), QStringList({"3", "4"}));
    // Changing the filter while filtered applies it at once: Link_Cost 1 to 3 gives three rows.
    q.setFilter("Link_Cost <= 3");
    EXPECT_EQ(q.recordCount(), 3);
    q.setFiltered(false);
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_TRUE(q.locate("Link_Cost", 4));
    // recNo counts from 0, so Link_Cost 4 is record 3.
    EXPECT_EQ(q.recNo(), 3);
    EXPECT_FALSE(q.locate("Link_Cost", 9));
    q.setFiltered(true);
    // With filtering on, a filter naming an unknown field throws as soon as it is set.
    EXPECT_THROW(q.setFilter("Nothing=1"), DbError);
}

TEST_F(QueryTest, ParametersBindByName)
{
    auto qPtr = query("SELECT Name FROM groups WHERE Link_Grp >= :First AND Name <> :skip ORDER BY Name");
    Query &q = *qPtr;
    // Parameter names match without regard to case, given with or without the colon. Link_Grp >= 2
    // keeps Roof and Spare, and the skip value removes Roof.
    q.setParameter("first", 2);
    q.setParameter(":SKIP", "Roof");
    q.open();
    EXPECT_EQ(column(q, "Name"), QStringList({"Spare"}));

    // An unbound parameter makes open throw, and the message names it with its colon.
    auto missingPtr = query("SELECT Name FROM groups WHERE Link_Grp = :id");
    Query &missing = *missingPtr;
    try {
        missing.open();
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("parameter \":id\" has no value")) << e.what();
    }
}

TEST_F(QueryTest, ChangedFileIsReadAgain)
{
    auto qPtr = query("SELECT Name FROM groups ORDER BY Name");
    Query &q = *qPtr;
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    q.close();
    // The rewrite adds Attic as the first record in the file. Reopening reads the file again
    // instead of reusing the earlier load.
    writeGroups({{9, "Attic", 0}, {1, "Walls", 0}, {2, "Roof", 1}, {3, "Spare", 0}});
    q.open();
    EXPECT_EQ(column(q, "Name"), QStringList({"Attic", "Roof", "Spare", "Walls"}));
    q.close();
    // A post rewrites the record in place, the file keeps its size and may keep its times.
    Table groups;
    groups.setDatabaseName(dir.path());
    groups.setTableName("groups");
    // The table opens on its first record in file order, Attic, so the post turns Attic into Loft.
    groups.open();
    groups.edit();
    groups.setValue("Name", "Loft");
    groups.post();
    q.open();
    EXPECT_EQ(column(q, "Name"), QStringList({"Loft", "Roof", "Spare", "Walls"}));
}

// Required fields match by name without regard to case, then by type and size. Any mismatch throws
// and leaves the query closed.
TEST_F(QueryTest, RequiredFieldsAreChecked)
{
    const struct {
        FieldList required;
        const char *mentions; // empty: opens
    } cases[] = {
        {{{"name", FieldType::Alpha, 20}, {"Reserved", FieldType::Short, 2}}, ""},
        {{{"Modified", FieldType::Timestamp, 8}}, "column \"Modified\" is missing"},
        {{{"Name", FieldType::Alpha, 40}}, "column \"Name\" is alpha 20, expected alpha 40"},
        {{{"Reserved", FieldType::Long, 4}}, "column \"Reserved\" is short, expected long"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mentions);
        auto qPtr = query("SELECT * FROM groups");
        Query &q = *qPtr;
        q.requireFields(c.required);
        try {
            q.open();
            // An empty mention marks the one case that must open.
            EXPECT_STREQ(c.mentions, "");
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.what();
            EXPECT_FALSE(q.isOpen());
        }
    }
}

// Every failure message carries both the cause and the full statement text.
TEST_F(QueryTest, ErrorsNameStatementAndCause)
{
    const struct {
        const char *sql, *mentions;
    } cases[] = {
        {"SELECT * FROM \"nowhere.db\"", "table \"nowhere.db\" not found"},
        {"SELECT Colour FROM groups", "no such column: Colour"},
        {"SELECT Name, FROM groups", "near \"FROM\": syntax error"},
        {"UPDATE groups SET Name = 'x'", "only SELECT statements"},
        {"SELECT Name FROM groups; SELECT 1", "more than one statement"},
        {"", "no statement"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        auto qPtr = query(c.sql);
        Query &q = *qPtr;
        try {
            q.open();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.what();
            EXPECT_TRUE(e.message().contains(c.sql)) << e.what();
        }
    }
    // A table cut to 100 bytes, and a folder that does not exist, also make open throw DbError.
    QFile::resize(dir.filePath("groups.db"), 100);
    auto brokenPtr = query("SELECT * FROM groups");
    Query &broken = *brokenPtr;
    EXPECT_THROW(broken.open(), DbError);
    auto nowherePtr = query("SELECT * FROM groups");
    Query &nowhere = *nowherePtr;
    nowhere.setDatabaseName(dir.filePath("missing"));
    EXPECT_THROW(nowhere.open(), DbError);
}

TEST_F(QueryTest, SessionCloseClosesOpenQueries)
{
    Session &session = Session::defaultSession();
    auto aPtr = query("SELECT * FROM groups");
    Query &a = *aPtr;
    auto bPtr = query("SELECT * FROM cost_lines");
    Query &b = *bPtr;
    a.open();
    b.open();
    EXPECT_TRUE(session.active());
    // Closing the session closes every query opened through it but keeps the table cache. Only
    // dropConnections empties it, and a query can still be reopened afterwards.
    session.close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(session.tableCache().isEmpty());
    session.dropConnections();
    EXPECT_TRUE(session.tableCache().isEmpty());
    a.open();
    EXPECT_EQ(a.recordCount(), 3);
}

// The SQL tables are filled straight from the record bytes; every kind of value, blanks and
// text beyond ASCII must come out as the file reader decodes it.
TEST_F(QueryTest, EveryFieldTypeReadsAsTheFileReaderDecodesIt)
{
    // The first row holds a value near the range limit or with a fraction for each kind, the
    // second holds only nulls, and the third holds zeros, a negative money value and the earliest
    // date. The memo is null in every row.
    const FieldList fields = {
        {"Name", FieldType::Alpha, 12},    {"Small", FieldType::Short, 2},     {"Big", FieldType::Long, 4},
        {"Serial", FieldType::AutoInc, 4}, {"Qty", FieldType::Number, 8},      {"Cost", FieldType::Money, 8},
        {"Exact", FieldType::BCD, 2},      {"Done", FieldType::Logical, 1},    {"Day", FieldType::Date, 4},
        {"Clock", FieldType::Time, 4},     {"Stamp", FieldType::Timestamp, 8}, {"Note", FieldType::Memo, 10}};
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    writeParadoxTable(
        dir.filePath("kinds.db"),
        {fields,
         0,
         1252,
         {{"Démolition", -32767, -2147483647, 1, -0.5, 1e15, 12.34, true, when.date(), when.time(), when, QVariant()},
          {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
           QVariant(), QVariant(), QVariant()},
          {"plain", 0, 0, 2, 0.0, -7.25, -0.01, false, QDate(1, 1, 1), QTime(0, 0), when.addYears(-2000),
           QVariant()}}});
    // The file reader's decoding of the same file is the reference each query value must equal.
    const TableData file = readParadoxTable(dir.filePath("kinds.db"));
    auto q = query("SELECT * FROM kinds");
    q->open();
    ASSERT_EQ(q->fields(), fields);
    ASSERT_EQ(q->recordCount(), file.records.size());
    for (int row = 0; row < file.records.size(); ++row)
        for (int f = 0; f < fields.size(); ++f) {
            QVariant expected = file.records[row][f];
            // Blank alpha is the only case where the query's value is allowed to differ from the
            // file reader's.
            if (expected.typeId() == QMetaType::QString && expected.toString().isEmpty())
                expected = QVariant(); // a blank alpha value is null
            EXPECT_EQ(q->valueAt(row, f), expected) << "row " << row << " field " << fields[f].name.toStdString();
        }
}

// A statement fills only the columns it names; one that names others later must see them.
TEST_F(QueryTest, ColumnsLeftOutByOneStatementAreReadForTheNext)
{
    // The cases sum Qty 2.5+1.5+4=8 (the null is skipped). Cost above 6 keeps records 1 and 3,
    // both L. The natural join meets on Link_Grp, where Qty 4 is group 2, Roof. The last case is 3
    // groups times 2, which is 6.
    const struct {
        const char *sql;
        QVariant first;
    } cases[] = {
        {"SELECT COUNT(*) AS N FROM cost_lines", 4},
        {"SELECT SUM(Qty) AS Q FROM cost_lines", 8.0},
        {"SELECT GrpType FROM cost_lines WHERE Cost > 6 ORDER BY Link_Cost", "L"},
        {"SELECT C.* FROM cost_lines AS C ORDER BY Link_Cost DESC", 4},
        {"SELECT G.Name FROM groups AS G NATURAL JOIN cost_lines WHERE Qty = 4", "Roof"},
        {"SELECT COUNT(*) * 2 AS N FROM groups", 6},
    };
    for (const auto &c : cases) {
        auto q = query(c.sql);
        q->open();
        ASSERT_GT(q->recordCount(), 0) << c.sql;
        EXPECT_EQ(q->valueAt(0, 0), c.first) << c.sql;
    }
}

// A statement that asks only for the rows counts them, an empty table included.
TEST_F(QueryTest, RowsAloneAreCounted)
{
    // Opens the statement and returns the first column of the first result row.
    const auto count = [this](const char *sql) {
        auto q = query(sql);
        q->open();
        return q->valueAt(0, 0);
    };
    EXPECT_EQ(count("SELECT COUNT(*) AS N FROM groups"), 3);
    writeGroups({});
    // Even with no rows, COUNT gives one result row holding 0.
    EXPECT_EQ(count("SELECT COUNT(*) AS N FROM groups"), 0);
    QVector<QVector<QVariant>> many;
    for (int id = 1; id <= 5000; ++id)
        many.append({id, QVariant(), QVariant()});
    writeGroups(many);
    EXPECT_EQ(count("SELECT COUNT(*) AS N FROM groups"), 5000);
    // The ids 1 to 5000 sum to 5000*5001/2 = 12502500.
    EXPECT_EQ(count("SELECT SUM(Link_Grp) AS S FROM groups"), 5000 * 5001 / 2);
}

// name clashes with Name and becomes Name_1. The alias NAME_1 then clashes with that, ignoring
// case, and becomes NAME_1_1. The last Name skips the taken suffixes and becomes Name_2.
TEST_F(QueryTest, RepeatedColumnNamesBecomeUnique)
{
    auto small = query("SELECT Name, name, Link_Grp AS NAME_1, Name FROM groups WHERE Link_Grp = 1");
    small->open();
    QStringList names;
    for (const FieldDef &f : small->fields())
        names << f.name;
    EXPECT_EQ(names, QStringList({"Name", "Name_1", "NAME_1_1", "Name_2"}));

    // SQLite's most columns, all of one name: naming them searched every earlier name for every try.
    constexpr int Columns = 2000;
    auto wide = query("SELECT " + QStringList(Columns, "G.Name").join(", ") + " FROM groups AS G");
    wide->open();
    ASSERT_EQ(wide->fields().size(), Columns);
    EXPECT_EQ(wide->fields()[1].name, "Name_1");
    EXPECT_EQ(wide->fields()[Columns - 1].name, QString("Name_%1").arg(Columns - 1));
    // fieldIndex finds the generated name without regard to case.
    EXPECT_EQ(wide->fieldIndex(QString("name_%1").arg(Columns - 1)), Columns - 1);
}

// A table of several megabytes: its bytes are let go of while its rows go into SQLite, and kept
// whole while a read scope shares them with the column readers. Every row arrives in both.
TEST_F(QueryTest, ALargeTableArrivesWholeWhetherItsBytesAreSharedOrNot)
{
    static constexpr int rows = 30000; // 208-byte records: about 6 MB
    QVector<QVector<QVariant>> records;
    for (int id = 1; id <= rows; ++id)
        records.append({id, QStringLiteral("Item %1").arg(id).leftJustified(200, QLatin1Char('.'))});
    writeParadoxTable(dir.filePath("big.db"),
                      {{{"Link_Big", FieldType::Long, 4}, {"Name", FieldType::Alpha, 200}}, 1, 1252, records});
    // SUBSTR(Name, 6, 5) takes the five characters after "Item ", and CAST keeps their leading
    // digits, so T sums the ids just as S does. Every name is padded to 200 characters, so L is
    // 200 times the row count.
    const auto check = [this] {
        auto q = query("SELECT COUNT(*) AS N, SUM(Link_Big) AS S, SUM(LENGTH(Name)) AS L,\n"
                       "SUM(CAST(SUBSTR(Name, 6, 5) AS INTEGER)) AS T FROM big");
        q->open();
        EXPECT_EQ(q->valueAt(0, 0), rows);
        EXPECT_EQ(q->valueAt(0, 1).toLongLong(), qint64(rows) * (rows + 1) / 2);
        EXPECT_EQ(q->valueAt(0, 2).toLongLong(), qint64(rows) * 200);
        EXPECT_EQ(q->valueAt(0, 3).toLongLong(), qint64(rows) * (rows + 1) / 2);
        // Dropping connections inside the check makes the second call load the file again.
        Session::defaultSession().dropConnections();
    };
    check();
    writeParadoxTable(dir.filePath("big.db"), // the same again: the next query loads it anew
                      {{{"Link_Big", FieldType::Long, 4}, {"Name", FieldType::Alpha, 200}}, 1, 1252, records});
    // The scope stays alive across both column reads and the second check, so the query loads
    // while the bytes are shared.
    const db::TableReadScope scope;
    const auto ids = db::TableColumns::read(dir.filePath("big.db"), {{"Link_Big", db::TableColumns::Kind::Key}});
    check();
    const auto names = db::TableColumns::read(dir.filePath("big.db"), {{"Name", db::TableColumns::Kind::Text}});
    ASSERT_TRUE(ids && names);
    const auto &keys = ids->columns[0].keys;
    EXPECT_EQ(std::accumulate(keys.begin(), keys.end(), qint64(0)), qint64(rows) * (rows + 1) / 2);
    EXPECT_EQ(names->columns[0].texts.count(records.at(0).at(1).toString()), 1);
    EXPECT_EQ(names->columns[0].texts.constLast(), records.constLast().at(1).toString());
}

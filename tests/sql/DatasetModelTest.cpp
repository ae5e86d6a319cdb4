/*
 * Tests a Qt item model that shows the rows of a query or table through a fixed list of columns,
 * each naming a field, a header title and a width. Each test builds and sets up the data source
 * first, then wraps it in the model. A QAbstractItemModelTester in fatal mode checks every model
 * change against Qt's model contract. The tests then drive only the source (open, filter, close,
 * reindex, destroy) and check that the model follows without being told. The model never opens the
 * source itself, so rows appear only once the source is opened.
 */
#include "sql/DatasetModel.h"

#include "fixtures/QuarvexFixture.h"
#include "sql/Query.h"
#include "sql/Table.h"
#include "support/GuiApp.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using db::DatasetModel;

namespace {

// Writes three projects, the last with a trailing 1 that the WHERE clause below uses to drop it,
// and returns the folder the Projname queries read from.
QString catalogueFolder(QuarvexFixture &fixture)
{
    fixture.project("Hill Street Offices", "HILL", QDateTime(QDate(2024, 1, 15), QTime(10, 30)))
        .project("Bay Depot", "BAY", QDateTime(QDate(2023, 6, 1), QTime(8, 0)))
        .project("Library", "LIB", {}, 1);
    return fixture.write() + "/System";
}

// The field names are spelled in a different case from the table's, and "Missing" names no field,
// so lookups that ignore case and a column with no field are both exercised.
const QVector<DatasetModel::Column> columns = {
    {"LongName", "Project Title", 40}, {"SHORTNAME", "Folder", 20}, {"Missing", "Nothing", 5}};

} // namespace

TEST(DatasetModel, ShowsTheQueryRowsAndFollowsItsReopening)
{
    QuarvexFixture fixture;
    db::Query query;
    query.setDatabaseName(catalogueFolder(fixture));
    query.setSql({"Select * from Projname where not(Projname.reservedlibrary =1)"});
    DatasetModel model(query, columns);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Before open there are no rows, but the column count and headers already come from the column
    // list.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Folder");
    // FieldNameRole gives the field name as the column list spells it, not as the table stores it.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, DatasetModel::FieldNameRole).toString(), "SHORTNAME");

    query.open();
    EXPECT_EQ(resets.count(), 1);
    // Two rows, because the WHERE clause drops the project whose reservedlibrary is 1.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Hill Street Offices");
    EXPECT_EQ(model.index(1, 1).data().toString(), "BAY");
    EXPECT_FALSE(model.index(0, 2).data().isValid()); // no such field
    // field() returns the table's own definition with its stored spelling, and nullptr for a
    // column whose field does not exist.
    EXPECT_EQ(model.field(1)->name, "ShortName");
    EXPECT_EQ(model.field(2), nullptr);
    EXPECT_EQ(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);

    // Moving the model's current record moves the query's cursor to the same record.
    model.setCurrentRecord(1);
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(model.currentRecord(), 1);

    query.setFilter("ShortName='HILL'");
    query.setFiltered(true);
    // Between the open and here, across the cursor move and the two filter calls, the reset count
    // rises from 1 to 3.
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(model.rowCount(), 1);

    query.close();
    EXPECT_EQ(model.rowCount(), 0);
    query.setFiltered(false);
    // The SQL is changed while the query is closed. Reopening without the WHERE shows all three
    // projects in ShortName order: BAY, HILL, LIB.
    query.setSql({"Select * from Projname order by ShortName"});
    query.open();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 1).data().toString(), "BAY");
}

TEST(DatasetModel, ReadsATableInItsOrderAndOutlivesIt)
{
    guiApp();
    QuarvexFixture fixture;
    fixture.standardProject();
    fixture.write();
    // The table is held by unique_ptr so that it can be destroyed while the model, which only
    // refers to it, stays alive.
    auto table = std::make_unique<db::Table>();
    table->setDatabaseName(fixture.projectPath("HILL"));
    table->setTableName(QuarvexFixture::phaseFile);
    DatasetModel model(*table, {{"Link_Phs", "Id", 4}, {"Name", "Phase", 20}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    table->open(db::Table::Access::ReadOnly);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 1).data().toString(), QString::fromUtf8("Démolition"));
    // The index changes without a reopen, and the model's rows follow the table's new order.
    table->setIndexFieldNames("Desct"); // Paint ..., Strip ..., Walls ...
    EXPECT_EQ(model.index(0, 1).data().toString(), "Finishes");
    EXPECT_EQ(model.index(2, 0).data().toInt(), 7);

    // Record 1 in the new order holds Démolition, so setCurrentRecord counts records in the
    // table's current index order.
    model.setCurrentRecord(1);
    EXPECT_EQ(table->value("Name").toString(), QString::fromUtf8("Démolition"));

    table.reset(); // the model stays usable and empty
    EXPECT_EQ(model.table(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isOpen());
}

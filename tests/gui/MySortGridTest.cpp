/*
 * Drives a TMySortGrid over a DatasetModel through real header clicks, wheel events and grabbed
 * pixels. It checks how each click rewrites a query's ORDER BY or picks a table index, and what
 * the grid then reports. Bound holds the application, dataset, model, model tester and grid in one
 * object, so each test builds its fixture in one line. Catalogue adds a project catalogue written
 * by QuarvexFixture and opens the query on it. After each sorting click the dataset is open again
 * on its first record, and the tests read both the statement and the rows the model shows.
 */
#include "gui/MySortGrid.h"

#include "env/DebugLog.h"
#include "env/ScopedEnv.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/ParadoxFile.h"
#include "sql/DatasetModel.h"
#include "sql/Query.h"
#include "sql/Table.h"
#include "support/GuiApp.h"
#include "support/ScriptedUi.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using db::DatasetModel;

namespace {

// The filter drops the reserved project that threeProjects adds, so the catalogue lists three
// rows. Each sort appends its clause to this text after one space.
const QString catalogueSql = QStringLiteral("Select * from Projname where not(Projname.reservedlibrary =1)");

// Field name, title and width per column. The fill-width test multiplies the last width, 16, by
// the average character width.
const QVector<DatasetModel::Column> catalogueColumns = {
    {"LongName", "Project Title", 40}, {"ShortName", "Folder", 20}, {"Modified", "Last Modified", 16}};

// Every project shares the same time of day, so dates differ only by day.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(9, 0)); }

// Three listed projects whose titles, folders and dates each sort differently, and a reserved one.
void threeProjects(QuarvexFixture &fixture)
{
    // By title the order is Bay, Hill, Quarry; by folder ACE, HILL, ZED, which lists Quarry, Hill,
    // Bay; by date 2023, 2024, 2025, which lists Bay, Hill, Quarry.
    fixture.project("Hill Street Offices", "HILL", day(2024, 1, 15))
        .project("Bay Depot", "ZED", day(2023, 6, 1))
        .project("Quarry Road", "ACE", day(2025, 2, 2))
        .project("Library", "LIB", day(2020, 1, 1), 1);
}

// Reads each row's display text in model order, which is the order the user sees after a sort.
QStringList columnValues(const QAbstractItemModel &model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data().toString();
    return values;
}

// A grid over a query or a table, shown offscreen, its model checked throughout.
template <class Set> struct Bound {
    QApplication &app = guiApp(); // before the grid: a widget needs the application
    // Members are built in declaration order, so the dataset exists before the constructor body
    // hands it to the model. The grid, declared last, is destroyed first.
    Set set;
    std::unique_ptr<DatasetModel> model;
    // Fatal mode stops the test at the first broken model contract, for example during a reset
    // caused by a sort.
    std::unique_ptr<QAbstractItemModelTester> tester;
    TMySortGrid grid;

    explicit Bound(const QVector<DatasetModel::Column> &columns, QSize size = QSize(500, 300))
    {
        // The dataset is still closed here; callers open it afterwards, so the model must follow
        // an open that happens after it is attached.
        model = std::make_unique<DatasetModel>(set, columns);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.resize(size);
        grid.setModel(model.get());
        grid.show();
        // Lets the grid lay out and paint once, so header section positions are valid for
        // clickTitle.
        QApplication::processEvents();
    }
    ~Bound() { grid.setModel(nullptr); }

    // Clicks 5 pixels inside the title's left edge at half the header's height. The click goes to
    // the header's viewport, which is where a QHeaderView takes mouse presses.
    void clickTitle(int column)
    {
        QHeaderView *header = grid.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
};

struct Catalogue : Bound<db::Query> {
    QuarvexFixture fixture;

    // Bound is built before fixture, so the grid already holds the closed query when the data is
    // written. The query is opened only at the end.
    explicit Catalogue(const QStringList &sql = {catalogueSql}, QSize size = QSize(500, 300), int extraProjects = 0)
        : Bound(catalogueColumns, size)
    {
        threeProjects(fixture);
        // Extra rows are titled Project 00, Project 01 and so on, padded to two digits, with
        // folders P0, P1.
        for (int i = 0; i < extraProjects; ++i)
            fixture.project(QStringLiteral("Project %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i));
        // write() creates the fixture's files and returns their folder; the catalogue table is
        // read from its System subfolder.
        set.setDatabaseName(fixture.write() + "/System");
        set.setSql(sql);
        // Binds :r for statements that use it; the default statement has none.
        set.setParameter("r", 0);
        set.open();
        QApplication::processEvents();
    }
};

} // namespace

TEST(MySortGrid, WorkedExampleClicksOnTheCatalogue)
{
    Catalogue c;
    c.grid.setDefaultSortAscending(true);
    c.grid.selectRow(2);
    EXPECT_EQ(c.set.recNo(), 2); // the grid's row is the query's current record

    struct Click {
        int column;
        const char *rest;
        QStringList titles;
        bool descending;
    };
    // Each click keeps the earlier keys behind the new one. After a descending title click, a
    // Folder click gives SHORTNAME ASC, LONGNAME DESC, so ACE, HILL, ZED list Quarry, Hill, Bay.
    // The trailing spaces and the space before commas are part of the text the grid writes.
    const Click clicks[] = {
        {0, "ORDER BY LONGNAME ASC", {"Bay Depot", "Hill Street Offices", "Quarry Road"}, false},
        {0, "ORDER BY LONGNAME DESC ", {"Quarry Road", "Hill Street Offices", "Bay Depot"}, true},
        {1, "ORDER BY SHORTNAME ASC, LONGNAME DESC ", {"Quarry Road", "Hill Street Offices", "Bay Depot"}, false},
        {2,
         "ORDER BY MODIFIED ASC, SHORTNAME ASC , LONGNAME DESC ",
         {"Bay Depot", "Hill Street Offices", "Quarry Road"},
         false},
        // "Folder" again: another title than the last one clicked starts ascending again.
        {1,
         "ORDER BY SHORTNAME ASC, MODIFIED ASC , LONGNAME DESC ",
         {"Quarry Road", "Hill Street Offices", "Bay Depot"},
         false},
    };
    // Every click reopens the query at its first record and moves the grid's current row there,
    // although row 2 was selected before.
    for (const Click &click : clicks) {
        c.clickTitle(click.column);
        EXPECT_EQ(c.set.sql(), QStringList{catalogueSql + " " + click.rest});
        EXPECT_EQ(columnValues(*c.model, 0), click.titles) << click.rest;
        EXPECT_EQ(c.grid.sortedColumn(), click.column);
        EXPECT_EQ(c.grid.sortedDescending(), click.descending);
        EXPECT_TRUE(c.set.isOpen());
        EXPECT_EQ(c.set.recNo(), 0);
        EXPECT_EQ(c.grid.currentIndex().row(), 0);
    }
    // savedSql holds the statement from before the last click: the Modified clause, not the Folder
    // clause now in sql().
    EXPECT_EQ(c.grid.savedSql(), QStringList{catalogueSql + " ORDER BY MODIFIED ASC, SHORTNAME ASC , LONGNAME DESC "});
    EXPECT_FALSE(c.grid.sortBusy());
}

TEST(MySortGrid, SameTitleAlternatesAndAnotherStartsWithTheDefault)
{
    Catalogue c;
    // Both passes run on one grid. The Folder click that ends the first pass makes LongName a
    // different title again, so the second pass starts from the new default.
    for (bool defaultAscending : {true, false}) {
        c.grid.setDefaultSortAscending(defaultAscending);
        // Three clicks on one title give the default, the opposite, then the default again.
        for (bool expected : {defaultAscending, !defaultAscending, defaultAscending}) {
            c.clickTitle(0);
            EXPECT_EQ(c.grid.lastSortField(), "LongName");
            EXPECT_EQ(c.grid.lastSortAscending(), expected);
            EXPECT_EQ(c.grid.sortedDescending(), !expected);
        }
        c.clickTitle(1);
        EXPECT_EQ(c.grid.lastSortField(), "ShortName");
        EXPECT_EQ(c.grid.lastSortAscending(), defaultAscending);
    }
}

TEST(MySortGrid, OrderByNamingTheColumnWithSemicolonKeepsParameters)
{
    // The statement comes as three lines whose ORDER BY already names LongName and ends in a
    // semicolon. The click joins the lines with spaces, drops the semicolon and the old LongName
    // key, and puts LONGNAME ASC before ShortName desc.
    Catalogue c({"Select * from Projname", "where ReservedLibrary = :r", "order by ShortName desc, LongName;"});
    // Before any click the statement's own order applies: ZED, HILL, ACE.
    ASSERT_EQ(columnValues(*c.model, 1), (QStringList{"ZED", "HILL", "ACE"}));
    c.clickTitle(0);
    EXPECT_EQ(c.set.sql(),
              QStringList{"Select * from Projname where ReservedLibrary = :r order by LONGNAME ASC, ShortName desc "});
    EXPECT_EQ(columnValues(*c.model, 0), (QStringList{"Bay Depot", "Hill Street Offices", "Quarry Road"}));
    // The rewrite keeps the bound :r value, so the reopened query still filters on it.
    EXPECT_EQ(c.set.parameters(), (db::Query::Parameters{{"r", 0}}));
}

TEST(MySortGrid, RewrittenStatementThatFailsIsPutBackOpenOnItsFirstRow)
{
    QTemporaryDir home;
    ScopedEnv env;
    env.set("TOCREWMINT_HOME", home.path());
    ScriptedUi ui;
    const QStringList sql = {"Select * from Projname where ReservedLibrary = :r;"};
    Catalogue c(sql);
    c.grid.selectRow(1);
    c.clickTitle(0); // "...; ORDER BY LONGNAME ASC" is a second statement
    // Nothing of the failed rewrite is kept. The original text, its binding, the open state and
    // all three rows come back, and the cursor is on the first row, not the selected second.
    EXPECT_EQ(c.set.sql(), sql);
    EXPECT_EQ(c.set.parameters(), (db::Query::Parameters{{"r", 0}}));
    EXPECT_TRUE(c.set.isOpen());
    EXPECT_EQ(c.model->rowCount(), 3);
    EXPECT_EQ(c.set.recNo(), 0);
    EXPECT_EQ(c.grid.currentIndex().row(), 0);
    EXPECT_EQ(c.grid.sortedColumn(), -300);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].startsWith("error: ")) << ui.shown[0].toStdString();
    EXPECT_TRUE(ui.shown[0].contains("ORDER BY LONGNAME ASC")) << ui.shown[0].toStdString();
    QFile log(debugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // mid(7) drops the 7 characters of "error: ", so the log must hold the message body itself.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(ui.shown[0].mid(7)));
}

TEST(MySortGrid, NonSortableColumnChangesNothingButRemembersTheClick)
{
    QTemporaryDir dir;
    // Price is a BCD field, and the rows are stored out of name order, Beam before Anchor.
    db::writeParadoxTable(
        dir.filePath("Items.db"),
        {{{"Link", db::FieldType::Long, 4}, {"Name", db::FieldType::Alpha, 20}, {"Price", db::FieldType::BCD, 4}},
         1,
         1252,
         {{2, "Beam", 12.5}, {1, "Anchor", 3.0}}});
    Bound<db::Query> b({{"Name", "Name", 20}, {"Price", "Price", 10}});
    b.set.setDatabaseName(dir.path());
    b.set.setSql({"Select * from Items"});
    b.set.open();
    b.clickTitle(0);
    ASSERT_EQ(b.grid.sortedColumn(), 0);

    // Clicking Price leaves the Name sort in the statement and clears the sorted column. Price is
    // still recorded as the last title clicked, and its direction alternates on the next click.
    b.clickTitle(1);
    EXPECT_EQ(b.set.sql(), QStringList{"Select * from Items ORDER BY NAME ASC"});
    EXPECT_EQ(b.grid.sortedColumn(), -300);
    EXPECT_EQ(b.grid.lastSortField(), "Price");
    EXPECT_TRUE(b.grid.lastSortAscending());
    b.clickTitle(1);
    EXPECT_FALSE(b.grid.lastSortAscending());
    EXPECT_EQ(b.grid.sortedColumn(), -300);
}

TEST(MySortGrid, TableGetsItsOwnIndexesOnceAndReusesThem)
{
    QuarvexFixture fixture;
    fixture.standardProject();
    fixture.write();
    Bound<db::Table> b({{"Link_Phs", "Id", 4}, {"Name", "Name", 20}, {"Desct", "Description", 40}});
    b.set.setDatabaseName(fixture.projectPath("HILL"));
    b.set.setTableName(QuarvexFixture::phaseFile);
    b.set.open();

    const QStringList up = {"9", "3", "7"}; // Paint ..., Strip ..., Walls ...
    const QStringList down = {"7", "3", "9"};
    struct Click {
        const char *index;
        QStringList ids;
    };
    // On a table a click picks an index instead of rewriting a statement. The Description column
    // alternates between an ascending and a descending index.
    for (const Click &click :
         {Click{"SG_3_NC_A", up}, Click{"SG_3_NC_D", down}, Click{"SG_3_NC_A", up}, Click{"SG_3_NC_D", down}}) {
        b.clickTitle(2);
        EXPECT_TRUE(b.set.isOpen());
        EXPECT_EQ(b.set.indexName(), click.index);
        EXPECT_EQ(columnValues(*b.model, 0), click.ids) << click.index;
        EXPECT_EQ(b.grid.sortedColumn(), 2);
    }
    using db::IndexOption;
    // Only one ascending and one descending index stand beside the primary one, so the third and
    // fourth clicks reused the indexes the first two made.
    const db::IndexDefs expected = {
        {"", "Link_Phs", IndexOption::Primary | IndexOption::Unique},
        {"SG_3_NC_A", "Desct", IndexOption::CaseInsensitive},
        {"SG_3_NC_D", "Desct", IndexOption::CaseInsensitive | IndexOption::Descending},
    };
    EXPECT_EQ(b.set.indexDefs(), expected);
    // A fresh Table that never sorted reads the definitions back from the same folder.
    db::Table reread;
    reread.setDatabaseName(fixture.projectPath("HILL"));
    reread.setTableName(QuarvexFixture::phaseFile);
    reread.refreshIndexDefs();
    EXPECT_EQ(reread.indexDefs(), expected); // kept in the table's files
}

TEST(MySortGrid, TableWithoutPrimaryIndexIsNeverSorted)
{
    QuarvexFixture fixture;
    threeProjects(fixture);
    fixture.write();
    Bound<db::Table> b(catalogueColumns);
    b.set.setDatabaseName(fixture.systemPath());
    b.set.setTableName(QuarvexFixture::projnameFile);
    b.set.open();
    // This table has no primary index, and its rows stay in the order the file stores them.
    const QStringList fileOrder = columnValues(*b.model, 0);
    b.clickTitle(0);
    EXPECT_EQ(b.grid.sortedColumn(), -300);
    EXPECT_EQ(columnValues(*b.model, 0), fileOrder);
    // The click opened no index and, as the fresh read shows, created none.
    EXPECT_TRUE(b.set.indexName().isEmpty());
    b.set.refreshIndexDefs();
    EXPECT_TRUE(b.set.indexDefs().isEmpty());
}

TEST(MySortGrid, LastColumnFillsTheWidthAndScrollBarOnlyWhenNeeded)
{
    Catalogue c;
    c.grid.setFillFullWidth(true);
    // The natural width is the Modified column's declared 16 characters plus 4 pixels.
    const int natural = c.grid.fontMetrics().averageCharWidth() * 16 + 4;
    // The last column gets the outer width less the row header, the two other columns and one
    // pixel beside each. A fixed allowance is also taken off, and it is larger while the vertical
    // scroll bar shows.
    auto expectedLast = [&c](int outer, bool scrollBar) {
        return outer - (c.grid.verticalHeader()->width() + 1) - (c.grid.columnWidth(0) + 1) -
               (c.grid.columnWidth(1) + 1) - (scrollBar ? 25 : 11);
    };
    auto fitsInView = [&c] {
        return c.grid.columnViewportPosition(2) + c.grid.columnWidth(2) <= c.grid.viewport()->width();
    };

    c.grid.resize(1000, 60); // one row in view: the scroll bar shows
    QApplication::processEvents();
    // The grid sets the policy itself: on when the rows overflow, off when they fit.
    EXPECT_EQ(c.grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(c.grid.verticalScrollBar()->isVisible());
    EXPECT_EQ(c.grid.columnWidth(2), expectedLast(1000, true));
    EXPECT_TRUE(fitsInView());

    c.grid.resize(1000, 300); // 3 rows, room for more
    QApplication::processEvents();
    EXPECT_EQ(c.grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(c.grid.columnWidth(2), expectedLast(1000, false));
    EXPECT_TRUE(fitsInView());

    c.grid.resize(1200, 300);
    QApplication::processEvents();
    EXPECT_EQ(c.grid.columnWidth(2), expectedLast(1200, false));
    EXPECT_TRUE(fitsInView());

    // Without the indicator a cut-off last column takes the rest, but never less than its natural width.
    c.grid.verticalHeader()->hide();
    const int others = c.grid.columnWidth(0) + c.grid.columnWidth(1);
    // The window is exactly the two other columns plus the natural width. The formula would leave
    // natural minus 13, so the floor at the natural width wins.
    c.grid.resize(others + natural, 300);
    QApplication::processEvents();
    EXPECT_EQ(c.grid.columnWidth(2), natural);
    c.grid.resize(1000, 300);
    QApplication::processEvents();
    // With room to spare the formula applies again, now without the hidden row header.
    EXPECT_EQ(c.grid.columnWidth(2), 1000 - (c.grid.columnWidth(0) + 1) - (c.grid.columnWidth(1) + 1) - 11);
}

TEST(MySortGrid, WheelNotchMovesOneRowAndNotAboveTheTop)
{
    // Nine rows in a grid 150 pixels high, so the list can scroll.
    Catalogue c({catalogueSql}, QSize(500, 150), 6);
    QScrollBar *bar = c.grid.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    // Builds a vertical wheel event at viewport point 20,20. An angle delta of 120 is one standard
    // wheel notch, and a positive delta scrolls up.
    auto notch = [&c](int delta) {
        QWheelEvent event(QPointF(20, 20), c.grid.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Starts unaccepted, so the returned flag shows that the grid consumed it.
        event.setAccepted(false);
        QApplication::sendEvent(c.grid.viewport(), &event);
        return event.isAccepted();
    };
    // A notch up at the top is still consumed, but the scroll stays at 0.
    EXPECT_TRUE(notch(120));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(notch(-120));
    EXPECT_TRUE(notch(-120));
    EXPECT_EQ(bar->value(), 2);
    EXPECT_TRUE(notch(120));
    EXPECT_EQ(bar->value(), 1);
    EXPECT_TRUE(notch(-240)); // two notches at once
    // -240 counts as two notches, taking the scroll from 1 to 3.
    EXPECT_EQ(bar->value(), 3);
}

TEST(MySortGrid, SortedTitleShowsTheArrowAtItsRightEdge)
{
    Catalogue c;
    // Compares each fully opaque glyph pixel with the grabbed header at the point
    // sortArrowPosition gives for that title's cell. The arrow counts as drawn only if the glyph
    // has such pixels and none of them differ.
    auto arrowAt = [&c](int column, bool descending) {
        QHeaderView *header = c.grid.horizontalHeader();
        const QImage shot = header->grab().toImage();
        const QImage glyph = TMySortGrid::sortGlyph(descending).toImage();
        const QRect cell(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
        const QPoint at = sortArrowPosition(cell, glyph.size());
        int drawn = 0, differ = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (qAlpha(glyph.pixel(x, y)) == 255) {
                    ++drawn;
                    differ += shot.pixel(at + QPoint(x, y)) != glyph.pixel(x, y);
                }
        return drawn > 0 && differ == 0;
    };
    EXPECT_FALSE(arrowAt(0, false));
    c.clickTitle(0);
    EXPECT_TRUE(arrowAt(0, false));
    EXPECT_FALSE(arrowAt(1, false));
    // The second click swaps in the descending glyph, and the ascending one is gone.
    c.clickTitle(0);
    EXPECT_TRUE(arrowAt(0, true));
    EXPECT_FALSE(arrowAt(0, false));
}

TEST(MySortGrid, CellColourHookPaintsByRowInView)
{
    // Eleven rows in a grid 200 pixels high, so it can scroll.
    Catalogue c({catalogueSql}, QSize(500, 200), 8);
    struct Call {
        QString field;
        bool highlighted;
        int rowInView;
    };
    QVector<Call> calls;
    // The hook gets the field, whether the cell is highlighted and its row counted from the top of
    // the view. Here rowInView 3, 7 and so on get the tinted background.
    c.grid.setCellColorHook([&calls](const QString &field, bool highlighted, int rowInView) {
        calls.append({field, highlighted, rowInView});
        if (highlighted)
            return CellColors{Qt::white, {}};
        return CellColors{Qt::black, (rowInView + 1) % 4 == 0 ? QColor(255, 255, 225) : QColor(Qt::white)};
    });
    // Row 0 is selected and takes the highlighted branch; scrolling by one row then moves it out
    // of view.
    c.grid.selectRow(0);
    c.grid.verticalScrollBar()->setValue(1); // row 4 is now the 4th in view
    const QImage shot = c.grid.viewport()->grab().toImage();
    auto background = [&](int row) { return QColor(shot.pixel(3, c.grid.rowViewportPosition(row) + 3)); };
    // Row 4 is at rowInView 3, and (3 + 1) % 4 is 0, so it is tinted. Row 3, at rowInView 2, stays
    // white.
    EXPECT_EQ(background(4), QColor(255, 255, 225));
    EXPECT_EQ(background(3), QColor(Qt::white));

    // The hook is called per painted cell, so some ShortName cell must have come with rowInView 3.
    const bool sawField = std::any_of(calls.cbegin(), calls.cend(), [](const Call &k) {
        return k.field == "ShortName" && !k.highlighted && k.rowInView == 3;
    });
    EXPECT_TRUE(sawField);
}

TEST(MySortGrid, ClickWhileASortRunsIsIgnored)
{
    Catalogue c;
    // The handler fires a second title click from inside the first sort, when that sort resets the
    // model.
    QObject::connect(c.model.get(), &QAbstractItemModel::modelReset, &c.grid,
                     [&c] { c.grid.titleButtonClick("ShortName"); });
    c.clickTitle(0);
    // Only the LongName clause is written and LongName stays the last field, so the nested click
    // was dropped. The busy flag is clear once the outer click returns.
    EXPECT_EQ(c.set.sql(), QStringList{catalogueSql + " ORDER BY LONGNAME ASC"});
    EXPECT_EQ(c.grid.lastSortField(), "LongName");
    EXPECT_FALSE(c.grid.sortBusy());
}

TEST(MySortGrid, ModelGoneBeforeTheGridLeavesItUsable)
{
    Catalogue c;
    // The tester watches the model, so it goes first; then the model is destroyed under the grid.
    c.tester.reset();
    c.model.reset();
    EXPECT_EQ(c.grid.datasetModel(), nullptr);
    c.grid.resize(600, 200);
    QApplication::processEvents();
    // A resize and a title click with no model neither sort nor touch the statement.
    c.grid.titleButtonClick("LongName");
    EXPECT_EQ(c.grid.sortedColumn(), -300);
    EXPECT_EQ(c.set.sql(), QStringList{catalogueSql});
}

/*
 * Tests the main window's status panels, its log and settings file, and the job number field.
 * statusPanelWidths is checked on its own, and the window must show the whole longest date at both
 * its default and minimum sizes. Start and close must leave ordered log lines and INI sections,
 * and showStatus on a panel past the last one must only log. Alt combinations must never type into
 * the job number. The fixture points TOCREWMINT_HOME, the registry and TMPDIR into a temporary
 * folder, so logMessages can read DEBUG.LOG back from there. Some tests build the window directly
 * from a WindowState, others through startApplication with all forms.
 */
#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/AppForms.h"
#include "gui/ToCrewmintMain.h"
#include "platform/LocaleFormat.h"
#include "settings/Settings.h"
#include "support/GuiApp.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The window's widget or action of that object name; the test fails when there is none.
template <class T> T &child(const QWidget &window, const char *name)
{
    // findChild searches all descendants by object name, so it finds actions as well as widgets.
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("the window has no ") + name);
    return *found;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        // The folder must exist before its paths are put into the environment.
        ASSERT_TRUE(home.isValid());
        qputenv("TOCREWMINT_HOME", home.path().toLocal8Bit());
        qputenv("QUARVEX_REGISTRY", home.filePath("none.reg").toLocal8Bit());
        qputenv("TMPDIR", home.filePath("tmp").toLocal8Bit());
        // Both spellings of the variable are removed, so TMPDIR is the only one of these left set.
        qunsetenv("Temp");
        qunsetenv("TEMP");
    }
    void TearDown() override { qunsetenv("TOCREWMINT_HOME"); }

    QStringList logMessages() const
    {
        QFile file(home.filePath("DEBUG.LOG"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList messages;
        // Log lines end in CRLF. A message is the text after the first "]  " (a bracket and two
        // spaces), so at + 3 skips those three characters, and lines without the marker are
        // dropped.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
            const int at = line.indexOf(QStringLiteral("]  "));
            if (at >= 0)
                messages << line.mid(at + 3);
        }
        return messages;
    }

    QTemporaryDir home;
};

// Settings as the program starts with them and an empty context, for a window without the forms.
struct WindowState {
    AppSettings settings = startupSettings();
    QuarvexContext context;
};
} // namespace

TEST(StatusPanels, WidthsAreTruncatedShares)
{
    // The panels take 60%, 15% and 10% of the bar, truncated: at 900 that gives 540, 135 and 90,
    // and at 133 it gives 79.8, 19.95 and 13.3, cut to 79, 19 and 13.
    EXPECT_EQ(statusPanelWidths(900), (std::array<int, 3>{540, 135, 90}));
    EXPECT_EQ(statusPanelWidths(133), (std::array<int, 3>{79, 19, 13})); // 79.8, 19.95, 13.3
    EXPECT_EQ(statusPanelWidths(0), (std::array<int, 3>{0, 0, 0}));
}

TEST(StatusPanels, TheFirstPanelGivesUpWhatTheDateNeeds)
{
    // At 900 the three widths leave 900 − 540 − 135 − 90 = 135 of the bar. When the date needs
    // 200, panel 0 shrinks by 65 so that 200 are left. At 100 wide, panel 0 can only go down to 0.
    const struct {
        int bar, dateNeeds;
        std::array<int, 3> widths;
    } cases[] = {
        {900, 135, {540, 135, 90}}, // the date's share is enough
        {900, 200, {475, 135, 90}}, // 65 pixels short, taken from panel 0
        {100, 500, {0, 15, 10}},    // panel 0 cannot give more than it has
    };
    for (const auto &c : cases)
        EXPECT_EQ(statusPanelWidths(c.bar, c.dateNeeds), c.widths) << c.bar << " " << c.dateNeeds;
}

TEST_F(MainWindowTest, TheWholeDateShowsAtTheDefaultAndTheSmallestSize)
{
    std::unique_ptr<AppForms> forms = startApplication();
    TToCrewmintMainFrm &main = *forms->ToCrewmintMainFrm;
    main.show();
    QLabel *date = &child<QLabel>(main, "statusPanel3");
    const QString longest = longDateText(QDate(2026, 9, 30)); // Wednesday, September
    // Both the size the window opens at and its minimum size are checked.
    for (const QSize size : {main.size(), main.minimumSize()}) {
        main.resize(size);
        // The text is set before the resize, so the panel widths are worked out with the date
        // already in place.
        main.showStatus(3, longest);
        main.resize(size + QSize(1, 0)); // panels are sized on a resize
        // contentsRect leaves out the label's frame and margins, so this compares the space the
        // text actually has.
        EXPECT_GE(date->contentsRect().width(), date->fontMetrics().horizontalAdvance(longest)) << size.width();
    }
    main.close();
}

TEST_F(MainWindowTest, StartAndCloseLeaveTheLogLinesAndTheSettingsFile)
{
    QuarvexFixture fixture; // the window takes the job number of the project open
    fixture.standardProject().write();
    {
        std::unique_ptr<AppForms> forms = startApplication({"Hill Street Offices"});
        forms->context.dataPath = fixture.dataPath(); // no registry: the data folder is the fixture's
        TToCrewmintMainFrm &main = *forms->ToCrewmintMainFrm;
        // Before startUp, the window shows the Splash page and the three actions are disabled.
        EXPECT_EQ(main.currentNotebookPage(), QStringLiteral("Splash"));
        EXPECT_FALSE(child<QAction>(main, "exportCrewmint").isEnabled());
        EXPECT_FALSE(child<QAction>(main, "selectAll").isEnabled());
        EXPECT_FALSE(child<QAction>(main, "clearAll").isEnabled());
        EXPECT_EQ(main.windowTitle(), QStringLiteral("ToCrewmint"));
        main.show();
        main.startUp();
        ASSERT_TRUE(main.project().has_value());
        child<QLineEdit>(main, "jobNumber").setText(QStringLiteral("J-77"));
        // Closing the window writes the edited job number back into the settings.
        main.close();
        EXPECT_EQ(forms->settings.project.jobNumber, QStringLiteral("J-77"));
    }
    // The log is read after the block, once the forms have been destroyed, so the final destroy
    // line is already written.
    const QStringList log = logMessages();
    const QStringList expected = {">>---ToCrewmint Loading", "Main formCreate done.",
                                  "toCrew Stat panel= " + longDateText(QDate::currentDate()), ">>---ToCrewmint Run",
                                  "----<<Form Destroy done."};
    // Each expected line must be found after the one before it. Taking the maximum keeps the
    // position when a search fails and returns -1, so later lines are still searched past the last
    // match.
    int at = -1;
    for (const QString &line : expected) {
        const int found = log.indexOf(line, at + 1);
        EXPECT_GT(found, at) << line.toStdString();
        at = std::max(at, found);
    }

    QFile ini(home.filePath("ToCrewmint.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // The three sections must appear in the order Crewmint, OPTIONS, CSV.
    const int crewmint = text.indexOf("[Crewmint]"), options = text.indexOf("[OPTIONS]"), csv = text.indexOf("[CSV]");
    EXPECT_GE(crewmint, 0);
    EXPECT_LT(crewmint, options);
    EXPECT_LT(options, csv);
    // With no other setting, the inbox is a folder under the home set in SetUp.
    EXPECT_TRUE(text.contains("Inbox=" + home.path() + "/CrewmintInbox"));
    EXPECT_TRUE(text.contains("COLLAPSETASKS=2"));
    EXPECT_TRUE(text.contains("showMaterial=0"));
}

TEST_F(MainWindowTest, ShowStatusBeyondTheLastPanelOnlyLogs)
{
    WindowState state;
    // The window is built from a WindowState, without the other forms.
    TToCrewmintMainFrm main(state.settings, state.context);
    const QString before = child<QLabel>(main, "statusPanel3").text();
    // Panel 4 is past the last panel, so the text goes only to the log and every label keeps its
    // text.
    main.showStatus(4, QStringLiteral("nowhere"));
    for (const char *panel : {"statusPanel0", "statusPanel1", "statusPanel2", "statusPanel3"})
        EXPECT_NE(child<QLabel>(main, panel).text(), QStringLiteral("nowhere"));
    EXPECT_EQ(child<QLabel>(main, "statusPanel3").text(), before);
    main.showStatus(0, QStringLiteral("here"));
    EXPECT_EQ(child<QLabel>(main, "statusPanel0").text(), QStringLiteral("here"));
    const QStringList log = logMessages();
    EXPECT_TRUE(log.contains("toCrew Stat panel= nowhere"));
    EXPECT_TRUE(log.contains("toCrew Stat panel= here"));
}

TEST_F(MainWindowTest, ResizingKeepsThePanelSharesOfTheBar)
{
    WindowState state;
    TToCrewmintMainFrm main(state.settings, state.context);
    main.show();
    main.resize(1413, 700); // wide enough for the date in its share
    QApplication::processEvents();
    // The expected widths come from the bar's actual width once processEvents has applied the
    // resize.
    const std::array<int, 3> widths = statusPanelWidths(child<QWidget>(main, "StatusBar").width());
    const char *const panels[] = {"statusPanel0", "statusPanel1", "statusPanel2"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(child<QLabel>(main, panels[i]).width(), widths[i]) << i;
    // At least one gradient line must have been drawn on the toolbar.
    EXPECT_GT(child<TGradientToolBar>(main, "ToolBar").linesDrawn(), 0);
}

TEST_F(MainWindowTest, AltCombinationsNeverTypeIntoTheJobNumber)
{
    std::unique_ptr<AppForms> forms = startApplication();
    TToCrewmintMainFrm &main = *forms->ToCrewmintMainFrm;
    main.show();
    // The window is made active so Alt combinations reach its menu bar.
    QApplication::setActiveWindow(&main);
    QStringList menus;
    for (const QAction *menu : main.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Help"}));

    QLineEdit &jobNumber = child<QLineEdit>(main, "jobNumber");
    jobNumber.setFocus();
    jobNumber.setText("J-1001");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *after;
    } cases[] = {
        {Qt::Key_Q, Qt::AltModifier, "J-1001"}, // no menu takes Alt+Q
        {Qt::Key_1, Qt::AltModifier, "J-1001"},
        {Qt::Key_H, Qt::AltModifier, "J-1001"}, // opens the Help menu
        {Qt::Key_H, Qt::NoModifier, "J-1001h"}, // typing itself still works
    };
    // After each key, any menu it opened is closed and focus goes back to the field, so the next
    // key reaches the field.
    for (const auto &c : cases) {
        QTest::keyClick(&jobNumber, c.key, c.modifiers);
        EXPECT_EQ(jobNumber.text(), c.after) << c.key;
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        jobNumber.setFocus();
    }
}

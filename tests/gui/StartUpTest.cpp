/*
 * Starts the application through startApplication and the main window's startUp against a fixture
 * data folder and a registry file written per test. The tests check which modal dialogs open, plus
 * the window title, notebook page, phase list, recent-project actions, open-project dialog and
 * debug log. SetUp writes the fixture, deletes one project's folder while the catalogue still
 * lists it, and points TOCREWMINT_HOME, TMPDIR and QUARVEX_REGISTRY at the temporary home. Modal
 * dialogs go through ScriptedUi: onModal answers them, modals records their names, and shown
 * records messages prefixed by their kind, such as "warn: ". The last test builds the About memo
 * lines from settings alone.
 */
#include "env/QuarvexContext.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/AppForms.h"
#include "gui/LineItemsPanel.h"
#include "gui/Login.h"
#include "gui/MySortGrid.h"
#include "gui/OpenProject.h"
#include "gui/PhaseChecklistPanel.h"
#include "gui/Splash.h"
#include "gui/ToCrewmintMain.h"
#include "settings/AboutMemo.h"
#include "settings/Settings.h"
#include "sql/Query.h"
#include "support/GuiApp.h"
#include "support/LogMessages.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The window's widget or action of that object name; the test fails when there is none.
template <class T> T &child(const QWidget &window, const char *name)
{
    // findChild searches recursively by object name, so actions and nested widgets are found
    // alike. Throwing instead of returning null lets GoogleTest report the missing name as a
    // failure rather than dereference null.
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("the window has no ") + name);
    return *found;
}

// Replaces each "[" of a section header at the registry write below, so "[SYSTEM]" becomes a
// section under this key.
const QString Quarvex = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\";

// A program folder, a data folder with two projects (one whose folder is gone) and a
// registry naming the data folder, the last user "bob" and his recent projects.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        // "Gone Project" is written into the catalogue and its folder deleted afterwards, so it is
        // listed but cannot be opened.
        m_fixture.standardProject().project("Gone Project", "GONE").user("bob", "Bob Builder", "Foreman");
        m_fixture.write();
        QDir(m_fixture.projectPath("GONE")).removeRecursively();
        // DEBUG.LOG is written under this folder, where log() reads it.
        qputenv("TOCREWMINT_HOME", m_home.path().toLocal8Bit());
        qputenv("TMPDIR", m_home.filePath("tmp").toLocal8Bit());
        useRegistry(m_fixture.dataPath());
    }
    void TearDown() override
    {
        qunsetenv("TOCREWMINT_HOME");
        qunsetenv("QUARVEX_REGISTRY");
    }
    void useRegistry(const QString &dataPath)
    {
        const QString data = QString(dataPath).replace("/", "\\\\");
        // The MRU slots cover each case the recent-projects test checks. Slot 1 opens, slot 2 is
        // catalogued but its folder is gone, slot 3 is empty and slot 4 is not in the catalogue.
        QString text = "REGEDIT4\r\n\r\n[SYSTEM]\r\n\"DATAPATH\"=\"" + dataPath + "\"\r\n\"LASTUSER\"=\"bob\"\r\n\r\n" +
                       "[USERS\\bob\\MRUList]\r\n\"MRU1\"=\"Hill Street Offices\"\r\n\"MRU2\"=\"Gone Project\"\r\n"
                       "\"MRU3\"=\"\"\r\n\"MRU4\"=\"No Such Title\"\r\n";
        text.replace("[", Quarvex);
        QFile file(m_home.filePath("quarvex.reg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // The registry is read from this file instead of the system, in REGEDIT4 text with CRLF
        // line ends.
        qputenv("QUARVEX_REGISTRY", file.fileName().toLocal8Bit());
        Q_UNUSED(data);
    }
    std::unique_ptr<AppForms> start(const QStringList &arguments)
    {
        // The caller owns the returned forms, so every window is destroyed at the end of its test.
        auto forms = startApplication(arguments);
        forms->ToCrewmintMainFrm->show();
        forms->ToCrewmintMainFrm->startUp();
        return forms;
    }
    QStringList log() const { return debugLogMessages(m_home.filePath("DEBUG.LOG")); }
    // Drives the login and the open dialog the way a user would.
    void answerDialogs(const QString &userTyped, const QString &projectTitle)
    {
        // Captures by value, because the lambda runs during start() after this method has
        // returned. Any modal that is not the login dialog is taken to be the open dialog.
        m_ui.onModal = [=](QObject *object) {
            if (auto *login = qobject_cast<TLoginFrm *>(object)) {
                login->show();
                login->edtUserName->setText(userTyped);
                login->btnOkOk->click();
                // The result of the login dialog after Ok tells the start-up whether to go on.
                return login->result();
            }
            auto *open = qobject_cast<TOpenProjectFrm *>(object);
            open->show();
            if (projectTitle.isEmpty()) {
                open->btnCancel->click();
            } else {
                // EXPECT rather than ASSERT, because ASSERT_* can only be used in functions
                // returning void and this lambda returns an int.
                EXPECT_TRUE(open->qryProjects.locate("LongName", projectTitle));
                open->btnOk->click();
            }
            return open->result();
        };
    }

    QTemporaryDir m_home;
    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
};

TEST_F(StartUpTest, ATitleOnTheCommandLineOpensThatProjectWithoutAnyDialog)
{
    // The title matches without case, and the registry's last user bob is taken without the login
    // dialog, as the log's "User = bob" confirms.
    auto forms = start({"hill STREET offices"});
    TToCrewmintMainFrm &main = *forms->ToCrewmintMainFrm;
    EXPECT_TRUE(m_ui.modals.isEmpty());
    const QString project = m_fixture.projectPath("HILL");
    EXPECT_EQ(main.windowTitle(), "ToCrewmint - [" + folderDrive(project) + "] Hill Street Offices");
    EXPECT_EQ(main.currentNotebookPage(), "Export");
    EXPECT_EQ(child<QLineEdit>(main, "jobNumber").text(), "HILL"); // no job number stored yet
    TPhaseChecklistPanel &phases = child<TPhaseChecklistPanel>(main, "phaseList");
    ASSERT_EQ(phases.count(), 2);
    // Each phase row reads "<phase> - <description> (<count>) lines".
    EXPECT_EQ(phases.item(0)->text(), QString::fromUtf8("Démolition - Strip out, ground floor (2) lines"));
    EXPECT_TRUE(child<QAction>(main, "selectAll").isEnabled());
    EXPECT_EQ(forms->context.fullName, "Bob Builder");
    const QStringList messages = log();
    for (const QString &line : {QString("Command param 1 = hill STREET offices"), QString("User = bob"),
                                QString("Project Open       = Hill Street Offices")})
        EXPECT_TRUE(messages.contains(line)) << line.toStdString();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const QString &m) { return m.startsWith(">>---Activating  toCrewmint: 1.6.0.0 ("); }));
}

TEST_F(StartUpTest, WithoutATitleTheLoginThenTheOpenDialogChooseTheProject)
{
    // The typed name is trimmed of spaces and the tab before it is used, giving "carol".
    answerDialogs("  carol\t", "Hill Street Offices");
    auto forms = start({});
    EXPECT_EQ(m_ui.modals, (QStringList{"LoginFrm", "OpenProjectFrm"}));
    EXPECT_EQ(forms->context.userName, "carol");
    EXPECT_TRUE(log().contains("User = carol"));
    EXPECT_TRUE(forms->ToCrewmintMainFrm->project().has_value());
    EXPECT_EQ(forms->ToCrewmintMainFrm->currentNotebookPage(), "Export");
}

TEST_F(StartUpTest, CancellingTheOpenDialogLeavesNoProjectActive)
{
    answerDialogs("bob", QString());
    auto forms = start({"No Such Title"}); // not found: no login, the open dialog instead
    TToCrewmintMainFrm &main = *forms->ToCrewmintMainFrm;
    EXPECT_EQ(m_ui.modals, QStringList{"OpenProjectFrm"});
    // With no project the title changes form and the notebook falls back to the Splash page. That
    // page's version and title texts are set by the start-up, not left at the panel's defaults.
    EXPECT_EQ(main.windowTitle(), "ToCrewmint Builder - <no project active>");
    EXPECT_EQ(main.currentNotebookPage(), "Splash");
    EXPECT_FALSE(child<QAction>(main, "selectAll").isEnabled());
    EXPECT_EQ(child<TSplashPanel>(main, "Splash").myVersion(), "Version 1.6.0.0");
    EXPECT_EQ(child<TSplashPanel>(main, "Splash").myTitle(), "quarvex link with Crewmint");
}

TEST_F(StartUpTest, RecentProjectsAreShownGreyedOrHidden)
{
    auto forms = start({"Hill Street Offices"});
    TToCrewmintMainFrm &main = *forms->ToCrewmintMainFrm;
    // Rebuilds the File1 to File4 actions from bob's MRU list in the registry.
    main.refreshRecentProjects();
    EXPECT_EQ(child<QAction>(main, "File1").text(), "&1 Hill Street Offices");
    EXPECT_TRUE(child<QAction>(main, "File1").isVisible());
    EXPECT_TRUE(child<QAction>(main, "File1").isEnabled());
    EXPECT_TRUE(child<QAction>(main, "File2").isVisible());  // in the catalogue, folder gone: still listed
    EXPECT_FALSE(child<QAction>(main, "File3").isVisible()); // empty slot
    EXPECT_TRUE(child<QAction>(main, "File4").isVisible());
    EXPECT_FALSE(child<QAction>(main, "File4").isEnabled()); // not in the catalogue
    // Choosing a title that cannot be opened keeps the open project.
    main.openRecentProject(2);
    ASSERT_TRUE(main.project().has_value());
    EXPECT_EQ(main.project()->name, "Hill Street Offices");
}

TEST_F(StartUpTest, TheFolderComboWarnsAboutNonDataFoldersAndSwitchesToDataFolders)
{
    auto forms = start({"Hill Street Offices"});
    TOpenProjectFrm &open = *forms->OpenProjectFrm;
    open.show();
    // The combo starts at the registry's data folder, and both catalogued projects are listed, the
    // gone one included.
    EXPECT_EQ(open.cbDirPath->currentText(), m_fixture.dataPath());
    EXPECT_EQ(open.qryProjects.recordCount(), 2);
    EXPECT_TRUE(open.btnOk->isEnabled());

    const QString notData = m_home.filePath("plain");
    QDir().mkpath(notData + "/System");
    // A folder with System but no Projects fails the data-folder check. A warning is shown and the
    // combo returns to the previous data folder.
    open.cbDirPathChange(notData + "/");
    EXPECT_EQ(m_ui.shown.last(), "warn: " + notData + "/System;/Projects does not exist.");
    EXPECT_EQ(open.cbDirPath->currentText(), m_fixture.dataPath());

    QuarvexFixture other(m_home.filePath("other"));
    other.project("Quay Warehouse", "QUAY").phase(1, "Slab", "Ground slab");
    other.write();
    // A real data folder is taken. The context switches to it, the open project is closed and only
    // its one project is listed.
    open.cbDirPathChange(other.dataPath());
    EXPECT_EQ(forms->context.dataPath, other.dataPath());
    EXPECT_FALSE(forms->ToCrewmintMainFrm->project().has_value());
    ASSERT_EQ(open.qryProjects.recordCount(), 1);
    EXPECT_EQ(open.qryProjects.value("LongName").toString(), "Quay Warehouse");
    open.btnCancel->click();
    // After the cancel no project is reopened, so the reloaded window shows the no-project title.
    forms->ToCrewmintMainFrm->reloadPhaseList();
    EXPECT_EQ(forms->ToCrewmintMainFrm->windowTitle(), "ToCrewmint Builder - <no project active>");
}

TEST_F(StartUpTest, TheBrowseButtonTakesAChosenFolderThroughTheSameCheck)
{
    auto forms = start({"Hill Street Offices"});
    TOpenProjectFrm &open = *forms->OpenProjectFrm;
    open.show();
    QuarvexFixture other(m_home.filePath("other"));
    other.project("Quay Warehouse", "QUAY").phase(1, "Slab", "Ground slab");
    other.write();
    const QString plain = m_home.filePath("plain");
    QDir().mkpath(plain);
    // The cases run in order on the same dialog. A warned or cancelled choice must leave the
    // fixture's data folder and its two titles in place for the next case.
    const struct {
        QString chosen;
        bool accept;
        QString dataPath;
        int titles;
        QString shown;
    } cases[] = {
        {plain, true, m_fixture.dataPath(), 2, "warn: " + plain + "/System;/Projects does not exist."},
        {other.dataPath(), false, m_fixture.dataPath(), 2, ""}, // cancelled
        {other.dataPath(), true, other.dataPath(), 1, ""},
    };
    for (const auto &c : cases) {
        QString startedAt;
        m_ui.shown.clear();
        // Replaced on each pass and captured by reference, so it sees this pass's case and records
        // where the file dialog started.
        m_ui.onModal = [&](QObject *object) {
            auto *browser = qobject_cast<QFileDialog *>(object);
            EXPECT_NE(browser, nullptr);
            if (!browser)
                return 0;
            startedAt = browser->directory().absolutePath();
            browser->selectFile(c.chosen);
            // Accepted or Rejected is what the dialog's exec would have returned, and it decides
            // whether the chosen folder is checked.
            return c.accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        const QString before = forms->context.dataPath;
        open.btnBrowsePath->click();
        // The file dialog must open at the data folder in use before the click.
        EXPECT_EQ(startedAt, before);
        EXPECT_EQ(forms->context.dataPath, c.dataPath) << c.chosen.toStdString();
        EXPECT_EQ(open.cbDirPath->currentText(), c.dataPath) << c.chosen.toStdString();
        EXPECT_EQ(open.qryProjects.recordCount(), c.titles) << c.chosen.toStdString();
        EXPECT_EQ(m_ui.shown.join(""), c.shown);
    }
    open.btnCancel->click();
}

TEST_F(StartUpTest, TheTitleSearchMovesToTheFirstTitleBeginningWithTheTypedText)
{
    auto forms = start({"Hill Street Offices"});
    TOpenProjectFrm &open = *forms->OpenProjectFrm;
    // Set before show, so the dialog positions its query on that title when shown.
    open.LocateName = "gone project";
    open.show();
    EXPECT_EQ(open.qryProjects.value("ShortName").toString(), "GONE"); // located without case
    // Moves to the first title beginning with "hi", ignoring case, and the grid's current row
    // follows the query's record.
    open.titleSearch("hi");
    EXPECT_EQ(open.qryProjects.value("ShortName").toString(), "HILL");
    EXPECT_EQ(open.dbGridProjects->currentIndex().row(), open.qryProjects.recNo());
    // A row whose folder is gone: Open ends the dialog without a project.
    open.qryProjects.locate("ShortName", "GONE");
    open.btnOk->click();
    // Open on a row whose folder is gone closes the dialog with Found false.
    EXPECT_FALSE(open.OpenRec.Found);
}

TEST_F(StartUpTest, AMissingCatalogueIsReportedAndTheDialogStaysUsable)
{
    // Deleting the system folder removes the catalogue. The open dialog still runs, and the empty
    // title makes it cancel.
    QDir(m_fixture.systemPath()).removeRecursively();
    answerDialogs("bob", QString());
    auto forms = start({});
    ASSERT_FALSE(m_ui.shown.isEmpty());
    EXPECT_TRUE(std::any_of(m_ui.shown.begin(), m_ui.shown.end(), [](const QString &t) {
        return t.startsWith("inform: Error - OpenActivate \r\n");
    })) << m_ui.shown.join("|").toStdString();
    // With no catalogue rows, Ok stays disabled and no project opens, so the window stays on
    // Splash.
    EXPECT_FALSE(forms->OpenProjectFrm->btnOk->isEnabled());
    EXPECT_EQ(forms->ToCrewmintMainFrm->currentNotebookPage(), "Splash");
}

TEST_F(StartUpTest, ADamagedUsersTableIsReportedAndTheStartUpGoesOn)
{
    const QString users = m_fixture.systemPath() + "/" + QuarvexFixture::usersFile;
    QFile file(users);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Bytes that cannot be read as a table make the user lookup fail with one message naming the
    // file. The project still opens, but the user's full name stays empty.
    file.write("not a table");
    file.close();
    auto forms = start({"Hill Street Offices"});
    ASSERT_EQ(m_ui.shown.size(), 1);
    EXPECT_TRUE(m_ui.shown.at(0).contains(QuarvexFixture::usersFile, Qt::CaseInsensitive))
        << m_ui.shown.at(0).toStdString();
    const QStringList messages = log();
    EXPECT_TRUE(
        std::any_of(messages.begin(), messages.end(), [](const QString &m) { return m.startsWith("FillmyUser "); }));
    EXPECT_TRUE(forms->ToCrewmintMainFrm->project().has_value());
    EXPECT_TRUE(forms->context.fullName.isEmpty());
}

TEST_F(StartUpTest, AProjectWithoutItsLineItemsStaysClosedWithTheWarning)
{
    QDir project(m_fixture.projectPath("HILL"));
    // Without its line-item table the project cannot open. The warning names the project folder
    // and points to Preferences.
    ASSERT_TRUE(project.remove(QuarvexFixture::lineItemFile));
    auto forms = start({"Hill Street Offices"});
    ASSERT_FALSE(m_ui.shown.isEmpty());
    EXPECT_EQ(m_ui.shown.at(0),
              "warn: Table open error @ " + m_fixture.projectPath("HILL") + "\r\n\r\n Check path in Edit|Preferences");
    EXPECT_EQ(forms->ToCrewmintMainFrm->windowTitle(), "ToCrewmint Builder - <no project active>");
    EXPECT_FALSE(child<QAction>(*forms->ToCrewmintMainFrm, "selectAll").isEnabled());
}

TEST(AboutMemo, LinesFollowTheSettingsAndTheOpenProject)
{
    AppSettings settings;
    QuarvexContext context;
    context.labels.Mile[3] = "Mile3";
    settings.stampMilestone = true;
    settings.milestoneIndex = 2;
    settings.tasksBy = GroupLevel(5);
    const QStringList lines = aboutMemoLines(settings, context, QString(), QString());
    EXPECT_EQ(lines.at(11), "\tInclude Milestones\tYes");
    EXPECT_EQ(lines.at(12), "\tMilestone\t\tM3: Mile3");
    EXPECT_EQ(lines.at(13), "\tInclude Reference\tNo");
    EXPECT_EQ(lines.at(16), "\tProject\t");
    // GroupLevel(5) is shown as "NA".
    EXPECT_EQ(lines.at(lines.size() - 2), "\tTasks by\tNA");
    settings.milestoneIndex = 8;
    EXPECT_EQ(aboutMemoLines(settings, context, QString(), QString()).at(12), "\tInclude Reference\tNo");
}

} // namespace

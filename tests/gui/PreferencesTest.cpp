/*
 * Tests the preferences dialog TPreferencesFrm against real settings, a registry file written by
 * the test and the standard project. It covers milestone captions, group previews, OK and Cancel
 * through editPreferences, the folder browser, keyboard handling and the main window's menu entry.
 * PreferencesTest redirects the program folder, registry, home and temporary folder through
 * environment variables before reading the startup settings and context. It then builds one dialog
 * over them per test. Modal showing goes through ScriptedUi: each test's onModal acts on the
 * dialog as it would be shown and returns its result, and the messages the code reports are read
 * from shown.
 */
#include "gui/Preferences.h"

#include "gui/AppForms.h"
#include "gui/ToCrewmintMain.h"

#include "env/QuarvexContext.h"
#include "env/ScopedEnv.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/OpenProject.h"
#include "platform/Folders.h"
#include "project/ProjectCatalogue.h"
#include "settings/Settings.h"
#include "support/GuiApp.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
// Registry section for the milestone labels; SetUp writes two values under it.
const QString Labels = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\Labels]\r\n";

// Every option as text, to compare what a dialog or the store holds.
QStringList optionTexts(const PreferenceValues &v)
{
    // Flags and levels become numbers. The order is export folder, three CSV flags, two collapse
    // levels, two log flags and the milestone index, which every expected list below follows.
    return {v.exportHome,
            QString::number(v.showHeader),
            QString::number(v.showActivity),
            QString::number(v.showMaterial),
            QString::number(v.collapseTasks),
            QString::number(v.collapseMaterials),
            QString::number(v.incMileLog),
            QString::number(v.incRefLog),
            QString::number(v.mileIndex)};
}

// A program folder with a registry that renames two milestones, the settings
// read from it, and the standard project open.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        // The program folder must exist before the settings are read from it.
        ASSERT_TRUE(QDir().mkpath(home()));
        QFile registry(m_root.filePath("quarvex.reg"));
        ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
        // Renames only Mile1 and Mile8, so the milestone list mixes these captions with default
        // names.
        registry.write(("REGEDIT4\r\n\r\n" + Labels + "\"Mile1\"=\"Walls up\"\r\n\"Mile8\"=\"Handover\"\r\n").toUtf8());
        registry.close();
        m_env.set("TOCREWMINT_HOME", home());
        // Startup finds the registry file through this variable, and HOME and Temp are kept inside
        // the temporary root.
        m_env.set("QUARVEX_REGISTRY", registry.fileName());
        m_env.set("HOME", m_root.filePath("nohome"));
        m_env.set("Temp", m_root.filePath("tmp"));
        // Qt takes the folder of its own settings from HOME once per process; each test
        // points it into its own temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_root.filePath("nohome/.config"));
        // Settings and context are read only after the variables are set. A problem with the
        // registry file comes back in registryError.
        m_settings = startupSettings();
        QString registryError;
        m_context = startupContext(registryError);
        ASSERT_EQ(registryError, "");
        m_fixture.standardProject().write();
        // The dialog is built over these settings and labels. openProject runs after it, because
        // it passes the path to the dialog only when one exists.
        m_dialog = std::make_unique<TPreferencesFrm>(m_settings, m_context.labels);
        openProject(true);
    }
    void TearDown() override
    {
        openProject(false);
        m_dialog.reset(); // the folder browser writes its state into Qt's settings, in m_root
        // later dialogs of this program keep theirs in the test run's own configuration folder
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QString home() const { return m_root.filePath("prog"); }
    QString hill() const { return m_fixture.projectPath("HILL"); }
    // The open project: the settings write its section, the dialog previews its groups.
    void openProject(bool open)
    {
        // Keeps the project path and the settings' project section in step; closing clears both.
        m_projectPath = open ? hill() : QString();
        m_settings.project.section = open ? QStringLiteral("HILL") : QString();
        if (m_dialog)
            m_dialog->setProjectPath(m_projectPath);
    }
    QByteArray iniBytes() const
    {
        QFile file(settingsFilePath());
        // An empty array means the file could not be read, for example when it is missing or is a
        // folder.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sets every control away from its default.
    void changeEveryControl() const
    {
        // After OK these read: showHeader 0, showActivity 0, showMaterial 1, collapseTasks 0,
        // collapseMaterials 1, both log flags 1, and milestone 7, the last entry.
        TPreferencesFrm &d = *m_dialog;
        d.edtExportHome->setText(m_root.filePath("elsewhere"));
        d.cbHeader->click();
        d.cbActivity->click();
        d.cbMaterial->click();
        d.rgTasksItems->button(0)->click();
        d.rgMaterialsItems->button(1)->click();
        d.cbIncMileLog->click();
        d.comboMiles->setCurrentIndex(7);
        d.cbIncRefLog->click();
    }

    // Declared first, so the temporary folder outlives every member that writes into it; the
    // dialog, declared last, is destroyed first.
    QTemporaryDir m_root;
    ScopedEnv m_env;
    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
    AppSettings m_settings;
    QuarvexContext m_context;
    QString m_projectPath;
    std::unique_ptr<TPreferencesFrm> m_dialog;
};

// Edit, Preferences of the main window, found by its caption as a user finds it.
QAction &preferencesAction(const QWidget &window)
{
    // Matches the caption with its & mnemonic. If no action matches, it throws, so the test fails
    // instead of using a bad reference.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == QLatin1String("&Preferences"))
            return *action;
    throw std::logic_error("the window has no Preferences action");
}
} // namespace

TEST_F(PreferencesTest, MilestoneListHoldsTheCaptionsAndFollowsItsCheckBox)
{
    TPreferencesFrm &d = *m_dialog;
    QStringList captions;
    for (int i = 0; i < d.comboMiles->count(); ++i)
        captions << d.comboMiles->itemText(i);
    // Mile1 and Mile8 come from the registry; the six others keep their default names.
    EXPECT_EQ(captions, QStringList({"Walls up", "Mile2", "Mile3", "Mile4", "Mile5", "Mile6", "Mile7", "Handover"}));
    d.show();
    EXPECT_FALSE(d.cbIncMileLog->isChecked());
    // The milestone list stays disabled until its check box is checked.
    EXPECT_FALSE(d.comboMiles->isEnabled());
    d.cbIncMileLog->click();
    EXPECT_TRUE(d.comboMiles->isEnabled());
    d.cbIncMileLog->click();
    EXPECT_FALSE(d.comboMiles->isEnabled());
    EXPECT_EQ(d.windowTitle(), "Edit ToCrewmint Preferences");
    EXPECT_EQ(d.focusWidget(), d.btnOk);
}

TEST_F(PreferencesTest, PreviewShowsTheSavedLevelAtOnceAndEachLevelOnClick)
{
    TPreferencesFrm &d = *m_dialog;
    // Levels set on the settings after the dialog was built still take effect, and the previews
    // fill as soon as it is shown.
    m_settings.tasksBy = GroupLevel::Category;
    m_settings.materialsBy = GroupLevel::Library;
    d.show();
    EXPECT_EQ(d.memoTasks->toPlainText(), "CARP - Carpentry\nDEMO - Demolition crew");
    EXPECT_EQ(d.memoMaterials->toPlainText(), " - Materials");

    const struct {
        QButtonGroup *group;
        QPlainTextEdit *memo;
        int level;
        QString text;
    } cases[] = {
        {d.rgTasksItems, d.memoTasks, 0, "LAB - Labour"},
        {d.rgTasksItems, d.memoTasks, 2, " - Remove partitions\nFW - Frame wall\nHD - Hang door\nSC - Strip ceiling"},
        {d.rgTasksItems, d.memoTasks, 1, "CARP - Carpentry\nDEMO - Demolition crew"},
        {d.rgMaterialsItems, d.memoMaterials, 1, "TIM - Timber"},
        {d.rgMaterialsItems, d.memoMaterials, 2, "NAIL-75 - Nails 75mm\nPLY-12 - Plywood 12mm\nTIM-90 - Stud 90x45"},
        {d.rgMaterialsItems, d.memoMaterials, 0, " - Materials"},
    };
    // Each click refills only its own group's preview; a button's index is its level.
    for (const auto &c : cases) {
        c.group->button(c.level)->click();
        EXPECT_EQ(c.memo->toPlainText(), c.text) << c.memo->objectName().toStdString() << " " << c.level;
    }
    // The values follow the last button clicked in each group: tasks level 1, materials level 0.
    EXPECT_EQ(d.values().collapseTasks, 1);
    EXPECT_EQ(d.values().collapseMaterials, 0);
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

TEST_F(PreferencesTest, WithoutAProjectThePreviewsStayEmptyAndSaySo)
{
    // Clears the dialog's project path before it is shown.
    openProject(false);
    TPreferencesFrm &d = *m_dialog;
    d.show();
    for (int level : {0, 1, 2}) {
        d.rgTasksItems->button(level)->click();
        d.rgMaterialsItems->button(level)->click();
        // No level fills either preview or shows a message; only the placeholder tells why.
        EXPECT_EQ(d.memoTasks->toPlainText(), "");
        EXPECT_EQ(d.memoMaterials->toPlainText(), "");
    }
    EXPECT_TRUE(d.memoTasks->placeholderText().contains("No project is open"));
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

TEST_F(PreferencesTest, APreviewErrorIsShownAndTheDialogStaysUsable)
{
    QFile product(hill() + "/" + QuarvexFixture::productFile);
    // Cuts the project's product table to 100 bytes, so it can no longer be opened.
    ASSERT_TRUE(product.resize(100));
    TPreferencesFrm &d = *m_dialog;
    d.show(); // the saved level 2 reads the damaged product table
    ASSERT_EQ(m_ui.shown.size(), 1);
    // One error appears at show. After it, level 0 still fills its preview without a further
    // message.
    EXPECT_TRUE(m_ui.shown[0].startsWith("error: Open error \r\n")) << m_ui.shown[0].toStdString();
    EXPECT_EQ(d.memoTasks->toPlainText(), "");
    d.rgTasksItems->button(0)->click();
    EXPECT_EQ(d.memoTasks->toPlainText(), "LAB - Labour");
    EXPECT_EQ(m_ui.shown.size(), 1);
}

TEST_F(PreferencesTest, OkAppliesTheControlsAndWritesTheSettingsFile)
{
    TPreferencesFrm &d = *m_dialog;
    // Project values the dialog does not edit; they must reach the HILL section of the file.
    m_settings.project.jobNumber = "J-1";
    m_settings.project.donePhases = QStringList{"3"};
    // ScriptedUi calls this where the dialog would run modally, and takes its return as the
    // dialog's result.
    m_ui.onModal = [&](QObject *shown) {
        EXPECT_EQ(shown, &d);
        d.show();
        changeEveryControl();
        d.btnOk->click();
        return d.result();
    };
    const PreferencesOutcome outcome = editPreferences(d, m_settings, m_projectPath);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.inboxSet);
    // OK creates a CrewmintInbox subfolder under the chosen folder and reports it once.
    const QString inbox = m_root.filePath("elsewhere/CrewmintInbox");
    EXPECT_TRUE(folderExists(inbox));
    EXPECT_EQ(m_ui.shown, QStringList{"inform: Path created: " + inbox});
    EXPECT_EQ(optionTexts(preferenceValues(m_settings)), QStringList({inbox, "0", "0", "1", "0", "1", "1", "1", "7"}));
    // The file is split into sections: the inbox, the OPTIONS levels and flags, the CSV flags, and
    // the open project's section. In that section donePhases {"3"} is written as MRU_PHASE=3.
    EXPECT_EQ(QString::fromUtf8(iniBytes()), "[Crewmint]\nInbox=" + inbox +
                                                 "\n[OPTIONS]\nCOLLAPSETASKS=0\nCOLLAPSEMATERIALS=1\nINCMILELOG=1\n"
                                                 "INCREFLOG=1\nMILEINDEX=7\n[CSV]\nshowHeader=0\nshowActivity=0\n"
                                                 "showMaterial=1\n[HILL]\nJOBNUMBER=J-1\nMRU_PHASE=3\n");
}

TEST_F(PreferencesTest, CancelChangesNothingAndTheNextShowingHasTheSettingsAgain)
{
    TPreferencesFrm &d = *m_dialog;
    const QStringList before = optionTexts(preferenceValues(m_settings));
    QByteArray written;
    m_ui.onModal = [&](QObject *) {
        written = iniBytes(); // the settings as the dialog opened on them
        d.show();
        changeEveryControl();
        // The controls did change before Cancel was clicked.
        EXPECT_NE(optionTexts(d.values()), before);
        d.btnCancel->click();
        return d.result();
    };
    const PreferencesOutcome outcome = editPreferences(d, m_settings, m_projectPath);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_FALSE(outcome.inboxSet);
    EXPECT_EQ(optionTexts(preferenceValues(m_settings)), before);
    EXPECT_FALSE(written.isEmpty());
    // The file stays as it was when the dialog opened, and no inbox folder is created.
    EXPECT_EQ(iniBytes(), written);
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath("elsewhere")));
    EXPECT_TRUE(m_ui.shown.isEmpty());

    // Showing again reloads the controls from the unchanged settings.
    d.show();
    EXPECT_EQ(optionTexts(d.values()), before);
}

TEST_F(PreferencesTest, TheFolderBrowserStartsAtTheFolderAndItsChoiceReplacesTheText)
{
    TPreferencesFrm &d = *m_dialog;
    const QString chosen = m_root.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    const struct {
        QString text;
        bool confirm;
        QString start;
        QString after;
    } cases[] = {
        {m_root.path(), true, m_root.path(), chosen},
        {m_root.filePath("missing"), true, QDir::rootPath(), chosen},
        {m_root.path(), false, m_root.path(), m_root.path()},
    };
    d.show();
    // A folder text that exists starts the browser there, and a missing one starts it at the root.
    // Accepting replaces the text with the chosen folder; rejecting keeps it.
    for (const auto &c : cases) {
        QString start, title;
        m_ui.onModal = [&](QObject *shown) {
            auto *browser = qobject_cast<QFileDialog *>(shown);
            EXPECT_EQ(browser, d.StBrowser1);
            start = browser->directory().absolutePath();
            title = browser->windowTitle();
            browser->selectFile(chosen);
            return c.confirm ? QDialog::Accepted : QDialog::Rejected;
        };
        d.edtExportHome->setText(c.text);
        d.sbInbox->click();
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(title, "Please locate folder for Crewmint import files");
        EXPECT_EQ(d.edtExportHome->text(), c.after);
    }
}

TEST_F(PreferencesTest, EnterConfirmsAndEscapeCancels)
{
    TPreferencesFrm &d = *m_dialog;
    const struct {
        int key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto &c : cases) {
        // Clears the result so the previous case's result cannot satisfy this one.
        d.setResult(-1);
        d.show();
        ASSERT_EQ(d.focusWidget(), d.btnOk);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // The key goes to OK, which holds the focus after show, and either key closes the dialog.
        QApplication::sendEvent(d.focusWidget(), &press);
        EXPECT_EQ(d.result(), c.result) << c.key;
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(PreferencesTest, EnterAfterAClickOnAnyControlStillConfirms)
{
    TPreferencesFrm &d = *m_dialog;
    // A click moves the focus from OK to the control; Enter must still apply, not cancel.
    const struct {
        int page;
        QAbstractButton *control;
    } cases[] = {{0, d.cbMaterial}, {1, d.rgTasksItems->button(0)}, {3, d.cbIncRefLog}};
    for (const auto &c : cases) {
        m_ui.onModal = [&](QObject *) {
            d.show();
            // Makes the dialog the active window so the click can move the keyboard focus onto the
            // control.
            QApplication::setActiveWindow(&d);
            d.PageControl1->setCurrentIndex(c.page);
            QTest::mouseClick(c.control, Qt::LeftButton);
            EXPECT_EQ(d.focusWidget(), c.control);
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            return d.result();
        };
        const QStringList before = optionTexts(preferenceValues(m_settings));
        EXPECT_TRUE(editPreferences(d, m_settings, m_projectPath).accepted) << c.page;
        // Each control changes a value, so the stored options differ once Enter has applied them.
        EXPECT_NE(optionTexts(preferenceValues(m_settings)), before) << c.page;
    }
    // cbMaterial was clicked in the first case only, and the file still holds it after the later
    // ones.
    EXPECT_TRUE(QString::fromUtf8(iniBytes()).contains("showMaterial=1\n"));
}

TEST_F(PreferencesTest, EveryShowingStartsOnTheFirstPage)
{
    TPreferencesFrm &d = *m_dialog;
    d.show();
    d.PageControl1->setCurrentIndex(2);
    // Leaving on page 2 must not carry that page into the next showing.
    d.reject();
    d.show();
    EXPECT_EQ(d.PageControl1->currentIndex(), 0);
}

TEST_F(PreferencesTest, TabWalksThePageTopToBottomThenTheButtons)
{
    TPreferencesFrm &d = *m_dialog;
    m_settings.tasksBy = GroupLevel::Category;
    d.show();
    QApplication::setActiveWindow(&d);
    // The widgets Tab reaches from btnOk on a page, until it comes back.
    auto walk = [&](int page) {
        d.PageControl1->setCurrentIndex(page);
        d.btnOk->setFocus();
        QList<QWidget *> reached;
        // Stops when the focus is back on OK, or after 10 Tabs if it never returns.
        for (int i = 0; i < 10 && (reached.isEmpty() || reached.last() != d.btnOk); ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(d.focusWidget(), &tab);
            reached << d.focusWidget();
        }
        return reached;
    };
    // Tab reaches the page control through its focus proxy, the tab bar.
    QWidget *tabs = d.PageControl1->focusProxy();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(walk(0), QList<QWidget *>({d.btnCancel, tabs, d.sbInbox, d.edtExportHome, d.cbHeader, d.cbActivity,
                                         d.cbMaterial, d.btnOk}));
    // The radio group is one stop.
    const QList<QWidget *> tasks = walk(1);
    // Cancel, the tab bar, one button of the radio group, then OK.
    ASSERT_EQ(tasks.size(), 4);
    EXPECT_EQ(tasks[1], tabs);
    EXPECT_TRUE(d.rgTasksItems->buttons().contains(qobject_cast<QAbstractButton *>(tasks[2])));
    // comboMiles is skipped because it stays disabled while cbIncMileLog is unchecked.
    EXPECT_EQ(walk(3), QList<QWidget *>({d.btnCancel, tabs, d.cbIncMileLog, d.cbIncRefLog, d.btnOk}));
}

TEST_F(PreferencesTest, EditPreferencesOfTheMainWindowShowsTheDialog)
{
    std::unique_ptr<AppForms> forms = startApplication();
    // The standard project open in the window.
    forms->context.dataPath = m_fixture.dataPath();
    getProject(m_fixture.dataPath(), QStringLiteral("Hill Street Offices"), forms->OpenProjectFrm->OpenRec);
    forms->ToCrewmintMainFrm->doOpen();
    ASSERT_TRUE(forms->ToCrewmintMainFrm->project().has_value());
    m_ui.onModal = [&](QObject *shown) {
        auto *dialog = qobject_cast<TPreferencesFrm *>(shown);
        EXPECT_EQ(dialog, forms->PreferencesFrm.get());
        dialog->show();
        dialog->cbMaterial->click();
        dialog->btnOk->click();
        return dialog->result();
    };
    ASSERT_FALSE(forms->settings.materials);
    preferencesAction(*forms->ToCrewmintMainFrm).trigger();
    // Only one modal was shown, the dialog named by its object name.
    EXPECT_EQ(m_ui.modals, QStringList{"PreferencesFrm"});
    // OK on the application's own dialog updated the application's settings.
    EXPECT_TRUE(forms->settings.materials);
}

TEST_F(PreferencesTest, ASettingsFileThatCannotBeWrittenKeepsTheChosenValuesInMemory)
{
    ASSERT_TRUE(QDir().mkpath(settingsFilePath())); // a folder where the file should be
    TPreferencesFrm &d = *m_dialog;
    m_ui.onModal = [&](QObject *) {
        d.show();
        d.cbMaterial->click();
        d.rgTasksItems->button(0)->click();
        d.btnOk->click();
        return d.result();
    };
    EXPECT_TRUE(editPreferences(d, m_settings, m_projectPath).accepted);
    const QString failed = "error: Unable to write to " + settingsFilePath() + ": ";
    // Two write attempts fail, each reported with the path and a reason after the colon. Still,
    // the dialog is accepted and the chosen values stay in memory.
    ASSERT_EQ(m_ui.shown.size(), 2);
    for (const QString &shown : m_ui.shown)
        EXPECT_TRUE(shown.startsWith(failed)) << shown.toStdString();
    EXPECT_TRUE(m_settings.materials);
    // Button 0 of the task group is the Library level.
    EXPECT_EQ(m_settings.tasksBy, GroupLevel::Library);
}

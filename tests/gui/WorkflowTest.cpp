#include "env/QuarvexContext.h"
#include "export/ExportHistory.h"
#include "export/ExportJob.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/AppForms.h"
#include "gui/ExportHistoryFrm.h"
#include "gui/ExportPreviewFrm.h"
#include "gui/ExportRunDialog.h"
#include "gui/GridLook.h"
#include "gui/LineItemsPanel.h"
#include "gui/MemoLines.h"
#include "gui/OpenProject.h"
#include "gui/PhaseChecklistPanel.h"
#include "gui/ToCrewmintMain.h"
#include "gui/ValueGrid.h"
#include "paradox/ParadoxFile.h"
#include "phases/LineItems.h"
#include "platform/AppLocations.h"
#include "platform/IniFile.h"
#include "platform/NameClaim.h"
#include "settings/Settings.h"
#include "support/FileOpens.h"
#include "support/GuiApp.h"
#include "support/LogMessages.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

const int PhaseField = 1, FirstMilestone = 7;

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The standard project (with a line item in phase 9 that is never exported) opened in the
// window as a user starts it: with its title on the command line.
class WorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        m_fixture.standardProject().lineItem(5, 9, 1, 1000, 1, 1, 1);
        m_fixture.write();
        qputenv("TOCREWMINT_HOME", m_home.filePath("prog").toLocal8Bit());
        QDir().mkpath(m_home.filePath("prog"));
        qputenv("QUARVEX_REGISTRY", m_home.filePath("none.reg").toLocal8Bit());
        qputenv("TMPDIR", m_home.filePath("tmp").toLocal8Bit());
        QFile ini(m_home.filePath("prog/ToCrewmint.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Crewmint]\r\nInbox=" + inbox() + "\r\n[OPTIONS]\r\nINCMILELOG=1\r\nMILEINDEX=1\r\n").toUtf8());
        ini.close();
        m_forms = startApplication({"Hill Street Offices"});
        m_forms->context.dataPath = m_fixture.dataPath(); // no registry: the data folder is ours
        main().show();
        main().startUp();
        GetProjectAgain();
    }
    void TearDown() override
    {
        m_forms.reset();
        qunsetenv("TOCREWMINT_HOME");
        qunsetenv("QUARVEX_REGISTRY");
    }
    // The registry names no data folder: open the title again now that DataPath is set.
    void GetProjectAgain()
    {
        main().openRecentProject(1); // harmless when the entry is empty
        child<QAction>("File1").setText("&1 Hill Street Offices");
        main().openRecentProject(1);
        ASSERT_TRUE(main().project().has_value());
    }
    TToCrewmintMainFrm &main() { return *m_forms->ToCrewmintMainFrm; }
    // The window's widget or action of that object name; the test fails when there is none.
    template <class T> T &child(const char *name)
    {
        T *found = main().findChild<T *>(QString::fromLatin1(name));
        if (!found)
            throw std::logic_error(std::string("the window has no ") + name);
        return *found;
    }
    TPhaseChecklistPanel &phaseList() { return child<TPhaseChecklistPanel>("phaseList"); }
    QAction &exportButton() { return child<QAction>("exportCrewmint"); }
    QLineEdit &jobNumber() { return child<QLineEdit>("jobNumber"); }
    // The ids of the ticked phases, as the export takes them.
    QStringList exportList() { return rebuildExportList(phaseList().phaseEntries()); }
    QString inbox() const { return m_home.filePath("inbox"); }
    QListWidgetItem *phase(int row) { return phaseList().item(row); }
    QString status() { return child<QLabel>("statusPanel0").text(); }
    // The messages of the debug log, without their times.
    QStringList log() const { return debugLogMessages(debugLogPath()); }
    QString setting(const QString &section, const QString &key) const
    {
        return IniFile(m_home.filePath("prog/ToCrewmint.INI")).readString(section, key, "<none>");
    }
    // The export dialog runs when it is shown; Ok closes it.
    void runExportDialogWhenShown()
    {
        m_ui.onModal = [](QObject *object) {
            auto *dialog = qobject_cast<ExportRunDialog *>(object);
            if (!dialog)
                return 0;
            dialog->show();
            dialog->startUp();
            dialog->btnOk->click();
            return dialog->result() == QDialog::Accepted ? 1 : 0;
        };
    }

    QTemporaryDir m_home;
    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
    std::unique_ptr<AppForms> m_forms;
};

TEST_F(WorkflowTest, TickExportAndStampAsTheCommandLineDoes)
{
    ASSERT_EQ(phaseList().count(), 3);
    phase(0)->setCheckState(Qt::Checked); // Démolition, id 3
    phase(1)->setCheckState(Qt::Checked); // Finishes, id 9: ticked, then cleared again
    phase(2)->setCheckState(Qt::Checked); // Framing, id 7
    phase(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(exportList(), (QStringList{"3", "7"}));
    EXPECT_EQ(status(), "4 Line items Direct=3.50; InDirect=0.50");
    EXPECT_EQ(child<TLineItemsPanel>("lineItems").model()->rowCount(), 4);
    ASSERT_TRUE(exportButton().isEnabled());

    jobNumber().setText("J-1001");
    runExportDialogWhenShown();
    m_ui.answers.enqueue(Ui::Answer::Yes);
    exportButton().trigger();

    EXPECT_EQ(m_ui.shown, QStringList{"confirm: Write logging to quarvex Milestone Mile2/Reference for Phases(2)?"});
    EXPECT_EQ(phase(0)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(phase(2)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(phase(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    EXPECT_EQ(setting("HILL", "JOBNUMBER"), "J-1001");
    EXPECT_FALSE(exportButton().isEnabled());

    // Milestone M2 is set on exactly the exported line items.
    const db::TableData items =
        db::readParadoxTable(m_fixture.projectPath("HILL") + "/" + QuarvexFixture::lineItemFile);
    for (const auto &record : items.records) {
        const bool exported = record.at(PhaseField).toInt() != 9;
        EXPECT_EQ(record.at(FirstMilestone + 1), exported ? QVariant(1) : QVariant()) << record.at(0).toInt();
    }

    // The command line writes the same two files for the same choices.
    QTemporaryDir cliHome;
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOCREWMINT_HOME", cliHome.path());
    env.insert("QUARVEX_REGISTRY", cliHome.filePath("none.reg"));
    cli.setProcessEnvironment(env);
    cli.start(qEnvironmentVariable("TOCREWMINT_BUILD_DIR") + "/src/cli/tocrewmint-cli",
              {"--data", m_fixture.dataPath(), "export", "Hill Street Offices", "--phase", "3", "--phase", "7", "--job",
               "J-1001", "--inbox", cliHome.filePath("inbox")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    for (const char *name : {"/HILL_J-1001.xls", "/HILL_J-1001.csv"}) {
        const QByteArray ours = bytesOf(inbox() + name);
        EXPECT_FALSE(ours.isEmpty()) << name;
        EXPECT_EQ(ours, bytesOf(cliHome.filePath("inbox") + name)) << name;
    }
}

TEST_F(WorkflowTest, ASecondExportWithTheSameJobNumberAsksBeforeReplacingTheWaitingFiles)
{
    phase(0)->setCheckState(Qt::Checked);
    phase(2)->setCheckState(Qt::Checked);
    jobNumber().setText("J-1001");
    runExportDialogWhenShown();
    exportButton().trigger();
    ASSERT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    const QString csv = inbox() + "/HILL_J-1001.csv";
    const QByteArray first = bytesOf(csv);
    ASSERT_FALSE(first.isEmpty());

    phase(1)->setCheckState(Qt::Checked); // Finishes, id 9
    m_ui.shown.clear();
    m_ui.modals.clear();
    m_ui.answers.enqueue(Ui::Answer::No);
    exportButton().trigger();
    ASSERT_EQ(m_ui.shown.size(), 1);
    EXPECT_TRUE(m_ui.shown.at(0).startsWith("confirm: Files of the same name still wait in the inbox"))
        << m_ui.shown.at(0).toStdString();
    EXPECT_TRUE(m_ui.shown.at(0).contains(csv)) << m_ui.shown.at(0).toStdString();
    EXPECT_TRUE(m_ui.modals.isEmpty()); // the export dialog never opened
    EXPECT_EQ(bytesOf(csv), first);
    EXPECT_EQ(phase(1)->checkState(), Qt::Checked);
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    // The refused run goes into the export history beside the first.
    const QVector<HistoryRun> runs = ExportHistory(historyFilePath()).runs({});
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const HistoryRun &run) { return run.status == "refused"; }),
              1);

    m_ui.answers.enqueue(Ui::Answer::Yes); // replace
    exportButton().trigger();
    EXPECT_TRUE(first.contains("Framing"));
    EXPECT_FALSE(bytesOf(csv).contains("Framing")); // now the file of phase 9 alone
    EXPECT_EQ(phase(1)->checkState(), Qt::PartiallyChecked);
    QStringList done = setting("HILL", "MRU_PHASE").split(',');
    done.sort();
    EXPECT_EQ(done, (QStringList{"3", "7", "9"}));
}

TEST_F(WorkflowTest, AFailedExportLeavesTheTicksAndTheRecordedPhases)
{
    QDir(inbox()).removeRecursively(); // made at activation
    QFile blocker(inbox());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the inbox folder should be
    blocker.close();
    phase(0)->setCheckState(Qt::Checked);
    runExportDialogWhenShown();
    exportButton().trigger();
    EXPECT_EQ(phase(0)->checkState(), Qt::Checked);
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), ""); // written at the opening, never with phase 3
    EXPECT_TRUE(m_forms->exportRunDialog->exportResult().reason.contains("inbox"))
        << m_forms->exportRunDialog->exportResult().reason.toStdString();
    EXPECT_TRUE(exportButton().isEnabled()); // ticked again: a retry needs no new ticks
    EXPECT_EQ(QFileInfo(inbox()).isFile(), true);
}

TEST_F(WorkflowTest, AnExportWhosePhasesCannotBeRecordedStopsBeforeGreyingAndStamping)
{
    phase(0)->setCheckState(Qt::Checked); // Démolition, id 3
    phase(2)->setCheckState(Qt::Checked); // Framing, id 7
    jobNumber().setText("J-1001");
    // The settings file cannot be written now that the project is open: a folder has its name.
    ASSERT_TRUE(QFile::remove(settingsFilePath()));
    ASSERT_TRUE(QDir().mkpath(settingsFilePath()));
    const int logBefore = log().size();
    runExportDialogWhenShown();
    m_ui.answers.enqueue(Ui::Answer::Yes); // stamping would be allowed, were it asked
    exportButton().trigger();

    ASSERT_EQ(m_ui.shown.size(), 1) << m_ui.shown.join("|").toStdString();
    EXPECT_TRUE(m_ui.shown.at(0).startsWith("error: Unable to write to " + settingsFilePath() + ": "))
        << m_ui.shown.at(0).toStdString();
    for (const QString &shown : m_ui.shown)
        EXPECT_FALSE(shown.startsWith("confirm: Write logging")) << shown.toStdString();
    EXPECT_EQ(m_ui.answers.size(), 1); // the stamp question never came

    // The ticked phases stay ticked, not grey.
    for (const PhaseEntry &entry : phaseList().phaseEntries()) {
        if (entry.id == 3 || entry.id == 7) {
            EXPECT_NE(entry.state, PhaseState::Grey) << entry.id;
        }
    }
    EXPECT_EQ(phase(0)->checkState(), Qt::Checked);
    EXPECT_EQ(phase(2)->checkState(), Qt::Checked);

    const QStringList statuses = log().mid(logBefore);
    EXPECT_TRUE(statuses.contains("toCrew Stat panel= Project export Aborted")) << statuses.join("|").toStdString();
    EXPECT_FALSE(std::any_of(statuses.begin(), statuses.end(), [](const QString &line) {
        return line.startsWith("toCrew Stat panel= Project exported to");
    }));

    // The files are in the inbox and the run is in the export history, unstamped, left open for
    // the next run to record its phases.
    for (const char *name : {"/HILL_J-1001.xls", "/HILL_J-1001.csv"})
        EXPECT_TRUE(QFileInfo(inbox() + name).isFile()) << name;
    const QVector<HistoryRun> runs = ExportHistory(historyFilePath()).runs({});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).status, "running");
    EXPECT_EQ(runs.at(0).step, "placed");
    EXPECT_EQ(runs.at(0).jobNumber, "J-1001");
    EXPECT_TRUE(runs.at(0).stampedField.isEmpty());
    const db::TableData items =
        db::readParadoxTable(m_fixture.projectPath("HILL") + "/" + QuarvexFixture::lineItemFile);
    for (const auto &record : items.records)
        EXPECT_EQ(record.at(FirstMilestone + 1), QVariant()) << record.at(0).toInt();
}

// While an export runs (its dialog up, or stamping after it), the window neither closes nor
// starts another export: both would act on a run half done.
// Another export (of this or another user, either program) writing files of the same names
// refuses this one before anything is written, with a message that says so.
TEST_F(WorkflowTest, AnExportOfNamesAnotherExportIsWritingIsRefusedWithAWord)
{
    phase(0)->setCheckState(Qt::Checked);
    jobNumber().setText("J-1001");
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const NameClaim other(inbox() + "/.HILL_J-1001.lock");
    ASSERT_EQ(other.state(), NameClaim::State::Claimed);
    exportButton().trigger();

    ASSERT_EQ(m_ui.shown.size(), 1) << m_ui.shown.join("|").toStdString();
    EXPECT_TRUE(m_ui.shown.at(0).contains("Another export is writing " + inbox() + "/HILL_J-1001.xls and"))
        << m_ui.shown.at(0).toStdString();
    EXPECT_EQ(phase(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(QDir(inbox()).entryList({"*.xls", "*.csv"}).isEmpty());
    const QVector<HistoryRun> runs = ExportHistory(historyFilePath()).runs({});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).status, "refused");
}

// The data folder chosen in the open dialog is the one the next start opens; TOCREWMINT_DATA
// names one before it.
TEST_F(WorkflowTest, TheNextStartOpensTheDataFolderChosenLast)
{
    m_forms->context.dataPath = m_fixture.dataPath();
    emit m_forms->OpenProjectFrm->dataFolderChanged();
    ASSERT_TRUE(closeSettings(m_forms->settings).isEmpty());
    EXPECT_EQ(setting("Crewmint", "DataFolder"), m_fixture.dataPath());

    m_forms.reset();
    m_forms = startApplication({});
    EXPECT_EQ(m_forms->context.dataPath, m_fixture.dataPath()); // the registry names none
    m_forms.reset();
    qputenv("TOCREWMINT_DATA", m_home.filePath("elsewhere").toLocal8Bit());
    m_forms = startApplication({});
    qunsetenv("TOCREWMINT_DATA");
    EXPECT_EQ(m_forms->context.dataPath, m_home.filePath("elsewhere"));
}

TEST_F(WorkflowTest, WhileAnExportRunsTheWindowNeitherClosesNorStartsAnother)
{
    phase(0)->setCheckState(Qt::Checked);
    jobNumber().setText("J-BUSY");
    bool closedMeanwhile = true;
    int exportDialogs = 0;
    m_ui.onModal = [&](QObject *object) {
        auto *dialog = qobject_cast<ExportRunDialog *>(object);
        if (!dialog)
            return 0;
        if (++exportDialogs == 1) {
            closedMeanwhile = main().close();
            exportButton().trigger(); // a second press while the first export runs
        }
        dialog->show();
        dialog->startUp();
        dialog->btnOk->click();
        return 1;
    };
    exportButton().trigger();
    EXPECT_EQ(exportDialogs, 1);
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(phase(0)->checkState(), Qt::PartiallyChecked); // the one export finished and was recorded
    EXPECT_TRUE(main().close());                             // once it has ended, the window closes
}

// The job number typed and Ctrl+E pressed, as a person does: the refusal is a warning that
// says what to change, and the export dialog's memo keeps the reason.
TEST_F(WorkflowTest, AJobNumberThatCannotNameAFileIsRefusedWithAWarningThatSaysWhatToChange)
{
    phase(0)->setCheckState(Qt::Checked);
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    jobNumber().clear();
    jobNumber().setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "J/1");
    QString memo;
    m_ui.onModal = [&](QObject *object) {
        auto *dialog = qobject_cast<ExportRunDialog *>(object);
        if (!dialog)
            return 0;
        dialog->show();
        dialog->startUp();
        memo = dialog->memoExport->text();
        QTest::keyClick(dialog->btnOk, Qt::Key_Return);
        return dialog->result() == QDialog::Accepted ? 1 : 0;
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    const QString reason = "Job number \"J/1\" cannot name a file: it holds the character \"/\".";
    EXPECT_EQ(m_ui.shown,
              QStringList{"warn: " + reason + "\n\nChange the job number in the Job Number box, then export again."});
    EXPECT_TRUE(memo.endsWith("** Export Aborted\n" + reason)) << memo.toStdString();
    EXPECT_EQ(status(), "2 Line items Direct=2.00; InDirect=0.00"); // the refresh after "Project export Aborted"
    EXPECT_EQ(phase(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(QDir(inbox()).entryList(QDir::Files).isEmpty());
}

TEST_F(WorkflowTest, NothingTickedOrNothingToExportIsSaid)
{
    phase(1)->setCheckState(Qt::PartiallyChecked); // marked done by hand
    main().exportCrewmint();
    EXPECT_EQ(
        m_ui.shown,
        QStringList{"inform: No items selected\r\n - grey checkmarks are complete\r\n - white boxes are unselected"});
    EXPECT_EQ(m_forms->settings.project.donePhases, QStringList{"9"});

    m_ui.shown.clear();
    m_forms->settings.tasks = false;
    m_forms->settings.materials = false;
    main().exportCrewmint();
    EXPECT_EQ(m_ui.shown.value(0), "inform: Both Activities and Materials have been disabled");
    EXPECT_TRUE(m_ui.modals.contains("PreferencesFrm")) << m_ui.modals.join(",").toStdString();
}

TEST_F(WorkflowTest, ChecklistCyclesAndSelectOrClearAll)
{
    QListWidgetItem *item = phase(0);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    item->setCheckState(Qt::PartiallyChecked);
    main().selectAllPhases();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(phase(row)->checkState(), Qt::Checked) << row;
    EXPECT_EQ(exportList().size(), 3);
    phase(1)->setCheckState(Qt::PartiallyChecked);
    main().clearAllPhases();
    EXPECT_EQ(phase(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(phase(1)->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(exportList().isEmpty());
    EXPECT_EQ(status(), "Project Hill Street Offices Active, select for export.");
    EXPECT_FALSE(exportButton().isEnabled());
}

// Keys as a person presses them, to the widget that has the focus.
TEST_F(WorkflowTest, CtrlEExportsFromTheJobNumberBoxAndTabLeavesTheGrid)
{
    phase(0)->setCheckState(Qt::Checked);
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    jobNumber().setFocus();
    jobNumber().setCursorPosition(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(m_ui.modals.contains("ExportCSVFrm")) << m_ui.modals.join(' ').toStdString();
    EXPECT_EQ(jobNumber().cursorPosition(), 0); // not taken as "end of line"

    TLineItemsPanel &grid = child<TLineItemsPanel>("lineItems");
    grid.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), &grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

TEST_F(WorkflowTest, LineItemColumnsKeepTheirWidthsInCharactersOnOneLineEach)
{
    main().resize(1100, 700);
    phase(0)->setCheckState(Qt::Checked);
    phase(2)->setCheckState(Qt::Checked);
    TLineItemsPanel &grid = child<TLineItemsPanel>("lineItems");
    ASSERT_EQ(grid.model()->columnCount(), 6);
    // Fitting to the grid adds the same pixels to every text column, so the differences between
    // them stay those of their widths in characters: 15, 30, 20 and 20. (QuarvexID and Quantity
    // are as wide as their values and titles.)
    const int chars[] = {15, 30, 8, 8, 20, 20};
    for (const int column : {1, 4, 5})
        EXPECT_EQ(grid.columnWidth(column) - grid.columnWidth(0),
                  characterColumnWidth(grid, chars[column]) - characterColumnWidth(grid, chars[0]))
            << column;
    EXPECT_FALSE(grid.wordWrap());
    EXPECT_TRUE(grid.verticalHeader()->isVisibleTo(&grid)); // the row indicator
    EXPECT_GT(grid.verticalHeader()->width(), 0);
    EXPECT_EQ(grid.rowHeight(0), grid.rowHeight(1));
    EXPECT_LT(grid.rowHeight(0), 2 * grid.fontMetrics().height());
}

// The grid's numeric cells and titles show whole, before and after the splitter narrows the
// grid: the text columns give the room.
TEST_F(WorkflowTest, NoNumberOrNumericTitleIsCutAndASplitterMoveRefitsTheColumns)
{
    m_fixture.lineItem(2000000123, 7, 2, 1001, -1234567.125, 1, 1).lineItem(2000000124, 3, 1, 1002, 98765.4321);
    m_fixture.write();
    GetProjectAgain();
    main().resize(1000, 600);
    main().selectAllPhases();
    TLineItemsPanel &grid = child<TLineItemsPanel>("lineItems");
    grid.setFocus();
    grid.selectRow(0); // the titles of a grid with a selection are drawn bold
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(grid.itemDelegate());
    ASSERT_TRUE(delegate);
    const int textMargins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    QFont bold = grid.horizontalHeader()->font();
    bold.setBold(true);
    const int titleMargins = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    const auto expectWhole = [&](const char *when) {
        QApplication::processEvents();
        for (const int column : {2, 3}) { // QuarvexID and Quantity
            const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(title) + titleMargins, grid.columnWidth(column))
                << when << " " << title.toStdString();
            for (int row = 0; row < grid.model()->rowCount(); ++row) {
                const QModelIndex cell = grid.model()->index(row, column);
                const QString text = delegate->displayText(cell.data(), grid.locale());
                const QString shown =
                    grid.fontMetrics().elidedText(text, Qt::ElideRight, grid.visualRect(cell).width() - textMargins);
                EXPECT_EQ(shown.toStdString(), text.toStdString()) << when;
            }
        }
        EXPECT_LE(grid.horizontalHeader()->length(), grid.viewport()->width()) << when; // no horizontal scrolling
    };
    ASSERT_EQ(grid.model()->rowCount(), 7); // those of the standard project, phase 9's and the two above
    expectWhole("at first");

    // A drag of the splitter's handle that narrows the grid by 150 pixels.
    QSplitterHandle *handle = child<QSplitter>("phaseSplitter").handle(1);
    const QPoint from = handle->rect().center();
    for (const auto &[type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                   {QEvent::MouseMove, from + QPoint(150, 0)},
                                   {QEvent::MouseButtonRelease, from + QPoint(150, 0)}}) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
    expectWhole("after the splitter moved");
    EXPECT_LT(grid.columnWidth(1), characterColumnWidth(grid, 30)); // LOCATION gave room
}

TEST_F(WorkflowTest, TheExportDialogsBarIsEmptyAfterARefusalAndFullAfterAnExport)
{
    QProgressBar *bar = m_forms->exportRunDialog->ProgressBar1;
    phase(0)->setCheckState(Qt::Checked);
    runExportDialogWhenShown();
    for (const QString job : {"", "J-5"}) {
        jobNumber().setText(job);
        exportButton().trigger();
        const bool done = m_forms->exportRunDialog->exportResult().status == ExportStatus::Done;
        EXPECT_EQ(done, !job.isEmpty());
        EXPECT_GT(bar->maximum(), bar->minimum()) << "busy after job \"" << job.toStdString() << "\"";
        EXPECT_EQ(bar->value(), done ? bar->maximum() : bar->minimum()) << job.toStdString();
    }
}

TEST_F(WorkflowTest, ThePhaseListShowsItsCountsAndKeepsTheWidthTheUserGaveIt)
{
    main().resize(main().minimumSize());
    main().fillPhaseList();
    QListWidget &list = phaseList();
    EXPECT_GE(list.viewport()->width(), list.sizeHintForColumn(0)); // "... (2) lines" shows whole

    // A drag of the splitter's handle, as a user moves it.
    QSplitter &splitter = child<QSplitter>("phaseSplitter");
    QSplitterHandle *handle = splitter.handle(1);
    const QPoint from = handle->rect().center();
    const int before = splitter.sizes().at(0);
    for (const auto &[type, at] : {std::pair{QEvent::MouseButtonPress, from},
                                   {QEvent::MouseMove, from + QPoint(40, 0)},
                                   {QEvent::MouseButtonRelease, from + QPoint(40, 0)}}) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
    const int moved = splitter.sizes().at(0);
    ASSERT_EQ(moved, before + 40);
    main().close();
    EXPECT_EQ(setting("OPTIONS", "PHASELISTWIDTH"), QString::number(moved));

    m_forms.reset();
    m_forms = startApplication({"Hill Street Offices"});
    m_forms->context.dataPath = m_fixture.dataPath();
    main().show();
    main().startUp();
    GetProjectAgain();
    EXPECT_EQ(child<QSplitter>("phaseSplitter").sizes().at(0), moved);
}

TEST(LineItemColumns, TextColumnsGiveAndTakeTheDifferenceNumbersStayWhole)
{
    const ColumnFit text50{50, 0, false}, number40{40, 0, true};
    const struct {
        const char *what;
        QVector<ColumnFit> columns;
        int available;
        bool columnLines;
        QVector<int> fitted;
    } cases[] = {
        {"100 pixels to spare: each gains 100 div 6", QVector<ColumnFit>(6, text50), 300 + 6 + 100, true,
         QVector<int>(6, 66)},
        {"13 pixels short: each loses 13 div 6 and one for the remainder", QVector<ColumnFit>(6, text50), 300 + 6 - 13,
         true, QVector<int>(6, 47)},
        {"a title wider than its column raises it", {{10, 30, false}, {10, 0, false}}, 40, false, {30, 10}},
        {"only text columns take what is spare", {text50, number40, text50}, 141, false, {50, 40, 50}},
        {"only text columns give what is short", {text50, number40, text50}, 120, false, {40, 40, 40}},
        {"a text column gives no more than down to its title; the others give the rest",
         {{50, 45, false}, number40, text50},
         120,
         false,
         {45, 40, 35}},
        {"numbers stay whole when the text columns can give no more", {{50, 50, false}, number40}, 60, false, {50, 40}},
        {"a numeric column is as wide as its title at least", {{20, 30, true}, text50}, 80, false, {30, 50}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedColumnWidths(c.columns, c.available, c.columnLines), c.fitted) << c.what;
}

// Exports phases 3 and 7, then changes the labour quantity of the Frame wall line item (phase 7)
// from 12.5 to 20 and opens the project again.
class ChangedEstimateTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        phase(0)->setCheckState(Qt::Checked);
        phase(2)->setCheckState(Qt::Checked);
        jobNumber().setText("J-1");
        runExportDialogWhenShown();
        exportButton().trigger();
        ASSERT_EQ(phase(2)->checkState(), Qt::PartiallyChecked);
        const QString costLines = m_fixture.projectPath("HILL") + "/" + QuarvexFixture::costLineFile;
        db::TableData table = db::readParadoxTable(costLines);
        table.records[2][4] = 20.0; // cost line 3: Frame wall
        db::writeParadoxTable(costLines, table);
        GetProjectAgain();
    }
    // Shows the next modal dialog of type T offscreen and hands it to check.
    template <class T> void onDialog(std::function<void(T &)> check)
    {
        m_ui.onModal = [check](QObject *object) {
            if (auto *dialog = qobject_cast<T *>(object)) {
                dialog->show();
                check(*dialog);
            }
            return 0;
        };
    }
};

TEST_F(ChangedEstimateTest, TheWindowRecordsItsExportAndMarksTheGreyPhaseThatChanged)
{
    const QVector<HistoryRun> runs = ExportHistory(historyFilePath()).runs({});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).status, "done");
    EXPECT_EQ(runs.at(0).jobNumber, "J-1");
    EXPECT_EQ(runs.at(0).rows.size(), 4);
    EXPECT_EQ(QFileInfo(historyFilePath()).absolutePath(), m_home.filePath("prog"));

    EXPECT_EQ(phase(0)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(phase(0)->text().endsWith(TPhaseChecklistPanel::changedMark())) << phase(0)->text().toStdString();
    EXPECT_TRUE(phase(2)->text().endsWith(TPhaseChecklistPanel::changedMark())) << phase(2)->text().toStdString();
    EXPECT_FALSE(phase(1)->text().endsWith(TPhaseChecklistPanel::changedMark()));

    // Exported again, the phase no longer differs from its last export.
    phase(2)->setCheckState(Qt::Checked);
    jobNumber().setText("J-2");
    exportButton().trigger();
    EXPECT_FALSE(phase(2)->text().endsWith(TPhaseChecklistPanel::changedMark())) << phase(2)->text().toStdString();
    EXPECT_EQ(ExportHistory(historyFilePath()).runs({}).size(), 2);
}

// The phase list, the line-item grid and the marks of changed phases all read the line items
// and the cost lines; opening the project reads each table file once.
TEST_F(ChangedEstimateTest, OpeningTheProjectReadsEachTableFileOnce)
{
    FileOpens opens(m_fixture.projectPath("HILL"));
    ASSERT_TRUE(opens.watching());
    main().openRecentProject(1);
    ASSERT_TRUE(phase(2)->text().endsWith(TPhaseChecklistPanel::changedMark()));
    const QMap<QString, int> counts = opens.take();
    EXPECT_EQ(counts.value(QuarvexFixture::lineItemFile), 1);
    EXPECT_EQ(counts.value(QuarvexFixture::costLineFile), 1);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " was opened " << it.value() << " times";
}

TEST_F(ChangedEstimateTest, ThePreviewShowsTheRowsSortedOnRequestAndHighlightsTheChangedOne)
{
    phase(0)->setCheckState(Qt::Checked);
    phase(2)->setCheckState(Qt::Checked);
    ASSERT_TRUE(child<QAction>("preview").isEnabled());
    const QStringList inboxBefore = QDir(inbox()).entryList(QDir::Files);
    int shown = 0;
    onDialog<TExportPreviewFrm>([&](TExportPreviewFrm &preview) {
        ++shown;
        TValueGrid &grid = *preview.grid();
        ASSERT_EQ(grid.rowCount(), 4);
        EXPECT_EQ(preview.countLabel()->text(), "5 rows (title row included) of the 16384 an XLS file holds");
        const int code = 3, quantity = 5, since = 7;
        EXPECT_EQ(grid.text(2, code), "FW");
        EXPECT_EQ(grid.text(2, quantity), "20");
        EXPECT_EQ(grid.text(2, since), "changed from quantity 12.5, cost 687.5");
        EXPECT_EQ(grid.background(2), TExportPreviewFrm::changedColor());
        EXPECT_NE(grid.background(0), TExportPreviewFrm::changedColor());
        grid.sortByColumn(quantity, Qt::AscendingOrder); // as a click on its title: by quantity, as numbers
        QStringList codes;
        for (int row = 0; row < grid.rowCount(); ++row)
            codes << grid.text(row, code);
        EXPECT_EQ(codes, (QStringList{"HD", "Remove partitions", "SC", "FW"}));
    });
    child<QAction>("preview").trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QDir(inbox()).entryList(QDir::Files), inboxBefore);
    EXPECT_EQ(ExportHistory(historyFilePath()).runs({}).size(), 1);
}

TEST_F(ChangedEstimateTest, TheHistoryDialogShowsARunsPhasesRowsAndFiles)
{
    int shown = 0;
    onDialog<TExportHistoryFrm>([&](TExportHistoryFrm &history) {
        ++shown;
        ASSERT_EQ(history.runsGrid()->rowCount(), 1);
        EXPECT_EQ(history.runsGrid()->text(0, 2), "done");
        EXPECT_FALSE(history.runsGrid()->text(0, 3).isEmpty()); // who ran it
        EXPECT_EQ(history.runsGrid()->text(0, 6), "3, 7");
        ASSERT_EQ(history.phasesGrid()->rowCount(), 2);
        EXPECT_EQ(history.phasesGrid()->text(1, 1), "Framing");
        EXPECT_EQ(history.rowsGrid()->rowCount(), 4);
        EXPECT_EQ(history.rowsGrid()->text(2, 5), "12.5"); // as exported, not as the estimate is now
        ASSERT_EQ(history.filesGrid()->rowCount(), 2);
        EXPECT_EQ(history.filesGrid()->text(1, 0), inbox() + "/HILL_J-1.csv");
        EXPECT_EQ(history.filesGrid()->text(1, 2).size(), 64);
        EXPECT_EQ(history.chosenFolder(), inbox());
        EXPECT_TRUE(history.openFolderButton()->isEnabled());
    });
    child<QAction>("exportHistory").trigger();
    EXPECT_EQ(shown, 1);
}

// No program for folders (no xdg-open, no desktop): "Open folder" says so instead of doing nothing.
TEST_F(ChangedEstimateTest, OpenFolderWithoutAProgramForFoldersSaysWhy)
{
    m_ui.shown.clear();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_home.path().toLocal8Bit()); // holds no program
    onDialog<TExportHistoryFrm>([&](TExportHistoryFrm &history) {
        history.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&history));
        history.openFolderButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    });
    child<QAction>("exportHistory").trigger();
    qputenv("PATH", path);
    EXPECT_EQ(m_ui.shown, QStringList{"warn: " + inbox() +
                                      " cannot be opened: no program for opening folders was found: xdg-open (of "
                                      "the package xdg-utils) is not installed, and no desktop offers another."});
}

} // namespace

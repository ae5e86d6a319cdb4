#pragma once

#include <QMainWindow>
#include <QToolBar>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class TAboutFrm;
class ExportRunDialog;
class TExportCommand;
class TInboxFilesPanel;
class TLineItemsPanel;
class TLoginFrm;
class TOpenProjectFrm;
class TPhaseChecklistPanel;
class TPreferencesFrm;
class TSplashPanel;

// The tool bar that paints a vertical gradient behind its buttons.
class TGradientToolBar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;
    int linesDrawn() const { return m_linesDrawn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_linesDrawn = 0;
};

// Widths of status panels 0, 1 and 2 for a bar of the given width; panel 3 takes the rest,
// and panel 0 gives up what panel 3 needs beyond that (its date) as far as it can.
std::array<int, 3> statusPanelWidths(int barWidth, int lastPanelNeeds = 0);

// What the window caption shows between its brackets for a project folder: the
// mount point of the volume that holds it (a drive or share on Windows).
QString folderDrive(const QString &folder);

// The dialogs the main window opens; created after it, owned elsewhere.
struct MainDialogs {
    TLoginFrm *login = nullptr;
    TOpenProjectFrm *openProject = nullptr;
    TPreferencesFrm *preferences = nullptr;
    ExportRunDialog *exportRun = nullptr;
    TAboutFrm *about = nullptr;
};

class TToCrewmintMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TToCrewmintMainFrm(QWidget *parent = nullptr);
    ~TToCrewmintMainFrm() override;

    void setButtons(bool on);
    void showStatus(int panel, const QString &text);
    void showNotebookPage(const QString &name);
    QString currentNotebookPage() const;
    bool firstActivation() const { return m_firstActivation; }

    // The dialogs and the command-line arguments (without the program) of this run.
    void setDialogs(const MainDialogs &dialogs);
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }

    // Start-up at the first activation; the inbox list on every activation.
    void startUp();
    // Opens the project the open dialog hands back, if any, then repaints.
    void doOpen();
    // Switches between the "project active" and the "no project" views.
    void reloadPhaseList();
    // Refreshes the five recent-project entries of the File menu.
    void refreshRecentProjects();
    void mnuFileOpenClick();
    void menuFileMRUClick(int entry);
    void mnuAboutClick();
    void mnuEditPrefClick();

    // The phase check list of the open project.
    void doPhaseChecklist();
    void fillPhaseList();
    void tbSelectAllClick();
    void tbClearAllClick();

    // The export command: checks, then the export with the export dialog.
    void tbExportCrewClick();
    // Shows the rows the ticked phases would export, before anything is written.
    void tbPreviewClick();
    // File, Export history.
    void mnuFileHistoryClick();
    // Marks the grey phases whose rows changed since their export.
    void markChangedPhases();

    // Line items of the ticked phases, their sums in the status bar and the Export button.
    void refreshItems();

    // Components, named as the form names them.
    TGradientToolBar *ToolBar = nullptr;
    QAction *tbExportCrew = nullptr;
    QAction *tbPreview = nullptr;
    QAction *mnuFileHistory = nullptr;
    QAction *tbSelectAll = nullptr;
    QAction *tbClearAll = nullptr;
    QAction *mnuFileOpen = nullptr;
    std::array<QAction *, 5> FileMRU{};
    QAction *mnuFileExit = nullptr;
    QAction *mnuEditPref = nullptr;
    QAction *mnuAbout = nullptr;
    QStackedWidget *NotebookMain = nullptr;
    TSplashPanel *SplashPanel = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tabSheetPhases = nullptr;
    QWidget *tabSheetCSV = nullptr;
    QWidget *pnlHeader = nullptr;
    QLabel *lblJobNo = nullptr;
    QLineEdit *EditJobNo = nullptr;
    QSplitter *Splitter1 = nullptr;
    TPhaseChecklistPanel *CheckListPhase = nullptr;
    TLineItemsPanel *DBGridItems = nullptr;
    QLabel *pnlFileHeader = nullptr;
    TInboxFilesPanel *Shell_ListView = nullptr;
    QWidget *StatusBar = nullptr;
    std::array<QLabel *, 4> statusPanels{};
    QProgressBar *pbStatus = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    QWidget *buildExportPage();
    QWidget *buildPhasesTab();
    QWidget *buildFilesTab();
    QWidget *buildStatusBar();
    void sizeStatusPanels();
    void sizePhaseList();

    void formCreate();
    void formResize();
    void formClose();
    void formDestroy();
    void setMRU(const QString &prefix, QString name, QAction *item);
    void showSplashTexts();
    void refreshInbox();
    void showProgressRange(int maximum);

    bool m_firstActivation = false;
    MainDialogs m_dialogs;
    QStringList m_arguments;
    std::unique_ptr<TExportCommand> m_exportCommand;
};

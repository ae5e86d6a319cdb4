#pragma once

#include "export/ExportJob.h"
#include "project/ProjectOpening.h"

#include <QMainWindow>
#include <QToolBar>

#include <array>
#include <memory>
#include <optional>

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
    // The settings and quarvex's context are the program's, kept for the window's life.
    TToCrewmintMainFrm(AppSettings &settings, QuarvexContext &context, QWidget *parent = nullptr);
    ~TToCrewmintMainFrm() override;

    void showStatus(int panel, const QString &text);
    void showNotebookPage(const QString &name);
    QString currentNotebookPage() const;
    bool firstActivation() const { return m_firstActivation; }
    // The open project; none before one is opened or after its phases could not be read.
    const std::optional<ProjectContext> &project() const { return m_project; }

    // The dialogs and the command-line arguments (without the program) of this run.
    void setDialogs(const MainDialogs &dialogs);
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }

    // Start-up at the first activation; the inbox list on every activation.
    void startUp();
    // Opens the project the open dialog hands back, if any, then reloads the phase list.
    void doOpen();
    // Switches between the "project active" and the "no project" views.
    void reloadPhaseList();
    // Refreshes the five recent-project entries of the File menu.
    void refreshRecentProjects();
    void openRecentProject(int entry);

    // The phase check list of the open project.
    void fillPhaseList();
    void selectAllPhases();
    void clearAllPhases();

    // The export command: checks, then the export with the export dialog.
    void exportCrewmint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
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

    void setButtons(bool on);
    void openProjectFromDialog();
    void showAbout();
    void showPreferences();
    void doPhaseChecklist();
    // Shows the rows the ticked phases would export, before anything is written.
    void showExportPreview();
    // File, Export history.
    void showExportHistory();
    // Marks the grey phases whose rows changed since their export.
    void markChangedPhases();
    // Line items of the ticked phases, their sums in the status bar and the Export button.
    void refreshItems();
    // The export request of the ticked phases and the job number typed.
    ExportRequest exportRequestOfWindow() const;
    // Writes the settings; a failure is shown.
    bool saveSettings();
    void closeProject();

    void showStartState();
    void fitToWidth();
    void saveOnClose();
    void releaseSession();
    void setMRU(const QString &prefix, QString name, QAction *item);
    void showSplashTexts();
    void finishInterruptedRuns();
    void refreshInbox();
    void showProgressRange(int maximum);

    AppSettings &m_settings;
    QuarvexContext &m_context;
    std::optional<ProjectContext> m_project;
    bool m_firstActivation = false;
    MainDialogs m_dialogs;
    QStringList m_arguments;
    std::unique_ptr<TExportCommand> m_exportCommand;

    TGradientToolBar *m_toolBar = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_previewAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    QAction *m_clearAllAction = nullptr;
    std::array<QAction *, 5> m_recentActions{};
    QStackedWidget *m_pages = nullptr;
    TSplashPanel *m_splash = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_jobNumberEdit = nullptr;
    QSplitter *m_splitter = nullptr;
    TPhaseChecklistPanel *m_phaseList = nullptr;
    TLineItemsPanel *m_lineItems = nullptr;
    QLabel *m_inboxHeader = nullptr;
    TInboxFilesPanel *m_inboxFiles = nullptr;
    QWidget *m_statusBar = nullptr;
    std::array<QLabel *, 4> m_statusPanels{};
    QProgressBar *m_progressBar = nullptr;
};

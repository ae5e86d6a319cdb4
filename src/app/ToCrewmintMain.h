#pragma once

#include <QMainWindow>
#include <QToolBar>

#include "phases/PhaseChecklist.h"

#include <array>
#include <memory>

class QAction;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTreeView;
class TAboutFrm;
class TExportCSVFrm;
class TLoginFrm;
class TOpenProjectFrm;
class TPreferencesFrm;
class TSplashPanel;
namespace db {
class DatasetModel;
class Query;
} // namespace db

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

// Widths of status panels 0, 1 and 2 for a bar of the given width; panel 3 takes the rest.
std::array<int, 3> statusPanelWidths(int barWidth);

// What the window caption shows between its brackets for a project folder: the
// mount point of the volume that holds it (a drive or share on Windows).
QString folderDrive(const QString &folder);

// The dialogs the main window opens; created after it, owned elsewhere.
struct MainDialogs {
    TLoginFrm *login = nullptr;
    TOpenProjectFrm *openProject = nullptr;
    TPreferencesFrm *preferences = nullptr;
    TExportCSVFrm *exportCSV = nullptr;
    TAboutFrm *about = nullptr;
};

class TToCrewmintMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TToCrewmintMainFrm(QWidget *parent = nullptr);
    ~TToCrewmintMainFrm() override;

    void SetButtons(bool on);
    void ShowStatus(int panel, const QString &text);
    void showNotebookPage(const QString &name);
    QString currentNotebookPage() const;
    bool firstActivation() const { return m_firstActivation; }

    // The dialogs and the command-line arguments (without the program) of this run.
    void setDialogs(const MainDialogs &dialogs) { m_dialogs = dialogs; }
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }

    // Start-up at the first activation; the inbox list on every activation.
    void FormActivate();
    // Opens the project the open dialog hands back, if any, then repaints.
    void DoOpen();
    // Switches between the "project active" and the "no project" views.
    void FormRepaint();
    // Refreshes the five recent-project entries of the File menu.
    void mnuFileClick();
    void mnuFileOpenClick();
    void MenuFileMRUClick(int entry);
    void mnuAboutClick();
    void mnuEditPrefClick();

    // Phase check list (methods kept with the phases).
    void DoPhaseChecklist();
    void FillPhaseList();
    void tbSelectAllClick();
    void tbClearAllClick();
    void CheckListPhaseClickCheck();
    // The entries as the check list shows them, states included.
    QVector<PhaseEntry> phaseEntries() const;
    void setPhaseStates(const QVector<PhaseEntry> &entries);

    // The export command: checks, the export dialog, stamping on request, the status.
    void tbExportCrewClick();

    // Line items of the ticked phases.
    void RefreshItems();
    void AdjustColumnWidths(QTableView *grid);
    db::Query *qryItems() const { return m_qryItems.get(); }

    // Components, named as the form names them.
    TGradientToolBar *ToolBar = nullptr;
    QAction *tbExportCrew = nullptr;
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
    QListWidget *CheckListPhase = nullptr;
    QTableView *DBGridItems = nullptr;
    QLabel *pnlFileHeader = nullptr;
    QTreeView *Shell_ListView = nullptr;
    QFileSystemModel *shellModel = nullptr;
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

    void FormCreate();
    void FormResize();
    void FormClose();
    void FormDestroy();
    void SetMRU(const QString &prefix, QString name, QAction *item);
    void showSplashTexts();
    void refreshInbox();
    void clearPhaseList();
    void closeProjectQueries();
    void loadItems();

    bool m_firstActivation = false;
    MainDialogs m_dialogs;
    QStringList m_arguments;
    QVector<PhaseEntry> m_phases;
    std::unique_ptr<db::Query> m_qryItems;
    db::DatasetModel *m_itemsModel = nullptr;
};

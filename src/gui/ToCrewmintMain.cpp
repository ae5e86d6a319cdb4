/*
 * Builds the main window and drives its work: menus, a gradient tool bar, and stacked pages that
 * show a splash while no project is open and the export page otherwise. On first activation
 * startUp sets the session folders, finishes interrupted exports, logs in and opens a project.
 * doOpen and reloadPhaseList then fill the phase checklist, and each change of its ticks refreshes
 * the line items, which decide whether Export is enabled. Export, preview and history use the
 * dialogs and the export command handed in by setDialogs; the command's signals feed the status
 * panels and the progress bar. m_settings is shared with those parts and written on opening, after
 * the preferences and on closing.
 */
#include "gui/ToCrewmintMain.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "env/SessionFolders.h"
#include "export/ExportChanges.h"
#include "export/RunRecovery.h"
#include "gui/About.h"
#include "gui/BusyCursor.h"
#include "gui/ExportCommand.h"
#include "gui/ExportHistoryFrm.h"
#include "gui/ExportPreviewFrm.h"
#include "gui/ExportRunDialog.h"
#include "gui/InboxFilesPanel.h"
#include "gui/LineItemsPanel.h"
#include "gui/Login.h"
#include "gui/OpenProject.h"
#include "gui/PhaseChecklistPanel.h"
#include "gui/Preferences.h"
#include "gui/Splash.h"
#include "gui/gradient.h"
#include "paradox/DbError.h"
#include "paradox/TableReadScope.h"
#include "platform/Folders.h"
#include "platform/LocaleFormat.h"
#include "platform/Ui.h"
#include "project/ProjectOpening.h"
#include "settings/AboutMemo.h"
#include "settings/Settings.h"
#include "settings/VersionInfo.h"
#include "sql/Session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

void TGradientToolBar::paintEvent(QPaintEvent *event)
{
    // ToolBarCustomDraw: white at the top fading into a darkened menu colour at the bottom.
    const QRect r = rect();
    // Counts the rows painted in this pass; a bar less than two pixels high paints none.
    m_linesDrawn = 0;
    if (r.bottom() - r.top() > 0) {
        QPainter painter(this);
        const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
        const QColor dark = scaleColor(menu, 0.65);
        // One line per pixel row, coloured by gradientColor from white to dark according to where
        // y lies between top and bottom.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            painter.setPen(gradientColor(Qt::white, dark, y, r.top(), r.bottom()));
            painter.drawLine(r.left(), y, r.right(), y);
            ++m_linesDrawn;
        }
    }
    // The base class paints after the gradient, on top of it.
    QToolBar::paintEvent(event);
}

// Panels 0 to 2 take 60, 15 and 10 percent of the bar, truncated, and panel 3 gets the rest. If
// the rest is narrower than lastPanelNeeds, panel 0 gives up the difference, down to zero. A
// 1000-wide bar gives 600, 150 and 100, leaving 150; a need of 180 takes 30 from panel 0, giving
// 570.
std::array<int, 3> statusPanelWidths(int barWidth, int lastPanelNeeds)
{
    std::array<int, 3> widths = {static_cast<int>(std::trunc(barWidth * 0.6)),
                                 static_cast<int>(std::trunc(barWidth * 0.15)),
                                 static_cast<int>(std::trunc(barWidth * 0.1))};
    const int missing = lastPanelNeeds - (barWidth - widths[0] - widths[1] - widths[2]);
    if (missing > 0)
        widths[0] = std::max(0, widths[0] - missing);
    return widths;
}

QString folderDrive(const QString &folder)
{
    // QStorageInfo gives the mount root of the folder's volume; an empty root, as for an invalid
    // path, falls back to "/".
    const QString root = QStorageInfo(folder).rootPath();
    return root.isEmpty() ? QStringLiteral("/") : root;
}

TToCrewmintMainFrm::TToCrewmintMainFrm(AppSettings &settings, QuarvexContext &context, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_context(context)
{
    setObjectName(QStringLiteral("ToCrewmintMainFrm"));
    setWindowTitle(QStringLiteral("ToCrewmint"));
    // Wide enough for the status bar's whole date and the phase entries with their line counts.
    setMinimumSize(800, 480);
    resize(1000, 640);
    // Centred on the primary screen's usable area; with no screen the default position stays.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildMenus();
    buildToolBar();
    m_pages = new QStackedWidget(this);
    m_splash = new TSplashPanel;
    m_splash->setObjectName(QStringLiteral("Splash"));
    m_pages->addWidget(m_splash);
    m_pages->addWidget(buildExportPage());
    setCentralWidget(m_pages);
    // Needs m_statusBar and m_pages, which are built above.
    showStartState();
}

TToCrewmintMainFrm::~TToCrewmintMainFrm()
{
    // The line items are closed before releaseSession closes the default session.
    m_lineItems->closeItems();
    releaseSession();
}

void TToCrewmintMainFrm::setDialogs(const MainDialogs &dialogs)
{
    m_dialogs = dialogs;
    // Both connections fire for a new data folder: the open project is closed and the folder is
    // stored in the settings.
    if (dialogs.openProject) {
        connect(dialogs.openProject, &TOpenProjectFrm::dataFolderChanged, this, &TToCrewmintMainFrm::closeProject);
        // The next start opens the folder chosen last (written with the other settings).
        connect(dialogs.openProject, &TOpenProjectFrm::dataFolderChanged, this,
                [this] { m_settings.dataFolder = m_context.dataPath; });
    }
    // Any earlier command is dropped first, so a call without exportRun leaves no command and
    // Export then does nothing.
    m_exportCommand.reset();
    if (!dialogs.exportRun)
        return;
    m_exportCommand = std::make_unique<TExportCommand>(*dialogs.exportRun, m_settings);
    connect(m_exportCommand.get(), &TExportCommand::statusText, this,
            [this](const QString &text) { showStatus(0, text); });
    // Recorded phase states go into the checklist's boxes without a ticksChanged.
    connect(m_exportCommand.get(), &TExportCommand::phasesRecorded, m_phaseList, &TPhaseChecklistPanel::setPhaseStates);
    connect(m_exportCommand.get(), &TExportCommand::progressRange, this, &TToCrewmintMainFrm::showProgressRange);
    connect(m_exportCommand.get(), &TExportCommand::progressValue, m_progressBar, &QProgressBar::setValue);
}

void TToCrewmintMainFrm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    auto *openAction = file->addAction(QStringLiteral("&Open Project"));
    file->addSeparator();
    connect(openAction, &QAction::triggered, this, &TToCrewmintMainFrm::openProjectFromDialog);
    // Five hidden slots for recent projects; refreshRecentProjects labels them and shows the
    // filled ones each time the File menu opens.
    for (int i = 0; i < 5; ++i) {
        m_recentActions[i] = file->addAction(QString::number(i + 1));
        m_recentActions[i]->setObjectName(QStringLiteral("File%1").arg(i + 1));
        m_recentActions[i]->setVisible(false);
        // Slot i opens entry i + 1 of the recent list.
        connect(m_recentActions[i], &QAction::triggered, this, [this, i] { openRecentProject(i + 1); });
    }
    connect(file, &QMenu::aboutToShow, this, &TToCrewmintMainFrm::refreshRecentProjects);
    file->addSeparator();
    auto *historyAction = file->addAction(QStringLiteral("Export &history"));
    historyAction->setObjectName(QStringLiteral("exportHistory"));
    connect(historyAction, &QAction::triggered, this, &TToCrewmintMainFrm::showExportHistory);
    file->addSeparator();
    auto *exitAction = file->addAction(QStringLiteral("E&xit"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    auto *preferencesAction = edit->addAction(QStringLiteral("&Preferences"));
    connect(preferencesAction, &QAction::triggered, this, &TToCrewmintMainFrm::showPreferences);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    auto *aboutAction = help->addAction(QStringLiteral("&About"));
    connect(aboutAction, &QAction::triggered, this, &TToCrewmintMainFrm::showAbout);
}

void TToCrewmintMainFrm::buildToolBar()
{
    m_toolBar = new TGradientToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setStyleSheet(QStringLiteral("QToolButton { min-width: 83px; min-height: 21px; }"));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_exportAction = m_toolBar->addAction(QStringLiteral("Export Crewmint"));
    m_exportAction->setObjectName(QStringLiteral("exportCrewmint"));
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E)); // the tool bar takes no keyboard focus
    m_previewAction = m_toolBar->addAction(QStringLiteral("Preview"));
    m_previewAction->setObjectName(QStringLiteral("preview"));
    m_previewAction->setEnabled(false);
    // Preview follows Export's enabled state, so both are available at the same times.
    connect(m_exportAction, &QAction::enabledChanged, m_previewAction, &QAction::setEnabled);
    connect(m_previewAction, &QAction::triggered, this, &TToCrewmintMainFrm::showExportPreview);
    m_toolBar->addSeparator();
    m_selectAllAction = m_toolBar->addAction(QStringLiteral("Select All"));
    m_selectAllAction->setObjectName(QStringLiteral("selectAll"));
    m_clearAllAction = m_toolBar->addAction(QStringLiteral("Clear All"));
    m_clearAllAction->setObjectName(QStringLiteral("clearAll"));
    // All three start disabled; setButtons and refreshItems enable them later.
    for (QAction *button : {m_exportAction, m_selectAllAction, m_clearAllAction})
        button->setEnabled(false);
    connect(m_exportAction, &QAction::triggered, this, &TToCrewmintMainFrm::exportCrewmint);
    connect(m_selectAllAction, &QAction::triggered, this, &TToCrewmintMainFrm::selectAllPhases);
    connect(m_clearAllAction, &QAction::triggered, this, &TToCrewmintMainFrm::clearAllPhases);
}

QWidget *TToCrewmintMainFrm::buildExportPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Export"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabWidget;
    auto *phasesTab = buildPhasesTab();
    auto *filesTab = buildFilesTab();
    m_tabs->addTab(phasesTab, QStringLiteral("Phases"));
    m_tabs->addTab(filesTab, QStringLiteral("CSV/ XLS files"));
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buildStatusBar());
    return page;
}

QWidget *TToCrewmintMainFrm::buildPhasesTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *jobHeader = new QWidget;
    jobHeader->setFixedHeight(31);
    auto *header = new QHBoxLayout(jobHeader);
    header->setContentsMargins(8, 4, 8, 4);
    auto *jobLabel = new QLabel(QStringLiteral("Job Number"));
    // Starts as 9999 until reloadPhaseList sets it from the project's settings.
    m_jobNumberEdit = new QLineEdit(QStringLiteral("9999"));
    m_jobNumberEdit->setObjectName(QStringLiteral("jobNumber"));
    m_jobNumberEdit->setMaxLength(12);
    m_jobNumberEdit->setToolTip(QStringLiteral("Shiftdial Job number"));
    m_jobNumberEdit->setFixedWidth(120);
    // Watched by eventFilter below, so Ctrl+E reaches the export action even with the cursor in
    // this box.
    m_jobNumberEdit->installEventFilter(this);
    header->addWidget(jobLabel);
    header->addWidget(m_jobNumberEdit);
    header->addStretch(1);
    layout->addWidget(jobHeader);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("phaseSplitter"));
    m_phaseList = new TPhaseChecklistPanel;
    m_phaseList->setObjectName(QStringLiteral("phaseList"));
    connect(m_phaseList, &TPhaseChecklistPanel::ticksChanged, this, &TToCrewmintMainFrm::refreshItems);
    m_lineItems = new TLineItemsPanel;
    m_lineItems->setObjectName(QStringLiteral("lineItems"));
    m_splitter->addWidget(m_phaseList);
    m_splitter->addWidget(m_lineItems);
    // Only the line-item side grows when the window widens.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setSizes({340, 660});
    // A moved splitter stores the phase list width, and sizePhaseList then uses it instead of the
    // computed width.
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this] { m_settings.phaseListWidth = m_splitter->sizes().value(0); });
    layout->addWidget(m_splitter, 1);
    return tab;
}

QWidget *TToCrewmintMainFrm::buildFilesTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    m_inboxHeader = new QLabel;
    m_inboxHeader->setFrameShape(QFrame::Panel);
    m_inboxHeader->setMargin(4);
    layout->addWidget(m_inboxHeader);

    m_inboxFiles = new TInboxFilesPanel;
    layout->addWidget(m_inboxFiles, 1);
    return tab;
}

QWidget *TToCrewmintMainFrm::buildStatusBar()
{
    m_statusBar = new QWidget;
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *layout = new QHBoxLayout(m_statusBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
        // Panel 3 takes the leftover stretch; panels 0 to 2 get fixed widths from
        // sizeStatusPanels.
        layout->addWidget(m_statusPanels[i], i == 3 ? 1 : 0);
    }
    // The stretching panel's text is cut at its edge; it must never widen the window.
    m_statusPanels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progressBar = new QProgressBar;
    m_progressBar->setTextVisible(false);
    // The progress bar sits inside panel 1.
    auto *progressLayout = new QHBoxLayout(m_statusPanels[1]);
    progressLayout->setContentsMargins(2, 2, 2, 2);
    progressLayout->addWidget(m_progressBar);
    return m_statusBar;
}

void TToCrewmintMainFrm::showNotebookPage(const QString &name)
{
    // Matches pages by object name; an unknown name leaves the current page shown.
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            m_pages->setCurrentIndex(i);
}

QString TToCrewmintMainFrm::currentNotebookPage() const { return m_pages->currentWidget()->objectName(); }

void TToCrewmintMainFrm::setButtons(bool on)
{
    // Only the line-item refresh ever enables the export button.
    if (!on)
        m_exportAction->setEnabled(false);
    m_selectAllAction->setEnabled(on);
    m_clearAllAction->setEnabled(on);
}

void TToCrewmintMainFrm::showStatus(int panel, const QString &text)
{
    // An index outside 0 to 3 sets no text but still processes events and logs.
    if (panel >= 0 && panel <= int(m_statusPanels.size()) - 1)
        m_statusPanels[panel]->setText(text);
    // Paints the text at once during long work; the user's clicks and keys wait until it ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    debugLog(QStringLiteral("toCrew Stat panel= ") + text);
}

void TToCrewmintMainFrm::sizeStatusPanels()
{
    const QLabel *date = m_statusPanels[3];
    // The date's text width plus the frame on both sides and 4 pixels of room is what panel 3 asks
    // of statusPanelWidths.
    const int dateWidth = date->fontMetrics().horizontalAdvance(date->text()) + 2 * date->frameWidth() + 4;
    const std::array<int, 3> widths = statusPanelWidths(m_statusBar->width(), dateWidth);
    for (int i = 0; i < 3; ++i)
        m_statusPanels[i]->setFixedWidth(widths[i]);
}

void TToCrewmintMainFrm::showStartState()
{
    setButtons(false);
    showNotebookPage(QStringLiteral("Splash"));
    // Makes the first showing or activation run the full startUp.
    m_firstActivation = true;
    debugLog(QStringLiteral("Main formCreate done."));
    // Sized to the window before the first layout, so sizeStatusPanels divides a real width.
    m_statusBar->resize(width(), m_statusBar->sizeHint().height());
    // The date goes in before sizing, since its width decides how much panel 0 gives up.
    showStatus(3, longDateText(QDate::currentDate()));
    sizeStatusPanels();
}

void TToCrewmintMainFrm::fitToWidth()
{
    m_lineItems->adjustColumnWidths();
    sizeStatusPanels();
}

// The job number box would take Ctrl+E as "end of line"; in this window the key presses
// Export Crewmint wherever the cursor is.
bool TToCrewmintMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is where a line edit claims keys it handles itself; ignoring it and
    // returning true leaves Ctrl+E to the shortcut system, which triggers the export action.
    if (event->type() == QEvent::ShortcutOverride &&
        QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()) == m_exportAction->shortcut()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TToCrewmintMainFrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The status bar takes the central widget's width before its panels are sized to it.
    m_statusBar->resize(centralWidget()->width(), m_statusBar->height());
    fitToWidth();
}

void TToCrewmintMainFrm::saveOnClose()
{
    // The job number is kept only while a project is open; closeSettings then runs and any error
    // it returns is shown.
    if (m_project)
        m_settings.project.jobNumber = m_jobNumberEdit->text();
    const QString error = closeSettings(m_settings);
    if (!error.isEmpty())
        Ui::current().error(error);
}

void TToCrewmintMainFrm::closeProject()
{
    // The project's section of the settings is no longer written.
    m_project.reset();
    m_settings.project.section.clear();
}

bool TToCrewmintMainFrm::saveSettings()
{
    const QString error = writeSettings(m_settings);
    if (!error.isEmpty())
        Ui::current().error(error);
    return error.isEmpty();
}

void TToCrewmintMainFrm::closeEvent(QCloseEvent *event)
{
    // Not in the middle of an export: the window closes when it has ended.
    if (m_exportCommand && m_exportCommand->busy()) {
        event->ignore();
        return;
    }
    saveOnClose();
    event->accept();
}

void TToCrewmintMainFrm::releaseSession()
{
    // close runs before dropConnections; an exception from either skips the rest of the block and
    // is swallowed.
    try {
        db::Session::defaultSession().close();
        db::Session::defaultSession().dropConnections();
    } catch (...) {
        // The session's own failures do not stop the program from ending.
    }
    // Scratch files are removed only when the scratch folder is not the system temp folder, so
    // files of other programs there stay.
    if (m_settings.scratchFolder != m_settings.systemTemp) {
        removeFilesMatching(m_settings.scratchFolder + QStringLiteral("/*.*"));
        debugLog(QStringLiteral("Flushed myTemp ") + m_settings.scratchFolder);
    }
    debugLog(QStringLiteral("----<<Form Destroy done."));
}

void TToCrewmintMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Some window systems never activate a window that opens behind others.
    if (m_firstActivation)
        QTimer::singleShot(0, this, &TToCrewmintMainFrm::startUp);
}

void TToCrewmintMainFrm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Every activation runs startUp; only the first does the full start, and later ones refresh
    // the inbox.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        startUp();
}

void TToCrewmintMainFrm::startUp()
{
    // A hidden window does nothing and keeps m_firstActivation set, so the full start waits for a
    // visible activation.
    if (!isVisible())
        return;
    if (m_firstActivation) {
        // Cleared before the dialogs below, so an activation while they are open refreshes the
        // inbox and does not start again.
        m_firstActivation = false;
        debugLog(QStringLiteral(">>---Activating  ") + getProductInfo());
        debugLog(QStringLiteral("myTemp             = ") + m_settings.scratchFolder);
        // Both folders are set and each failure is shown separately; a failure does not stop the
        // start.
        for (const QString &failure :
             {setSessionNetFileDir(m_context.dataPath), setSessionPrivateDir(m_settings.privateFolder)})
            if (!failure.isEmpty())
                Ui::current().error(failure);
        if (m_dialogs.about) {
            m_dialogs.about->setMemo(aboutMemoLines(m_settings, m_context, QString(), QString()));
            m_dialogs.about->startUp();
        }
        showSplashTexts();
        // Runs before doOpen, so the phases of exports cut short already read as sent.
        finishInterruptedRuns();
        if (m_dialogs.login && m_dialogs.openProject)
            loginAndSelectProject(m_arguments, m_context, *m_dialogs.login, *m_dialogs.openProject);
        // Opens whatever the project dialog's OpenRec holds, or shows the splash when nothing is
        // found and no project is open.
        doOpen();
    }
    refreshInbox();
}

// Exports that a copy of either program left cut short are finished before a project's phases
// are read, so that their phases show as sent; the user is told what was done.
void TToCrewmintMainFrm::finishInterruptedRuns()
{
    const QStringList messages = recoverInterruptedRuns(historyFilePath()).messages;
    if (!messages.isEmpty())
        Ui::current().inform(messages.join(QStringLiteral("\n\n")));
}

void TToCrewmintMainFrm::showSplashTexts()
{
    m_splash->setMyLogo(QPixmap(QStringLiteral(":/logo.png")));
    m_splash->setMyTitle(TVersionInfo::value(QStringLiteral("FileDescription")));
    m_splash->setMyCopyright(TVersionInfo::value(QStringLiteral("LegalCopyright")));
    m_splash->setMyVersion(QStringLiteral("Version ") + TVersionInfo::value(QStringLiteral("FileVersion")));
    m_splash->layoutPass();
}

void TToCrewmintMainFrm::refreshInbox()
{
    // An empty inbox setting takes the default folder and keeps it in the settings; a missing
    // folder is created before it is listed.
    if (m_settings.inbox.isEmpty())
        m_settings.inbox = defaultInboxFolder();
    if (!folderExists(m_settings.inbox))
        makeFolder(m_settings.inbox);
    m_inboxFiles->showFolder(m_settings.inbox);
    m_inboxHeader->setText(m_settings.inbox);
}

void TToCrewmintMainFrm::doOpen()
{
    const BusyCursor busy;
    const db::TableReadScope reads; // the phase list, the grid and the change marks read each table once
    m_tabs->setCurrentIndex(0);
    m_lineItems->closeItems();
    // saveSettings shows any write error, and the opening goes on regardless.
    saveSettings();
    // Without the project dialog a default-constructed record is used.
    const TOpenRec rec = m_dialogs.openProject ? m_dialogs.openProject->OpenRec : TOpenRec();
    // When nothing is found m_project is left as it was, and reloadPhaseList shows that project
    // again.
    if (rec.Found) {
        m_project = openProject(rec, m_context, m_settings);
        // This first fill gives refreshItems the phases; reloadPhaseList fills the list again
        // below.
        doPhaseChecklist();
        debugLog(QStringLiteral("Project Open       = ") + rec.LongName);
        refreshItems();
    }
    reloadPhaseList();
}

void TToCrewmintMainFrm::reloadPhaseList()
{
    const db::TableReadScope reads; // the phase list and the change marks read each table once
    if (m_project) {
        showNotebookPage(QStringLiteral("Export"));
        // The title shows the drive root of the project folder, then its name, for example
        // "ToCrewmint - [/] name".
        setWindowTitle(QStringLiteral("ToCrewmint - [") + folderDrive(m_project->path) + QStringLiteral("] ") +
                       m_project->name);
        m_jobNumberEdit->setText(m_settings.project.jobNumber);
        showStatus(0, QStringLiteral("Project ") + m_project->name + QStringLiteral(" Active, select for export."));
        doPhaseChecklist();
        markChangedPhases(); // here, not with each filling: an opening fills the list twice
        setButtons(true);
    } else {
        m_phaseList->clearPhases();
        m_lineItems->hideItems();
        showNotebookPage(QStringLiteral("Splash"));
        setWindowTitle(QStringLiteral("ToCrewmint Builder - <no project active>"));
        showStatus(0, QStringLiteral("Project Not Active."));
        setButtons(false);
    }
    // Panel 2 shows LOG=ON when either stamping setting is on.
    showStatus(2, m_settings.stampMilestone || m_settings.stampReference ? QStringLiteral("LOG=ON")
                                                                         : QStringLiteral("LOG=OFF"));
}

void TToCrewmintMainFrm::refreshRecentProjects()
{
    // Each caption gets a three-character "&n " prefix, which openRecentProject cuts off again.
    for (int n = 5; n >= 1; --n)
        setMRU(QStringLiteral("&%1 ").arg(n), m_context.mru[n], m_recentActions[n - 1]);
}

void TToCrewmintMainFrm::setMRU(const QString &prefix, QString name, QAction *item)
{
    if (name.isEmpty())
        name = QStringLiteral("No Project");
    item->setText(prefix + name);
    // An empty recent entry hides its slot.
    const bool none = name == QLatin1String("No Project");
    item->setVisible(!none);
    if (none)
        return;
    QString error;
    // An entry whose project is not in the data folder stays visible but disabled; any message
    // from the check is shown.
    item->setEnabled(isProjectHere(m_context.dataPath, name, error));
    if (!error.isEmpty())
        Ui::current().inform(error);
}

void TToCrewmintMainFrm::openProjectFromDialog()
{
    // Cancel, or no dialog, still reloads the list, so the window reflects a project closed by a
    // change of data folder.
    if (m_dialogs.openProject && Ui::current().showModal(m_dialogs.openProject) == QDialog::Accepted)
        doOpen();
    else
        reloadPhaseList();
}

void TToCrewmintMainFrm::openRecentProject(int entry)
{
    // The caption without its three-character prefix, at most 100 characters.
    const QString title = m_recentActions[entry - 1]->text().mid(3, 100);
    if (m_dialogs.openProject)
        if (const QString error = getProject(m_context.dataPath, title, m_dialogs.openProject->OpenRec);
            !error.isEmpty())
            Ui::current().inform(error);
    doOpen();
}

void TToCrewmintMainFrm::showAbout()
{
    if (!m_dialogs.about)
        return;
    m_dialogs.about->setMemo(aboutMemoLines(m_settings, m_context, m_project ? m_project->name : QString(),
                                            m_project ? m_project->path : QString()));
    Ui::current().showModal(m_dialogs.about);
}

void TToCrewmintMainFrm::showPreferences()
{
    if (!m_dialogs.preferences)
        return;
    // The previews use the open project's folder; a newly chosen inbox is listed again, and the
    // list reloads in any case for the log flags in panel 2.
    if (editPreferences(*m_dialogs.preferences, m_settings, m_project ? m_project->path : QString()).inboxSet)
        refreshInbox();
    reloadPhaseList();
}

void TToCrewmintMainFrm::doPhaseChecklist()
{
    // Enables Select All and Clear All; Export waits for refreshItems.
    setButtons(true);
    showStatus(0, QStringLiteral("DoPhaseChecklist"));
    fillPhaseList();
}

void TToCrewmintMainFrm::fillPhaseList()
{
    // Cleared even without a project, so no project leaves an empty list.
    m_phaseList->clearPhases();
    if (!m_project)
        return;
    // The stored done phases go in with the path, so their states come from the settings.
    const PhaseLoad load = loadProjectPhases(m_project->path, m_settings.project.donePhases);
    m_phaseList->showPhases(load.phases);
    sizePhaseList();
    // A failed load still shows what was read, then closes the project and disables the buttons;
    // in doOpen the following reloadPhaseList then finds no project and shows the splash.
    if (!load.ok()) {
        Ui::current().warn(QStringLiteral("Table open error @ ") + m_project->path +
                           QStringLiteral("\r\n\r\n Check path in Edit|Preferences"));
        closeProject();
        setButtons(false);
    }
}

// The width the user left the phase list at, else as wide as its entries, up to half the page.
void TToCrewmintMainFrm::sizePhaseList()
{
    // Before the splitter is visible it has no real width, so the window's width is used.
    const int total = m_splitter->isVisible() ? m_splitter->width() : width();
    // The widest entry plus the frame on both sides, a scroll bar and 4 pixels.
    const int entries = m_phaseList->sizeHintForColumn(0) + 2 * m_phaseList->frameWidth() +
                        m_phaseList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // In a 1000-wide page, entries needing 150 are widened to 200 and entries needing 700 are cut
    // to 500; a stored width of 340 takes precedence over both.
    const int wanted = m_settings.phaseListWidth > 0 ? m_settings.phaseListWidth : std::clamp(entries, 200, total / 2);
    // The line-item side keeps at least one pixel.
    m_splitter->setSizes({wanted, std::max(1, total - wanted)});
}

void TToCrewmintMainFrm::selectAllPhases() { m_phaseList->tickAll(); }

void TToCrewmintMainFrm::clearAllPhases() { m_phaseList->clearTicks(); }

void TToCrewmintMainFrm::refreshItems()
{
    // The ids of the ticked phases; Export stays disabled until the line items show there are
    // rows.
    const QStringList phaseIds = rebuildExportList(m_phaseList->phaseEntries());
    m_exportAction->setEnabled(false);
    const QString idle = QStringLiteral("Project ") + (m_project ? m_project->name : QString()) +
                         QStringLiteral(" Active, select for export.");
    // With no ticks or no project the grid is hidden and the idle text is shown.
    if (phaseIds.isEmpty() || !m_project) {
        m_lineItems->hideItems();
        showStatus(0, idle);
        return;
    }
    try {
        const BusyCursor busy; // the first tick of an opening reads the line items
        const LabourSums sums = m_lineItems->showItems(m_project->path, phaseIds);
        fitToWidth();
        // Export is enabled only when the ticked phases have line items.
        if (sums.rows == 0) {
            showStatus(0, idle);
        } else {
            showStatus(0, itemsStatusText(sums, m_project->labels.Labor1, m_project->labels.Labor2));
            m_exportAction->setEnabled(true);
        }
    } catch (const db::DbError &e) {
        Ui::current().inform(QStringLiteral("Open error: ") + e.message());
    }
}

void TToCrewmintMainFrm::showProgressRange(int maximum)
{
    m_progressBar->setRange(0, maximum);
    m_progressBar->setValue(0);
}

void TToCrewmintMainFrm::exportCrewmint()
{
    m_progressBar->setValue(0);
    // With both row kinds off there is nothing to export, so the preferences open instead.
    if (!m_settings.tasks && !m_settings.materials) {
        Ui::current().inform(QStringLiteral("Both Activities and Materials have been disabled"));
        showPreferences();
        return;
    }
    if (!m_project)
        return;
    m_settings.project.jobNumber = m_jobNumberEdit->text();
    QVector<PhaseEntry> entries = m_phaseList->phaseEntries();
    // With no ticked phases the grey ones are still stored as done, the user is told, and nothing
    // is sent.
    if (rebuildExportList(entries).isEmpty()) {
        // Grey boxes set by hand are still recorded as done.
        m_settings.project.donePhases = markExportedPhases(entries);
        Ui::current().inform(
            QStringLiteral("No items selected\r\n - grey checkmarks are complete\r\n - white boxes are unselected"));
        refreshItems();
        return;
    }
    // With an export still running, or none set up, the click does nothing.
    if (!m_exportCommand || m_exportCommand->busy())
        return;
    m_exportCommand->run(exportRequestOfWindow(), entries, m_project->labels);
    // After a run the change marks and the line items are redone against the newly recorded
    // states.
    markChangedPhases();
    refreshItems();
}

ExportRequest TToCrewmintMainFrm::exportRequestOfWindow() const
{
    // Built from the window's current ticks and the job number as typed.
    return exportRequest(m_settings, m_context, *m_project, rebuildExportList(m_phaseList->phaseEntries()),
                         m_jobNumberEdit->text());
}

void TToCrewmintMainFrm::markChangedPhases()
{
    if (!m_project) // the phases could not be read
        return;
    // Phases whose estimate changed since their export get the mark, and the list is then resized
    // for the longer texts.
    m_phaseList->markChangedPhases(changedDonePhases(exportRequestOfWindow(), m_phaseList->phaseEntries()));
    sizePhaseList();
}

void TToCrewmintMainFrm::showExportPreview()
{
    if (!m_project)
        return;
    m_settings.project.jobNumber = m_jobNumberEdit->text();
    // A new preview dialog each time, destroyed when this function returns.
    TExportPreviewFrm dialog(this);
    {
        const BusyCursor busy;
        showStatus(0, QStringLiteral("Preparing the preview..."));
        const ExportRequest request = exportRequestOfWindow();
        const RowsPreview preview = previewRows(request);
        tellRunMessages(request, preview.rows);
        dialog.showPreview(preview.rows, preview.changes);
        refreshItems(); // the status bar's line items again
    }
    Ui::current().showModal(&dialog);
}

void TToCrewmintMainFrm::showExportHistory()
{
    TExportHistoryFrm dialog(this);
    try {
        // The history file is read again for each showing; a read error is shown as a warning and
        // no dialog opens.
        dialog.showRuns(ExportHistory(historyFilePath()).runs({}));
    } catch (const db::DbError &e) {
        Ui::current().warn(e.message());
        return;
    }
    Ui::current().showModal(&dialog);
}

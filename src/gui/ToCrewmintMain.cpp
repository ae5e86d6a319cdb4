#include "gui/ToCrewmintMain.h"

#include "env/DebugLog.h"
#include "env/QuarvexRec.h"
#include "env/SessionFolders.h"
#include "export/ExportChanges.h"
#include "export/ExportQueries.h"
#include "gui/About.h"
#include "gui/ExportCommand.h"
#include "gui/ExportHistoryFrm.h"
#include "gui/ExportPreviewFrm.h"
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
#include "settings/Settings.h"
#include "settings/VersionInfo.h"
#include "sql/Session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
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
    m_linesDrawn = 0;
    if (r.bottom() - r.top() > 0) {
        QPainter painter(this);
        const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
        const QColor dark = scaleColor(menu, 0.65);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            painter.setPen(gradientColor(Qt::white, dark, y, r.top(), r.bottom()));
            painter.drawLine(r.left(), y, r.right(), y);
            ++m_linesDrawn;
        }
    }
    QToolBar::paintEvent(event);
}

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
    const QString root = QStorageInfo(folder).rootPath();
    return root.isEmpty() ? QStringLiteral("/") : root;
}

TToCrewmintMainFrm::TToCrewmintMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ToCrewmintMainFrm"));
    setWindowTitle(QStringLiteral("ToCrewmint"));
    // Wide enough for the status bar's whole date and the phase entries with their line counts.
    setMinimumSize(800, 480);
    resize(1000, 640);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildMenus();
    buildToolBar();
    NotebookMain = new QStackedWidget(this);
    SplashPanel = new TSplashPanel;
    SplashPanel->setObjectName(QStringLiteral("Splash"));
    NotebookMain->addWidget(SplashPanel);
    NotebookMain->addWidget(buildExportPage());
    setCentralWidget(NotebookMain);
    formCreate();
}

TToCrewmintMainFrm::~TToCrewmintMainFrm()
{
    DBGridItems->closeItems();
    formDestroy();
}

void TToCrewmintMainFrm::setDialogs(const MainDialogs &dialogs)
{
    m_dialogs = dialogs;
    m_exportCommand.reset();
    if (!dialogs.exportRun)
        return;
    m_exportCommand = std::make_unique<TExportCommand>(*dialogs.exportRun);
    connect(m_exportCommand.get(), &TExportCommand::statusText, this,
            [this](const QString &text) { showStatus(0, text); });
    connect(m_exportCommand.get(), &TExportCommand::phasesRecorded, CheckListPhase,
            &TPhaseChecklistPanel::setPhaseStates);
    connect(m_exportCommand.get(), &TExportCommand::progressRange, this, &TToCrewmintMainFrm::showProgressRange);
    connect(m_exportCommand.get(), &TExportCommand::progressValue, pbStatus, &QProgressBar::setValue);
}

void TToCrewmintMainFrm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileOpen = file->addAction(QStringLiteral("&Open Project"));
    file->addSeparator();
    connect(mnuFileOpen, &QAction::triggered, this, &TToCrewmintMainFrm::mnuFileOpenClick);
    for (int i = 0; i < 5; ++i) {
        FileMRU[i] = file->addAction(QString::number(i + 1));
        FileMRU[i]->setObjectName(QStringLiteral("File%1").arg(i + 1));
        FileMRU[i]->setVisible(false);
        connect(FileMRU[i], &QAction::triggered, this, [this, i] { menuFileMRUClick(i + 1); });
    }
    connect(file, &QMenu::aboutToShow, this, &TToCrewmintMainFrm::refreshRecentProjects);
    file->addSeparator();
    mnuFileHistory = file->addAction(QStringLiteral("Export &history"));
    connect(mnuFileHistory, &QAction::triggered, this, &TToCrewmintMainFrm::mnuFileHistoryClick);
    file->addSeparator();
    mnuFileExit = file->addAction(QStringLiteral("E&xit"));
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEditPref = edit->addAction(QStringLiteral("&Preferences"));
    connect(mnuEditPref, &QAction::triggered, this, &TToCrewmintMainFrm::mnuEditPrefClick);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuAbout = help->addAction(QStringLiteral("&About"));
    connect(mnuAbout, &QAction::triggered, this, &TToCrewmintMainFrm::mnuAboutClick);
}

void TToCrewmintMainFrm::buildToolBar()
{
    ToolBar = new TGradientToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->setStyleSheet(QStringLiteral("QToolButton { min-width: 83px; min-height: 21px; }"));
    addToolBar(Qt::TopToolBarArea, ToolBar);
    tbExportCrew = ToolBar->addAction(QStringLiteral("Export Crewmint"));
    tbExportCrew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E)); // the tool bar takes no keyboard focus
    tbPreview = ToolBar->addAction(QStringLiteral("Preview"));
    tbPreview->setEnabled(false);
    connect(tbExportCrew, &QAction::enabledChanged, tbPreview, &QAction::setEnabled);
    connect(tbPreview, &QAction::triggered, this, &TToCrewmintMainFrm::tbPreviewClick);
    ToolBar->addSeparator();
    tbSelectAll = ToolBar->addAction(QStringLiteral("Select All"));
    tbClearAll = ToolBar->addAction(QStringLiteral("Clear All"));
    for (QAction *button : {tbExportCrew, tbSelectAll, tbClearAll})
        button->setEnabled(false);
    connect(tbExportCrew, &QAction::triggered, this, &TToCrewmintMainFrm::tbExportCrewClick);
    connect(tbSelectAll, &QAction::triggered, this, &TToCrewmintMainFrm::tbSelectAllClick);
    connect(tbClearAll, &QAction::triggered, this, &TToCrewmintMainFrm::tbClearAllClick);
}

QWidget *TToCrewmintMainFrm::buildExportPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Export"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PageControl1 = new QTabWidget;
    tabSheetPhases = buildPhasesTab();
    tabSheetCSV = buildFilesTab();
    PageControl1->addTab(tabSheetPhases, QStringLiteral("Phases"));
    PageControl1->addTab(tabSheetCSV, QStringLiteral("CSV/ XLS files"));
    layout->addWidget(PageControl1, 1);
    layout->addWidget(buildStatusBar());
    return page;
}

QWidget *TToCrewmintMainFrm::buildPhasesTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = new QWidget;
    pnlHeader->setFixedHeight(31);
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(8, 4, 8, 4);
    lblJobNo = new QLabel(QStringLiteral("Job Number"));
    EditJobNo = new QLineEdit(QStringLiteral("9999"));
    EditJobNo->setMaxLength(12);
    EditJobNo->setToolTip(QStringLiteral("Shiftdial Job number"));
    EditJobNo->setFixedWidth(120);
    header->addWidget(lblJobNo);
    header->addWidget(EditJobNo);
    header->addStretch(1);
    layout->addWidget(pnlHeader);

    Splitter1 = new QSplitter(Qt::Horizontal);
    CheckListPhase = new TPhaseChecklistPanel;
    connect(CheckListPhase, &TPhaseChecklistPanel::ticksChanged, this, &TToCrewmintMainFrm::refreshItems);
    DBGridItems = new TLineItemsPanel;
    Splitter1->addWidget(CheckListPhase);
    Splitter1->addWidget(DBGridItems);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({340, 660});
    connect(Splitter1, &QSplitter::splitterMoved, this,
            [this] { AppRec.PHASELISTWIDTH = Splitter1->sizes().value(0); });
    layout->addWidget(Splitter1, 1);
    return tab;
}

QWidget *TToCrewmintMainFrm::buildFilesTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlFileHeader = new QLabel;
    pnlFileHeader->setFrameShape(QFrame::Panel);
    pnlFileHeader->setMargin(4);
    layout->addWidget(pnlFileHeader);

    Shell_ListView = new TInboxFilesPanel;
    layout->addWidget(Shell_ListView, 1);
    return tab;
}

QWidget *TToCrewmintMainFrm::buildStatusBar()
{
    StatusBar = new QWidget;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *layout = new QHBoxLayout(StatusBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        statusPanels[i] = new QLabel;
        statusPanels[i]->setFrameShape(QFrame::Panel);
        statusPanels[i]->setFrameShadow(QFrame::Sunken);
        layout->addWidget(statusPanels[i], i == 3 ? 1 : 0);
    }
    // The stretching panel's text is cut at its edge; it must never widen the window.
    statusPanels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pbStatus = new QProgressBar;
    pbStatus->setTextVisible(false);
    auto *progressLayout = new QHBoxLayout(statusPanels[1]);
    progressLayout->setContentsMargins(2, 2, 2, 2);
    progressLayout->addWidget(pbStatus);
    return StatusBar;
}

void TToCrewmintMainFrm::showNotebookPage(const QString &name)
{
    for (int i = 0; i < NotebookMain->count(); ++i)
        if (NotebookMain->widget(i)->objectName() == name)
            NotebookMain->setCurrentIndex(i);
}

QString TToCrewmintMainFrm::currentNotebookPage() const { return NotebookMain->currentWidget()->objectName(); }

void TToCrewmintMainFrm::setButtons(bool on)
{
    // Only the line-item refresh ever enables the export button.
    if (!on)
        tbExportCrew->setEnabled(false);
    tbSelectAll->setEnabled(on);
    tbClearAll->setEnabled(on);
}

void TToCrewmintMainFrm::showStatus(int panel, const QString &text)
{
    if (panel >= 0 && panel <= int(statusPanels.size()) - 1)
        statusPanels[panel]->setText(text);
    QCoreApplication::processEvents(); // paint the text at once during long loops
    debugLog(QStringLiteral("toCrew Stat panel= ") + text);
}

void TToCrewmintMainFrm::sizeStatusPanels()
{
    const QLabel *date = statusPanels[3];
    const int dateWidth = date->fontMetrics().horizontalAdvance(date->text()) + 2 * date->frameWidth() + 4;
    const std::array<int, 3> widths = statusPanelWidths(StatusBar->width(), dateWidth);
    for (int i = 0; i < 3; ++i)
        statusPanels[i]->setFixedWidth(widths[i]);
}

void TToCrewmintMainFrm::formCreate()
{
    setButtons(false);
    showNotebookPage(QStringLiteral("Splash"));
    m_firstActivation = true;
    setStartupValues();
    debugLog(QStringLiteral("Main formCreate done."));
    StatusBar->resize(width(), StatusBar->sizeHint().height());
    showStatus(3, longDateText(QDate::currentDate()));
    sizeStatusPanels();
}

void TToCrewmintMainFrm::formResize()
{
    DBGridItems->adjustColumnWidths();
    sizeStatusPanels();
}

void TToCrewmintMainFrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    StatusBar->resize(centralWidget()->width(), StatusBar->height());
    formResize();
}

void TToCrewmintMainFrm::formClose()
{
    AppRec.JOBNUMBER = EditJobNo->text();
    QCoreApplication::processEvents();
    closeSettings();
}

void TToCrewmintMainFrm::closeEvent(QCloseEvent *event)
{
    formClose();
    event->accept();
}

void TToCrewmintMainFrm::formDestroy()
{
    try {
        db::Session::defaultSession().close();
        db::Session::defaultSession().dropConnections();
    } catch (...) {
        // The session's own failures do not stop the program from ending.
    }
    if (AppRec.myTemp != AppRec.SystemTemp) {
        removeFilesMatching(AppRec.myTemp + QStringLiteral("/*.*"));
        debugLog(QStringLiteral("Flushed myTemp ") + AppRec.myTemp);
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
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        startUp();
}

void TToCrewmintMainFrm::startUp()
{
    if (!isVisible())
        return;
    if (m_firstActivation) {
        m_firstActivation = false;
        debugLog(QStringLiteral(">>---Activating  ") + getProductInfo());
        debugLog(QStringLiteral("myTemp             = ") + AppRec.myTemp);
        setSessionNetFileDir();
        setSessionPrivateDir(AppRec.myPriv);
        if (m_dialogs.about)
            m_dialogs.about->startUp();
        showSplashTexts();
        if (m_dialogs.login && m_dialogs.openProject)
            loginAndSelectProject(m_arguments, *m_dialogs.login, *m_dialogs.openProject);
        doOpen();
    }
    refreshInbox();
}

void TToCrewmintMainFrm::showSplashTexts()
{
    SplashPanel->setMyLogo(QPixmap(QStringLiteral(":/logo.png")));
    SplashPanel->setMyTitle(TVersionInfo::value(QStringLiteral("FileDescription")));
    SplashPanel->setMyCopyright(TVersionInfo::value(QStringLiteral("LegalCopyright")));
    SplashPanel->setMyVersion(QStringLiteral("Version ") + TVersionInfo::value(QStringLiteral("FileVersion")));
    SplashPanel->layoutPass();
}

void TToCrewmintMainFrm::refreshInbox()
{
    if (AppRec.Inbox.isEmpty())
        AppRec.Inbox = defaultInboxFolder();
    if (!folderExists(AppRec.Inbox))
        makeFolder(AppRec.Inbox);
    Shell_ListView->showFolder(AppRec.Inbox);
    pnlFileHeader->setText(AppRec.Inbox);
}

void TToCrewmintMainFrm::doOpen()
{
    const db::TableReadScope reads; // the phase list, the grid and the change marks read each table once
    PageControl1->setCurrentIndex(0);
    DBGridItems->closeItems();
    writeSettings();
    const TOpenRec rec = m_dialogs.openProject ? m_dialogs.openProject->OpenRec : TOpenRec();
    if (rec.Found) {
        takeOpenProject(rec);
        doPhaseChecklist();
        debugLog(QStringLiteral("Project Open       = ") + QuarvexRec.ProjectName);
        refreshItems();
    }
    reloadPhaseList();
}

void TToCrewmintMainFrm::reloadPhaseList()
{
    const db::TableReadScope reads; // the phase list and the change marks read each table once
    if (QuarvexRec.ProjectOpen) {
        showNotebookPage(QStringLiteral("Export"));
        setWindowTitle(QStringLiteral("ToCrewmint - [") + folderDrive(QuarvexRec.ProjectPath) + QStringLiteral("] ") +
                       QuarvexRec.ProjectName);
        EditJobNo->setText(AppRec.JOBNUMBER);
        showStatus(0,
                   QStringLiteral("Project ") + QuarvexRec.ProjectName + QStringLiteral(" Active, select for export."));
        doPhaseChecklist();
        markChangedPhases(); // here, not with each filling: an opening fills the list twice
        setButtons(true);
    } else {
        CheckListPhase->clearPhases();
        DBGridItems->hideItems();
        showNotebookPage(QStringLiteral("Splash"));
        setWindowTitle(QStringLiteral("ToCrewmint Builder - <no project active>"));
        showStatus(0, QStringLiteral("Project Not Active."));
        setButtons(false);
    }
    showStatus(2, AppRec.INCMILELOG || AppRec.INCREFLOG ? QStringLiteral("LOG=ON") : QStringLiteral("LOG=OFF"));
}

void TToCrewmintMainFrm::refreshRecentProjects()
{
    for (int n = 5; n >= 1; --n)
        setMRU(QStringLiteral("&%1 ").arg(n), QuarvexRec.MRU[n], FileMRU[n - 1]);
}

void TToCrewmintMainFrm::setMRU(const QString &prefix, QString name, QAction *item)
{
    if (name.isEmpty())
        name = QStringLiteral("No Project");
    item->setText(prefix + name);
    const bool none = name == QLatin1String("No Project");
    item->setVisible(!none);
    if (!none)
        item->setEnabled(isProjectHere(name));
}

void TToCrewmintMainFrm::mnuFileOpenClick()
{
    if (m_dialogs.openProject && Ui::current().showModal(m_dialogs.openProject) == QDialog::Accepted)
        doOpen();
    else
        reloadPhaseList();
}

void TToCrewmintMainFrm::menuFileMRUClick(int entry)
{
    // The caption without its three-character prefix, at most 100 characters.
    const QString title = FileMRU[entry - 1]->text().mid(3, 100);
    if (m_dialogs.openProject)
        getProject(title, m_dialogs.openProject->OpenRec);
    doOpen();
}

void TToCrewmintMainFrm::mnuAboutClick()
{
    if (m_dialogs.about)
        Ui::current().showModal(m_dialogs.about);
}

void TToCrewmintMainFrm::mnuEditPrefClick()
{
    if (!m_dialogs.preferences)
        return;
    if (editPreferences(*m_dialogs.preferences).inboxSet)
        refreshInbox();
    reloadPhaseList();
}

void TToCrewmintMainFrm::doPhaseChecklist()
{
    setButtons(true);
    showStatus(0, QStringLiteral("DoPhaseChecklist"));
    fillPhaseList();
    AppRec.ExportList = rebuildExportList(CheckListPhase->phaseEntries());
}

void TToCrewmintMainFrm::fillPhaseList()
{
    CheckListPhase->clearPhases();
    if (!QuarvexRec.ProjectOpen)
        return;
    AppRec.ExportList.clear();
    const PhaseLoad load = loadProjectPhases(QuarvexRec.ProjectPath, AppRec.donePhases);
    CheckListPhase->showPhases(load.phases);
    sizePhaseList();
    if (!load.ok()) {
        Ui::current().warn(QStringLiteral("Table open error @ ") + QuarvexRec.ProjectPath +
                           QStringLiteral("\r\n\r\n Check path in Edit|Preferences"));
        QuarvexRec.ProjectOpen = false;
        setButtons(false);
    }
}

// The width the user left the phase list at, else as wide as its entries, up to half the page.
void TToCrewmintMainFrm::sizePhaseList()
{
    const int total = Splitter1->isVisible() ? Splitter1->width() : width();
    const int entries = CheckListPhase->sizeHintForColumn(0) + 2 * CheckListPhase->frameWidth() +
                        CheckListPhase->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int wanted = AppRec.PHASELISTWIDTH > 0 ? AppRec.PHASELISTWIDTH : std::clamp(entries, 200, total / 2);
    Splitter1->setSizes({wanted, std::max(1, total - wanted)});
}

void TToCrewmintMainFrm::tbSelectAllClick() { CheckListPhase->tickAll(); }

void TToCrewmintMainFrm::tbClearAllClick() { CheckListPhase->clearTicks(); }

void TToCrewmintMainFrm::refreshItems()
{
    AppRec.ExportList = rebuildExportList(CheckListPhase->phaseEntries());
    const QString filter = buildPhaseFilter(AppRec.ExportList);
    tbExportCrew->setEnabled(false);
    const QString idle =
        QStringLiteral("Project ") + QuarvexRec.ProjectName + QStringLiteral(" Active, select for export.");
    if (filter.isEmpty()) {
        DBGridItems->hideItems();
        showStatus(0, idle);
        return;
    }
    try {
        const LabourSums sums = DBGridItems->showItems(QuarvexRec.ProjectPath, filter);
        formResize();
        if (sums.rows == 0) {
            showStatus(0, idle);
        } else {
            showStatus(0, itemsStatusText(sums, QuarvexRec.Labels.Labor1, QuarvexRec.Labels.Labor2));
            tbExportCrew->setEnabled(true);
        }
    } catch (const db::DbError &e) {
        Ui::current().inform(QStringLiteral("Open error: ") + e.message());
    }
}

void TToCrewmintMainFrm::showProgressRange(int maximum)
{
    pbStatus->setRange(0, maximum);
    pbStatus->setValue(0);
}

void TToCrewmintMainFrm::tbExportCrewClick()
{
    pbStatus->setValue(0);
    if (!AppRec.showActivity && !AppRec.showMaterial) {
        Ui::current().inform(QStringLiteral("Both Activities and Materials have been disabled"));
        mnuEditPrefClick();
        return;
    }
    AppRec.JOBNUMBER = EditJobNo->text();
    QVector<PhaseEntry> entries = CheckListPhase->phaseEntries();
    AppRec.ExportList = rebuildExportList(entries);
    if (AppRec.ExportList.isEmpty()) {
        // Grey boxes set by hand are still recorded as done.
        AppRec.donePhases = markExportedPhases(entries);
        Ui::current().inform(
            QStringLiteral("No items selected\r\n - grey checkmarks are complete\r\n - white boxes are unselected"));
        refreshItems();
        return;
    }
    if (!m_exportCommand)
        return;
    QCoreApplication::processEvents();
    m_exportCommand->run(exportRequestFromSettings(), entries);
    markChangedPhases();
    refreshItems();
}

void TToCrewmintMainFrm::markChangedPhases()
{
    if (!QuarvexRec.ProjectOpen) // the phases could not be read
        return;
    CheckListPhase->markChangedPhases(changedDonePhases(exportRequestFromSettings(), CheckListPhase->phaseEntries()));
    sizePhaseList();
}

void TToCrewmintMainFrm::tbPreviewClick()
{
    AppRec.JOBNUMBER = EditJobNo->text();
    AppRec.ExportList = rebuildExportList(CheckListPhase->phaseEntries());
    const RowsPreview preview = previewRows(exportRequestFromSettings());
    TExportPreviewFrm dialog(this);
    dialog.showPreview(preview.rows, preview.changes);
    Ui::current().showModal(&dialog);
}

void TToCrewmintMainFrm::mnuFileHistoryClick()
{
    TExportHistoryFrm dialog(this);
    try {
        dialog.showRuns(ExportHistory(historyFilePath()).runs({}));
    } catch (const db::DbError &e) {
        Ui::current().warn(e.message());
        return;
    }
    Ui::current().showModal(&dialog);
}

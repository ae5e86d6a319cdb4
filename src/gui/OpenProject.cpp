/*
 * Builds the open-project dialog in code: a folder strip, a title-search strip, the project grid
 * over qryProjects and an Open/Cancel strip, with the children placed by hand in formResize. Each
 * showing refills the folder list and reopens the catalogue. A folder change is checked first; it
 * then sets the context's data path, emits dataFolderChanged and reopens the catalogue there. Open
 * copies the current project into OpenRec and accepts, and every close shuts the query through
 * done.
 */
#include "gui/OpenProject.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "env/SessionFolders.h"
#include "gui/DialogFrame.h"
#include "gui/MySortGrid.h"
#include "paradox/DbError.h"
#include "platform/Folders.h"
#include "platform/Ui.h"
#include "sql/DatasetModel.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const int StripHeight = 28;

void report(const QString &text)
{
    Ui::current().inform(text);
    debugLog(text);
}

// Trailing slashes are stripped, but a lone slash is kept: "/data//" becomes "/data", and "/"
// stays as it is.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Black text; white on the selected row; the tooltip colour on every fourth row in view.
CellColors catalogueCellColors(const QString &, bool highlighted, int rowInView)
{
    if (highlighted)
        return {Qt::white, QColor()};
    // rowInView counts from the top of the view, so the 4th, 8th, 12th… rows in view are banded,
    // and the bands keep their place on screen while scrolling.
    const bool banded = (rowInView + 1) % 4 == 0;
    return {Qt::black, banded ? QPalette().color(QPalette::ToolTipBase) : QColor(Qt::white)};
}

} // namespace

TOpenProjectFrm::TOpenProjectFrm(QuarvexContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("OpenProjectFrm"));
    useSystemMenuOnly(*this);
    setWindowTitle(QStringLiteral("Select Project to Open"));
    resize(600, 600);

    m_topStrip = new QWidget;
    m_topStrip->setFixedHeight(StripHeight);
    cbDirPath = new QComboBox(m_topStrip);
    cbDirPath->setObjectName(QStringLiteral("cbDirPath"));
    cbDirPath->setEditable(true);
    // Typed text is never added as an item; cbDirPathChange checks each edit and puts the current
    // folder back when the check fails.
    cbDirPath->setInsertPolicy(QComboBox::NoInsert);
    cbDirPath->setToolTip(QStringLiteral("Other projects spaces"));
    cbDirPath->setStyleSheet(QStringLiteral("QComboBox { background: #c0dcc0; }"));
    cbDirPath->move(4, 2);
    btnBrowsePath = new QToolButton(m_topStrip);
    btnBrowsePath->setObjectName(QStringLiteral("btnBrowsePath"));
    btnBrowsePath->setText(QStringLiteral("..."));
    btnBrowsePath->setToolTip(QStringLiteral("Choose a quarvex data folder"));
    btnBrowsePath->setFixedSize(24, 20);
    connect(btnBrowsePath, &QToolButton::clicked, this, &TOpenProjectFrm::btnBrowsePathClick);
    btnAddPath = new QPushButton(QStringLiteral("+"), m_topStrip);
    btnAddPath->setFixedSize(20, 20);
    btnAddPath->setEnabled(false);
    // textEdited fires only on user edits, not on setEditText, so the program's own text changes
    // do not run the check again; a pick from the list comes through activated.
    connect(cbDirPath->lineEdit(), &QLineEdit::textEdited, this, &TOpenProjectFrm::cbDirPathChange);
    connect(cbDirPath, &QComboBox::activated, this, [this](int index) { cbDirPathChange(cbDirPath->itemText(index)); });

    m_searchStrip = new QWidget;
    m_searchStrip->setFixedHeight(StripHeight);
    wwDBLookupCombo = new QComboBox(m_searchStrip);
    wwDBLookupCombo->setObjectName(QStringLiteral("wwDBLookupCombo"));
    wwDBLookupCombo->setEditable(true);
    wwDBLookupCombo->setInsertPolicy(QComboBox::NoInsert);
    wwDBLookupCombo->setToolTip(QStringLiteral("Incremental title search"));
    // Inline completion fills in the rest of a matching title while the user types, from the list
    // that fillTitleSearch fills.
    wwDBLookupCombo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    wwDBLookupCombo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    wwDBLookupCombo->move(4, 2);
    connect(wwDBLookupCombo->lineEdit(), &QLineEdit::textEdited, this, &TOpenProjectFrm::titleSearch);
    connect(wwDBLookupCombo, &QComboBox::activated, this,
            [this](int index) { titleSearch(wwDBLookupCombo->itemText(index)); });

    dbGridProjects = new TMySortGrid;
    dbGridProjects->setObjectName(QStringLiteral("dbGridProjects"));
    // Each of the three catalogue fields is given a column title and a width, from which the grid
    // sizes its columns when the model is set.
    m_model = new db::DatasetModel(qryProjects,
                                   {{QStringLiteral("LongName"), QStringLiteral("Project Title"), 40},
                                    {QStringLiteral("ShortName"), QStringLiteral("Folder"), 20},
                                    {QStringLiteral("Modified"), QStringLiteral("Last Modified"), 16}},
                                   this);
    dbGridProjects->setModel(m_model);
    dbGridProjects->setDefaultSortAscending(true);
    dbGridProjects->setFillFullWidth(true);
    dbGridProjects->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbGridProjects->setCellColorHook(catalogueCellColors);
    // A double-click opens the project, as the Open button does.
    connect(dbGridProjects, &QAbstractItemView::doubleClicked, this, &TOpenProjectFrm::btnOkClick);

    m_bottomStrip = new QWidget;
    m_bottomStrip->setFixedHeight(StripHeight + 8);
    btnOk = new QPushButton(QStringLiteral("&Open"), m_bottomStrip);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), m_bottomStrip);
    for (QPushButton *button : {btnOk, btnCancel})
        button->move(0, 4);
    connect(btnOk, &QPushButton::clicked, this, &TOpenProjectFrm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topStrip);
    layout->addWidget(m_searchStrip);
    layout->addWidget(dbGridProjects, 1);
    layout->addWidget(m_bottomStrip);
    setTabOrder(cbDirPath, wwDBLookupCombo);
    setTabOrder(wwDBLookupCombo, dbGridProjects);
    setTabOrder(dbGridProjects, btnOk);
    setTabOrder(btnOk, btnCancel);
}

TOpenProjectFrm::~TOpenProjectFrm() { dbGridProjects->setModel(nullptr); }

void TOpenProjectFrm::showEvent(QShowEvent *event)
{
    // startUp runs before the base showEvent, so the catalogue is open and LocateName located as
    // the dialog is shown.
    startUp();
    QDialog::showEvent(event);
}

void TOpenProjectFrm::startUp()
{
    fillFolderList();
    openCatalogue();
}

void TOpenProjectFrm::fillFolderList()
{
    // Signals are blocked so that clearing and refilling the list reaches no connected slot.
    const QSignalBlocker blocker(cbDirPath);
    cbDirPath->clear();
    const QString current = m_context.dataPath;
    QString error;
    QStringList folders = readDataPathList(m_context.userName, error);
    if (!error.isEmpty())
        Ui::current().error(error);
    // The current folder is appended when the saved list lacks it, so lastIndexOf always finds it;
    // a read error is shown, but the list is still filled.
    if (!folders.contains(current))
        folders << current;
    cbDirPath->addItems(folders);
    cbDirPath->setCurrentIndex(int(folders.lastIndexOf(current)));
    cbDirPath->setEditText(current);
}

void TOpenProjectFrm::openCatalogue()
{
    try {
        clearOpenRec(OpenRec);
        prepareCatalogue(qryProjects, m_context.dataPath);
        // Any earlier sort arrow is dropped because the catalogue statement is set afresh.
        dbGridProjects->forgetSort();
        qryProjects.open();
        wwDBLookupCombo->setEnabled(true);
        fillTitleSearch();
        btnOk->setEnabled(qryProjects.recordCount() > 0);
        // The project whose title is LocateName, case ignored, becomes current, and the grid
        // follows it.
        qryProjects.locate(QStringLiteral("LongName"), LocateName, Qt::CaseInsensitive);
        dbGridProjects->showCurrentRecord();
        dbGridProjects->setFocus();
    } catch (const db::DbError &e) {
        // After an engine error, Open and the search are disabled and the dialog stays open with
        // the message.
        btnOk->setEnabled(false);
        wwDBLookupCombo->setEnabled(false);
        report(QStringLiteral("Error - OpenActivate \r\n") + qryProjects.databaseName() + QStringLiteral("\r\n") +
               e.message());
    }
}

// The titles come from the open catalogue; a keystroke never reads the table again.
void TOpenProjectFrm::fillTitleSearch()
{
    const QSignalBlocker blocker(wwDBLookupCombo);
    wwDBLookupCombo->clear();
    const int title = qryProjects.fieldIndex(QStringLiteral("LongName"));
    QStringList titles;
    titles.reserve(qryProjects.recordCount());
    for (int row = 0; row < qryProjects.recordCount(); ++row)
        titles << qryProjects.valueAt(row, title).toString();
    wwDBLookupCombo->addItems(titles);
    wwDBLookupCombo->setCurrentIndex(-1);
}

void TOpenProjectFrm::titleSearch(const QString &typed)
{
    // Empty text moves nothing. The first title in the current row order that starts with the text
    // wins, so typing "ma" picks "Main Street" before a later "map".
    if (!qryProjects.isOpen() || typed.isEmpty())
        return;
    const int title = qryProjects.fieldIndex(QStringLiteral("LongName"));
    for (int row = 0; row < qryProjects.recordCount(); ++row) {
        if (qryProjects.valueAt(row, title).toString().startsWith(typed, Qt::CaseInsensitive)) {
            qryProjects.moveTo(row);
            dbGridProjects->showCurrentRecord();
            return;
        }
    }
}

void TOpenProjectFrm::cbDirPathChange(const QString &text)
{
    // The folder must hold both System and Projects. Otherwise a warning is shown, the edit text
    // goes back to the current data path, and that path stays unchanged.
    const QString candidate = withoutTrailingSlash(text);
    if (!folderExists(candidate + QStringLiteral("/System")) ||
        !folderExists(candidate + QStringLiteral("/Projects"))) {
        const QString warning = candidate + QStringLiteral("/System;/Projects does not exist.");
        Ui::current().warn(warning);
        debugLog(warning);
        const QSignalBlocker blocker(cbDirPath);
        cbDirPath->setEditText(m_context.dataPath);
        return;
    }
    // The path changes and dataFolderChanged is emitted before the catalogue opens, so listeners
    // hear of the switch even when the open below fails.
    m_context.dataPath = candidate;
    emit dataFolderChanged();
    // A failure to set the session folder is shown but does not stop the switch.
    if (const QString failure = setSessionNetFileDir(m_context.dataPath); !failure.isEmpty())
        Ui::current().error(failure);
    try {
        prepareCatalogue(qryProjects, m_context.dataPath);
        dbGridProjects->forgetSort();
        qryProjects.open();
        fillTitleSearch();
        dbGridProjects->showCurrentRecord();
    } catch (const db::DbError &e) {
        report(QStringLiteral("Error 01 opening ") + qryProjects.databaseName() + QStringLiteral("\r\n") + e.message());
        // An engine error here closes the dialog by reject, unlike at start-up, where the dialog
        // stays open.
        reject();
    }
}

void TOpenProjectFrm::btnBrowsePathClick()
{
    QFileDialog browser(this, QStringLiteral("Choose the quarvex data folder"), m_context.dataPath);
    browser.setObjectName(QStringLiteral("DataFolderBrowser"));
    browser.setFileMode(QFileDialog::Directory);
    browser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (Ui::current().showModal(&browser) != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return;
    const QString chosen = browser.selectedFiles().constFirst();
    {
        // The text is set with signals blocked; the chosen folder then goes through the same check
        // as a typed one.
        const QSignalBlocker blocker(cbDirPath);
        cbDirPath->setEditText(chosen);
    }
    cbDirPathChange(chosen);
}

void TOpenProjectFrm::btnOkClick()
{
    // The current record's project is copied into OpenRec before the query is closed.
    getProjectData(qryProjects, m_context.dataPath, OpenRec);
    qryProjects.close();
    accept();
}

void TOpenProjectFrm::done(int result)
{
    // Every close, by accept or by reject, shuts the catalogue query.
    qryProjects.close();
    QDialog::done(result);
}

void TOpenProjectFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    formResize();
}

void TOpenProjectFrm::formResize()
{
    // The strips are laid out right to left: the + button, then the browse button, and the folder
    // list takes the rest. The search box matches the folder list's width, and Cancel sits at the
    // right with Open before it.
    btnAddPath->move(m_topStrip->width() - btnAddPath->width() - 4, 4);
    btnBrowsePath->move(btnAddPath->x() - btnBrowsePath->width() - 4, 4);
    cbDirPath->resize(btnBrowsePath->x() - 8, 24);
    wwDBLookupCombo->resize(cbDirPath->width(), 24);
    btnCancel->move(m_bottomStrip->width() - btnCancel->width() - 8, btnCancel->y());
    btnOk->move(btnCancel->x() - btnOk->width() - 4, btnOk->y());
}

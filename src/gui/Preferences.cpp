/*
 * Builds the preferences dialog in code: a header, four tabs (export folder and row kinds, two
 * grouping levels with previews, logging) and OK/Cancel. Every showing reloads the controls from
 * the settings through startUp, and values() reads them back. The only state the dialog keeps
 * besides its widgets is the project path that fillPreview reads. editPreferences writes and
 * re-reads the settings, shows the dialog, then on OK applies its values and writes and re-reads
 * again. The milestone captions are filled once, in formCreate, from the labels given at
 * construction.
 */
#include "gui/Preferences.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "export/GroupPreview.h"
#include "gui/Contrast.h"
#include "gui/DialogFrame.h"
#include "platform/AppLocations.h"
#include "platform/Folders.h"
#include "platform/Ui.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shown as the memo's placeholder, which appears only while the memo holds no text.
const QString noProjectText = QStringLiteral("No project is open: open one to see its groups here.");
const QString noGroupsText = QStringLiteral("The open project has no groups at this level.");

// Checks the button of an item index; any other index leaves none checked.
void setItemIndex(QButtonGroup *group, int index)
{
    // Blocked so that setting the buttons does not run the preview refresh through idToggled;
    // startUp calls the refresh itself afterwards.
    const QSignalBlocker blocker(group);
    // An exclusive group will not uncheck its checked button, so exclusivity is off while the ids
    // are compared; for an index of 5 or -1 every button ends unchecked.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(group->id(button) == index);
    group->setExclusive(true);
}

// A memo that shows text it does not let anyone edit, greyed like a disabled
// one but still scrollable.
QPlainTextEdit *previewMemo(const QString &name)
{
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(name);
    memo->setReadOnly(true);
    // NoFocus keeps the memo out of keyboard focus, so it is not part of the chain built in
    // setTabOrder.
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette palette = memo->palette();
    // Base takes the window colour so the memo looks disabled; the text takes the disabled text
    // colour, passed through readableOn against that background.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    palette.setColor(QPalette::Text,
                     readableOn(palette.color(QPalette::Window), palette.color(QPalette::Disabled, QPalette::Text)));
    memo->setPalette(palette);
    return memo;
}
} // namespace

TPreferencesFrm::TPreferencesFrm(const AppSettings &settings, const QuarvexLabels &labels, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_labels(labels)
{
    setObjectName(QStringLiteral("PreferencesFrm"));
    useSystemMenuOnly(*this);
    setWindowTitle(QStringLiteral("Edit ToCrewmint Preferences"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(buildHeader());
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildExportTab(), QStringLiteral("Export"));
    PageControl1->addTab(
        buildGroupingTab(GroupKind::Tasks, QStringLiteral("Labor grouping"), QStringLiteral("Labor task")),
        QStringLiteral("Tasks"));
    PageControl1->addTab(
        buildGroupingTab(GroupKind::Materials, QStringLiteral("Material grouping"), QStringLiteral("Material item")),
        QStringLiteral("Materials"));
    PageControl1->addTab(buildLoggingTab(), QStringLiteral("Logging"));
    auto *pages = new QHBoxLayout;
    pages->setContentsMargins(8, 8, 8, 0);
    pages->addWidget(PageControl1);
    layout->addLayout(pages, 1);
    layout->addWidget(buildButtons());
    // Made default once inside the dialog, so that the dialog keeps it as its default button
    // and gives the default back to it whenever another button loses the focus.
    btnOk->setDefault(true);
    // Runs after every tab is built, since the chain reaches widgets on all four tabs and the two
    // buttons.
    setTabOrder();

    // DontUseNativeDialog makes it Qt's own dialog widget; with Directory mode and ShowDirsOnly
    // only a folder can be chosen.
    StBrowser1 = new QFileDialog(this);
    StBrowser1->setObjectName(QStringLiteral("StBrowser1"));
    StBrowser1->setFileMode(QFileDialog::Directory);
    StBrowser1->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);

    // At least 592 by 366 and never smaller than the layout needs, then fixed so the dialog cannot
    // be resized.
    setFixedSize(sizeHint().expandedTo(QSize(592, 366)));
    // Needs comboMiles, which buildLoggingTab made above.
    formCreate();
}

QWidget *TPreferencesFrm::buildHeader()
{
    pnlHeader = new QLabel(QStringLiteral("Please provide Export settings:"));
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFixedHeight(40);
    pnlHeader->setIndent(8);
    pnlHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = pnlHeader->font();
    font.setBold(true);
    font.setPixelSize(16);
    pnlHeader->setFont(font);
    pnlHeader->setAutoFillBackground(true);
    QPalette palette = pnlHeader->palette();
    // The header background is the style's dark colour passed through darkenedForText for white
    // text, which the next line sets.
    palette.setColor(QPalette::Window, darkenedForText(palette.color(QPalette::Dark), Qt::white));
    palette.setColor(QPalette::WindowText, Qt::white);
    pnlHeader->setPalette(palette);
    return pnlHeader;
}

QWidget *TPreferencesFrm::buildExportTab()
{
    tsExport = new QWidget;
    tsExport->setObjectName(QStringLiteral("tsExport"));
    sbInbox = new QToolButton;
    sbInbox->setObjectName(QStringLiteral("sbInbox"));
    sbInbox->setText(QStringLiteral("Export Path .."));
    sbInbox->setAutoRaise(true);
    connect(sbInbox, &QToolButton::clicked, this, &TPreferencesFrm::sbInboxClick);
    edtExportHome = new QLineEdit;
    edtExportHome->setObjectName(QStringLiteral("edtExportHome"));
    // Where the default inbox lies follows the rule of the settings' folders; the user should not have to guess.
    edtExportHome->setToolTip(QStringLiteral("Default inbox: ") + defaultInboxFolder());
    // The placeholder shows while the field is empty, and an empty field is what values() hands
    // back as exportHome.
    edtExportHome->setPlaceholderText(defaultInboxFolder());
    auto *folder = new QHBoxLayout;
    folder->addWidget(sbInbox);
    folder->addWidget(edtExportHome, 1);

    gbCSV = new QGroupBox(QStringLiteral("CSV Include inclusion"));
    cbHeader = new QCheckBox(QStringLiteral("Header"));
    cbActivity = new QCheckBox(QStringLiteral("Activity"));
    cbMaterial = new QCheckBox(QStringLiteral("Material"));
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    cbActivity->setObjectName(QStringLiteral("cbActivity"));
    cbMaterial->setObjectName(QStringLiteral("cbMaterial"));
    auto *include = new QVBoxLayout(gbCSV);
    for (QCheckBox *box : {cbHeader, cbActivity, cbMaterial})
        include->addWidget(box);
    auto *csvRow = new QHBoxLayout;
    csvRow->addWidget(gbCSV);
    csvRow->addStretch(1);

    auto *layout = new QVBoxLayout(tsExport);
    layout->addLayout(folder);
    layout->addLayout(csvRow);
    layout->addStretch(1);
    return tsExport;
}

QWidget *TPreferencesFrm::buildGroupingTab(GroupKind kind, const QString &caption, const QString &itemCaption)
{
    // One builder serves both grouping tabs: kind chooses the object names and which members and
    // slot receive the widgets.
    const bool tasks = kind == GroupKind::Tasks;
    auto *tab = new QWidget;
    tab->setObjectName(tasks ? QStringLiteral("tsTasks") : QStringLiteral("tsMaterials"));
    auto *group = new QGroupBox(caption);
    group->setObjectName(tasks ? QStringLiteral("rgTasks") : QStringLiteral("rgMaterials"));
    // Parented to the group box so it is deleted with it; a QButtonGroup is not a widget and goes
    // in no layout.
    auto *items = new QButtonGroup(group);
    auto *buttons = new QVBoxLayout;
    // Button ids 0, 1 and 2 are the levels Library, Category and item; values() hands checkedId
    // back, which is -1 when none is checked.
    const QStringList captions = {QStringLiteral("Library"), QStringLiteral("Category"), itemCaption};
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions[i]);
        items->addButton(button, i);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    QPlainTextEdit *memo = previewMemo(tasks ? QStringLiteral("memoTasks") : QStringLiteral("memoMaterials"));
    auto *inside = new QHBoxLayout(group);
    inside->addLayout(buttons);
    inside->addWidget(memo, 1);
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(group);

    if (tasks) {
        // Kept in members because setTabOrder, startUp and values() reach the controls through
        // them.
        tsTasks = tab, rgTasks = group, rgTasksItems = items, memoTasks = memo;
        // idToggled fires for the button turned off and for the one turned on; only the "on" call
        // refreshes, so one click loads one preview.
        connect(items, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                rgTasksClick();
        });
    } else {
        tsMaterials = tab, rgMaterials = group, rgMaterialsItems = items, memoMaterials = memo;
        connect(items, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                rgMaterialsClick();
        });
    }
    return tab;
}

QWidget *TPreferencesFrm::buildLoggingTab()
{
    tsLogging = new QWidget;
    tsLogging->setObjectName(QStringLiteral("tsLogging"));
    gbTags = new QGroupBox(QStringLiteral("Log type"));
    cbIncMileLog = new QCheckBox(QStringLiteral("Include Milstone logging"));
    cbIncMileLog->setObjectName(QStringLiteral("cbIncMileLog"));
    // Keeps the milestone combo enabled only while this box is ticked.
    connect(cbIncMileLog, &QCheckBox::toggled, this, &TPreferencesFrm::cbIncMileLogClick);
    comboMiles = new QComboBox;
    comboMiles->setObjectName(QStringLiteral("comboMiles"));
    cbIncRefLog = new QCheckBox(QStringLiteral("Include Reference field logging"));
    cbIncRefLog->setObjectName(QStringLiteral("cbIncRefLog"));
    auto *miles = new QHBoxLayout;
    // Indented 20 pixels to sit under its check box.
    miles->setContentsMargins(20, 0, 0, 0);
    miles->addWidget(comboMiles);
    miles->addStretch(1);
    auto *tags = new QVBoxLayout(gbTags);
    tags->addWidget(cbIncMileLog);
    tags->addLayout(miles);
    tags->addWidget(cbIncRefLog);
    auto *tagsRow = new QHBoxLayout;
    tagsRow->addWidget(gbTags);
    tagsRow->addStretch(1);
    auto *layout = new QVBoxLayout(tsLogging);
    layout->addLayout(tagsRow);
    layout->addStretch(1);
    return tsLogging;
}

QWidget *TPreferencesFrm::buildButtons()
{
    btnOk = new QPushButton(QStringLiteral("&Ok"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addStretch(1);
    layout->addWidget(btnOk);
    layout->addWidget(btnCancel);
    return row;
}

void TPreferencesFrm::setTabOrder()
{
    // The pages first, each top to bottom, then the two buttons.
    QWidget::setTabOrder(PageControl1, sbInbox);
    // Takes the radio buttons by the ids 0 to 2 that buildGroupingTab gave them.
    const QList<QWidget *> chain = {sbInbox,
                                    edtExportHome,
                                    cbHeader,
                                    cbActivity,
                                    cbMaterial,
                                    rgTasksItems->button(0),
                                    rgTasksItems->button(1),
                                    rgTasksItems->button(2),
                                    rgMaterialsItems->button(0),
                                    rgMaterialsItems->button(1),
                                    rgMaterialsItems->button(2),
                                    cbIncMileLog,
                                    comboMiles,
                                    cbIncRefLog,
                                    btnOk,
                                    btnCancel};
    // Each call links one widget to the next, so focus moves in list order.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TPreferencesFrm::formCreate()
{
    // The captions known now stay for the dialog's lifetime.
    comboMiles->clear();
    // Captions 1 to 8 become items 0 to 7, so a combo index is the caption number minus one: index
    // 0 shows Mile[1].
    for (int i = 1; i <= 8; ++i)
        comboMiles->addItem(m_labels.Mile[i]);
    comboMiles->setCurrentIndex(0);
}

void TPreferencesFrm::showEvent(QShowEvent *event)
{
    // Refills the controls before the dialog appears, so every opening starts from the stored
    // settings and a Cancel leaves nothing behind.
    startUp();
    // Centred on the window it is opened from.
    const QWidget *over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // Not moved when there is nothing to centre on, or when the only window found is this dialog
    // itself.
    if (over && over != this)
        move(over->geometry().center() - rect().center());
    QDialog::showEvent(event);
    // Focus goes to OK once the dialog is shown, so Enter accepts at once.
    btnOk->setFocus();
}

void TPreferencesFrm::startUp()
{
    PageControl1->setCurrentIndex(0); // every showing starts on the export page
    const PreferenceValues values = preferenceValues(m_settings);
    edtExportHome->setText(values.exportHome);
    cbHeader->setChecked(values.showHeader);
    cbActivity->setChecked(values.showActivity);
    cbMaterial->setChecked(values.showMaterial);
    // setItemIndex blocks the group's signals, so the preview is refilled by the call that
    // follows.
    setItemIndex(rgTasksItems, values.collapseTasks);
    rgTasksClick();
    setItemIndex(rgMaterialsItems, values.collapseMaterials);
    rgMaterialsClick();
    cbIncMileLog->setChecked(values.incMileLog);
    cbIncRefLog->setChecked(values.incRefLog);
    // An index outside 0 to count-1 leaves no milestone chosen (-1): with 8 captions, an index of
    // 8 gives -1.
    comboMiles->setCurrentIndex(values.mileIndex >= 0 && values.mileIndex < comboMiles->count() ? values.mileIndex
                                                                                                : -1);
    // Called directly because setChecked emits toggled only when the state changes; an unchanged
    // box would otherwise keep the combo's enabled state from the last showing.
    cbIncMileLogClick();
}

PreferenceValues TPreferencesFrm::values() const
{
    PreferenceValues values;
    values.exportHome = edtExportHome->text();
    values.showHeader = cbHeader->isChecked();
    values.showActivity = cbActivity->isChecked();
    values.showMaterial = cbMaterial->isChecked();
    // checkedId is -1 when no radio button is checked, as after setItemIndex with an out-of-range
    // index.
    values.collapseTasks = rgTasksItems->checkedId();
    values.collapseMaterials = rgMaterialsItems->checkedId();
    values.incMileLog = cbIncMileLog->isChecked();
    values.incRefLog = cbIncRefLog->isChecked();
    values.mileIndex = comboMiles->currentIndex();
    return values;
}

void TPreferencesFrm::cbIncMileLogClick() { comboMiles->setEnabled(cbIncMileLog->isChecked()); }

void TPreferencesFrm::sbInboxClick()
{
    const QString current = edtExportHome->text();
    StBrowser1->setWindowTitle(QStringLiteral("Please locate folder for Crewmint import files"));
    // A typed folder that does not exist starts the browser at the file system root.
    StBrowser1->setDirectory(folderExists(current) ? current : QDir::rootPath());
    if (Ui::current().showModal(StBrowser1) != QDialog::Accepted)
        return;
    // In Directory mode the first selected entry is the chosen folder; an empty list leaves the
    // field as it was.
    const QStringList chosen = StBrowser1->selectedFiles();
    if (!chosen.isEmpty())
        edtExportHome->setText(chosen.first());
}

void TPreferencesFrm::rgTasksClick() { fillPreview(GroupKind::Tasks, rgTasksItems, memoTasks); }

void TPreferencesFrm::rgMaterialsClick() { fillPreview(GroupKind::Materials, rgMaterialsItems, memoMaterials); }

void TPreferencesFrm::fillPreview(GroupKind kind, const QButtonGroup *group, QPlainTextEdit *memo)
{
    memo->clear();
    // With no project path the memo stays empty and the placeholder explains why.
    if (m_projectPath.isEmpty()) {
        memo->setPlaceholderText(noProjectText);
        return;
    }
    // checkedId may be -1 when no button is checked; loadGroupPreview receives it unchanged.
    const GroupPreview preview = loadGroupPreview(kind, group->checkedId(), m_projectPath);
    // On success an empty list shows noGroupsText; on error the placeholder is blank and the error
    // goes to the user and to the debug log.
    memo->setPlaceholderText(preview.error.isEmpty() ? noGroupsText : QString());
    memo->setPlainText(preview.lines.join(QLatin1Char('\n')));
    if (!preview.error.isEmpty()) {
        Ui::current().error(preview.error);
        debugLog(preview.error);
    }
}

namespace {
// Writes the settings and reads them back; a failed write is shown and nothing is read.
void writeAndReread(AppSettings &settings)
{
    // An empty error string means the write succeeded.
    const QString error = writeSettings(settings);
    if (error.isEmpty())
        readSettings(settings);
    else
        Ui::current().error(error);
}
} // namespace

PreferencesOutcome editPreferences(TPreferencesFrm &dialog, AppSettings &settings, const QString &projectPath)
{
    PreferencesOutcome outcome;
    // The values in memory are written and read back before the dialog reads m_settings, so it
    // shows what the file now holds.
    writeAndReread(settings);
    // Set before showing, because showEvent fills the previews from this path.
    dialog.setProjectPath(projectPath);
    outcome.accepted = Ui::current().showModal(&dialog) == QDialog::Accepted;
    if (!outcome.accepted)
        return outcome;
    // Reached only on OK; Cancel returns with accepted false and the dialog's values unused.
    const AppliedPreferences applied = applyPreferenceValues(dialog.values(), settings);
    for (const UserMessage &message : applied.messages)
        Ui::current().show(message);
    // Tells the caller that views of the inbox must be refreshed.
    outcome.inboxSet = applied.inboxSet;
    writeAndReread(settings);
    return outcome;
}

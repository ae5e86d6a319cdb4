// The main window's phase check list: filling it, its three states and Select All / Clear All.

#include "app/ToCrewmintMain.h"
#include "env/QuarvexRec.h"
#include "platform/Ui.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace {

// The last return is reached only for a value outside the enum.
Qt::CheckState checkStateOf(PhaseState state)
{
    switch (state) {
    case PhaseState::White: return Qt::Unchecked;
    case PhaseState::Grey: return Qt::PartiallyChecked;
    case PhaseState::Ticked: return Qt::Checked;
    }
    return Qt::Unchecked;
}

PhaseState phaseStateOf(Qt::CheckState state)
{
    switch (state) {
    case Qt::Unchecked: return PhaseState::White;
    case Qt::PartiallyChecked: return PhaseState::Grey;
    case Qt::Checked: return PhaseState::Ticked;
    }
    return PhaseState::White;
}

} // namespace

// Buttons are enabled before filling because FillPhaseList turns them off again on a load failure.
// Loaded entries are only white or grey, so the rebuilt export list starts empty.
void TToCrewmintMainFrm::DoPhaseChecklist()
{
    SetButtons(true);
    ShowStatus(0, QStringLiteral("DoPhaseChecklist"));
    FillPhaseList();
    AppRec.ExportList = RebuildExportList(phaseEntries());
}

void TToCrewmintMainFrm::clearPhaseList()
{
    m_phases.clear();
    // Blocks the list's signals while it empties, so removing items raises no check-change
    // signals.
    const QSignalBlocker blocker(CheckListPhase);
    CheckListPhase->clear();
}

void TToCrewmintMainFrm::FillPhaseList()
{
    clearPhaseList();
    if (!QuarvexRec.ProjectOpen)
        return;
    AppRec.ExportList.clear();
    const PhaseLoad load = loadProjectPhases(QuarvexRec.ProjectPath, AppRec.MRU_PHASE);
    {
        // Setting the loaded check states with signals blocked keeps them from being taken as user
        // clicks.
        const QSignalBlocker blocker(CheckListPhase);
        for (const PhaseEntry &entry : load.phases) {
            auto *item = new QListWidgetItem(entry.text, CheckListPhase);
            // A user-tristate box steps Unchecked, PartiallyChecked, Checked, the same cycle as
            // nextPhaseState.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
            item->setData(Qt::UserRole, entry.id);
            item->setCheckState(checkStateOf(entry.state));
        }
    }
    // m_phases keeps the loaded entries in list order; phaseEntries pairs them with the widget's
    // items by position.
    m_phases = load.phases;
    // Entries read before the failure stay listed, but the project is marked closed and the
    // buttons are disabled.
    if (!load.ok()) {
        Ui::current().warn(QStringLiteral("Table open error @ ") + QuarvexRec.ProjectPath +
                           QStringLiteral("\r\n\r\n Check path in Edit|Preferences"));
        QuarvexRec.ProjectOpen = false;
        SetButtons(false);
    }
}

QVector<PhaseEntry> TToCrewmintMainFrm::phaseEntries() const
{
    QVector<PhaseEntry> entries = m_phases;
    // Stops at the shorter of the two lists; both are filled in the same order, so index i is the
    // same phase in each.
    for (int i = 0; i < entries.size() && i < CheckListPhase->count(); ++i)
        entries[i].state = phaseStateOf(CheckListPhase->item(i)->checkState());
    return entries;
}

void TToCrewmintMainFrm::setPhaseStates(const QVector<PhaseEntry> &entries)
{
    const QSignalBlocker blocker(CheckListPhase);
    for (int i = 0; i < entries.size() && i < CheckListPhase->count(); ++i)
        CheckListPhase->item(i)->setCheckState(checkStateOf(entries.at(i).state));
}

void TToCrewmintMainFrm::tbSelectAllClick()
{
    QVector<PhaseEntry> entries = phaseEntries();
    // Select All ticks grey (done) phases as well as white ones.
    for (PhaseEntry &entry : entries)
        entry.state = PhaseState::Ticked;
    setPhaseStates(entries);
    RefreshItems();
}

void TToCrewmintMainFrm::tbClearAllClick()
{
    QVector<PhaseEntry> entries = phaseEntries();
    // Clear All unticks only ticked phases; grey ones stay grey.
    for (PhaseEntry &entry : entries)
        if (entry.state == PhaseState::Ticked)
            entry.state = PhaseState::White;
    setPhaseStates(entries);
    RefreshItems();
}

void TToCrewmintMainFrm::CheckListPhaseClickCheck() { RefreshItems(); }

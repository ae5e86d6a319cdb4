/*
 * Shows phase entries as a tristate checklist and converts each box's check state to a PhaseState
 * and back. Rows pair with m_phases by index. Filling, restyling and re-ticking all run with
 * signals blocked, so ticksChanged fires only for a user's click (through itemChanged) or once
 * from tickAll or clearTicks. phaseEntries returns the stored entries with the states the boxes
 * show now. markChangedPhases rebuilds texts and tooltips from the stored texts, so a new marking
 * replaces the previous one.
 */
#include "gui/PhaseChecklistPanel.h"

#include <QSignalBlocker>

namespace {

// Grey maps to the partial state, so a tristate box can show all three phase states.
Qt::CheckState checkStateOf(PhaseState state)
{
    switch (state) {
    case PhaseState::White: return Qt::Unchecked;
    case PhaseState::Grey: return Qt::PartiallyChecked;
    case PhaseState::Ticked: return Qt::Checked;
    }
    // Reached only for a value outside the three listed cases, which then shows as white.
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

TPhaseChecklistPanel::TPhaseChecklistPanel(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("CheckListPhase"));
    QPalette info = palette();
    // The list's background takes the tooltip colour.
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    setPalette(info);
    // itemChanged also fires on text and tooltip changes, which is why every change the code makes
    // below blocks signals.
    connect(this, &QListWidget::itemChanged, this, &TPhaseChecklistPanel::ticksChanged);
}

void TPhaseChecklistPanel::clearPhases()
{
    m_phases.clear();
    const QSignalBlocker blocker(this);
    clear();
}

void TPhaseChecklistPanel::showPhases(const QVector<PhaseEntry> &phases)
{
    // clearPhases empties m_phases, which is filled again only after the items exist; the readers'
    // loops stop at the shorter of the two in between.
    clearPhases();
    {
        const QSignalBlocker blocker(this);
        for (const PhaseEntry &entry : phases) {
            auto *item = new QListWidgetItem(entry.text, this);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
            // The id is stored on the item under Qt::UserRole, but the readers below still pair
            // rows with m_phases by position.
            item->setData(Qt::UserRole, entry.id);
            item->setCheckState(checkStateOf(entry.state));
        }
    }
    m_phases = phases;
}

QVector<PhaseEntry> TPhaseChecklistPanel::phaseEntries() const
{
    QVector<PhaseEntry> entries = m_phases;
    // Rows pair with entries by position, and extra entries keep their stored states: with 3
    // entries and 2 rows, entry 2 keeps its stored state.
    for (int i = 0; i < entries.size() && i < count(); ++i)
        entries[i].state = phaseStateOf(item(i)->checkState());
    return entries;
}

void TPhaseChecklistPanel::setPhaseStates(const QVector<PhaseEntry> &entries)
{
    const QSignalBlocker blocker(this);
    // Entries past the row count are ignored; rows past the entries keep their boxes as they are.
    for (int i = 0; i < entries.size() && i < count(); ++i)
        item(i)->setCheckState(checkStateOf(entries.at(i).state));
}

void TPhaseChecklistPanel::tickAll()
{
    QVector<PhaseEntry> entries = phaseEntries();
    for (PhaseEntry &entry : entries)
        entry.state = PhaseState::Ticked;
    setPhaseStates(entries);
    // Emitted here because the blocked setPhaseStates sends no itemChanged.
    emit ticksChanged();
}

void TPhaseChecklistPanel::clearTicks()
{
    QVector<PhaseEntry> entries = phaseEntries();
    for (PhaseEntry &entry : entries)
        if (entry.state == PhaseState::Ticked)
            entry.state = PhaseState::White;
    setPhaseStates(entries);
    emit ticksChanged();
}

void TPhaseChecklistPanel::markChangedPhases(const QVector<int> &ids)
{
    const QSignalBlocker blocker(this);
    for (int i = 0; i < m_phases.size() && i < count(); ++i) {
        const bool changed = ids.contains(m_phases.at(i).id);
        // Built from the stored text each time, so the mark is never appended twice and a row no
        // longer listed loses its earlier mark.
        item(i)->setText(m_phases.at(i).text + (changed ? changedMark() : QString()));
        item(i)->setToolTip(changed ? QStringLiteral("The estimate changed since this phase was exported") : QString());
    }
}

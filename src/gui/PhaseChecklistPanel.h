#pragma once

// The main window's phase check list: one entry per phase, each box white (not
// selected), grey (done) or ticked (to export).

#include "phases/PhaseChecklist.h"

#include <QListWidget>
#include <QVector>

class TPhaseChecklistPanel : public QListWidget {
    Q_OBJECT
public:
    explicit TPhaseChecklistPanel(QWidget *parent = nullptr);

    // Shows the entries with their states, replacing what was shown.
    void showPhases(const QVector<PhaseEntry> &phases);
    void clearPhases();
    // The entries as the list shows them, states included.
    QVector<PhaseEntry> phaseEntries() const;
    // Sets the boxes without a ticksChanged signal.
    void setPhaseStates(const QVector<PhaseEntry> &entries);
    // Select All ticks every box; Clear All clears the ticked ones and keeps the grey.
    void tickAll();
    void clearTicks();
    // Marks the phases of these ids as changed since their export, and only them.
    void markChangedPhases(const QVector<int> &ids);
    static QString changedMark() { return QStringLiteral("  - changed since its export"); }

signals:
    // A box was clicked, or all were ticked or cleared.
    void ticksChanged();

private:
    QVector<PhaseEntry> m_phases;
};

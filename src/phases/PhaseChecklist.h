#pragma once

#include "paradox/TableColumns.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The phases of the open project as the check list shows them, and the rules
// that move them between white (not selected), ticked (to export) and grey (done).

enum class PhaseState { White, Grey, Ticked };

struct PhaseEntry {
    QString text; // name + " - " + description + " (" + line count + ") lines"
    int id = 0;   // Link_Phs
    PhaseState state = PhaseState::White;
    QString name;
    QString description;
    int lineCount = 0;
};

// The state a click on the box gives: white -> grey -> ticked -> white.
PhaseState nextPhaseState(PhaseState state);

// qryChecklist: one row per phase that has line items, by phase name.
QStringList checklistSql();

// Appends one entry per row of qryChecklist in projectPath, in query order,
// with the id taken from idField. Throws db::DbError; entries appended before
// the failure stay.
void fillPhaseEntries(const QString &projectPath, const QString &idField, QVector<PhaseEntry> &entries);
// The two ways it takes: the entries of the statement answered straight from the table
// files (false, with nothing appended, when a table is missing, unreadable or not in the
// layout known here: Link_Phs, Name and Desct alpha; Link_Phs and a number Qty), and the
// statement itself.
bool fillPhaseEntriesFromTables(const QString &projectPath, QVector<PhaseEntry> &entries);
// The columns fillPhaseEntriesFromTables reads, by table file name.
const QHash<QString, QVector<db::TableColumns::Want>> &phaseListColumns();
void fillPhaseEntriesByQuery(const QString &projectPath, const QString &idField, QVector<PhaseEntry> &entries);

// Greys every entry whose id (as decimal text) is in mruPhase.
void markDonePhases(QVector<PhaseEntry> &entries, const QStringList &mruPhase);

// The ids of the ticked entries, in list order.
QStringList rebuildExportList(const QVector<PhaseEntry> &entries);

// The ids of all ticked and grey entries, in list order (the new done list);
// ticked entries turn grey.
QStringList markExportedPhases(QVector<PhaseEntry> &entries);

struct PhaseLoad {
    QVector<PhaseEntry> phases; // those read before a failure stay
    QString error;              // the engine's reason; empty when all were read
    bool ok() const { return error.isEmpty(); }
};

// The phases of projectPath that have line items, in name order, grey where
// mruPhase lists their id.
PhaseLoad loadProjectPhases(const QString &projectPath, const QStringList &mruPhase);

#pragma once

// Opening a project as the window's start-up, its open dialog and the command
// line all do it: the catalogue's hand-back record becomes the open project,
// and the project's phases are read with their done state.

#include "phases/PhaseChecklist.h"
#include "project/ProjectCatalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The context record takes the project's title, folder and short name and is
// marked open; the project's section of the settings file gives the job
// number (its short name when none is stored) and the done phases.
void takeOpenProject(const TOpenRec &rec);

// Looks the title up in the catalogue of the current data folder (case
// ignored; the project's folder must exist) and takes that project. False,
// with the open project unchanged, when there is none.
bool openProjectByTitle(const QString &title);

struct PhaseLoad {
    QVector<PhaseEntry> phases; // those read before a failure stay
    QString error;              // the engine's reason; empty when all were read
    bool ok() const { return error.isEmpty(); }
};

// The phases of projectPath that have line items, in name order, grey where
// mruPhase lists their id.
PhaseLoad loadProjectPhases(const QString &projectPath, const QStringList &mruPhase);

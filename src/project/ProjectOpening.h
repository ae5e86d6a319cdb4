#pragma once

// Opening a project as the window's start-up, its open dialog and the command
// line all do it: the catalogue's hand-back record becomes the open project.

#include "project/ProjectCatalogue.h"

#include <QString>

// The context record takes the project's title, folder and short name and is
// marked open; the project's section of the settings file gives the job
// number (its short name when none is stored) and the done phases.
void takeOpenProject(const TOpenRec &rec);

// Looks the title up in the catalogue of the current data folder (case
// ignored; the project's folder must exist) and takes that project. False,
// with the open project unchanged, when there is none.
bool openProjectByTitle(const QString &title);

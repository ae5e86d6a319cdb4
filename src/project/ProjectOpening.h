#pragma once

// Opening a project as the window's start-up, its open dialog and the command
// line all do it: the catalogue's hand-back record becomes the open project.

#include "env/QuarvexContext.h"
#include "project/ProjectCatalogue.h"

#include <QString>

#include <optional>

struct AppSettings;

// The open project: its title, folder and short name, and quarvex's labels.
struct ProjectContext {
    QString name;      // the title (LongName)
    QString path;      // the folder of its tables
    QString shortName; // first part of the export files' names and its section of the settings file
    QuarvexLabels labels;
};

// The project of the record, with the context's labels; the project's section of the
// settings file gives the settings the job number (its short name when none is stored)
// and the done phases.
ProjectContext openProject(const TOpenRec &rec, const QuarvexContext &context, AppSettings &settings);

// Looks the title up in the catalogue of the context's data folder (case ignored; the
// project's folder must exist) and opens that project. Nothing, with the settings
// unchanged, when there is none; error then holds why, when the catalogue failed.
std::optional<ProjectContext> openProjectByTitle(const QString &title, const QuarvexContext &context,
                                                 AppSettings &settings, QString &error);

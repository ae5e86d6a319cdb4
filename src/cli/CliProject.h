#pragma once

#include "paradox/TableReadScope.h"
#include "phases/PhaseChecklist.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QString>
#include <QTextStream>
#include <QVector>

#include <optional>

// What the subcommands share: exit statuses, messages, the start-up of the
// settings and the opening of a project by its title.

// One status per cause, the same in every command.
enum CliExit { ExitOk = 0, ExitUsage = 1, ExitNotFound = 2, ExitFailed = 3, ExitFilesWaiting = 4 };

// Prints text as one "tocrewmint-cli: " line on err and gives status.
int cliFailure(QTextStream &err, int status, const QString &text);

// What a command works with: the settings, quarvex's context and the project it opened.
struct CliSession {
    AppSettings settings;
    QuarvexContext context;
    std::optional<ProjectContext> project;
    bool writesNothing = false; // a dry run: no log entry, no settings, no history
};

// Folders, settings and quarvex's registry values as the window reads them at
// start; a non-empty dataFolder replaces quarvex's data folder. A registry value of the
// wrong kind is a line on err. Unless the session writes nothing, export runs that earlier
// copies left cut short are finished first (one line on err for each).
void startCliSession(CliSession &session, const QString &dataFolder, QTextStream &err);

// ExitOk when the data folder holds System; else ExitNotFound after one line
// that names where the folder came from (--data, the registry file and its
// DataPath, or no registry file) and the way out.
int checkDataFolder(const CliSession &session, bool givenOnCommandLine, QTextStream &err);

// The columns the phase list and the export's grouping read, for a read scope that serves both
// with one read of each table and keeps no table's bytes.
db::TableReadScope::ColumnWants phaseListAndGroupingColumns();

// One row of the project catalogue.
struct CatalogueEntry {
    QString title;
    QString shortName;
    QDateTime modified; // invalid when the catalogue has none
};

// The catalogue of dataPath as the open dialog lists it; throws db::DbError.
QVector<CatalogueEntry> readCatalogue(const QString &dataPath);

// Opens the project by its title as the window does (case ignored, its
// folder must exist) into the session and reads its phases with their done state.
// ExitOk, or ExitNotFound / ExitFailed after one line on err: a title not found names the
// near titles, a folder without the tables names the table missing.
int openProjectPhases(CliSession &session, const QString &title, QVector<PhaseEntry> &phases, QTextStream &err);

#pragma once

#include "platform/AppLocations.h"

#include <QString>
#include <QStringList>

#include <memory>

class ScratchFolder;

// How far the export groups tasks or materials: by library, by category, or not
// at all (each activity or material alone). Stored as 0, 1 and 2.
enum class GroupLevel { Library = 0, Category = 1, Item = 2 };

// The settings file's keys of the open project's section.
struct ProjectSettings {
    QString section; // the project's short name; empty while no project is open
    QString jobNumber;
    QStringList donePhases; // ids of the phases already exported (key MRU_PHASE)
};

// What this process last read from or wrote to the settings file. Another copy of
// the program may write the file meanwhile; a write changes only what this one
// changed since, so that both copies' changes stay.
struct StoredSettings {
    QStringList globalTexts; // the global keys' texts as last read or written
    QString project;         // the section phases were read from
    QStringList phases;
};

// The program's settings: its folders and the user-editable options of
// ToCrewmint.INI (settingsFilePath()). Each program's start-up makes one and
// hands it on by reference.
struct AppSettings {
    QString programFolder; // folder of the program file (or TOCREWMINT_HOME)
    QString systemTemp;    // the system temporary folder
    QString scratchFolder; // this run's own scratch folder in systemTemp, removed when the run ends
    QString privateRoot;   // privateFolderRoot()
    QString privateFolder; // privateRoot + "/" + program base name: the session's private folder
    QString inbox;         // key Inbox
    QString dataFolder;    // key DataFolder: the data folder the window's user last chose in the open dialog
    GroupLevel tasksBy = GroupLevel::Item;     // key COLLAPSETASKS
    GroupLevel materialsBy = GroupLevel::Item; // key COLLAPSEMATERIALS
    bool showHeader = true;
    bool tasks = true;           // key showActivity
    bool materials = false;      // key showMaterial
    bool stampMilestone = false; // key INCMILELOG
    bool stampReference = false; // key INCREFLOG
    int milestoneIndex = 0;      // key MILEINDEX: 0..7 for M1..M8
    int phaseListWidth = 0;      // pixels of the main window's phase list as the user left it; 0: fitted
    ProjectSettings project;
    StoredSettings stored;
    std::shared_ptr<ScratchFolder> scratch; // holds scratchFolder while the settings live
};

// Folders and defaults, then readSettings. Makes this run's scratch folder after
// removing those that killed runs of this program left behind, and removes what killed
// writes of the settings file and of DEBUG.LOG left. The log is switched on again first,
// unless the run is to write nothing (a dry run), which leaves it off.
enum class StartLog { On, Off };
AppSettings startupSettings(StartLog log = StartLog::On);
// Reads the global keys into the settings.
void readSettings(AppSettings &settings);
// Writes the global keys and, with a project open, its section, as one locked
// read-change-write of the file: a global key is written only when its value
// changed since the file was read (or the file lacks it); the project's
// MRU_PHASE keeps the phases another copy of the program recorded meanwhile,
// and the settings take them over. A failed write is logged ("Unable to write
// to <file>: <reason>") and its text returned; empty when written. The values
// in memory stay.
QString writeSettings(AppSettings &settings);
// writeSettings, then forgets the open project's done phases.
QString closeSettings(AppSettings &settings);
// The job number (trimmed; empty gives projectShort) and MRU_PHASE of the
// project's section; the section becomes the open project's.
void readProjectSettings(AppSettings &settings, const QString &projectShort);
// Adds phases to the done phases of a project's section of the settings file and stores the
// job number they went under, leaving everything else as the file holds it: for an export
// recorded after the program that ran it was gone. Gives the error, empty when written.
QString addDonePhases(const QString &projectShort, const QStringList &phaseIds, const QString &jobNumber);

// Captions of the grouping levels: "Library", "Category", "Activity" /
// "Material", any other value "NA".
QString collapseTasksText(int value);
QString collapseMaterialsText(int value);

#pragma once

#include "platform/AppLocations.h"

#include <QString>
#include <QStringList>

// The program's settings store; the user-editable part lives in ToCrewmint.INI
// (settingsFilePath()).
struct TAppRec {
    QString ProgramFolder; // folder of the program file (or TOCREWMINT_HOME)
    QString SystemTemp;    // the system temporary folder
    QString myTemp;        // this run's own scratch folder in SystemTemp, removed when the run ends
    QString PrivRoot;      // privateFolderRoot()
    QString myPriv;        // PrivRoot + "/" + program base name: the session's private folder
    QString Inbox;
    int COLLAPSETASKS = 2;     // 0 library, 1 category, 2 activity
    int COLLAPSEMATERIALS = 2; // 0 library, 1 category, 2 material
    bool showHeader = true;
    bool showActivity = true;
    bool showMaterial = false;
    bool INCMILELOG = false;
    bool INCREFLOG = false;
    int MILEINDEX = 0;      // 0..7 for M1..M8
    int PHASELISTWIDTH = 0; // pixels of the main window's phase list as the user left it; 0: fitted
    QString JOBNUMBER;
    QStringList donePhases; // ids of the current project's done phases
    QStringList ExportList; // ids of the ticked phases; never stored
};

extern TAppRec AppRec;

// Folders, defaults, reset of the context record, then readSettings. Makes this
// run's scratch folder (the one of an earlier call is removed) after removing
// those that killed runs of this program left behind.
void setStartupValues();
// Reads the global keys (and quarvex's registry values) into the store.
void readSettings();
// Writes the global keys and, with a project open, its section, as one locked
// read-change-write of the file: a global key is written only when its value
// changed since the file was read (or the file lacks it); the project's
// donePhases keeps the phases another copy of the program recorded meanwhile,
// and the store takes them over. A failed write is shown and logged ("Unable
// to write to <file>: <reason>") and gives false; the values in memory stay.
bool writeSettings();
// writeSettings, then empties donePhases and ExportList.
bool closeSettings();
// The job number (trimmed; empty gives projectShort) and donePhases of the
// project's section.
void readProjectSettings(const QString &projectShort);

// Captions of the grouping values: "Library", "Category", "Activity" /
// "Material", any other value "NA".
QString collapseTasksText(int value);
QString collapseMaterialsText(int value);

#pragma once

// Where the program's own files go, for both programs alike. One rule decides:
// TOCREWMINT_HOME when set, else the home folder of /etc/tocrewmint.conf (SystemConfig); else the program file's folder
// when a writable ToCrewmint.INI already stands there (a portable copy); else the user's folders (settings and the
// private folder under the configuration folder, DEBUG.LOG and the default inbox under the data folder). Nothing is
// written into an installed tree. Each function gives a path without a trailing separator and creates nothing.

#include <QString>

enum class LocationRule { Home, Portable, PerUser };

// Which of the three cases applies to this process now.
LocationRule locationRule();

// The folder of ToCrewmint.INI; files kept beside the settings belong here too.
QString settingsFolder();
// settingsFolder() + "/ToCrewmint.INI".
QString settingsFilePath();
// DEBUG.LOG.
QString debugLogPath();
// The inbox "~" stands for: CrewmintInbox.
QString defaultInboxFolder();
// The folder that holds each program's private folder (Priv).
QString privateFolderRoot();
// The folder in which each run makes its own scratch folder: the system temporary folder.
QString scratchParentFolder();

// Makes folder (one of the above) when it is missing: the user's folders, or a new folder that
// TOCREWMINT_HOME names; the folder of a portable copy is used as it stands.
void makeUserFolder(const QString &folder);

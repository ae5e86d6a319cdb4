#pragma once

#include <QString>

// Points the default session's network control folder at the data folder.
// Failures are shown and logged, never thrown.
void setSessionNetFileDir(const QString &dataPath);
// Points the default session's private folder at folder when this is the
// only running copy of the program (see countInstances in debugLog.h).
void setSessionPrivateDir(const QString &folder);

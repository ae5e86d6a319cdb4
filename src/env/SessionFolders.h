#pragma once

#include <QString>

// Points the default session's network control folder at the data folder.
// A failure is logged, never thrown; its text for the user comes back (empty when none).
QString setSessionNetFileDir(const QString &dataPath);
// Points the default session's private folder at folder when this is the
// only running copy of the program (see countInstances in ProcessList.h). A failure
// as above.
QString setSessionPrivateDir(const QString &folder);

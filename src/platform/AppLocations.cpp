/*
 * Works out where the program's settings, log, inbox and private files live. Each call
 * re-evaluates the location rule, so creating or removing the portable INI file changes the
 * answers. The settings and private folders follow the settings folder, while the log and inbox
 * follow the data folder.
 */
#include "platform/AppLocations.h"

#include "platform/Folders.h"
#include "platform/SystemConfig.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString SettingsFileName = QStringLiteral("ToCrewmint.INI");
// The folder of the user's configuration and data folders that holds our files.
const QString UserFolderName = QStringLiteral("/tocrewmint");

// Finds the running executable through Linux's /proc/self/exe, resolved to its real folder.
QString executableFolder() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

// The folder every file goes to in the first two cases.
QString singleFolder() { return locationRule() == LocationRule::Home ? programFolder() : executableFolder(); }

QString userFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + UserFolderName;
}

QString dataFolder()
{
    return locationRule() == LocationRule::PerUser ? userFolder(QStandardPaths::GenericDataLocation) : singleFolder();
}
} // namespace

LocationRule locationRule()
{
    if (!homeSetting().isEmpty())
        return LocationRule::Home;
    const QFileInfo portableSettings(executableFolder() + QLatin1Char('/') + SettingsFileName);
    // Only an existing, writable INI file beside the executable makes a copy portable.
    if (portableSettings.isFile() && portableSettings.isWritable())
        return LocationRule::Portable;
    return LocationRule::PerUser;
}

QString settingsFolder()
{
    return locationRule() == LocationRule::PerUser ? userFolder(QStandardPaths::GenericConfigLocation) : singleFolder();
}

QString settingsFilePath() { return settingsFolder() + QLatin1Char('/') + SettingsFileName; }

QString debugLogPath() { return dataFolder() + QStringLiteral("/DEBUG.LOG"); }

QString defaultInboxFolder() { return dataFolder() + QStringLiteral("/CrewmintInbox"); }

QString privateFolderRoot() { return settingsFolder() + QStringLiteral("/Priv"); }

QString scratchParentFolder() { return systemTempFolder(); }

void makeUserFolder(const QString &folder)
{
    // A portable copy's folder is used as it stands and is never created.
    if (locationRule() != LocationRule::Portable)
        makeFolder(folder);
}

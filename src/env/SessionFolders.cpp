/*
 * Points the default database session's network control folder and private folder at given paths,
 * creating the folders first. Each setter does nothing when the session already uses the path,
 * compared case-insensitively. Each catches db::DbError and turns it, through failure(), into
 * logged text and a message for the user. Both return empty text on success or when skipped.
 */
#include "env/SessionFolders.h"

#include "env/DebugLog.h"
#include "paradox/DbError.h"
#include "platform/Folders.h"
#include "platform/ProcessList.h"
#include "sql/Session.h"

namespace {
// Logs the failure and gives the text the user is shown.
QString failure(const QString &shown, const QString &logged, const db::DbError &error)
{
    debugLog(logged + QStringLiteral("\r\n") + error.message());
    return shown + QStringLiteral("\r\n") + error.message();
}
} // namespace

QString setSessionNetFileDir(const QString &dataPath)
{
    db::Session &session = db::Session::defaultSession();
    // Upper-casing both sides means a path differing only in case does not close and reconfigure
    // the session.
    if (session.netFileDir().toUpper() == dataPath.toUpper())
        return QString();
    if (!folderExists(dataPath))
        makeFolder(dataPath);
    try {
        // Closing and dropping the connections sit inside the try, so a failure there is reported
        // the same way as a failure to set the folder.
        if (session.active()) {
            session.close();
            session.dropConnections();
        }
        session.setNetFileDir(dataPath);
        debugLog(QStringLiteral("SetNetFileDir - Session.NetFileDir = ") + session.netFileDir());
    } catch (const db::DbError &error) {
        return failure(QStringLiteral("NetFileDir - failed"), QStringLiteral("Session.NetFileDir - failed"), error);
    }
    return QString();
}

QString setSessionPrivateDir(const QString &folder)
{
    db::Session &session = db::Session::defaultSession();
    if (session.privateDir().toUpper() == folder.toUpper())
        return QString();
    if (!folder.isEmpty())
        makeFolder(folder);
    // With any count other than one, including zero, the session keeps its private folder and no
    // error is returned. The folder made above still exists.
    const int instances = countInstances();
    if (instances != 1) {
        debugLog(QStringLiteral("SetStartupValues - session.privatedir not set. Instances = ") +
                 QString::number(instances));
        debugLog(QStringLiteral("Default Session.PrivateDir = ") + session.privateDir());
        return QString();
    }
    try {
        // The session is closed right after the folder is set, and a failure of either step gives
        // the same "PrivateDir - failed" message.
        session.setPrivateDir(folder);
        session.close();
        debugLog(QStringLiteral("SetPrivateDir - Session.PrivateDir = ") + session.privateDir());
    } catch (const db::DbError &error) {
        return failure(QStringLiteral("PrivateDir - failed"), QStringLiteral("Session.PrivateDir - failed"), error);
    }
    return QString();
}

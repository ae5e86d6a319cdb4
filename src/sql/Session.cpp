/*
 * Keeps the session's folders, the list of open datasets and a table cache made on first use.
 * Datasets call memberOpened and memberClosed as they open and close. close() closes each dataset
 * and clears the active flag.
 */
#include "sql/Session.h"

#include "paradox/DbError.h"
#include "sql/TableCache.h"

#include <QDir>
#include <QFileInfo>

namespace db {

namespace {

void requireFolder(const QString &folder, const char *what)
{
    // An empty folder is accepted, which clears the setting; only a non-empty path must name an
    // existing folder.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("%1 \"%2\" does not exist").arg(QLatin1String(what), folder));
}

} // namespace

Session &Session::defaultSession()
{
    // One session for the whole process, built on the first call.
    static Session session;
    return session;
}

Session::Session() = default;
Session::~Session() = default;

void Session::setNetFileDir(const QString &folder)
{
    requireFolder(folder, "Network control folder");
    m_netFileDir = folder;
}

QString Session::privateDir() const { return m_privateDir.isEmpty() ? QDir::tempPath() : m_privateDir; }

void Session::setPrivateDir(const QString &folder)
{
    requireFolder(folder, "Private folder");
    m_privateDir = folder;
}

void Session::close()
{
    // Closing a member unregisters it, so work on a copy.
    const QList<SessionMember *> open = m_open;
    for (SessionMember *member : open)
        member->close();
    // The list is emptied even for members whose close() left them registered.
    m_open.clear();
    m_active = false;
}

void Session::dropConnections()
{
    if (m_cache)
        m_cache->clear();
}

void Session::memberOpened(SessionMember *member)
{
    // A member opened twice is listed once.
    if (!m_open.contains(member))
        m_open.append(member);
    m_active = true;
}

void Session::memberClosed(SessionMember *member) { m_open.removeOne(member); }

TableCache &Session::tableCache()
{
    if (!m_cache)
        m_cache = std::make_unique<TableCache>();
    return *m_cache;
}

} // namespace db

/*
 * Detects another program holding a table and takes this program's own exclusive write lock on it.
 * foreignTableHolder checks four things in order: a non-empty per-table lock file, an entry naming
 * the table in the folder lock file, a POSIX lock on the table, and a POSIX lock on the per-table
 * lock file. It returns the first finding as a message. TableWriteLock runs that check, then holds
 * a non-blocking flock on a read-only descriptor of the table for its lifetime; holdWriteLock
 * creates one on first use and rechecks it afterwards.
 */
#include "paradox/TableLock.h"

#include "paradox/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

namespace {

// The files of those names in folder, in whatever case each is spelled; an
// empty path for a name that is not there. One listing serves every name.
QStringList filesInFolder(const QString &folder, const QStringList &names)
{
    QStringList found(names.size());
    const QDir dir(folder);
    // The folder is listed once, and each name keeps the first entry that matches it
    // case-insensitively.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
        for (int i = 0; i < names.size(); ++i)
            if (found[i].isEmpty() && entry.compare(names[i], Qt::CaseInsensitive) == 0)
                found[i] = dir.filePath(entry);
    return found;
}

// The process holding a POSIX lock on any byte of the file that would keep us
// from writing it, or 0. Our own process never conflicts with itself.
pid_t posixLockHolder(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET; // start 0, length 0: the whole file
    // F_GETLK asks whether a write lock over the whole file could be placed. When a conflicting
    // lock exists the kernel rewrites probe with that lock's type and owner pid; otherwise it sets
    // l_type to F_UNLCK. A failed call also gives 0.
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
}

pid_t posixLockHolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened is reported as held by no one.
    if (fd < 0)
        return 0;
    const pid_t holder = posixLockHolder(fd);
    ::close(fd);
    return holder;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString openInQuarvex(const QString &tablePath, const QString &how)
{
    return QStringLiteral("Table %1 is open in quarvex (%2); close it there and try again. A lock file left "
                          "behind by a quarvex that is no longer running may be deleted.")
        .arg(tablePath, how);
}

QString lockedBy(const QString &tablePath, pid_t holder, const QString &lockedFile)
{
    return openInQuarvex(tablePath, QStringLiteral("process %1 holds a lock on %2").arg(holder).arg(lockedFile));
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

QString foreignTableHolder(const QString &tablePath) { return foreignTableHolder(tablePath, -1); }

QString foreignTableHolder(const QString &tablePath, int tableFd)
{
    const QFileInfo table(tablePath);
    const QString base = table.completeBaseName();
    const QStringList lockFiles =
        filesInFolder(table.absolutePath(), {base + QStringLiteral(".LCK"), QStringLiteral("PARADOX.LCK")});
    const QString &tableLock = lockFiles[0];
    const QString &folderLock = lockFiles[1];
    if (!tableLock.isEmpty() && QFileInfo(tableLock).size() > 0)
        return openInQuarvex(tablePath, QStringLiteral("lock file %1").arg(tableLock));
    // The folder lock file's bytes are searched, upper-cased, for the upper-cased base name
    // anywhere within them.
    if (!folderLock.isEmpty() && fileBytes(folderLock).toUpper().contains(QFile::encodeName(base).toUpper()))
        return openInQuarvex(tablePath, QStringLiteral("an entry for it in %1").arg(folderLock));
    if (const pid_t holder = tableFd >= 0 ? posixLockHolder(tableFd) : posixLockHolder(tablePath))
        return lockedBy(tablePath, holder, tablePath);
    if (const pid_t holder = tableLock.isEmpty() ? 0 : posixLockHolder(tableLock))
        return lockedBy(tablePath, holder, tableLock);
    return QString();
}

TableWriteLock::TableWriteLock(const QString &tablePath) : m_path(tablePath)
{
    const QString holder = foreignTableHolder(tablePath);
    if (!holder.isEmpty())
        throw DbError(holder);
    m_fd = ::open(QFile::encodeName(tablePath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw DbError(QStringLiteral("Cannot open table %1 for update: %2").arg(tablePath, systemError(errno)));
    // With LOCK_NB, a lock held elsewhere fails at once with EWOULDBLOCK instead of waiting. flock
    // needs no write access, so the read-only descriptor is enough.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        throw DbError(error == EWOULDBLOCK
                          ? QStringLiteral("Table %1 is being written by another copy of this program; try again "
                                           "when it has finished.")
                                .arg(tablePath)
                          : QStringLiteral("Cannot lock table %1: %2").arg(tablePath, systemError(error)));
    }
}

TableWriteLock::~TableWriteLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

void TableWriteLock::recheck() const
{
    // Passing the held descriptor avoids opening and closing another one: under POSIX, closing any
    // descriptor of a file drops every fcntl lock the process holds on it.
    const QString holder = foreignTableHolder(m_path, m_fd);
    if (!holder.isEmpty())
        throw DbError(holder);
}

void holdWriteLock(std::unique_ptr<TableWriteLock> &lock, const QString &tablePath)
{
    if (lock)
        lock->recheck();
    else
        lock = std::make_unique<TableWriteLock>(tablePath);
}

} // namespace db

/*
 * Decides whether a table file may be written and guards the write. foreignTableHolder checks, in
 * order, for a non-empty <base>.LCK beside the table, for a PARADOX.LCK in the same folder whose
 * bytes contain the base name, and for a POSIX lock that another process holds on the table or on
 * its lock file. It returns a message for the first hit, or an empty string. TableWriteLock runs
 * that check, then holds an exclusive flock on the table until it is destroyed; recheck() repeats
 * the check later.
 */
#include "db/TableLock.h"

#include "db/DbError.h"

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

// The file of that name in folder, in whatever case it is spelled; empty when there is none.
QString fileInFolder(const QString &folder, const QString &name) {
    const QStringList found = QDir(folder).entryList({name}, QDir::Files | QDir::Hidden);
    // With several spellings, the first listed entry is used.
    return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
}

// The process holding a POSIX lock on any byte of path that would keep us from
// writing it, or 0. Our own process never conflicts with itself.
pid_t posixLockHolder(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct flock probe {};
    // F_GETLK asks whether a write lock on the whole file could be taken. l_type comes back
    // F_UNLCK when it could, or with the blocking lock's pid when it could not.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET; // start 0, length 0: the whole file
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held ? probe.l_pid : 0;
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString openInQuarvex(const QString &tablePath, const QString &how) {
    return QStringLiteral("Table %1 is open in quarvex (%2); close it there and try again. A lock file left "
                          "behind by a quarvex that is no longer running may be deleted.")
        .arg(tablePath, how);
}

} // namespace

QString foreignTableHolder(const QString &tablePath) {
    const QFileInfo table(tablePath);
    const QString folder = table.absolutePath();
    const QString base = table.completeBaseName();
    const QString tableLock = fileInFolder(folder, base + QStringLiteral(".LCK"));
    // An empty lock file does not count as a holder.
    if (!tableLock.isEmpty() && QFileInfo(tableLock).size() > 0)
        return openInQuarvex(tablePath, QStringLiteral("lock file %1").arg(tableLock));
    const QString folderLock = fileInFolder(folder, QStringLiteral("PARADOX.LCK"));
    // Both sides are upper-cased bytes, so the base name matches in any case.
    if (!folderLock.isEmpty() && fileBytes(folderLock).toUpper().contains(QFile::encodeName(base).toUpper()))
        return openInQuarvex(tablePath, QStringLiteral("an entry for it in %1").arg(folderLock));
    for (const QString &path : {tablePath, tableLock}) {
        // Skips the lock-file path when no .LCK file was found.
        if (path.isEmpty())
            continue;
        if (const pid_t holder = posixLockHolder(path))
            return openInQuarvex(tablePath, QStringLiteral("process %1 holds a lock on %2").arg(holder).arg(path));
    }
    return QString();
}

TableWriteLock::TableWriteLock(const QString &tablePath) : m_path(tablePath) {
    // Foreign holders are reported before the flock is tried, so their message wins over the busy
    // message.
    recheck();
    m_fd = ::open(QFile::encodeName(tablePath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw DbError(QStringLiteral("Cannot open table %1 for update: %2")
                          .arg(tablePath, QString::fromLocal8Bit(std::strerror(errno))));
    // LOCK_NB makes the call fail at once instead of waiting. flock locks do not conflict with the
    // fcntl locks probed above, so this lock only excludes processes that also use flock.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved because close may overwrite it.
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        throw DbError(error == EWOULDBLOCK
                          ? QStringLiteral("Table %1 is being written by another copy of this program; try again "
                                           "when it has finished.")
                                .arg(tablePath)
                          : QStringLiteral("Cannot lock table %1: %2")
                                .arg(tablePath, QString::fromLocal8Bit(std::strerror(error))));
    }
}

TableWriteLock::~TableWriteLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

void TableWriteLock::recheck() const {
    const QString holder = foreignTableHolder(m_path);
    if (!holder.isEmpty())
        throw DbError(holder);
}

} // namespace db

#include "platform/SafeFile.h"

#include "platform/FileLock.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 BufferSize = 64 * 1024;

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// Owner first: changing it may clear set-id bits that the mode then sets again.
void keepOwnerAndMode(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away; an ordinary user's file stays his own.
    }
    ::fchmod(fd, old.st_mode & 07777);
}

bool deniedByFolder(int error) { return error == EACCES || error == EPERM || error == EROFS; }

} // namespace

SafeFile::SafeFile(const QString &fileName, Fallback fallback, Links links)
    : m_fileName(fileName), m_target(fileName), m_fallback(fallback), m_links(links)
{
    const QFileInfo info(fileName);
    if (links == Links::Follow && info.isSymLink())
        m_target = info.symLinkTarget();
}

SafeFile::~SafeFile() { discard(); }

bool SafeFile::open()
{
    discard();
    m_error.clear();
    if (m_links == Links::Refuse && !refuseNonRegularTarget())
        return false;
    if (openTemporary())
        return true;
    const int error = errno;
    if (m_fallback == Fallback::InPlace && deniedByFolder(error) && QFileInfo(m_target).isFile())
        return openInPlace();
    return fail(error);
}

bool SafeFile::refuseNonRegularTarget()
{
    struct stat named = {};
    if (::lstat(nativePath(m_target).constData(), &named) != 0)
        return errno == ENOENT || fail(errno);
    if (S_ISLNK(named.st_mode))
        m_error = QStringLiteral("It is a symbolic link (to %1), and a link is never written through.")
                      .arg(QFileInfo(m_target).symLinkTarget());
    else if (S_ISDIR(named.st_mode))
        m_error = QStringLiteral("It is a folder.");
    else if (!S_ISREG(named.st_mode))
        m_error = QStringLiteral("It is not a regular file.");
    return m_error.isEmpty();
}

bool SafeFile::openTemporary()
{
    const QFileInfo target(m_target);
    struct stat old = {};
    const bool replacing = ::stat(nativePath(m_target).constData(), &old) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A short form of the name, so that a target at the file system's name limit still gets one.
        m_temporary = target.absolutePath() +
                      QStringLiteral("/.%1.%2.tmp")
                          .arg(target.fileName().left(32), QString::number(QRandomGenerator::global()->generate(), 36));
        m_fd = ::open(nativePath(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            // Held until the file has its name: it tells removeAbandonedTemporaries that it is in use.
            // A file system without locks leaves it unlocked, and such files are never removed.
            ::flock(m_fd, LOCK_EX | LOCK_NB);
            if (!namesOpenFile(nativePath(m_temporary), m_fd,
                               FollowLink::No)) { // a clean-up took it before it was locked: another name
                ::close(m_fd);
                m_fd = -1;
                continue;
            }
            if (replacing) // the new file keeps the old one's permissions, and its owner where we may set it
                keepOwnerAndMode(m_fd, old);
            shareWithFolderGroup(m_temporary);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    m_temporary.clear();
    return false;
}

bool SafeFile::openInPlace()
{
    m_fd = ::open(nativePath(m_target).constData(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0)
        return fail(errno);
    m_inPlace = true;
    return true;
}

bool SafeFile::write(QByteArrayView bytes)
{
    if (!usable())
        return false;
    m_buffer.append(bytes);
    if (m_inPlace || m_buffer.size() < BufferSize)
        return true;
    const bool written = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0); // keeps the space for what comes next
    return written;
}

// A short write is repeated for the rest, so that a real failure reports its reason.
bool SafeFile::writeOut(const char *data, qint64 size)
{
    const qint64 start = m_writtenOut;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        data += n;
        size -= n;
        m_writtenOut += n;
    }
    if (m_sync != Sync::Nothing)
        m_writeBack.wrote(m_fd, start, m_writtenOut);
    return true;
}

bool SafeFile::flush()
{
    if (!usable())
        return false;
    if (m_inPlace)
        return true;
    const bool written = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0); // keeps the space for what comes next
    return written;
}

bool SafeFile::commit()
{
    if (!usable())
        return false;
    const bool committed = m_inPlace ? commitInPlace() : commitTemporary();
    discard();
    return committed;
}

bool SafeFile::sync()
{
    if (!usable())
        return false;
    if (m_inPlace || m_synced)
        return true;
    if (!flush())
        return false;
    if (::fsync(m_fd) != 0)
        return fail(errno);
    m_synced = true;
    return true;
}

// The file is forced to disk once, before it replaces the target.
bool SafeFile::commitTemporary()
{
    if (!(m_sync == Sync::Nothing ? flush() : sync()))
        return false;
    const int fd = m_fd;
    m_fd = -1;
    const int lockHolder = ::dup(fd); // the lock stays until the file has its name
    if (::close(fd) != 0) {
        const int error = errno;
        ::close(lockHolder);
        return fail(error);
    }
    const bool renamed = ::rename(nativePath(m_temporary).constData(), nativePath(m_target).constData()) == 0;
    const int renameError = errno;
    ::close(lockHolder);
    if (!renamed)
        return failRename(renameError);
    m_temporary.clear();
    if (m_sync == Sync::FileAndFolder)
        syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

// The space is reserved before the first byte is overwritten, so a full disk leaves the old text.
bool SafeFile::commitInPlace()
{
    const qint64 size = m_buffer.size();
    const int reserved = size > 0 ? ::posix_fallocate(m_fd, 0, size) : 0;
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
        return fail(reserved);
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        return fail(errno);
    if (!writeOut(m_buffer.constData(), size))
        return false;
    if (::ftruncate(m_fd, size) != 0 || (m_sync != Sync::Nothing && ::fsync(m_fd) != 0))
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 || fail(errno);
}

void SafeFile::discard()
{
    closeHandle();
    if (!m_temporary.isEmpty())
        ::unlink(nativePath(m_temporary).constData());
    m_temporary.clear();
    m_buffer.clear();
    m_inPlace = false;
    m_synced = false;
}

// Open and not failed yet: after a failure nothing more is written.
bool SafeFile::usable()
{
    if (m_fd < 0)
        return fail(EBADF);
    return m_error.isEmpty();
}

void SafeFile::closeHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// In a folder with the sticky bit only a file's owner may replace it: the message names the owner.
bool SafeFile::failRename(int error)
{
    struct stat folder = {};
    struct stat named = {};
    const bool sticky = ::stat(nativePath(QFileInfo(m_target).absolutePath()).constData(), &folder) == 0 &&
                        (folder.st_mode & S_ISVTX) && ::lstat(nativePath(m_target).constData(), &named) == 0 &&
                        named.st_uid != ::geteuid();
    if ((error != EPERM && error != EACCES) || !sticky)
        return fail(error);
    const struct passwd *owner = ::getpwuid(named.st_uid);
    const QString name = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(named.st_uid);
    m_error = QStringLiteral("It belongs to the user %1, and the folder's sticky bit lets only %1 (or the folder's "
                             "owner) replace it.")
                  .arg(name);
    return false;
}

bool SafeFile::fail(int error)
{
    if (m_error.isEmpty())
        m_error = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

namespace {

// The name SafeFile gives a temporary of a target whose name ends in one of the endings:
// ".<target>.<1 to 7 of 0-9 a-z>.tmp", on one line.
bool isTemporaryName(const QString &name, const QStringList &targetEndings)
{
    const QLatin1String ending(".tmp");
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(ending) || name.contains(QLatin1Char('\n')))
        return false;
    const QStringView inner = QStringView(name).mid(1, name.size() - 1 - ending.size());
    const qsizetype dot = inner.lastIndexOf(QLatin1Char('.'));
    const QStringView mark = dot < 0 ? QStringView() : inner.mid(dot + 1);
    const QStringView target = dot < 0 ? QStringView() : inner.first(dot);
    const bool marked =
        mark.size() >= 1 && mark.size() <= 7 && std::all_of(mark.begin(), mark.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        });
    return marked && !target.isEmpty() && target.size() <= 32 &&
           std::any_of(targetEndings.begin(), targetEndings.end(),
                       [&](const QString &e) { return target.endsWith(e); });
}

// Removes the file when it is a regular file of ours that nobody holds locked, under the lock
// and only while the name still leads to the file checked.
bool removeWhenAbandoned(const QString &path)
{
    const QByteArray native = nativePath(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened = {};
    const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesOpenFile(native, fd, FollowLink::No) &&
                         ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

QStringList removeAbandonedTemporaries(const QString &folder, const QStringList &targetEndings)
{
    QStringList removed;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isTemporaryName(name, targetEndings) && removeWhenAbandoned(dir.filePath(name)))
            removed << name;
    return removed;
}

bool writeFileSafely(const QString &fileName, const QByteArray &bytes, QString &error, SafeFile::Fallback fallback,
                     SafeFile::Sync sync)
{
    SafeFile file(fileName, fallback);
    file.setSync(sync);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.errorString();
    return false;
}

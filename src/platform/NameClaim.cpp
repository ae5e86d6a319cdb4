#include "platform/NameClaim.h"

#include "platform/FileLock.h"
#include "platform/Folders.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int Attempts = 100;
}

NameClaim::NameClaim(const QString &lockFile) : m_fileName(lockFile)
{
    for (int attempt = 0; attempt < Attempts; ++attempt)
        if (tryClaim())
            return;
    if (m_error.isEmpty())
        m_error = QStringLiteral("Cannot claim %1: it keeps being replaced").arg(m_fileName);
}

// One try; false to try again: the file was removed or replaced between opening and locking it.
bool NameClaim::tryClaim()
{
    const QByteArray path = QFile::encodeName(m_fileName);
    // Read-only: a lock needs no more, so a claim file another user made can be locked too.
    const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        m_error =
            error == ELOOP
                ? QStringLiteral("Cannot claim %1: it is a symbolic link").arg(m_fileName)
                : QStringLiteral("Cannot claim %1: %2").arg(m_fileName, QString::fromLocal8Bit(std::strerror(error)));
        return true;
    }
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        m_error = QStringLiteral("Cannot claim %1: it is not a regular file").arg(m_fileName);
        return true;
    }
    // A file system without locks leaves the claim unlocked rather than stopping every export.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        m_state = State::Busy;
        return true;
    }
    if (!namesOpenFile(path, fd, FollowLink::No)) {
        ::close(fd);
        return false;
    }
    shareWithFolderGroup(m_fileName);
    m_fd = fd;
    m_state = State::Claimed;
    return true;
}

// The file goes while it is still locked: a program that opened it meanwhile finds, once it
// has the lock, that the name no longer leads to it, and makes a new one.
NameClaim::~NameClaim()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_fileName).constData());
    ::close(m_fd);
}

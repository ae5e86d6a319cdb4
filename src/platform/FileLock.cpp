/*
 * Takes an exclusive flock on a file and keeps it only while the file's name still leads to the
 * locked file. If the name leads elsewhere, it drops the handle and locks again. The object owns
 * the handle, and the destructor releases the lock by closing it. namesOpenFile decides the match
 * by comparing the device and inode of the open handle with those the path leads to.
 */
#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool namesOpenFile(const QByteArray &path, int fd, FollowLink follow)
{
    struct stat opened = {};
    struct stat named = {};
    const int found = follow == FollowLink::Yes ? ::stat(path.constData(), &named) : ::lstat(path.constData(), &named);
    return ::fstat(fd, &opened) == 0 && found == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

namespace {

int lockedHandle(const QByteArray &path)
{
    // O_CREAT lets a missing file be locked; where the folder cannot be written, creating fails,
    // but an existing file can still be opened as it is.
    int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int locked = 0;
    // A signal that interrupts the wait only restarts it; any other flock error closes the handle
    // and gives -1.
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0)
        return fd;
    ::close(fd);
    return -1;
}
} // namespace

FileLock::FileLock(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Each pass waits for the lock; when the file was replaced under the name meanwhile, that
    // handle is closed and the name's current file is locked instead. A -1 ends the loop with m_fd
    // left at -1, so the object reports itself unlocked.
    for (int fd = lockedHandle(path); fd >= 0; fd = lockedHandle(path)) {
        if (namesOpenFile(path, fd, FollowLink::Yes)) {
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last handle releases the lock
}

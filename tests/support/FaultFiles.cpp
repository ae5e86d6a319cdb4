/*
 * Test helpers that make real file writes fail, or change who may write. They are a per-process
 * file size limit, a small tmpfs that can be filled to the last byte, and a switch of root's
 * effective ids to those of the user nobody. Each acts for the life of its object and undoes its
 * change in the destructor. The mount and the user switch record a skip reason instead of failing
 * when the system refuses them.
 */
#include "support/FaultFiles.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one back.
    struct rlimit cut = m_old;
    cut.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &cut);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

SmallFileSystem::SmallFileSystem(int kibibytes)
{
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0777";
    // mode=0777 lets a non-root user, such as nobody under AsOrdinaryUser, write into the mount.
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0)
        m_skipReason = QStringLiteral("cannot mount a small tmpfs (%1); it needs root").arg(std::strerror(errno));
    else
        m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts even while a file there is still open; QTemporaryDir then removes the
    // folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallFileSystem::fill() const
{
    const int fd = ::open(QFile::encodeName(path() + QStringLiteral("/.filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const QByteArray block(512, 'f');
    // Whole 512-byte blocks first, then single bytes, so even the space too small for a block gets
    // filled.
    while (fd >= 0 && ::write(fd, block.constData(), block.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, block.constData(), 1) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

bool nobodyIds(uid_t &uid, gid_t &gid)
{
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return true;
}

AsOrdinaryUser::AsOrdinaryUser()
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (::geteuid() != 0)
        return;
    // The group is changed first, because once the user is no longer root a change of group would
    // be refused.
    if (!nobodyIds(uid, gid))
        m_skipReason = QStringLiteral("the system has no user \"nobody\"");
    else if (::setegid(gid) != 0)
        m_skipReason = QStringLiteral("cannot take the group of \"nobody\": %1").arg(std::strerror(errno));
    else if (::seteuid(uid) != 0) {
        m_skipReason = QStringLiteral("cannot act as \"nobody\": %1").arg(std::strerror(errno));
        // The user switch failed, so the group switch is undone to leave the process as it was.
        if (::setegid(0) != 0)
            m_skipReason += QStringLiteral(", nor take back the group root");
    } else
        m_switched = true;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    // The user goes back first, since only root may set the group back to 0.
    if (m_switched && (::seteuid(0) != 0 || ::setegid(0) != 0))
        std::abort(); // the remaining tests would run with the wrong rights
}

/*
 * Makes, locks and removes a run's scratch folder. The constructor tries mkdtemp up to Attempts
 * times until it holds the new folder's flock, then writes the marker file inside. The destructor
 * removes the folder while it still holds that lock. removeAbandoned takes the same lock without
 * waiting, so it skips a folder whose run is alive, and it clears only folders that carry the
 * marker.
 */
#include "platform/ScratchFolder.h"

#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int Attempts = 10;

// Opens the folder (not through a link) and takes its lock without waiting; -1 when
// another run holds it or it cannot be opened.
int lockFolder(const QByteArray &path)
{
    // O_NOFOLLOW makes a link at the path fail to open, and LOCK_NB returns at once instead of
    // waiting for the holder.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeMarker(const QString &folder)
{
    QFile marker(folder + QLatin1Char('/') + QLatin1String(ScratchFolder::MarkerFile));
    // NewOnly fails when a file of that name is already there.
    return marker.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}
} // namespace

ScratchFolder::ScratchFolder(const QString &parent, const QString &prefix)
{
    // Each attempt makes a new name, and the loop ends as soon as one folder is held locked.
    for (int attempt = 0; attempt < Attempts && m_fd < 0; ++attempt) {
        QByteArray path = QFile::encodeName(parent + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
        // A failing mkdtemp ends the constructor at once, with m_path still empty and no retry.
        if (!::mkdtemp(path.data())) {
            m_error = QStringLiteral("Cannot create a scratch folder in %1: %2")
                          .arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_fd = lockFolder(path);
        // a run that removed an abandoned folder may have taken it between its making and its locking
        if (m_fd >= 0 && !namesOpenFile(path, m_fd, FollowLink::No)) {
            ::close(m_fd);
            m_fd = -1;
        }
        // A folder that could not be held is removed again, so failed attempts leave nothing
        // behind.
        if (m_fd < 0)
            ::rmdir(path.constData());
        m_path = QFile::decodeName(path);
    }
    if (m_fd >= 0 && !writeMarker(m_path)) {
        m_error = QStringLiteral("Cannot create a scratch folder in %1: %2 cannot be written in %3")
                      .arg(parent, QLatin1String(MarkerFile), m_path);
        QDir(m_path).removeRecursively();
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
        return;
    }
    // All Attempts folders were lost, so m_path, which still names the last of them, is cleared.
    if (m_fd < 0) {
        m_error = QStringLiteral("Cannot create a scratch folder in %1: other runs removed it each time").arg(parent);
        m_path.clear();
    }
}

ScratchFolder::~ScratchFolder()
{
    if (m_fd < 0)
        return;
    QDir(m_path).removeRecursively();
    ::close(m_fd);
}

void ScratchFolder::removeAbandoned(const QString &parent, const QString &prefix)
{
    const QFileInfoList folders =
        QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        const QString name = folder.fileName(); // "<prefix>-" and six characters
        // mkdtemp fills six characters after the dash, so the name is prefix size plus 7; folders
        // owned by another user are skipped.
        if (name.size() != prefix.size() + 7 || !name.startsWith(prefix + QLatin1Char('-')) ||
            folder.ownerId() != ::geteuid())
            continue;
        const int fd = lockFolder(QFile::encodeName(folder.filePath()));
        if (fd < 0)
            continue;
        if (QFileInfo::exists(folder.filePath() + QLatin1Char('/') + QLatin1String(MarkerFile)))
            QDir(folder.filePath()).removeRecursively();
        ::close(fd);
    }
}

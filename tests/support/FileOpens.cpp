/*
 * Counts file opens in one folder through an inotify descriptor made non-blocking, so take()
 * drains the queued events and returns without waiting. When the watch cannot be set, the
 * descriptor is closed and take() yields nothing.
 */
#include "support/FileOpens.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

FileOpens::FileOpens(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileOpens::~FileOpens()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QMap<QString, int> FileOpens::take()
{
    QMap<QString, int> opens;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
        for (const char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            // Events on the folder itself have no name, and opens of subfolders carry IN_ISDIR, so
            // only named file opens are counted.
            if (event->len > 0 && (event->mask & (IN_OPEN | IN_ISDIR)) == IN_OPEN)
                ++opens[QFile::decodeName(event->name)];
            // Each event is followed by its name, len bytes long, before the next event.
            p += sizeof(inotify_event) + event->len;
        }
    return opens;
}

int FileOpens::takeTotal()
{
    int total = 0;
    for (int opens : take())
        total += opens;
    return total;
}

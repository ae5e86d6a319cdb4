#pragma once

#include <QMap>
#include <QString>

// How often each file of a folder is opened, by this or any process, from the making of the
// object until take(), as the kernel reports it (inotify). Closes are watched too, so that no
// two opens in a row are merged into one event.
class FileOpens {
public:
    explicit FileOpens(const QString &folder);
    ~FileOpens();
    FileOpens(const FileOpens &) = delete;
    FileOpens &operator=(const FileOpens &) = delete;

    bool watching() const { return m_fd >= 0; }
    // The opens by file name since the last take.
    QMap<QString, int> take();
    // All opens since the last take.
    int takeTotal();

private:
    int m_fd;
};

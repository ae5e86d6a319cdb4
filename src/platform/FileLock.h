#pragma once

#include <QString>

// An exclusive advisory lock (flock) on a file, held for as long as the object
// lives, so that programs that read, change and write back that file take turns.
// The lock sits on the file itself. Replacing the file by a rename leaves a
// waiting program holding a lock on the old file, so after each wait the lock is
// taken again until the locked file is the one the name leads to. A file that
// cannot be opened (missing in a read-only folder, unreadable) stays unlocked:
// the write that follows reports its own error.
enum class FollowLink { Yes, No };

// True while path leads to the file or folder open as fd (with FollowLink::No, path itself and
// not a link's target): a rename or another run's clean-up may have put another file, or none,
// under the name since it was opened.
bool namesOpenFile(const QByteArray &path, int fd, FollowLink follow);

class FileLock {
public:
    explicit FileLock(const QString &fileName); // waits for the lock
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

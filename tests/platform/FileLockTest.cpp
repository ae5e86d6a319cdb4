#include "platform/FileLock.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another open file description of the file the name leads to cannot take the lock now.
bool lockedElsewhere(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool busy = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return busy;
}

// Some process waits for a flock on the file with this inode (a "->" line of /proc/locks).
bool someoneWaitsFor(ino_t inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = ":" + QByteArray::number(quint64(inode)) + " ";
    for (const QByteArray &line : locks.readAll().split('\n'))
        if (line.contains("-> FLOCK") && line.contains(needle))
            return true;
    return false;
}

TEST(FileLockTest, ALockIsHeldUntilItsObjectEnds)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ToCrewmint.INI"));
    {
        const FileLock lock(target); // creates the missing file to lock it
        ASSERT_TRUE(lock.isLocked());
        EXPECT_TRUE(lockedElsewhere(target));
    }
    EXPECT_FALSE(lockedElsewhere(target));
    EXPECT_FALSE(FileLock(dir.filePath(QStringLiteral("missing/ToCrewmint.INI"))).isLocked());
}

// One that waited while the holder replaced the file by a rename ends up holding the new file, so a
// third one cannot slip in beside it.
TEST(FileLockTest, AWaiterLocksTheFileThatReplacedTheOneItWaitedFor)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ToCrewmint.INI"));
    QString error;
    ASSERT_TRUE(writeFileSafely(target, "[OPTIONS]\n", error));
    struct stat old = {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &old), 0);
    auto held = std::make_unique<FileLock>(target);
    std::atomic<bool> holdsTheNewFile{false};
    std::thread second([&] {
        const FileLock waiting(target);
        holdsTheNewFile = waiting.isLocked() && lockedElsewhere(target);
    });
    bool waits = false;
    for (int attempt = 0; attempt < 1000 && !waits; ++attempt) {
        waits = someoneWaitsFor(old.st_ino);
        if (!waits)
            ::usleep(10000);
    }
    EXPECT_TRUE(waits) << "the second one never waited for the lock";
    const bool replaced = writeFileSafely(target, "[OPTIONS]\nMILEINDEX=2\n", error);
    held.reset();
    second.join();
    ASSERT_TRUE(replaced) << error.toStdString();
    EXPECT_TRUE(holdsTheNewFile) << "the waiter held a lock on the replaced file only";
}

} // namespace

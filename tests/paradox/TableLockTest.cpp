/*
 * Tests that writing a Paradox table through Table is refused while something else holds it. The
 * table may be named in its own .LCK file or in the folder's PARADOX.LCK. Another process may hold
 * a POSIX byte-range lock on the table or its lock file, or another copy may hold a flock. Reading
 * goes ahead despite all of these. The fixture writes a two-record table in SetUp. stampFirst
 * tries to change the first record, and firstReference reloads the file to prove nothing was
 * written. LockingProcess forks a child that keeps its lock until the object is destroyed.
 */
#include "paradox/TableLock.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "sql/Table.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace db;

namespace {

// Another process holding a lock on a file until it is destroyed: a POSIX
// byte-range lock as Wine makes for a Windows program's locks, or the flock
// another copy of this program takes.
class LockingProcess {
public:
    enum Kind { Posix, Flock };
    // The parent blocks on the pipe until the child reports, so locked() is settled by the time
    // the constructor returns.
    LockingProcess(const QString &path, Kind kind)
    {
        int ready[2];
        // If the pipe fails no child is forked; the pid stays -1 and locked() stays false.
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        // The child opens the file, tries the lock and reports the outcome. When it got the lock
        // it sleeps until it is killed; _exit skips the atexit handlers it inherited from the test
        // process.
        if (m_pid == 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            // Bytes 2048 to 2063 of the file.
            range.l_start = 2048; // one record's bytes, as a record lock would be
            range.l_len = 16;
            const bool locked =
                fd >= 0 && (kind == Posix ? ::fcntl(fd, F_SETLK, &range) == 0 : ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            const char answer = locked ? '1' : '0';
            if (::write(ready[1], &answer, 1) == 1 && locked)
                ::pause();
            ::_exit(0);
        }
        char answer = '0';
        // A failed fork (-1) or a failed read leaves locked() false.
        m_locked = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // Killing and reaping the child releases its lock, because a process's locks end when the
    // process does.
    ~LockingProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool locked() const { return m_locked; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

class TableLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeParadoxTable(tablePath(), {{{"Link_QuarvexPrd", FieldType::Long, 4}, {"REFERENCE", FieldType::Alpha, 60}},
                                        1,
                                        1252,
                                        {{1, "first"}, {2, "second"}}});
    }
    QString tablePath() const { return m_dir.filePath("qvex_prd.DB"); }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Stamps the first record; the error text, or empty when it was written.
    QString stampFirst(const QString &value)
    {
        Table table;
        table.setDatabaseName(m_dir.path());
        table.setTableName("QVEX_PRD");
        try {
            table.open();
            table.first();
            table.edit();
            table.setValue("REFERENCE", value);
            table.post();
        } catch (const DbError &e) {
            return e.message();
        }
        return QString();
    }
    // Reads the file through ParadoxFile rather than Table, so it shows what was really written.
    QString firstReference() const { return ParadoxFile::load(tablePath()).data().records.at(0).at(1).toString(); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TableLockTest, LockFilesWithEntriesForTheTableRefuseWriting)
{
    // A table lock file holds entries while quarvex has the table open; the
    // folder's PARADOX.LCK lists the tables in use by name.
    const struct {
        const char *file;
        QByteArray bytes;
        const char *mentions;
    } held[] = {
        {"QVEX_PRD.LCK", QByteArray("\x01\x00\x02\x00", 4) + "QVEX_PRD" + QByteArray(16, '\0'), "lock file "},
        {"qvex_prd.lck", QByteArray(32, '\x07'), "lock file "},
        {"PARADOX.LCK", QByteArray("\0\0\0\0PHASE\0\0\0QVEX_PRD.DB\0\0\0\0", 28), "an entry for it in "},
        {"paradox.lck", "qvex_prd", "an entry for it in "},
    };
    // Each case writes its lock file alone and removes it afterwards, so the next case starts
    // without it; the lower-case names check that the file name's case does not matter.
    for (const auto &c : held) {
        SCOPED_TRACE(c.file);
        writeFile(c.file, c.bytes);
        const QString error = stampFirst("stamped");
        EXPECT_TRUE(
            error.startsWith("Table " + tablePath() + " is open in quarvex (" + c.mentions + m_dir.filePath(c.file)))
            << error.toStdString();
        EXPECT_EQ(firstReference(), "first");
        ASSERT_TRUE(QFile::remove(m_dir.filePath(c.file)));
    }

    // Lock files without entries for this table leave it free.
    writeFile("QVEX_PRD.LCK", "");
    writeFile("PARADOX.LCK", QByteArray(8, '\0') + "PHASE.DB" + QByteArray(8, '\0'));
    EXPECT_EQ(stampFirst("stamped"), "");
    EXPECT_EQ(firstReference(), "stamped");
}

TEST_F(TableLockTest, ReadingIgnoresLocks)
{
    // Both a lock-file entry and a byte-range lock are present, yet the open, the read and the
    // record count still work.
    writeFile("QVEX_PRD.LCK", "QVEX_PRD");
    const LockingProcess other(tablePath(), LockingProcess::Posix);
    ASSERT_TRUE(other.locked());
    Table table;
    table.setDatabaseName(m_dir.path());
    table.setTableName("qvex_prd");
    table.open();
    table.first();
    EXPECT_EQ(table.value("REFERENCE").toString(), "first");
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(TableLockTest, ByteRangeLocksOfAnotherProcessRefuseWriting)
{
    for (const QString &locked : {tablePath(), m_dir.filePath("QVEX_PRD.lck")}) {
        SCOPED_TRACE(locked.toStdString());
        // The lock file has no entries, so the refusal can come only from the byte-range lock, and
        // the message must name the locking process's pid.
        writeFile("QVEX_PRD.lck", ""); // no entries: only the byte-range lock tells
        const LockingProcess other(locked, LockingProcess::Posix);
        ASSERT_TRUE(other.locked());
        const QString error = stampFirst("stamped");
        EXPECT_TRUE(
            error.contains(QString("is open in quarvex (process %1 holds a lock on %2)").arg(other.pid()).arg(locked)))
            << error.toStdString();
        EXPECT_EQ(firstReference(), "first");
    }
}

TEST_F(TableLockTest, TwoCopiesNeverWriteOneTableAtOnce)
{
    {
        // The other copy is killed at the end of this block, before this test writes the table
        // itself.
        const LockingProcess otherCopy(tablePath(), LockingProcess::Flock);
        ASSERT_TRUE(otherCopy.locked());
        EXPECT_EQ(stampFirst("stamped"),
                  "Table " + tablePath() +
                      " is being written by another copy of this program; try again when it has finished.");
        EXPECT_EQ(firstReference(), "first");
    }

    // While we write, the other copy cannot take the table; after close it can.
    Table table;
    table.setDatabaseName(m_dir.path());
    table.setTableName("QVEX_PRD");
    table.open();
    table.first();
    table.edit();
    table.setValue("REFERENCE", "ours");
    table.post();
    // Each temporary child is destroyed at the end of its statement. While the table is open after
    // a post, another flock fails; once the table is closed it succeeds.
    EXPECT_FALSE(LockingProcess(tablePath(), LockingProcess::Flock).locked());
    table.close();
    EXPECT_TRUE(LockingProcess(tablePath(), LockingProcess::Flock).locked());
    EXPECT_EQ(firstReference(), "ours");
}

TEST_F(TableLockTest, ALockTakenWhileEditingStopsTheNextPost)
{
    Table table;
    table.setDatabaseName(m_dir.path());
    table.setTableName("QVEX_PRD");
    table.open();
    table.first();
    table.edit();
    table.setValue("REFERENCE", "one");
    table.post();
    // The entry appears after the first post, so the check must happen at each post and not only
    // at open: the second post throws, the first record keeps "one" and the second keeps "second".
    writeFile("QVEX_PRD.LCK", "QVEX_PRD"); // quarvex opens the table meanwhile
    table.next();
    table.edit();
    table.setValue("REFERENCE", "two");
    EXPECT_THROW(table.post(), DbError);
    table.close();
    const auto records = ParadoxFile::load(tablePath()).data().records;
    EXPECT_EQ(records.at(0).at(1).toString(), "one");
    EXPECT_EQ(records.at(1).at(1).toString(), "second");
}

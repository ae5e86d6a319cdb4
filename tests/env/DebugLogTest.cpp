/*
 * Tests the debug log kept in the folder named by TOCREWMINT_HOME, as seen from the file it
 * leaves: the entry format, the 500-entry limit, messages of several lines, the log switching
 * itself off after a failed write, file summaries and batches, plus the helpers
 * removeFilesMatching, yesNo and countInstances. Each test gets a fresh temporary home folder
 * through ScopedEnv. writeLog seeds the log with numbered "old N" lines so the tests can trace
 * which entries are trimmed.
 */
#include "env/DebugLog.h"

#include "env/ScopedEnv.h"
#include "platform/Folders.h"
#include "platform/LocaleFormat.h"
#include "platform/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.set("TOCREWMINT_HOME", m_home.path());
        // DebugLogOff is global and is set by a failed write, so it is reset here to keep one
        // test's failure from silencing the next.
        DebugLogOff = false;
    }
    QByteArray logBytes() const
    {
        QFile file(debugLogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList logLines() const
    {
        QStringList lines = QString::fromUtf8(logBytes()).split("\r\n");
        // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece, which is dropped here; an
        // empty file gives no lines.
        lines.removeLast(); // after the last line end
        return lines;
    }
    void writeLog(int lines) const
    {
        // Opening WriteOnly truncates the file, so each case starts from exactly the given number
        // of entries.
        QFile file(debugLogPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 1; i <= lines; ++i)
            file.write(QByteArray("old ") + QByteArray::number(i) + "\r\n");
    }

    QTemporaryDir m_home;
    ScopedEnv m_env;
};
} // namespace

TEST_F(DebugLogTest, EntryHasDateTimeMainThreadIdAndMessage)
{
    debugLog("first");
    debugLog(QString::fromUtf8("Démolition"));
    EXPECT_EQ(debugLogPath(), m_home.path() + "/DEBUG.LOG");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // The expected pattern is time text, the process id in brackets, two spaces, then the message.
    // It is checked on the second entry, whose non-ASCII text must come back intact from UTF-8.
    const QRegularExpression entry("^(.+) \\[" + QString::number(::getpid()) + "\\]  (.*)$");
    const auto match = entry.match(lines.at(1));
    ASSERT_TRUE(match.hasMatch()) << lines.at(1).toStdString();
    EXPECT_EQ(match.captured(2), QString::fromUtf8("Démolition"));
    EXPECT_TRUE(match.captured(1).contains(QRegularExpression("\\d+:\\d\\d:\\d\\d")));
    // Every line end must be CRLF, so there may be no blank line and no bare LF once the CRLFs are
    // removed.
    EXPECT_FALSE(logBytes().contains("\n\n") || logBytes().replace("\r\n", "").contains('\n'));
}

TEST_F(DebugLogTest, KeepsAtMost500Entries)
{
    const struct {
        int before;
        int firstKept;
    } cases[] = {{499, 1}, {500, 2}, {800, 302}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        writeLog(c.before);
        debugLog("new");
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), std::min(c.before + 1, 500));
        EXPECT_EQ(lines.first(), "old " + QString::number(c.firstKept));
        EXPECT_EQ(lines.at(lines.size() - 2), "old " + QString::number(c.before));
        EXPECT_TRUE(lines.last().endsWith("]  new"));
    }
}

TEST_F(DebugLogTest, AMessageOfTwoLinesCountsOnceWhenWrittenAndTwiceAfterwards)
{
    writeLog(499);
    debugLog("top\r\nbottom");
    QStringList lines = logLines();
    // The two-line message counts as one entry when it is written, so 499 plus 1 gives 501 lines.
    ASSERT_EQ(lines.size(), 501);
    EXPECT_TRUE(lines.at(499).endsWith("]  top"));
    EXPECT_EQ(lines.at(500), "bottom");
    debugLog("next");
    lines = logLines();
    // On the next write the 501 lines plus "next" are trimmed to 500 lines, so "old 1" and "old 2"
    // both go.
    ASSERT_EQ(lines.size(), 500);
    EXPECT_EQ(lines.first(), "old 3");
}

TEST_F(DebugLogTest, AFailedWriteSwitchesTheLogOffSilently)
{
    // A folder at the log path makes opening the file fail.
    ASSERT_TRUE(QDir().mkpath(debugLogPath())); // a folder where the file should be
    debugLog("lost");
    EXPECT_TRUE(DebugLogOff);
    // With the folder removed, a write could succeed again, but the log is expected to stay off
    // and create no file.
    ASSERT_TRUE(QDir().rmdir(debugLogPath()));
    debugLog("also lost");
    EXPECT_FALSE(QFile::exists(debugLogPath()));
}

TEST_F(DebugLogTest, DebugLogFileWritesTheNameAndASummary)
{
    debugLogFile("Missing.INI", "1 sections");
    EXPECT_FALSE(QFile::exists(debugLogPath()));
    QFile ini(m_home.filePath("Some.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Crewmint]\nInbox=/x\n");
    ini.close();
    debugLogFile("Some.INI", "1 sections");
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith("]  Some.INI"));
    // "[Crewmint]\n" is 11 bytes and "Inbox=/x\n" is 9 bytes, which gives the 20 bytes in the
    // summary.
    EXPECT_TRUE(lines.at(1).endsWith("]  " + m_home.filePath("Some.INI") + ": 20 bytes, 1 sections"));
}

TEST_F(DebugLogTest, RemoveFilesMatchingDeletesPlainFilesOnly)
{
    QDir dir(m_home.path());
    ASSERT_TRUE(dir.mkpath("scratch/sub"));
    for (const char *name : {"scratch/a.db", "scratch/b", "scratch/.hidden", "scratch/sub/c.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The pattern "*.*" is expected to remove "b" although it has no dot, while the hidden file,
    // the subfolder and its contents are kept.
    removeFilesMatching(dir.filePath("scratch") + "/*.*");
    EXPECT_EQ(QDir(dir.filePath("scratch")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({".hidden", "sub"}));
    EXPECT_TRUE(QFile::exists(dir.filePath("scratch/sub/c.txt")));
    EXPECT_EQ(yesNo(false), "No");
    EXPECT_EQ(yesNo(true), "Yes");
}

TEST_F(DebugLogTest, CountInstancesCountsOurFileNameFromAnyFolderOnly)
{
    QTemporaryDir elsewhere;
    // The test expects this copy of sleep to be counted even though its name is upper-cased and it
    // sits in another folder, while "other-program" is not counted.
    const QString sameName = elsewhere.filePath(programFileName().toUpper());
    const QString otherName = elsewhere.filePath("other-program");
    ASSERT_TRUE(QFile::copy("/bin/sleep", sameName) && QFile::copy("/bin/sleep", otherName));
    const int alone = countInstances();
    // This test process counts as one instance, and other copies may be running, so only the
    // difference is checked exactly.
    EXPECT_GE(alone, 1);
    QProcess copy;
    QProcess other;
    copy.start(sameName, {"30"});
    other.start(otherName, {"30"});
    ASSERT_TRUE(copy.waitForStarted() && other.waitForStarted());
    EXPECT_EQ(countInstances(), alone + 1);
    // The copies are killed and waited for so that no sleep process outlives the test.
    copy.kill();
    other.kill();
    copy.waitForFinished();
    other.waitForFinished();
}

// A batch writes when it ends, and the file comes out as the same entries written one by one.
TEST_F(DebugLogTest, ABatchWritesItsEntriesAtTheEndAsSingleWritesWould)
{
    const QRegularExpression stamp("^.+ \\[" + QString::number(::getpid()) + "\\]  ");
    // Times and the process id are stripped, because the two passes write at different moments.
    const auto withoutTimes = [&](QStringList lines) {
        for (QString &line : lines)
            line.remove(stamp);
        return lines;
    };
    const QStringList cases[] = {
        {"one", "two"},
        {"top\r\nbottom", "next", "last"},
        {"a\r\nb\r\nc", "d\r\ne"},
    };
    for (const QStringList &messages : cases) {
        SCOPED_TRACE(messages.join('|').toStdString());
        // Reseeding with 499 lines makes both passes cross the 500 limit, so trimming is checked
        // together with batching.
        writeLog(499);
        for (const QString &message : messages)
            debugLog(message);
        const QStringList single = withoutTimes(logLines());
        writeLog(499);
        {
            const DebugLogBatch outer;
            {
                const DebugLogBatch inner;
                for (const QString &message : messages)
                    debugLog(message);
            }
            // Ending the inner batch writes nothing, and the file is written only when the outer
            // batch ends.
            EXPECT_EQ(logLines().size(), 499); // the outer batch still lives
        }
        EXPECT_EQ(withoutTimes(logLines()), single);
    }
}

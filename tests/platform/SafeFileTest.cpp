/*
 * Tests SafeFile and writeFileSafely, which replace a file as a whole or leave the older one
 * untouched. Each test builds files in a fresh temporary folder and writes through the class,
 * mostly via writeChunks, which names the first step that failed. Faults come from the FaultFiles
 * helpers: a file size limit, a small full file system, dropping to an ordinary user and other
 * owners' ids. After every write the tests check the target's bytes, mode, owner or inode, and
 * that the folder holds no leftover temporary file.
 */
#include "platform/SafeFile.h"
#include "support/FaultFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the text "<unreadable>", so tests can expect a missing
    // file by comparing bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT here only returns from put, not from the calling test.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

ino_t inodeOf(const QString &path)
{
    struct stat st = {};
    // A failed stat gives 0, so a file that is missing before and after a write compares equal.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

QStringList entries(const QString &folder)
{
    // Hidden entries are listed so that dot-named temporary files beside the target are counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Writes the chunks through one SafeFile: the step that failed first, or "none".
QString writeChunks(SafeFile &file, const QVector<QByteArray> &chunks, bool flushEach)
{
    if (!file.open())
        return QStringLiteral("open");
    for (const QByteArray &chunk : chunks) {
        if (!file.write(chunk))
            return QStringLiteral("write");
        if (flushEach && !file.flush())
            return QStringLiteral("flush");
    }
    // Commit is reached only when every write and flush succeeded, so "commit" means the failure
    // surfaced only at the end.
    return file.commit() ? QStringLiteral("none") : QStringLiteral("commit");
}

class SafeFileTest : public ::testing::Test {
protected:
    // Names resolve inside m_dir, which QTemporaryDir removes with its contents when the fixture
    // ends.
    QString path(const QString &name = QStringLiteral("target.dat")) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(SafeFileTest, ReplacesTheFileWholeAndKeepsItsOwnerAndPermissions)
{
    // The older text is longer than neither check needs, but a longer tail would show if the file
    // were overwritten rather than replaced.
    put(path(), "older text that is longer");
    setMode(path(), 0640);
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    // As root, when nobodyIds fills owner and group, the file is handed to those ids first, so the
    // checks below show that commit keeps an owner other than the writer.
    if (owner == 0 && nobodyIds(owner, group)) { // root writing an ordinary user's file leaves it his
        ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), owner, group), 0);
    }
    SafeFile file(path());
    // Two chunks, the second 70000 bytes, so the new content is far larger than the older text it
    // replaces.
    ASSERT_EQ(writeChunks(file, {"new ", QByteArray(70000, 'n')}, false), "none") << file.errorString().toStdString();
    EXPECT_EQ(bytesOf(path()), "new " + QByteArray(70000, 'n'));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits as well as the permission bits, so any of
    // them appearing would also fail.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    // Only the target is left; no temporary file remains after commit.
    EXPECT_EQ(entries(m_dir.path()), QStringList{"target.dat"});
}

// The kernel cuts the write that crosses the limit short and fails the next one:
// wherever that happens, the older file stays and no temporary file is left.
TEST_F(SafeFileTest, AFileThatCannotGrowFailsAndLeavesTheOlderFile)
{
    // Each case gives the size limit, what is written, whether to flush after each chunk, and the
    // step expected to fail first; for example 150 bytes under a limit of 100 stay buffered and
    // fail only at commit.
    const struct Case {
        rlim_t limit;
        QVector<QByteArray> chunks;
        bool flushEach;
        QString failedStep;
    } cases[] = {
        {100, {QByteArray(150, 'a')}, false, "commit"},                            // buffered, found at the end
        {70000, {QByteArray(40000, 'b'), QByteArray(40000, 'c')}, false, "write"}, // buffer written out midway
        {10, {QByteArray(20, 'd')}, true, "flush"},
        {0, {QByteArray(1, 'e')}, false, "commit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failedStep.toStdString() + " at " + std::to_string(c.limit));
        // Rewritten each round so every case starts from the same older file.
        put(path(), "older complete file");
        SafeFile file(path());
        QString failed;
        {
            // The limit lasts only for the inner block, so the checks afterwards run without it.
            const FileSizeLimit limit(c.limit);
            failed = writeChunks(file, c.chunks, c.flushEach);
        }
        EXPECT_EQ(failed, c.failedStep);
        // The reason is the system's text for a file grown past its size limit.
        EXPECT_EQ(file.errorString(), "File too large");
        EXPECT_FALSE(file.commit()); // nothing more happens after a failure
        EXPECT_EQ(bytesOf(path()), "older complete file");
        // After discard the temporary file must be gone as well, leaving only the target.
        file.discard();
        EXPECT_EQ(entries(m_dir.path()), QStringList{"target.dat"});
    }
}

TEST_F(SafeFileTest, AFullDiskFailsWithItsReasonAndLeavesTheOlderFile)
{
    // A file system of the given size; the test is skipped when one cannot be made here.
    const SmallFileSystem disk(64);
    if (!disk.skipReason().isEmpty())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString target = disk.path() + "/ToCrewmint.INI";
    put(target, "[Crewmint]\nInbox=/srv/inbox\n");
    // After fill no space is left, so the 10000-byte write cannot get past the disk.
    disk.fill();

    QString reason;
    EXPECT_FALSE(writeFileSafely(target, QByteArray(10000, 'x'), reason));
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(bytesOf(target), "[Crewmint]\nInbox=/srv/inbox\n");
    // The .filler entry belongs to the fill; no temporary file of the failed write is left.
    EXPECT_EQ(entries(disk.path()), (QStringList{".filler", "ToCrewmint.INI"}));
}

// A read-only folder allows no temporary file; with the fallback a writable file is
// written in place (same file, new length), otherwise nothing changes.
TEST_F(SafeFileTest, AReadOnlyFolderWritesAWritableFileInPlace)
{
    // Cases name the fallback, the target's mode (0 leaves it absent) and whether the write should
    // succeed.
    const struct Case {
        QString name;
        SafeFile::Fallback fallback;
        mode_t fileMode; // 0: no such file
        bool written;
    } cases[] = {
        {"writable file", SafeFile::Fallback::InPlace, 0666, true},
        {"no fallback", SafeFile::Fallback::None, 0666, false},
        {"read-only file", SafeFile::Fallback::InPlace, 0444, false},
        {"missing file", SafeFile::Fallback::InPlace, 0, false},
    };
    const QString folder = path("shared");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        // Modes are reset at the start of each case so the folder is writable again for preparing
        // the file.
        setMode(m_dir.path(), 0755);
        setMode(folder, 0755);
        const QString target = folder + "/DEBUG.LOG";
        // Each case starts without the target, so the missing-file case really has none.
        QFile::remove(target);
        if (c.fileMode != 0) {
            put(target, "an older and longer text");
            setMode(target, c.fileMode);
        }
        const ino_t before = inodeOf(target);
        // The folder becomes read-only only after the target is prepared, so no temporary file can
        // be made beside it.
        setMode(folder, 0555);
        QString reason;
        bool written = false;
        {
            // The write runs as an ordinary user because root is not held back by permission bits;
            // the test is skipped when that is not possible.
            const AsOrdinaryUser user;
            if (!user.skipReason().isEmpty())
                GTEST_SKIP() << user.skipReason().toStdString();
            written = writeFileSafely(target, "new text", reason, c.fallback);
        }
        // Restored so the next case and the temporary folder's removal can write in the folder.
        setMode(folder, 0755);
        EXPECT_EQ(written, c.written) << reason.toStdString();
        EXPECT_EQ(reason, c.written ? "" : "Permission denied");
        // An unchanged inode shows the write went into the same file instead of renaming a new one
        // over it.
        EXPECT_EQ(inodeOf(target), before);
        // Written means the shorter new text with no tail of the older one; otherwise an existing
        // file keeps its older text and a missing one stays unreadable.
        EXPECT_EQ(bytesOf(target), c.written ? "new text" : c.fileMode ? "an older and longer text" : "<unreadable>");
        EXPECT_EQ(entries(folder), c.fileMode ? QStringList{"DEBUG.LOG"} : QStringList());
    }
}

// In place on a full disk the older text must survive whole, not be truncated before the new bytes
// fail.
TEST_F(SafeFileTest, InPlaceOnAFullDiskKeepsTheOlderText)
{
    const SmallFileSystem disk(64);
    if (!disk.skipReason().isEmpty())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString target = disk.path() + "/ToCrewmint.INI";
    put(target, "[OPTIONS]\nMILEINDEX=3\n");
    setMode(target, 0666);
    disk.fill();
    // The folder is made read-only so only the in-place fallback can write.
    setMode(disk.path(), 0555);
    QString reason;
    bool written = true;
    {
        const AsOrdinaryUser user;
        if (!user.skipReason().isEmpty())
            GTEST_SKIP() << user.skipReason().toStdString();
        written = writeFileSafely(target, QByteArray(20000, 'x'), reason, SafeFile::Fallback::InPlace);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(bytesOf(target), "[OPTIONS]\nMILEINDEX=3\n");
}

// What a killed writer left is removed; a temporary still being written, files of other
// names or kinds, links, folders and other users' files stay.
TEST_F(SafeFileTest, OnlyAbandonedTemporariesOfTheGivenTargetsAreRemoved)
{
    // A writer left open keeps its temporary file in the folder while the cleanup runs.
    SafeFile inUse(path("HILL_J2.xls"));
    ASSERT_TRUE(inUse.open());
    ASSERT_TRUE(inUse.write("being written"));
    // Abandoned names are a dot, a target's name with one of the given extensions, a lower-case
    // alphanumeric part and .tmp.
    const QStringList abandoned = {".HILL_J1.xls.1z141z3.tmp", ".HILL_J1.csv.0.tmp", ".A_B.C.xls.k3.tmp"};
    // Each of these misses that form in one respect, such as another extension, no middle part, an
    // upper-case one, no leading dot or text after .tmp.
    const QStringList others = {".HILL_J1.doc.k3.tmp",  ".HILL_J1.xls.tmp",       ".HILL_J1.xls.K3.tmp",
                                ".HILL_J1.xls.k3.tmp~", "HILL_J1.xls.k3.tmp",     ".HILL_J1.xls.12345678.tmp",
                                "HILL_J1.xls",          ".HILL_J1.xls.k3.tmp.bak"};
    for (const QString &name : abandoned + others)
        put(path(name), "x");
    // A link and a folder with matching names must be left alone.
    ASSERT_EQ(::symlink(QFile::encodeName(path("HILL_J1.xls")).constData(),
                        QFile::encodeName(path(".link.xls.k4.tmp")).constData()),
              0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(".folder.xls.k5.tmp"));
    uid_t nobody = 0;
    gid_t nogroup = 0;
    // A file of another owner can only be made as root with nobodyIds available, so otherwise that
    // case is left out.
    const bool otherUser = ::geteuid() == 0 && nobodyIds(nobody, nogroup);
    if (otherUser) {
        put(path(".other.xls.k6.tmp"), "x");
        ASSERT_EQ(::chown(QFile::encodeName(path(".other.xls.k6.tmp")).constData(), nobody, nogroup), 0);
    }
    // All kinds of entries are listed so the link and folder are compared too.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QStringList removed = removeAbandonedTemporaries(m_dir.path(), {".xls", ".csv"});
    removed.sort();
    QStringList expected = abandoned;
    expected.sort();
    EXPECT_EQ(removed, expected);
    QStringList left = before;
    for (const QString &name : abandoned)
        left.removeOne(name);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
    // Exactly one HILL_J2 temporary is left, the one the open writer holds.
    EXPECT_EQ(left.filter(QRegularExpression("^\\.HILL_J2\\.xls\\.[0-9a-z]+\\.tmp$")).size(), 1)
        << left.join(' ').toStdString();

    // The writer in progress was not disturbed.
    ASSERT_TRUE(inUse.commit()) << inUse.errorString().toStdString();
    EXPECT_EQ(bytesOf(path("HILL_J2.xls")), "being written");
}

} // namespace

#include "cli/CliRun.h"
#include "support/FaultFiles.h"
#include "writers/WriterTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSet>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exports of the standard project when files cannot be written as usual, and many at once.
class CliFaultTest : public CliFixture {
protected:
    Result exportHill(const QString &inboxFolder, const QStringList &options) const
    {
        return cli(QStringList{"export", "Hill Street Offices", "--inbox", inboxFolder} + options);
    }
    QString iniPath() const { return programFolder() + "/ToCrewmint.INI"; }
    QString logPath() const { return programFolder() + "/DEBUG.LOG"; }
    // JOB, CODE and QTY of every data row of a CSV file.
    static QStringList jobCodeQty(const QString &csv)
    {
        QStringList rows;
        const QJsonArray table = readCsv(csv);
        for (int r = 1; r < table.size(); ++r) {
            const QJsonArray row = table.at(r).toArray();
            rows << row.at(0).toString() + " " + row.at(4).toString() + " " + row.at(5).toString();
        }
        return rows;
    }
    static void setMode(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }
};

// Inbox on a full disk: the run fails with the system's reason, the earlier files of that name stay
// whole, nothing is stamped and the settings file keeps its text.
TEST_F(CliFaultTest, AFullInboxFailsAndKeepsTheEarlierFilesAndTheSettings)
{
    const SmallFileSystem disk(256);
    if (!disk.skipReason().isEmpty())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_EQ(exportHill(disk.path(), {"--phase", "3", "--job", "J-1"}).exitCode, 0);
    const QByteArray xls = fileBytes(disk.path() + "/HILL_J-1.xls");
    const QByteArray csv = fileBytes(disk.path() + "/HILL_J-1.csv");
    const QByteArray ini = fileBytes(iniPath());
    const QByteArray lineItems = fileBytes(lineItemPath());
    ASSERT_FALSE(xls.isEmpty());
    disk.fill();

    const Result result =
        exportHill(disk.path(), {"--phase", "7", "--job", "J-1", "--stamp-milestone", "2", "--replace"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains("No space left on device")) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    EXPECT_EQ(fileBytes(disk.path() + "/HILL_J-1.xls"), xls);
    EXPECT_EQ(fileBytes(disk.path() + "/HILL_J-1.csv"), csv);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".filler", "HILL_J-1.csv", "HILL_J-1.xls"}));
    EXPECT_EQ(fileBytes(lineItemPath()), lineItems);
    EXPECT_EQ(fileBytes(iniPath()), ini);
}

// Under a file-size limit the first write past it fails with its reason, as on a full disk: the
// run says so and exits 3, the scratch files are gone, nothing is recorded or stamped.
TEST_F(CliFaultTest, AFileSizeLimitFailsTheRunWithItsReason)
{
    const QByteArray lineItems = fileBytes(lineItemPath());
    setFileSizeLimit(3000); // the project's tables take 4096 bytes each, so the export's table cannot be written
    const Result result = exportHill(inbox(), {"--phase", "7", "--job", "J-1", "--stamp-milestone", "2"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains("File too large")) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    EXPECT_TRUE(QDir(inbox()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    for (QDirIterator it(home() + "/tmp", QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        EXPECT_FALSE(it.next().contains("/run-")) << it.filePath().toStdString();
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "<none>");
    EXPECT_EQ(fileBytes(lineItemPath()), lineItems);
}

// The temporary files of its names that killed writers left are removed from the inbox before
// an export writes there; one that another run still writes (locked), those of other exports
// (a later run of theirs may need them) and files of other names stay.
TEST_F(CliFaultTest, AnExportRemovesWhatKilledWritersLeftInTheInbox)
{
    ASSERT_TRUE(QDir().mkpath(inbox()));
    const QStringList abandoned = {".HILL_J-1.xls.k3j2a.tmp", ".HILL_J-1.csv.7.tmp"};
    const QStringList kept = {".HILL_J-1.xls.q1.tmp", ".HILL_OLD.csv.7.tmp", ".notes.txt.k1.tmp",
                              "HILL_J-1.xls.k3j2a.tmp"};
    for (const QString &name : abandoned + kept) {
        QFile file(inbox() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile inUse(inbox() + "/" + kept.at(0));
    ASSERT_TRUE(inUse.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(inUse.handle(), LOCK_EX | LOCK_NB), 0);

    ASSERT_EQ(exportHill(inbox(), {"--phase", "3", "--job", "J-1"}).exitCode, 0);
    QStringList expected = kept + QStringList{"HILL_J-1.csv", "HILL_J-1.xls"};
    expected.sort();
    QStringList left = QDir(inbox()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
    const QString log = QString::fromUtf8(fileBytes(logPath()));
    for (const QString &name : abandoned)
        EXPECT_TRUE(log.contains("Removed the abandoned temporary file " + name)) << log.toStdString();
}

// Program folder on a full disk: the settings file and the log keep their text, and the run says so.
TEST_F(CliFaultTest, AFullProgramFolderKeepsTheSettingsAndTheLog)
{
    const SmallFileSystem disk(256);
    if (!disk.skipReason().isEmpty())
        GTEST_SKIP() << disk.skipReason().toStdString();
    setProgramFolder(disk.path());
    ASSERT_EQ(exportHill(inbox(), {"--phase", "3", "--job", "J-1"}).exitCode, 0);
    const QByteArray ini = fileBytes(iniPath());
    const QByteArray log = fileBytes(logPath());
    ASSERT_TRUE(ini.contains("MRU_PHASE=3"));
    disk.fill();

    const Result result = exportHill(inbox(), {"--phase", "7", "--job", "J-2"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.err.contains("Unable to write to " + iniPath() + ": No space left on device"))
        << result.err.toStdString();
    EXPECT_EQ(fileBytes(iniPath()), ini);
    EXPECT_EQ(fileBytes(logPath()), log);
}

// A shared install: the program folder is read-only for the user, its settings file and log are not.
TEST_F(CliFaultTest, AReadOnlyProgramFolderWritesTheSettingsAndTheLogInPlace)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (::geteuid() == 0 && !nobodyIds(uid, gid))
        GTEST_SKIP() << "root ignores permissions, and the system has no user \"nobody\" to run the program as";
    ASSERT_EQ(exportHill(inbox(), {"--phase", "3", "--job", "J-1"}).exitCode, 0); // makes the settings and the log
    for (QDirIterator it(m_data, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        setMode(path, QFileInfo(path).isDir() ? 0755 : 0644);
    }
    setMode(m_data, 0755);
    setMode(inbox(), 0777);
    setMode(home() + "/tmp", 0777);
    setMode(iniPath(), 0666);
    setMode(logPath(), 0666);
    setMode(home(), 0555);
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &before), 0);

    const std::unique_ptr<QProcess> process =
        start({"export", "Hill Street Offices", "--inbox", inbox(), "--phase", "7", "--job", "J-5"}, User::Ordinary);
    const Result result = finish(*process);
    setMode(home(), 0755);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    EXPECT_EQ(setting("HILL", "JOBNUMBER"), "J-5");
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(iniPath()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fileBytes(logPath()).count("----<<tocrewmint-cli exit 0"), 2);
    EXPECT_EQ(QDir(home()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

// Twenty runs at once, alternately of phase 3 and phase 7, each with its own job number: every file
// holds only its own run's rows, both phases end up recorded and no scratch table is left.
TEST_F(CliFaultTest, ParallelExportsKeepTheirRowsAndAllRecordedPhases)
{
    const int runs = 20;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < runs; ++i)
        processes.push_back(start({"export", "Hill Street Offices", "--inbox", inbox(), "--phase", i % 2 ? "7" : "3",
                                   "--job", QStringLiteral("J-%1").arg(i)}));
    const QStringList phase3 = {"Remove partitions 5", "SC 16"};
    const QStringList phase7 = {"FW 12.5", "HD 3"};
    QSet<QString> jobs;
    for (int i = 0; i < runs; ++i) {
        const Result result = finish(*processes[i]);
        ASSERT_EQ(result.exitCode, 0) << i << ": " << result.err.toStdString();
        const QString job = QStringLiteral("J-%1").arg(i);
        jobs << job;
        QStringList expected;
        for (const QString &row : i % 2 ? phase7 : phase3)
            expected << job + " " + row;
        EXPECT_EQ(jobCodeQty(inbox() + "/HILL_" + job + ".csv"), expected);
    }
    const QStringList done = setting("HILL", "MRU_PHASE").split(',');
    EXPECT_EQ(QSet<QString>(done.begin(), done.end()), (QSet<QString>{"3", "7"}));
    EXPECT_TRUE(jobs.contains(setting("HILL", "JOBNUMBER"))) << setting("HILL", "JOBNUMBER").toStdString();
    // Each run removed its own scratch folder.
    EXPECT_EQ(QDir(home() + "/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

} // namespace

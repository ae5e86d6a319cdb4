#include "cli/CliRun.h"
#include "writers/WriterTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The command line in an office: a shared inbox and settings folder, links planted by others.
class CliOfficeTest : public CliFixture {
protected:
    Result exportHill(const QStringList &options) const
    {
        return cli(QStringList{"export", "Hill Street Offices", "--inbox", inbox(), "--phase", "3", "--job", "J5"} +
                   options);
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat info = {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

// A link under an export file's name, or under the claim on the names, is never written through,
// with or without --replace: the export fails naming it, and what it points at stays as it was.
TEST_F(CliOfficeTest, ALinkPlantedUnderAnExportNameIsNeverWrittenThrough)
{
    const QString target = home() + "/colleague.txt";
    for (const QString &name : {QString("HILL_J5.xls"), QString("HILL_J5.csv"), QString(".HILL_J5.lock")}) {
        for (const QStringList &options : {QStringList(), QStringList{"--replace"}}) {
            SCOPED_TRACE((name + " " + options.join(' ')).toStdString());
            QDir(inbox()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(inbox()));
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("a colleague's work");
            file.close();
            ASSERT_TRUE(QFile::link(target, inbox() + "/" + name));

            const Result result = exportHill(options);
            EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains(inbox() + "/" + name)) << result.err.toStdString();
            EXPECT_TRUE(result.err.contains("symbolic link")) << result.err.toStdString();
            EXPECT_EQ(fileBytes(target), "a colleague's work");
            EXPECT_TRUE(QFileInfo(inbox() + "/" + name).isSymLink());
            EXPECT_EQ(setting("HILL", "MRU_PHASE"), "<none>");
        }
    }
}

// In folders shared with their group (setgid), the export files, the settings file and the
// history are given the group's permissions on the folder, whatever the umask.
TEST_F(CliOfficeTest, FilesInSharedFoldersAreTheGroupsWhateverTheUmask)
{
    setProgramFolder(home() + "/settings");
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(programFolder()).constData(), 02770), 0);
    ASSERT_TRUE(QDir().mkpath(inbox()));
    ASSERT_EQ(::chmod(QFile::encodeName(inbox()).constData(), 02750), 0);

    const std::unique_ptr<QProcess> process =
        start(QStringList{"export", "Hill Street Offices", "--inbox", inbox(), "--phase", "3", "--job", "J5"},
              User::Same, [] { ::umask(077); });
    const Result result = finish(*process);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    for (const char *name : {"/HILL_J5.xls", "/HILL_J5.csv"})
        EXPECT_EQ(modeOf(inbox() + name), mode_t(0640)) << name;
    for (const char *name : {"/ToCrewmint.INI", "/history.db"})
        EXPECT_EQ(modeOf(programFolder() + name), mode_t(0660)) << name;
}

// A settings folder that does not exist yet is made before anything is written.
TEST_F(CliOfficeTest, ANewSettingsFolderIsMadeFirst)
{
    setProgramFolder(home() + "/new/settings");
    const Result result = exportHill({});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3");
    EXPECT_TRUE(QFileInfo(programFolder() + "/history.db").isFile());
}

// The settings folder and the data folder chosen once for every user of the machine in the
// system file; TOCREWMINT_DATA (and TOCREWMINT_HOME) come before it, --data before both.
TEST_F(CliOfficeTest, TheSystemFileChoosesTheFoldersOfEveryUser)
{
    const QString conf = home() + "/tocrewmint.conf";
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("# the office\nhome = " + home() + "/office\n  data=" + m_data + "\n").toUtf8());
    file.close();
    m_globalArgs.clear();
    m_extraEnv.insert("TOCREWMINT_SYSTEM_CONFIG", conf);
    m_extraEnv.insert("TOCREWMINT_HOME", "");
    setProgramFolder(home() + "/office");

    const Result result = exportHill({});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3");

    m_extraEnv.insert("TOCREWMINT_DATA", home() + "/nowhere");
    const Result elsewhere = cli({"projects"});
    EXPECT_EQ(elsewhere.exitCode, 2);
    EXPECT_TRUE(elsewhere.err.contains(home() + "/nowhere\" given with TOCREWMINT_DATA"))
        << elsewhere.err.toStdString();
    m_globalArgs = {"--data", m_data};
    EXPECT_EQ(cli({"projects"}).exitCode, 0);
}

} // namespace

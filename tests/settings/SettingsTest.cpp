/*
 * Tests how startupSettings, readProjectSettings, writeSettings and closeSettings load and store
 * ToCrewmint.INI in the TOCREWMINT_HOME folder. They also cover the per-run scratch folder, the
 * removal of leftover temporary files, and the summary written to DEBUG.LOG. The fixture points
 * the home, temporary and registry variables at temporary or empty values, and HOME at a folder
 * that does not exist. Tests write INI text by hand, start up, then compare fields or the exact
 * bytes written back, so the order of sections and keys is part of what is checked.
 */
#include "settings/Settings.h"

#include "env/DebugLog.h"
#include "env/QuarvexContext.h"
#include "env/ScopedEnv.h"
#include "platform/Folders.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/file.h>

namespace {
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.set("TOCREWMINT_HOME", m_home.path());
        m_env.set("QUARVEX_REGISTRY", "");
        m_env.set("WINEPREFIX", "");
        // HOME names a folder that is never made, so anything found through it would not exist.
        m_env.set("HOME", m_home.filePath("nohome"));
        m_env.set("Temp", m_temp.path());
    }
    QString iniPath() const { return m_home.filePath("ToCrewmint.INI"); }
    // ASSERT_TRUE in a void helper returns only from the helper, so a failed open skips the write
    // while the calling test goes on.
    void writeIni(const QByteArray &text) const
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString readDebugLog() const
    {
        QFile file(m_home.filePath("DEBUG.LOG"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_home;
    QTemporaryDir m_temp;
    AppSettings m_settings;
    ScopedEnv m_env;
};
} // namespace

TEST_F(SettingsTest, FirstStartGivesTheDefaultsAndWritesTheSectionsInOrder)
{
    m_settings = startupSettings();
    const QString base = programBaseName();
    EXPECT_EQ(m_settings.programFolder, m_home.path());
    // A fresh folder of this run's own, never the fixed name of earlier versions.
    EXPECT_EQ(QFileInfo(m_settings.scratchFolder).path(), m_temp.path());
    // The scratch folder is named programBaseName, a dash, then a part that differs on each start.
    EXPECT_TRUE(QFileInfo(m_settings.scratchFolder).fileName().startsWith(base + "-"))
        << m_settings.scratchFolder.toStdString();
    EXPECT_TRUE(folderExists(m_settings.scratchFolder));
    EXPECT_EQ(m_settings.privateFolder, m_home.path() + "/Priv/" + base);
    // The private folder is only named at start, not created.
    EXPECT_FALSE(folderExists(m_settings.privateFolder));
    EXPECT_EQ(m_settings.project.jobNumber, "9999");
    // closeSettings returns an empty string on success and the error text otherwise.
    ASSERT_TRUE(closeSettings(m_settings).isEmpty()); // no project open: no project section
    // Defaults: COLLAPSE values 2, logging flags 0, Inbox is the home folder's CrewmintInbox, and
    // the sections come out as Crewmint, OPTIONS, CSV.
    EXPECT_EQ(QString::fromUtf8(iniBytes()), "[Crewmint]\nInbox=" + m_home.path() +
                                                 "/CrewmintInbox\n"
                                                 "[OPTIONS]\nCOLLAPSETASKS=2\nCOLLAPSEMATERIALS=2\nINCMILELOG=0\n"
                                                 "INCREFLOG=0\nMILEINDEX=0\n"
                                                 "[CSV]\nshowHeader=1\nshowActivity=1\nshowMaterial=0\n");
}

// Temporary files of the settings file and of the log that a killed write left are removed at
// start; one that a write holds now stays, and so does anything else.
TEST_F(SettingsTest, StartUpRemovesWhatKilledWritesOfTheSettingsAndTheLogLeft)
{
    // Abandoned names are a dot, the settings or log file name, a random part and ".tmp".
    const QStringList abandoned = {".ToCrewmint.INI.k3j2a.tmp", ".DEBUG.LOG.7.tmp"};
    // Kept: the first is locked below, the second belongs to another file, and the third lacks the
    // leading dot.
    const QStringList kept = {".ToCrewmint.INI.q1.tmp", ".history.db.x1.tmp", "ToCrewmint.INI.k3.tmp"};
    for (const QString &name : abandoned + kept) {
        QFile file(m_home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile inUse(m_home.filePath(kept.at(0)));
    ASSERT_TRUE(inUse.open(QIODevice::ReadWrite));
    // An exclusive non-blocking flock stands for a write under way; startup must leave this file
    // in place.
    ASSERT_EQ(::flock(inUse.handle(), LOCK_EX | LOCK_NB), 0);

    startupSettings();
    for (const QString &name : abandoned)
        EXPECT_FALSE(QFileInfo::exists(m_home.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(m_home.filePath(name))) << name.toStdString();
}

// The first non-empty of Temp, TEMP and TMPDIR wins, then /tmp. A trailing slash is dropped: "b/"
// still gives in("b") as the parent.
TEST_F(SettingsTest, ScratchFolderFollowsTheTemporaryFolderChain)
{
    // Sub-folders of a temporary folder stand for the variables' values; "" clears a variable.
    const QString base = programBaseName();
    // An empty name maps to a null QString so the variable is cleared. The sub-folders are not
    // made here, so startup must create the parent as well as the scratch folder.
    const auto in = [this](const char *name) { return *name ? m_temp.filePath(name) : QString(); };
    const struct {
        const char *temp;
        const char *upperTemp;
        const char *tmpdir;
        QString expected;
    } cases[] = {
        {"a", "b", "c", in("a")},
        {"", "b/", "c", in("b")},
        {"", "", "c", in("c")},
        {"", "", "", "/tmp"},
    };
    for (const auto &c : cases) {
        ScopedEnv env;
        env.set("Temp", in(c.temp));
        env.set("TEMP", in(c.upperTemp));
        env.set("TMPDIR", in(c.tmpdir));
        m_settings = startupSettings();
        EXPECT_EQ(QFileInfo(m_settings.scratchFolder).path(), c.expected);
        EXPECT_TRUE(QFileInfo(m_settings.scratchFolder).fileName().startsWith(base + "-"))
            << m_settings.scratchFolder.toStdString();
        EXPECT_TRUE(folderExists(m_settings.scratchFolder));
    }
}

// The second start gets a new folder and removes the first.
TEST_F(SettingsTest, EachStartHasItsOwnScratchFolderAndTheLastOneIsRemoved)
{
    m_settings = startupSettings();
    const QString first = m_settings.scratchFolder;
    m_settings = startupSettings();
    EXPECT_NE(m_settings.scratchFolder, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(folderExists(m_settings.scratchFolder));
}

// Section and key names match regardless of case. An empty inbox= gives the default inbox.
// COLLAPSE values map 0 to Library, 1 to Category and 2 to Item. A non-numeric MILEINDEX reads as
// 0, and -1 and -8 switch milestone logging off.
TEST_F(SettingsTest, ReadsValuesAndAppliesTheMilestoneRule)
{
    const struct {
        const char *mileIndex;
        int expectedIndex;
        bool milestoneLogging;
    } cases[] = {{"-1", -1, false}, {"-8", -8, false}, {"-9", -9, true}, {"3", 3, true}, {"x", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mileIndex);
        writeIni(QByteArray("[crewmint]\ninbox=\n[Options]\ncollapsetasks=0\nCOLLAPSEMATERIALS=1\nINCMILELOG=2\n"
                            "INCREFLOG=1\nMILEINDEX=") +
                 c.mileIndex + "\n[CSV]\nshowHeader=0\nshowMaterial=1\n");
        m_settings = startupSettings();
        EXPECT_EQ(m_settings.inbox, m_home.path() + "/CrewmintInbox");
        EXPECT_EQ(m_settings.tasksBy, GroupLevel::Library);
        EXPECT_EQ(m_settings.materialsBy, GroupLevel::Category);
        EXPECT_FALSE(m_settings.showHeader);
        EXPECT_TRUE(m_settings.tasks);
        EXPECT_TRUE(m_settings.materials);
        EXPECT_TRUE(m_settings.stampReference);
        EXPECT_EQ(m_settings.milestoneIndex, c.expectedIndex);
        EXPECT_EQ(m_settings.stampMilestone, c.milestoneLogging);
    }
}

TEST_F(SettingsTest, ProjectSectionHoldsJobNumberAndDonePhases)
{
    // Beta's job number has spaces to trim, and Gamma's is empty.
    writeIni("[Crewmint]\nInbox=/data/inbox\n; hand-written note\n[Beta]\nJOBNUMBER=  J 7  \n[Gamma]\nJOBNUMBER=\n");
    m_settings = startupSettings();
    m_settings.project.section = "Alpha";
    m_settings.project.jobNumber = "J-1";
    m_settings.project.donePhases = QStringList({"12", "15", "40"});
    ASSERT_TRUE(writeSettings(m_settings).isEmpty());
    const QString text = QString::fromUtf8(iniBytes());
    EXPECT_TRUE(text.startsWith("[Crewmint]\nInbox=/data/inbox\n; hand-written note\n[Beta]\n"));
    // The comment line and the other sections stay in place, and the new Alpha section is appended
    // at the end.
    EXPECT_TRUE(text.endsWith("[Alpha]\nJOBNUMBER=J-1\nMRU_PHASE=12,15,40\n"));

    const struct {
        const char *project;
        const char *job;
        QStringList phases;
    } cases[] = {{"alpha", "J-1", {"12", "15", "40"}}, {"Beta", "J 7", {}}, {"Gamma", "Gamma", {}}, {"New", "New", {}}};
    for (const auto &c : cases) {
        readProjectSettings(m_settings, c.project);
        EXPECT_EQ(m_settings.project.jobNumber, c.job);
        EXPECT_EQ(m_settings.project.donePhases, c.phases);
    }
    m_settings.project.section.clear();
}

// A LASTUSER value stored as a dword is reported by startupContext, while startupSettings still
// reads the INI file (COLLAPSETASKS=1 gives Category).
TEST_F(SettingsTest, ARegistryValueOfTheWrongTypeIsReportedAndTheSettingsFileStillRead)
{
    const QString registry = m_temp.filePath("system.reg");
    QFile file(registry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM]\r\n"
               "\"LASTUSER\"=dword:00000007\r\n");
    file.close();
    m_env.set("QUARVEX_REGISTRY", registry);
    writeIni("[Crewmint]\nInbox=/data/inbox\n[Options]\nCOLLAPSETASKS=1\n");
    m_settings = startupSettings();
    QString error;
    const QuarvexContext context = startupContext(error);
    EXPECT_TRUE(error.startsWith("Invalid data type for 'LASTUSER'")) << error.toStdString();
    EXPECT_EQ(m_settings.inbox, "/data/inbox");
    EXPECT_EQ(m_settings.tasksBy, GroupLevel::Category);
}

// MRU_PHASE splits on commas and keeps empty items. Spaces are trimmed and also separate items, so
// " 12 , 15  40 " gives three items. Quotes are removed, and an empty value gives an empty list
// rather than one empty item.
TEST_F(SettingsTest, DonePhasesKeepTheirEmptyItemsThroughAReadAndAWrite)
{
    const struct {
        const char *stored;
        QStringList phases;
        const char *writtenBack;
    } cases[] = {
        {"12,,15", {"12", "", "15"}, "12,,15"},
        {"12,15,", {"12", "15", ""}, "12,15,"},
        {",12", {"", "12"}, ",12"},
        {" 12 , 15  40 ", {"12", "15", "40"}, "12,15,40"},
        {"\"12\",\"\",15", {"12", "", "15"}, "12,,15"},
        {"", {}, ""},
    };
    for (const auto &c : cases) {
        writeIni(QByteArray("[Alpha]\nMRU_PHASE=") + c.stored + "\n");
        m_settings = startupSettings();
        readProjectSettings(m_settings, "Alpha");
        EXPECT_EQ(m_settings.project.donePhases, c.phases) << c.stored;
        m_settings.project.section = "Alpha";
        ASSERT_TRUE(writeSettings(m_settings).isEmpty());
        m_settings.project.section.clear();
        EXPECT_TRUE(QString::fromUtf8(iniBytes()).contains(QStringLiteral("\nMRU_PHASE=%1\n").arg(c.writtenBack)))
            << c.stored << ": " << iniBytes().toStdString();
    }
}

TEST_F(SettingsTest, AFailedWriteIsToldAndKeepsTheValues)
{
    ScriptedUi ui;
    m_settings = startupSettings();
    ScopedEnv env;
    // A plain file blocks the settings folder, so closeSettings fails with "Not a directory". It
    // returns the message instead of showing it, and the in-memory values are unchanged.
    QFile blocker(m_home.filePath("blocker")); // a file where the settings folder would be made
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.set("TOCREWMINT_HOME", m_home.filePath("blocker/missing"));
    m_settings.project.donePhases = QStringList({"4"});
    EXPECT_EQ(closeSettings(m_settings),
              "Unable to write to " + m_home.filePath("blocker/missing/ToCrewmint.INI") + ": Not a directory");
    EXPECT_TRUE(ui.shown.isEmpty()) << "the settings tell, the front-ends show";
    EXPECT_EQ(m_settings.tasksBy, GroupLevel::Item);
    // The text helpers name level 2 as Activity for tasks and Material for materials; 3 is out of
    // range and gives NA.
    EXPECT_EQ(collapseTasksText(2), "Activity");
    EXPECT_EQ(collapseMaterialsText(2), "Material");
    EXPECT_EQ(collapseMaterialsText(3), "NA");
}

// Another copy of the program wrote the file after this one read it: a write keeps what the other
// changed and this one did not, and the done phases of both.
TEST_F(SettingsTest, AWriteKeepsWhatAnotherCopyWroteMeanwhile)
{
    // The merged phases are the union of the other copy's list and this copy's list, less those
    // this copy removed since reading. Example: read 3,7, other 3,7,12, mine 3 gives 3,12. The
    // other copy's removal alone is not applied: read 3,7, other 3, mine 3,7 gives 3,7.
    const struct {
        const char *name;
        QStringList read;  // donePhases when this copy opened the project
        const char *other; // donePhases the other copy wrote meanwhile
        QStringList mine;  // this copy's list when it writes
        const char *expected;
    } cases[] = {
        {"both added", {"3"}, "3,9", {"3", "7"}, "3,7,9"},
        {"this one took one out", {"3", "7"}, "3,7,12", {"3"}, "3,12"},
        {"the other took one out", {"3", "7"}, "3", {"3", "7"}, "3,7"},
        {"nothing new here", {"3"}, "3,9", {"3"}, "3,9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni("[Crewmint]\nInbox=/srv/inbox\n[OPTIONS]\nCOLLAPSETASKS=2\nMILEINDEX=1\n[HILL]\nJOBNUMBER=J-1\n"
                 "MRU_PHASE=" +
                 c.read.join(',').toUtf8() + "\n");
        m_settings = startupSettings();
        m_settings.project.section = "HILL";
        readProjectSettings(m_settings, "HILL");
        ASSERT_EQ(m_settings.project.donePhases, c.read);
        writeIni(QByteArray("[Crewmint]\nInbox=/other/inbox\n[OPTIONS]\nCOLLAPSETASKS=2\nMILEINDEX=5\n[HILL]\n"
                            "JOBNUMBER=J-9\nMRU_PHASE=") +
                 c.other + "\n");
        m_settings.project.donePhases = c.mine;
        m_settings.tasksBy = GroupLevel::Library;
        ASSERT_TRUE(writeSettings(m_settings).isEmpty());
        // Inbox and MILEINDEX keep the other copy's values, which this copy did not change.
        // COLLAPSETASKS becomes 0 from tasksBy, the project's JOBNUMBER is this copy's, and
        // missing OPTIONS keys and the CSV section are added after what the file held.
        EXPECT_EQ(QString::fromUtf8(iniBytes()).toStdString(),
                  QString("[Crewmint]\nInbox=/other/inbox\n[OPTIONS]\nCOLLAPSETASKS=0\nMILEINDEX=5\n"
                          "COLLAPSEMATERIALS=2\nINCMILELOG=0\nINCREFLOG=0\n[HILL]\nJOBNUMBER=J-1\nMRU_PHASE=%1\n"
                          "[CSV]\nshowHeader=1\nshowActivity=1\nshowMaterial=0\n")
                      .arg(c.expected)
                      .toStdString());
        // The merged list is also stored back into the in-memory settings.
        EXPECT_EQ(m_settings.project.donePhases.join(','), c.expected);
    }
    m_settings.project.section.clear();
}

// -1 and 7 are both outside 0 to 2, so each grouping falls back to 2 (Item) and one DEBUG.LOG line
// names the key, value and file.
TEST_F(SettingsTest, OutOfRangeGroupingsFallBackToTheDefaultWithALogLine)
{
    writeIni("[OPTIONS]\nCOLLAPSETASKS=-1\nCOLLAPSEMATERIALS=7\n");
    m_settings = startupSettings();
    EXPECT_EQ(m_settings.tasksBy, GroupLevel::Item);
    EXPECT_EQ(m_settings.materialsBy, GroupLevel::Item);
    const QString log = readDebugLog();
    EXPECT_TRUE(log.contains("COLLAPSETASKS=-1 in " + iniPath() + " is not 0, 1 or 2; using 2")) << log.toStdString();
    EXPECT_TRUE(log.contains("COLLAPSEMATERIALS=7 in " + iniPath() + " is not 0, 1 or 2; using 2"));
}

TEST_F(SettingsTest, StartUpLogsASummaryOfTheSettingsFileNotItsLines)
{
    QByteArray ini = "[Crewmint]\nInbox=/in\n";
    for (int i = 0; i < 1000; ++i)
        ini += "[P" + QByteArray::number(i) + "]\nJOBNUMBER=J" + QByteArray::number(i) + "\n";
    writeIni(ini);
    debugLog("an earlier entry");
    m_settings = startupSettings();
    const QString log = readDebugLog();
    EXPECT_TRUE(log.contains("an earlier entry")); // not pushed out by the settings file
    EXPECT_TRUE(log.contains("]  ToCrewmint.INI\r\n"));
    EXPECT_TRUE(log.contains(QString("]  %1: %2 bytes, 1001 sections\r\n").arg(iniPath()).arg(ini.size())));
    EXPECT_FALSE(log.contains("JOBNUMBER"));
}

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

namespace {
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.set("TOCREWMINT_HOME", m_home.path());
        m_env.set("QUARVEX_REGISTRY", "");
        m_env.set("WINEPREFIX", "");
        m_env.set("HOME", m_home.filePath("nohome"));
        m_env.set("Temp", m_temp.path());
        QuarvexRec.ProjectShort.clear();
    }
    QString iniPath() const { return m_home.filePath("ToCrewmint.INI"); }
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
    ScopedEnv m_env;
};
} // namespace

TEST_F(SettingsTest, FirstStartGivesTheDefaultsAndWritesTheSectionsInOrder)
{
    setStartupValues();
    const QString base = programBaseName();
    EXPECT_EQ(AppRec.ProgramFolder, m_home.path());
    // A fresh folder of this run's own, never the fixed name of earlier versions.
    EXPECT_EQ(QFileInfo(AppRec.myTemp).path(), m_temp.path());
    EXPECT_TRUE(QFileInfo(AppRec.myTemp).fileName().startsWith(base + "-")) << AppRec.myTemp.toStdString();
    EXPECT_TRUE(folderExists(AppRec.myTemp));
    EXPECT_EQ(AppRec.myPriv, m_home.path() + "/Priv/" + base);
    EXPECT_FALSE(folderExists(AppRec.myPriv));
    EXPECT_EQ(AppRec.JOBNUMBER, "9999");
    EXPECT_EQ(QuarvexRec.SystemName, "QuarvexSystem");
    ASSERT_TRUE(closeSettings()); // no project open: no project section
    EXPECT_EQ(QString::fromUtf8(iniBytes()), "[Crewmint]\nInbox=" + m_home.path() +
                                                 "/CrewmintInbox\n"
                                                 "[OPTIONS]\nCOLLAPSETASKS=2\nCOLLAPSEMATERIALS=2\nINCMILELOG=0\n"
                                                 "INCREFLOG=0\nMILEINDEX=0\n"
                                                 "[CSV]\nshowHeader=1\nshowActivity=1\nshowMaterial=0\n");
}

TEST_F(SettingsTest, ScratchFolderFollowsTheTemporaryFolderChain)
{
    // Sub-folders of a temporary folder stand for the variables' values; "" clears a variable.
    const QString base = programBaseName();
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
        setStartupValues();
        EXPECT_EQ(QFileInfo(AppRec.myTemp).path(), c.expected);
        EXPECT_TRUE(QFileInfo(AppRec.myTemp).fileName().startsWith(base + "-")) << AppRec.myTemp.toStdString();
        EXPECT_TRUE(folderExists(AppRec.myTemp));
    }
}

TEST_F(SettingsTest, EachStartHasItsOwnScratchFolderAndTheLastOneIsRemoved)
{
    setStartupValues();
    const QString first = AppRec.myTemp;
    setStartupValues();
    EXPECT_NE(AppRec.myTemp, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(folderExists(AppRec.myTemp));
}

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
        setStartupValues();
        EXPECT_EQ(AppRec.Inbox, m_home.path() + "/CrewmintInbox");
        EXPECT_EQ(AppRec.COLLAPSETASKS, 0);
        EXPECT_EQ(AppRec.COLLAPSEMATERIALS, 1);
        EXPECT_FALSE(AppRec.showHeader);
        EXPECT_TRUE(AppRec.showActivity);
        EXPECT_TRUE(AppRec.showMaterial);
        EXPECT_TRUE(AppRec.INCREFLOG);
        EXPECT_EQ(AppRec.MILEINDEX, c.expectedIndex);
        EXPECT_EQ(AppRec.INCMILELOG, c.milestoneLogging);
    }
}

TEST_F(SettingsTest, ProjectSectionHoldsJobNumberAndDonePhases)
{
    writeIni("[Crewmint]\nInbox=/data/inbox\n; hand-written note\n[Beta]\nJOBNUMBER=  J 7  \n[Gamma]\nJOBNUMBER=\n");
    setStartupValues();
    QuarvexRec.ProjectOpen = true;
    QuarvexRec.ProjectShort = "Alpha";
    AppRec.JOBNUMBER = "J-1";
    AppRec.donePhases = QStringList({"12", "15", "40"});
    ASSERT_TRUE(writeSettings());
    const QString text = QString::fromUtf8(iniBytes());
    EXPECT_TRUE(text.startsWith("[Crewmint]\nInbox=/data/inbox\n; hand-written note\n[Beta]\n"));
    EXPECT_TRUE(text.endsWith("[Alpha]\nJOBNUMBER=J-1\nMRU_PHASE=12,15,40\n"));

    const struct {
        const char *project;
        const char *job;
        QStringList phases;
    } cases[] = {{"alpha", "J-1", {"12", "15", "40"}}, {"Beta", "J 7", {}}, {"Gamma", "Gamma", {}}, {"New", "New", {}}};
    for (const auto &c : cases) {
        readProjectSettings(c.project);
        EXPECT_EQ(AppRec.JOBNUMBER, c.job);
        EXPECT_EQ(AppRec.donePhases, c.phases);
    }
    QuarvexRec.ProjectOpen = false;
}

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
    ScriptedUi ui;
    setStartupValues();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown.at(0).startsWith("error: Invalid data type for 'LASTUSER'")) << ui.shown.at(0).toStdString();
    EXPECT_EQ(AppRec.Inbox, "/data/inbox");
    EXPECT_EQ(AppRec.COLLAPSETASKS, 1);
}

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
        setStartupValues();
        readProjectSettings("Alpha");
        EXPECT_EQ(AppRec.donePhases, c.phases) << c.stored;
        QuarvexRec.ProjectOpen = true;
        QuarvexRec.ProjectShort = "Alpha";
        ASSERT_TRUE(writeSettings());
        QuarvexRec.ProjectOpen = false;
        EXPECT_TRUE(QString::fromUtf8(iniBytes()).contains(QStringLiteral("\nMRU_PHASE=%1\n").arg(c.writtenBack)))
            << c.stored << ": " << iniBytes().toStdString();
    }
}

TEST_F(SettingsTest, AFailedWriteIsShownAndKeepsTheValues)
{
    ScriptedUi ui;
    setStartupValues();
    ScopedEnv env;
    env.set("TOCREWMINT_HOME", m_home.filePath("missing"));
    AppRec.donePhases = QStringList({"4"});
    EXPECT_FALSE(closeSettings());
    EXPECT_EQ(ui.shown, QStringList({"error: Unable to write to " + m_home.filePath("missing/ToCrewmint.INI") +
                                     ": No such file or directory"}));
    EXPECT_EQ(AppRec.COLLAPSETASKS, 2);
    EXPECT_EQ(collapseTasksText(2), "Activity");
    EXPECT_EQ(collapseMaterialsText(2), "Material");
    EXPECT_EQ(collapseMaterialsText(3), "NA");
}

// Another copy of the program wrote the file after this one read it: a write keeps what the other
// changed and this one did not, and the done phases of both.
TEST_F(SettingsTest, AWriteKeepsWhatAnotherCopyWroteMeanwhile)
{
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
        setStartupValues();
        QuarvexRec.ProjectOpen = true;
        QuarvexRec.ProjectShort = "HILL";
        readProjectSettings("HILL");
        ASSERT_EQ(AppRec.donePhases, c.read);
        writeIni(QByteArray("[Crewmint]\nInbox=/other/inbox\n[OPTIONS]\nCOLLAPSETASKS=2\nMILEINDEX=5\n[HILL]\n"
                            "JOBNUMBER=J-9\nMRU_PHASE=") +
                 c.other + "\n");
        AppRec.donePhases = c.mine;
        AppRec.COLLAPSETASKS = 0;
        ASSERT_TRUE(writeSettings());
        EXPECT_EQ(QString::fromUtf8(iniBytes()).toStdString(),
                  QString("[Crewmint]\nInbox=/other/inbox\n[OPTIONS]\nCOLLAPSETASKS=0\nMILEINDEX=5\n"
                          "COLLAPSEMATERIALS=2\nINCMILELOG=0\nINCREFLOG=0\n[HILL]\nJOBNUMBER=J-1\nMRU_PHASE=%1\n"
                          "[CSV]\nshowHeader=1\nshowActivity=1\nshowMaterial=0\n")
                      .arg(c.expected)
                      .toStdString());
        EXPECT_EQ(AppRec.donePhases.join(','), c.expected);
    }
    QuarvexRec.ProjectOpen = false;
}

TEST_F(SettingsTest, OutOfRangeGroupingsFallBackToTheDefaultWithALogLine)
{
    writeIni("[OPTIONS]\nCOLLAPSETASKS=-1\nCOLLAPSEMATERIALS=7\n");
    setStartupValues();
    EXPECT_EQ(AppRec.COLLAPSETASKS, 2);
    EXPECT_EQ(AppRec.COLLAPSEMATERIALS, 2);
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
    setStartupValues();
    const QString log = readDebugLog();
    EXPECT_TRUE(log.contains("an earlier entry")); // not pushed out by the settings file
    EXPECT_TRUE(log.contains("]  ToCrewmint.INI\r\n"));
    EXPECT_TRUE(log.contains(QString("]  %1: %2 bytes, 1001 sections\r\n").arg(iniPath()).arg(ini.size())));
    EXPECT_FALSE(log.contains("JOBNUMBER"));
}

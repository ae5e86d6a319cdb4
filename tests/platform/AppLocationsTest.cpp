/*
 * Tests how locationRule chooses where the program keeps its settings folder and file, debug log,
 * inbox and private folder. Per-user XDG folders are the default, one folder is used when
 * TOCREWMINT_HOME names it, and the program's own folder is used when a settings file sits beside
 * it. The fixture points HOME, the XDG folders and Temp into a temporary folder and blanks
 * TOCREWMINT_HOME, so every test starts from the per-user rule. Under all three rules the scratch
 * parent is the Temp folder.
 */
#include "platform/AppLocations.h"

#include "env/ScopedEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppLocationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A blank TOCREWMINT_HOME counts as unset: the first test expects PerUser with this value.
        m_env.set("TOCREWMINT_HOME", "");
        m_env.set("HOME", m_user.path());
        m_env.set("XDG_CONFIG_HOME", m_user.filePath("config"));
        m_env.set("XDG_DATA_HOME", m_user.filePath("data"));
        m_env.set("Temp", m_user.filePath("tmp"));
    }
    // The settings file made by the portable test is removed here, so it cannot turn later tests
    // portable.
    void TearDown() override { QFile::remove(portableSettings()); }

    // A settings file beside the running program makes it a portable copy.
    static QString portableSettings() { return QFileInfo("/proc/self/exe").canonicalPath() + "/ToCrewmint.INI"; }

    struct Paths {
        QString settingsFolder, settingsFile, log, inbox, priv, scratch;
    };
    // The brace list follows the field order of Paths, so the expected values in each test must
    // come in that order too.
    static Paths paths()
    {
        return {settingsFolder(),     settingsFilePath(),  debugLogPath(),
                defaultInboxFolder(), privateFolderRoot(), scratchParentFolder()};
    }
    static void expectPaths(const Paths &actual, const Paths &expected)
    {
        EXPECT_EQ(actual.settingsFolder, expected.settingsFolder);
        EXPECT_EQ(actual.settingsFile, expected.settingsFile);
        EXPECT_EQ(actual.log, expected.log);
        EXPECT_EQ(actual.inbox, expected.inbox);
        EXPECT_EQ(actual.priv, expected.priv);
        EXPECT_EQ(actual.scratch, expected.scratch);
    }

    QTemporaryDir m_user;
    ScopedEnv m_env;
};

TEST_F(AppLocationsTest, PerUserFoldersWhenNeitherHomeNorAPortableCopy)
{
    // A settings file left beside the test program would make the rule Portable, so its absence is
    // a precondition.
    ASSERT_FALSE(QFileInfo::exists(portableSettings()));
    EXPECT_EQ(locationRule(), LocationRule::PerUser);
    const QString config = m_user.filePath("config/tocrewmint");
    const QString data = m_user.filePath("data/tocrewmint");
    expectPaths(paths(), {config, config + "/ToCrewmint.INI", data + "/DEBUG.LOG", data + "/CrewmintInbox",
                          config + "/Priv", m_user.filePath("tmp")});
}

TEST_F(AppLocationsTest, TocrewmintHomeHoldsEverythingButTheScratchFolders)
{
    ScopedEnv env;
    // The trailing slash is dropped: the expected folder has none.
    env.set("TOCREWMINT_HOME", m_user.filePath("home/"));
    const QString home = m_user.filePath("home");
    EXPECT_EQ(locationRule(), LocationRule::Home);
    expectPaths(paths(), {home, home + "/ToCrewmint.INI", home + "/DEBUG.LOG", home + "/CrewmintInbox", home + "/Priv",
                          m_user.filePath("tmp")});
}

TEST_F(AppLocationsTest, AWritableSettingsFileBesideTheProgramMakesItPortable)
{
    QFile settings(portableSettings());
    // Creating an empty file is enough; nothing is written into it.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    const QString folder = QFileInfo(portableSettings()).path();
    EXPECT_EQ(locationRule(), LocationRule::Portable);
    expectPaths(paths(), {folder, folder + "/ToCrewmint.INI", folder + "/DEBUG.LOG", folder + "/CrewmintInbox",
                          folder + "/Priv", m_user.filePath("tmp")});
}

} // namespace

/*
 * Tests the round trip between AppSettings and the PreferenceValues a preferences form edits.
 * preferenceValues copies the settings out. applyPreferenceValues writes them back and returns an
 * AppliedPreferences that says whether the inbox changed and which messages to show. Each test
 * starts from a temporary root whose share/CrewmintInbox folder exists and whose prog folder is
 * the program folder. The messages are checked on the returned list, and the ScriptedUi must stay
 * empty, so showing them is left to the caller.
 */
#include "settings/PreferenceValues.h"

#include "env/ScopedEnv.h"
#include "platform/Folders.h"
#include "settings/Settings.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class PreferenceValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkpath makes share and CrewmintInbox together, so the unchanged and parent-folder cases
        // find an inbox that already exists.
        ASSERT_TRUE(QDir().mkpath(inbox()));
        // The environment and programFolder both name prog, which is where the inbox falls back
        // when a new one cannot be made (last case below).
        m_env.set("TOCREWMINT_HOME", m_root.filePath("prog"));
        m_settings.programFolder = m_root.filePath("prog");
        m_settings.inbox = inbox();
    }
    QString inbox() const { return m_root.filePath("share/CrewmintInbox"); }

    QTemporaryDir m_root;
    ScopedEnv m_env;
    AppSettings m_settings;
    ScriptedUi m_ui;
};
} // namespace

TEST_F(PreferenceValuesTest, OptionsAreCopiedBothWays)
{
    PreferenceValues values = preferenceValues(m_settings);
    EXPECT_EQ(values.exportHome, inbox());
    values.showHeader = false;
    values.showActivity = false;
    values.showMaterial = true;
    values.collapseTasks = 0;
    values.collapseMaterials = 1;
    values.incMileLog = true;
    values.incRefLog = true;
    values.mileIndex = 6;
    // inboxSet stays false because exportHome was left equal to the current inbox.
    EXPECT_FALSE(applyPreferenceValues(values, m_settings).inboxSet);
    const PreferenceValues back = preferenceValues(m_settings);
    // The bools convert to 0 and 1, so one list compares all eight fields in the order they were
    // set above.
    EXPECT_EQ(QList<int>({back.showHeader, back.showActivity, back.showMaterial, back.collapseTasks,
                          back.collapseMaterials, back.incMileLog, back.incRefLog, back.mileIndex}),
              QList<int>({0, 0, 1, 0, 1, 1, 1, 6}));
    EXPECT_EQ(m_settings.inbox, inbox());
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

// Cases -1 and -8 switch stampMilestone off even though incMileLog is asked for, while -9, 0 and 9
// keep it on; milestoneIndex is stored as given either way.
TEST_F(PreferenceValuesTest, NoMilestoneChosenSwitchesMilestoneLoggingOff)
{
    const struct {
        int mileIndex;
        bool incMileLog;
    } cases[] = {{-1, false}, {-8, false}, {-9, true}, {0, true}, {9, true}};
    for (const auto &c : cases) {
        PreferenceValues values = preferenceValues(m_settings);
        values.incMileLog = true;
        values.mileIndex = c.mileIndex;
        applyPreferenceValues(values, m_settings);
        EXPECT_EQ(m_settings.milestoneIndex, c.mileIndex);
        EXPECT_EQ(m_settings.stampMilestone, c.incMileLog) << c.mileIndex;
    }
}

TEST_F(PreferenceValuesTest, AChangedExportFolderGivesItsCrewmintInbox)
{
    // A plain file named "file", so a CrewmintInbox under it cannot be made and that case falls
    // back to the program folder.
    QFile blocker(m_root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const QString share = m_root.filePath("share");
    const struct {
        QString exportHome;
        bool inboxSet;
        QString inbox;
        QStringList shown;
    } cases[] = {
        {inbox(), false, inbox(), {}},    // unchanged
        {"  ", false, inbox(), {}},       // blank: no folder named
        {share, true, inbox(), {}},       // the parent gives the same inbox, which exists
        {share + "/", true, inbox(), {}}, // the separator goes
        {inbox() + "/", true, inbox() + "/CrewmintInbox", {"inform: Path created: " + inbox() + "/CrewmintInbox"}},
        {m_root.filePath("new/deep"),
         true,
         m_root.filePath("new/deep/CrewmintInbox"),
         {"inform: Path created: " + m_root.filePath("new/deep/CrewmintInbox")}},
        {m_root.filePath("file"),
         true,
         m_root.filePath("prog/CrewmintInbox"),
         {"error: Unable to create folder\r\n" + m_root.filePath("file/CrewmintInbox") + ": Not a directory"}},
    };
    for (const auto &c : cases) {
        // Reset on each pass, because a case that sets a new folder moves m_settings.inbox away
        // from inbox().
        m_settings.inbox = inbox();
        m_ui.shown.clear();
        // exportHome is a parent folder: naming inbox() itself with a trailing slash gives
        // inbox()/CrewmintInbox, while naming share gives back the existing inbox.
        PreferenceValues values = preferenceValues(m_settings);
        values.exportHome = c.exportHome;
        const AppliedPreferences applied = applyPreferenceValues(values, m_settings);
        EXPECT_EQ(applied.inboxSet, c.inboxSet) << c.exportHome.toStdString();
        EXPECT_EQ(m_settings.inbox, c.inbox);
        EXPECT_EQ(shownTexts(applied.messages), c.shown);
        EXPECT_TRUE(m_ui.shown.isEmpty());
        // The fallback folder under prog is left out of the existence check.
        if (c.inbox != m_root.filePath("prog/CrewmintInbox")) {
            EXPECT_TRUE(folderExists(m_settings.inbox));
        }
    }
}

/*
 * Tests how the default session's NetFileDir and PrivateDir are set: the folder is created, open
 * datasets are closed, log entries are written, and a failure is returned as text, never shown.
 * PrivateDir is taken only when a single copy of the program is running.
 */
#include "env/SessionFolders.h"

#include "env/DebugLog.h"
#include "env/ScopedEnv.h"
#include "platform/Folders.h"
#include "platform/ProcessList.h"
#include "sql/Session.h"
#include "support/LogMessages.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class SessionFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.set("TOCREWMINT_HOME", m_home.path());
        DebugLogOff = false;
    }
    QStringList logEntries() const { return debugLogMessages(debugLogPath()); }

    QTemporaryDir m_home;
    ScopedEnv m_env;
    ScriptedUi m_ui;
};

// A dataset of the session that only records being closed.
struct OpenDataset : db::SessionMember {
    // Records close() so the test can see that changing NetFileDir closes every open member of the
    // session.
    void close() override { closed = true; }
    bool closed = false;
};
} // namespace

TEST_F(SessionFoldersTest, NetFileDirFollowsTheDataFolder)
{
    db::Session &session = db::Session::defaultSession();
    OpenDataset dataset;
    session.memberOpened(&dataset);
    const QString dataPath = m_home.filePath("Data/Quarvex");
    EXPECT_EQ(setSessionNetFileDir(dataPath), "");
    EXPECT_TRUE(folderExists(dataPath));
    EXPECT_EQ(session.netFileDir(), dataPath);
    EXPECT_TRUE(dataset.closed);
    EXPECT_FALSE(session.active());
    EXPECT_EQ(logEntries(), QStringList({"SetNetFileDir - Session.NetFileDir = " + dataPath}));

    // A folder that differs only in case counts as unchanged, so nothing more is logged.
    EXPECT_EQ(setSessionNetFileDir(dataPath.toUpper()), ""); // equal but for case: nothing is done
    EXPECT_EQ(logEntries().size(), 1);
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

TEST_F(SessionFoldersTest, NetFileDirFailureIsToldAndLogged)
{
    QFile blocker(m_home.filePath("blocker"));
    // A plain file at "blocker" makes the folder beneath it impossible to create.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const QString before = db::Session::defaultSession().netFileDir();
    const QString dataPath = blocker.fileName() + "/Data";
    const QString failure = setSessionNetFileDir(dataPath);
    EXPECT_TRUE(failure.startsWith("NetFileDir - failed\r\n")) << failure.toStdString();
    EXPECT_TRUE(failure.contains(dataPath));
    EXPECT_TRUE(m_ui.shown.isEmpty());
    ASSERT_EQ(logEntries().size(), 1);
    EXPECT_EQ(logEntries().at(0), "Session.NetFileDir - failed");
    EXPECT_EQ(db::Session::defaultSession().netFileDir(), before);
}

TEST_F(SessionFoldersTest, PrivateDirIsTakenByTheOnlyRunningCopy)
{
    db::Session &session = db::Session::defaultSession();
    const QString first = m_home.filePath("Priv/first");
    // A second running copy would make the first step take the refused path.
    ASSERT_EQ(countInstances(), 1) << "another copy of this test program is running";
    EXPECT_EQ(setSessionPrivateDir(first), "");
    EXPECT_EQ(session.privateDir(), first);
    EXPECT_EQ(logEntries(), QStringList({"SetPrivateDir - Session.PrivateDir = " + first}));

    QTemporaryDir elsewhere;
    const QString copyPath = elsewhere.filePath(programFileName());
    // A copy of sleep under this program's file name counts as a second instance, so the second
    // folder is created but PrivateDir keeps the first one.
    ASSERT_TRUE(QFile::copy("/bin/sleep", copyPath));
    QProcess copy;
    copy.start(copyPath, {"30"});
    ASSERT_TRUE(copy.waitForStarted());
    const QString second = m_home.filePath("Priv/second");
    setSessionPrivateDir(second);
    copy.kill();
    copy.waitForFinished();
    EXPECT_TRUE(folderExists(second)); // created although not taken
    EXPECT_EQ(session.privateDir(), first);
    EXPECT_EQ(logEntries().mid(1), QStringList({"SetStartupValues - session.privatedir not set. Instances = 2",
                                                "Default Session.PrivateDir = " + first}));
}

/*
 * Tests ScratchFolder, which makes a private folder per run inside a parent folder and removes it
 * with its contents when the object is destroyed. One test checks the folder's name, permissions
 * and removal, one a missing parent, and one removeAbandoned, which clears leftover folders of a
 * program prefix. Folders are built with makeFolderWithFile, optionally with the marker file a run
 * leaves in its scratch folder.
 */
#include "platform/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScratchFolderTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_parent.filePath(name); }
    QStringList entries() const
    {
        // Sorted by name and listing hidden and system entries, so links and dot files are
        // compared too.
        return QDir(m_parent.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }
    // A folder with a file in it; marked, as a run leaves its scratch folder.
    void makeFolderWithFile(const QString &name, bool marked = false) const
    {
        ASSERT_TRUE(QDir().mkpath(path(name)));
        QFile file(path(name) + "/tmpCrew.DB");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile marker(path(name) + "/" + ScratchFolder::MarkerFile);
        // The short-circuit leaves an unmarked folder without a marker file; both files close when
        // the QFile objects go out of scope.
        ASSERT_TRUE(!marked || marker.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_parent;
};

TEST_F(ScratchFolderTest, EachRunGetsAFreshPrivateFolderRemovedAtItsEnd)
{
    // Held in a unique_ptr so it can be destroyed midway through the test while the second stays
    // alive.
    auto first = std::make_unique<ScratchFolder>(m_parent.path(), "tocrewmint-cli");
    const ScratchFolder second(m_parent.path(), "tocrewmint-cli");
    ASSERT_TRUE(first->isValid()) << first->errorString().toStdString();
    ASSERT_TRUE(second.isValid());
    EXPECT_NE(first->path(), second.path());
    const QFileInfo info(first->path());
    EXPECT_EQ(info.path(), m_parent.path());
    // The name is the prefix, a dash and six letters or digits.
    EXPECT_TRUE(info.fileName().contains(QRegularExpression("^tocrewmint-cli-[A-Za-z0-9]{6}$")))
        << info.fileName().toStdString();
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Neither group nor others may have any access to the folder.
    EXPECT_EQ(info.permissions() & others, QFile::Permissions());

    const QString firstPath = first->path();
    // A file left inside shows that removal takes the folder's contents too.
    QFile leftover(firstPath + "/tmpCrew.DB");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    EXPECT_TRUE(QFileInfo(second.path()).isDir());
}

TEST_F(ScratchFolderTest, AMissingParentIsReportedByName)
{
    const ScratchFolder folder(path("missing"), "tocrewmint");
    EXPECT_FALSE(folder.isValid());
    EXPECT_TRUE(folder.errorString().contains(path("missing"))) << folder.errorString().toStdString();
}

// Only marked folders of this program's prefix that no living run holds go; another program's,
// the old fixed name, an unmarked folder of the pattern (as a temporary folder of the program's
// name is), a link of the pattern and a plain file stay.
TEST_F(ScratchFolderTest, OnlyAbandonedFoldersOfTheProgramAreRemoved)
{
    // The living run's folder must survive removeAbandoned even though it matches the prefix.
    const ScratchFolder living(m_parent.path(), "tocrewmint");
    // Marked and of the program's pattern, this is the only folder expected to be removed.
    makeFolderWithFile("tocrewmint-Ab12Cd", true);
    makeFolderWithFile("tocrewmint-Qt12Cd");
    makeFolderWithFile("tocrewmint-cli-Ab12Cd", true);
    makeFolderWithFile("tocrewmint");
    makeFolderWithFile("target");
    ASSERT_TRUE(QFile::link(path("target"), path("tocrewmint-Link00")));
    QFile file(path("tocrewmint-File00"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ScratchFolder::removeAbandoned(m_parent.path(), "tocrewmint");

    const QStringList expected = {"target",
                                  "tocrewmint",
                                  "tocrewmint-File00",
                                  "tocrewmint-Link00",
                                  "tocrewmint-Qt12Cd",
                                  "tocrewmint-cli-Ab12Cd",
                                  QFileInfo(living.path()).fileName()};
    // Sorted so it lines up with the name order of entries().
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(entries(), sortedExpected);
    // The link's target folder keeps its file, so removal did not follow the link.
    EXPECT_TRUE(QFileInfo::exists(path("target/tmpCrew.DB")));
    EXPECT_TRUE(QFileInfo(living.path()).isDir());
}

} // namespace

/*
 * Checks loadGroupPreview, which takes a project folder, a group kind and a level from 0 to 2, and
 * returns that project's groups as sorted "export - name" lines together with an error text. The
 * fixture writes the standard project HILL and a second project SHED that holds one material
 * library. Out-of-range levels, and labour levels of a project without labour libraries, give no
 * lines and no error. A damaged or removed table gives an "Open error" that names it, and levels
 * that do not read that table still load.
 */
#include "export/GroupPreview.h"
#include "fixtures/QuarvexFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
class GroupPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fixture.standardProject();
        // A project with material groups only.
        m_fixture.project("Shed", "SHED").library(30, "Stock", "STK", 6).category(300, 30, "Sheet", "SH");
        m_fixture.material(6000, 300, "ZINC", "Zinc sheet");
        // Every addition must come before write, because the previews read the tables from disk.
        m_fixture.write();
    }
    // Path of the standard project, which the first and third tests read.
    QString hill() const { return m_fixture.projectPath("HILL"); }

    QuarvexFixture m_fixture;
};
} // namespace

TEST_F(GroupPreviewTest, EachLevelListsTheProjectsGroupsByExportCodeAndName)
{
    // A blank export code still keeps the separator, as in " - Remove partitions". Levels -1 and 3
    // lie outside 0 to 2 and must give no lines.
    const struct {
        GroupKind kind;
        int level;
        QStringList lines;
    } cases[] = {
        {GroupKind::Tasks, 0, {"LAB - Labour"}},
        {GroupKind::Tasks, 1, {"CARP - Carpentry", "DEMO - Demolition crew"}},
        {GroupKind::Tasks, 2, {" - Remove partitions", "FW - Frame wall", "HD - Hang door", "SC - Strip ceiling"}},
        {GroupKind::Materials, 0, {" - Materials"}},
        {GroupKind::Materials, 1, {"TIM - Timber"}},
        {GroupKind::Materials, 2, {"NAIL-75 - Nails 75mm", "PLY-12 - Plywood 12mm", "TIM-90 - Stud 90x45"}},
        {GroupKind::Tasks, -1, {}},
        {GroupKind::Materials, 3, {}},
    };
    for (const auto &c : cases) {
        const GroupPreview preview = loadGroupPreview(c.kind, c.level, hill());
        EXPECT_EQ(preview.lines, c.lines) << int(c.kind) << " level " << c.level;
        // The out-of-range levels too must report no error, only an empty list.
        EXPECT_EQ(preview.error, QString());
    }
}

TEST_F(GroupPreviewTest, AProjectWithoutLabourLibrariesGivesEmptyLabourPreviews)
{
    const QString shed = m_fixture.projectPath("SHED");
    for (int level = 0; level <= 2; ++level) {
        const GroupPreview preview = loadGroupPreview(GroupKind::Tasks, level, shed);
        EXPECT_TRUE(preview.lines.isEmpty()) << level;
        EXPECT_TRUE(preview.error.isEmpty()) << level;
    }
    // SHED's one material category appears at level 1 even though its task previews are empty.
    EXPECT_EQ(loadGroupPreview(GroupKind::Materials, 1, shed).lines, QStringList{"SH - Sheet"});
}

TEST_F(GroupPreviewTest, ADamagedOrMissingTableIsAnOpenErrorNamingIt)
{
    QFile product(hill() + "/" + QuarvexFixture::productFile);
    // Cutting the product table down to 100 bytes leaves a file that cannot be opened as a table.
    ASSERT_TRUE(product.resize(100));
    const GroupPreview damaged = loadGroupPreview(GroupKind::Tasks, 2, hill());
    EXPECT_TRUE(damaged.lines.isEmpty());
    EXPECT_TRUE(damaged.error.startsWith("Open error \r\n")) << damaged.error.toStdString();
    EXPECT_TRUE(damaged.error.contains(QuarvexFixture::productFile, Qt::CaseInsensitive))
        << damaged.error.toStdString();

    // Removing the material table checks the same message for a file that is not there at all.
    ASSERT_TRUE(QFile::remove(hill() + "/" + QuarvexFixture::materialFile));
    const GroupPreview missing = loadGroupPreview(GroupKind::Materials, 2, hill());
    EXPECT_TRUE(missing.error.startsWith("Open error \r\n")) << missing.error.toStdString();
    EXPECT_TRUE(missing.error.contains("material", Qt::CaseInsensitive)) << missing.error.toStdString();
    // The other levels do not need the broken tables.
    EXPECT_EQ(loadGroupPreview(GroupKind::Materials, 1, hill()).lines, QStringList{"TIM - Timber"});
}

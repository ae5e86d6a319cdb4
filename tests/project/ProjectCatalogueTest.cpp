/*
 * Tests the project catalogue lookup: findTitleInTable reads the Projname table directly and must
 * find exactly what the catalogue query locates. The fixture writes the table into a System folder
 * under a temporary data folder, with rows built by entry. getProject and isProjectHere are then
 * checked for found projects, missing folders and a table layout the direct reading refuses.
 */
#include "project/ProjectCatalogue.h"
#include "paradox/ParadoxFile.h"
#include "sql/Query.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using db::FieldType;

// A catalogue written as given: blank values and field layouts the fixture does not make.
class ProjectCatalogueTest : public ::testing::Test {
protected:
    QString systemFolder() const { return m_data.path() + QStringLiteral("/System"); }

    // Without a field list the table gets the catalogue's own fields; the table is written as
    // Projname.DB in the System folder.
    void writeCatalogue(const QVector<QVector<QVariant>> &rows, db::FieldList fields = catalogueFields())
    {
        ASSERT_TRUE(QDir().mkpath(systemFolder()));
        db::TableData data;
        data.fields = std::move(fields);
        data.records = rows;
        db::writeParadoxTable(systemFolder() + QStringLiteral("/Projname.DB"), data);
    }

    // The title as the catalogue's query locates it.
    CatalogueMatch byQuery(const QString &title) const
    {
        // Name fields stay empty when nothing is located, so an unfound match compares equal to
        // the direct reading's.
        db::Query query;
        prepareCatalogue(query, m_data.path());
        query.open();
        CatalogueMatch match;
        match.found = query.locate(QStringLiteral("LongName"), title, Qt::CaseInsensitive);
        if (match.found) {
            match.longName = query.value(QStringLiteral("LongName")).toString();
            match.shortName = query.value(QStringLiteral("ShortName")).toString();
        }
        return match;
    }

    QTemporaryDir m_data;
};

QVector<QVariant> entry(const QVariant &longName, const QString &shortName, const QVariant &reserved)
{
    // Five values in field order: title, short name, a fixed timestamp, a blank password and the
    // reserved flag.
    return {longName, shortName, QDateTime(QDate(2024, 1, 15), QTime(10, 30)), QVariant(), reserved};
}

} // namespace

// Read straight from the table, a title is found where the query finds it: the first match in
// table order, case ignored, reserved libraries (ReservedLibrary 1) and blank titles left out.
TEST_F(ProjectCatalogueTest, TheTableGivesWhatTheQueryLocates)
{
    // Rows cover two titles that differ only in case, reserved flags of 1, blank and 2, a blank
    // title, a project without a folder and a blank short name.
    writeCatalogue({entry("Hill Street Offices", "HILL", 0), entry("hill street OFFICES", "HILL2", 0),
                    entry("Library A", "LIBA", 1), entry("Blank Reserved", "BLANK", QVariant()),
                    entry(QVariant(), "NONAME", 0), entry(QStringLiteral("Café Müller"), "CAFE", 2),
                    entry("No Folder", "NOFOLDER", 0), entry("Blank Short", "", 0)});
    // The No Folder and Blank Short rows get no project folder.
    for (const char *folder : {"HILL", "HILL2", "LIBA", "BLANK", "NONAME", "CAFE"})
        ASSERT_TRUE(QDir().mkpath(m_data.path() + QStringLiteral("/Projects/") + folder));

    // Titles include an empty string and one absent from the table.
    const QStringList titles = {QStringLiteral("HILL STREET OFFICES"), QStringLiteral("Library A"),
                                QStringLiteral("Blank Reserved"),      QString(),
                                QStringLiteral("café müller"),         QStringLiteral("No Folder"),
                                QStringLiteral("Blank Short"),         QStringLiteral("Missing")};
    for (const QString &title : titles) {
        const std::optional<CatalogueMatch> direct = findTitleInTable(m_data.path(), title);
        // With the standard layout the direct reading always gives an answer.
        ASSERT_TRUE(direct.has_value()) << title.toStdString();
        const CatalogueMatch query = byQuery(title);
        EXPECT_EQ(direct->found, query.found) << title.toStdString();
        EXPECT_EQ(direct->longName, query.longName) << title.toStdString();
        EXPECT_EQ(direct->shortName, query.shortName) << title.toStdString();
    }

    TOpenRec rec;
    // An empty error string means the lookup itself worked.
    EXPECT_EQ(getProject(m_data.path(), QStringLiteral("HILL STREET OFFICES"), rec), QString());
    EXPECT_TRUE(rec.Found);
    EXPECT_EQ(rec.ShortName, QStringLiteral("HILL"));
    EXPECT_EQ(rec.LongName, QStringLiteral("Hill Street Offices"));
    // The project path is the Projects folder under the data folder plus the short name.
    EXPECT_EQ(rec.ProjectPath, m_data.path() + QStringLiteral("/Projects/HILL"));
    EXPECT_EQ(getProject(m_data.path(), QStringLiteral("No Folder"), rec), QString());
    EXPECT_FALSE(rec.Found) << "its folder is missing";
}

// A catalogue the query would refuse is left to it, so that its error is told as before.
TEST_F(ProjectCatalogueTest, ATableOfOtherFieldsIsLeftToTheQuery)
{
    db::FieldList wider = catalogueFields();
    // Widening Password makes the layout differ from the expected fields, so the direct reading
    // declines.
    wider[3].size = 20; // Password
    writeCatalogue({entry("Hill Street Offices", "HILL", 0)}, wider);
    EXPECT_FALSE(findTitleInTable(m_data.path(), QStringLiteral("Hill Street Offices")).has_value());
    TOpenRec rec;
    const QString error = getProject(m_data.path(), QStringLiteral("Hill Street Offices"), rec);
    // The query's own error names the Password field.
    EXPECT_TRUE(error.contains(QStringLiteral("Password"))) << error.toStdString();
    EXPECT_FALSE(rec.Found);

    QString missing;
    // A missing data folder is not a project, and the reason is filled in.
    EXPECT_FALSE(isProjectHere(m_data.path() + QStringLiteral("/none"), QStringLiteral("x"), missing));
    EXPECT_FALSE(missing.isEmpty());
}

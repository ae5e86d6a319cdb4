// The phase check list's statement answered straight from the table files against the
// statement run through SQLite: the same entries in the same order, or the same refusal.

#include "phases/PhaseChecklist.h"
#include "fixtures/HostileTables.h"
#include "fixtures/QuarvexFixture.h"
#include "fixtures/RoughProject.h"
#include "paradox/DbError.h"
#include "paradox/TableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Flattens each entry into one pipe-joined line, so that a failed comparison of the two lists
// points at the first entry that differs. The two-argument arg call fills %2 and %3 in a single
// pass, so a name that itself contains "%3" is not filled in again by the description.
QStringList shown(const QVector<PhaseEntry> &entries)
{
    QStringList lines;
    for (const PhaseEntry &e : entries)
        lines << QStringLiteral("%1|%2|%3|%4|%5").arg(e.id).arg(e.name, e.description).arg(e.lineCount).arg(e.text);
    return lines;
}

// The query-built list is filled first as the reference. The ASSERT stops the test when the table
// reader declines, because a comparison with a list it never filled would prove nothing.
void expectSameAsQuery(const QString &folder)
{
    QVector<PhaseEntry> byQuery, fromTables;
    fillPhaseEntriesByQuery(folder, QStringLiteral("Link_Phs"), byQuery);
    ASSERT_TRUE(fillPhaseEntriesFromTables(folder, fromTables));
    EXPECT_EQ(shown(fromTables), shown(byQuery));
}

TEST(PhaseChecklistTest, EntriesFromTheTablesAreTheQuerysEntries)
{
    QuarvexFixture standard;
    standard.standardProject();
    standard.write();
    expectSameAsQuery(standard.projectPath(QStringLiteral("HILL")));
    // Three seeded rough projects follow the standard one; SCOPED_TRACE tags any failure with the
    // seed that built the project.
    for (quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QuarvexFixture f;
        expectSameAsQuery(addRoughProject(f, seed));
    }
}

TEST(PhaseChecklistTest, TablesItCannotReadAreLeftToTheQuery)
{
    QuarvexFixture f;
    f.standardProject();
    f.write();
    const QString folder = f.projectPath(QStringLiteral("HILL"));
    QVector<PhaseEntry> entries;
    // The ASSERT makes sure the line-item table really is gone; otherwise the checks below would
    // test nothing.
    ASSERT_TRUE(QFile::remove(db::findTableFile(folder, QStringLiteral("qvex_prd.db"))));
    // The table reader reports failure and leaves the list empty, and fillPhaseEntries then has to
    // go through the query, which throws.
    EXPECT_FALSE(fillPhaseEntriesFromTables(folder, entries));
    EXPECT_TRUE(entries.isEmpty());
    try {
        fillPhaseEntries(folder, QStringLiteral("Link_Phs"), entries);
        ADD_FAILURE() << "no error for a missing line-item table";
    } catch (const db::DbError &e) {
        // The contains check is case-sensitive, so the message must spell the table's name with
        // that capital.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Qvex_prd.db"))) << e.message().toStdString();
    }
}

// A table with two fields of one name is refused whether the fields are read or not.
TEST(PhaseChecklistTest, ATableWithTwoFieldsOfOneNameIsRefusedNamingTableAndField)
{
    // A fresh fixture for each table and seed, eight in all, because repeatFieldName edits the
    // written table file in place.
    for (const QString &table : {QuarvexFixture::phaseFile, QuarvexFixture::lineItemFile})
        for (quint32 seed : {1u, 2u, 3u, 4u}) {
            QuarvexFixture f;
            f.standardProject();
            f.write();
            const QString folder = f.projectPath(QStringLiteral("HILL"));
            const RepeatedField repeated = repeatFieldName(folder + QLatin1Char('/') + table, seed);
            SCOPED_TRACE(QStringLiteral("%1: %2 and %3").arg(table, repeated.field, repeated.twinField).toStdString());
            QVector<PhaseEntry> entries;
            EXPECT_FALSE(fillPhaseEntriesFromTables(folder, entries));
            try {
                fillPhaseEntries(folder, QStringLiteral("Link_Phs"), entries);
                ADD_FAILURE() << "no error";
            } catch (const db::DbError &e) {
                // The table's name must appear exactly, but the field's name is matched without
                // case.
                EXPECT_TRUE(e.message().contains(table) && e.message().contains(repeated.field, Qt::CaseInsensitive))
                    << e.message().toStdString();
            }
        }
}

} // namespace

/*
 * Tests run ExportRun from start to finish against a fixture project written into a fresh
 * temporary home. Each test builds a request from the settings, the open project and the ticked
 * phases, runs it, and checks the result's status, memo and messages, the tmpCrew.db table in the
 * run's own scratch folder, and the files in the inbox. Two small Progress classes record the bar
 * or cancel one chosen writer run, so stopping part way can be checked. Other tests compare the
 * rows-only run and a grouping started ahead with a full run, check the spreadsheet bytes, the row
 * limit, refused names and files already waiting.
 */
#include "export/ExportRun.h"
#include "env/QuarvexContext.h"
#include "env/ScopedEnv.h"
#include "export/ExportGrouping.h"
#include "export/ExportPreview.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableFiles.h"
#include "paradox/TableReadScope.h"
#include "platform/Progress.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"
#include "support/CancellingProgress.h"
#include "support/ScriptedUi.h"
#include "writers/XlsBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <unistd.h>

namespace {

// The run ended without a failure: its files are written, or there was nothing to export.
bool exportOk(const ExportResult &result)
{
    // NothingToExport counts as success here, so a run with neither tasks nor materials ticked
    // passes this check; Cancelled, Refused, FilesWaiting and Failed do not.
    return result.status == ExportStatus::Done || result.status == ExportStatus::NothingToExport;
}

// Records the run's progress bar: position and maximum.
class BarProgress : public NullProgress {
public:
    // Keeps the maximum from begin so that each later step can be stored with it; the first test
    // expects the last pair to be (6, 6).
    void begin(const QString &, const QString &, int maximum) override { m_maximum = maximum; }
    void step(int position, const QString &) override { bar.append({position, m_maximum}); }
    QVector<QPair<int, int>> bar;

private:
    // Stays 0 until begin is called, so any step reported before begin is stored with a maximum of
    // 0.
    int m_maximum = 0;
};

// Cancels the second writer run at its first step.
class CancellingSecondProgress : public NullProgress {
public:
    // Counts how many times a writer run has begun. The first test's two files suggest one writer
    // run for the spreadsheet and one for the text file.
    void begin(const QString &, const QString &, int) override { ++m_begun; }
    // The flag is set again on every step, so it is true only while exactly two runs have begun;
    // every step of the first writer reports that nothing is cancelled.
    void step(int, const QString &) override { m_cancelled = m_begun == 2; }
    bool cancelled() const override { return m_cancelled; }

private:
    int m_begun = 0;
    bool m_cancelled = false;
};

// Writes the standard fixture project and points the program folder, scratch folder and inbox into
// a new temporary home for each test, with phases 3 and 7 ticked and job number J-1001.
class ExportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fixture.standardProject();
        m_fixture.write();
        // With the inbox set to "~", runs put their files in CrewmintInbox under this home, which
        // is the path inbox() builds and the first test checks.
        m_env.set("TOCREWMINT_HOME", m_home.path());
        m_settings.programFolder = m_home.path();
        m_settings.scratchFolder = m_home.path() + "/tmp";
        // Created before any run; each run makes its own folder under it for its table, and
        // tempTables() searches those folders.
        QDir().mkpath(m_settings.scratchFolder);
        m_settings.inbox = "~";
        m_settings.project.jobNumber = "J-1001";
        // Passed as strings, in the same form exportRequest takes; tests replace the list to pick
        // other phases.
        m_phaseIds = QStringList{"3", "7"};
        m_project.path = m_fixture.projectPath("HILL");
        m_project.name = "Hill Street Offices";
        m_project.shortName = "HILL";
    }
    // The request of the settings, the open project and the ticked phases.
    ExportRequest settingsRequest() const
    {
        // The job number is passed on its own, taken from the settings at call time, so a test
        // must change m_settings.project.jobNumber before it builds the request.
        return exportRequest(m_settings, m_context, m_project, m_phaseIds, m_settings.project.jobNumber);
    }
    QString inbox() const { return m_home.path() + "/CrewmintInbox"; }
    // Every tmpCrew.db under the scratch folder, whichever run's folder holds it.
    QStringList tempTables() const
    {
        QStringList tables;
        // Searches subfolders because each run's table sits in a folder of its own; an empty list
        // means no run made a table or each run removed its own.
        for (QDirIterator it(m_settings.scratchFolder, {ExportRun::tableName()}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            tables << it.next();
        return tables;
    }
    QStringList scratchEntries() const
    {
        // Lists folders as well as files, so an empty list shows that the runs removed their own
        // folders as well as their tables.
        return QDir(m_settings.scratchFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    QStringList inboxFiles() const { return QDir(inbox()).entryList(QDir::Files); }

    // Declared first, so it is destroyed last, after every member whose paths point into it.
    QTemporaryDir m_home;
    ScopedEnv m_env;
    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
    AppSettings m_settings;
    QuarvexContext m_context;
    ProjectContext m_project;
    QStringList m_phaseIds; // the ticked phases
};

// Uses a 45-character project name and a 42-character job number so that both are cut to the
// table's 40-character fields; materials grouped by library add two rows to the four task rows.
TEST_F(ExportRunTest, RunFillsTheTableWritesTheInboxAndSummarises)
{
    // 1 + 44 = 45 characters; in the table this becomes "?" followed by 39 P, as checked below.
    m_project.name = QString::fromUtf8("Ω") + QString(44, 'P'); // Windows-1252 has no omega
    m_settings.project.jobNumber = QString(42, '7');
    m_settings.materials = true;
    m_settings.materialsBy = GroupLevel::Library;
    BarProgress progress;
    // Only a step progress is given; this run has no writer progress.
    ExportRun run(settingsRequest(), &progress);
    run.run();
    const ExportResult result = run.result();

    ASSERT_TRUE(exportOk(result)) << shownTexts(result.messages).join('\n').toStdString();
    EXPECT_EQ(run.caption(), "Exporting - " + m_project.name);
    EXPECT_EQ(result.inbox, inbox());
    EXPECT_EQ(result.status, ExportStatus::Done);
    const QString base = inbox() + "/HILL_" + m_settings.project.jobNumber;
    EXPECT_EQ(result.xlsPath, base + ".xls");
    EXPECT_EQ(result.csvPath, base + ".csv");
    EXPECT_EQ(inboxFiles().size(), 2);
    // The bar ends full at 6 of 6, one for each of the six records checked below.
    EXPECT_EQ(progress.bar.last(), qMakePair(6, 6));

    // The table keeps its rows: job fields widened to 40 and cut to it, tasks first, then materials.
    ASSERT_EQ(tempTables(), QStringList{run.scratchFolder() + "/tmpCrew.db"});
    // Exactly one table exists, and it is in this run's own scratch folder; the run has not
    // removed it yet while the object is alive.
    const db::TableData table = db::readParadoxTable(tempTables().at(0));
    ASSERT_EQ(table.fields.size(), 10);
    EXPECT_EQ(table.fields.at(0).name, "JOB");
    EXPECT_EQ(table.fields.at(0).size, 40);
    EXPECT_EQ(table.fields.at(1).name, "JOB_DESC");
    EXPECT_EQ(table.fields.at(1).size, 40);
    ASSERT_EQ(table.records.size(), 6);
    // The 42 sevens are cut to the field's 40.
    EXPECT_EQ(table.records.at(0).at(0), QString(40, '7'));
    const QString description = "?" + QString(39, 'P');
    EXPECT_EQ(table.records.at(0).at(1), description);
    EXPECT_EQ(table.records.at(4).at(4), "Materials"); // library without an export code
    EXPECT_EQ(table.records.at(4).at(6), "M");

    const QStringList memo = result.memo;
    // The title line plus six data lines, then six summary lines.
    ASSERT_EQ(memo.size(), 7 + 6);
    EXPECT_EQ(memo.at(0), "JOB,JOB_DESC,PHASE,PHASE_DESC,CODE,QTY,TYPE,cost,codeName,phaseID");
    EXPECT_EQ(memo.at(1), QString(40, '7') + "," + description +
                              QString::fromUtf8(",Démolition,\"Strip out, ground floor\",Remove partitions,5,A,275,"
                                                "Remove partitions,3"));
    // The summary: a blank line, the task and material groupings, a blank line, then where the
    // export went, given as the text file's path.
    EXPECT_EQ(memo.mid(7), (QStringList{"", "\tTasks grouped by\t\tActivity", "\tMaterials grouped by\tLibrary", "",
                                        "** Export sent to:", base + ".csv"}));
}

// A run inside a scope of reads lets the tables go once it has grouped them, so that the rows and
// the files reuse their memory; the phase list read them in the same scope before.
TEST_F(ExportRunTest, ARunLetsTheTablesOfItsScopeGoOnceGrouped)
{
    // The scope reads the grouping's tables; reading Link_Phs of the line-item table inside it
    // leaves decoded columns that the run may then release.
    const db::TableReadScope reads(groupingTableColumns());
    const QString items = db::findTableFile(m_project.path, "qvex_prd.db");
    ASSERT_TRUE(db::TableColumns::read(items, {{"Link_Phs", db::TableColumns::Kind::Key}}));
    ASSERT_NE(reads.decodedColumns(items), nullptr);

    ExportRun run(settingsRequest());
    run.run();
    ASSERT_EQ(run.result().status, ExportStatus::Done);
    EXPECT_EQ(reads.decodedColumns(items), nullptr);
}

// A grouping started ahead reads the tables besides the cost lines at once, in the caller's
// scope: the line-item table may be gone by the time the run takes it, and the files are those
// of a run that groups for itself. A run refused before it groups ends as refused.
TEST_F(ExportRunTest, AGroupingStartedAheadGivesTheFilesOfARunThatGroupsItself)
{
    // An unreadable file gives an empty array, so a missing file compares unequal to the bytes of
    // a real one.
    const auto fileBytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    m_settings.materials = true;
    m_settings.materialsBy = GroupLevel::Category;
    ExportRequest request = settingsRequest();
    // Lets the second, ahead-grouped run replace the first run's files of the same names instead
    // of being refused.
    request.replaceWaiting = true;
    const ExportResult itself = runExport(request);
    ASSERT_EQ(itself.status, ExportStatus::Done);
    const QByteArray xls = fileBytes(itself.xlsPath), csv = fileBytes(itself.csvPath);

    const db::TableReadScope reads(groupingTableColumns());
    // Grouping starts while the line-item table is still in place; the run that uses it is started
    // only after the table has been renamed away.
    GroupingAhead ahead = ExportRun::groupAhead(request);
    const QString items = db::findTableFile(m_project.path, "qvex_prd.db");
    // Moves the line-item table out of the run's reach, so the run can succeed only from what
    // groupAhead has already read.
    ASSERT_TRUE(QFile::rename(items, items + ".gone"));
    const ExportResult grouped = runExport(request, nullptr, nullptr, nullptr, &ahead);
    ASSERT_EQ(grouped.status, ExportStatus::Done) << grouped.reason.toStdString();
    // The run used up the grouping, so it is no longer valid.
    EXPECT_FALSE(ahead.valid());
    EXPECT_EQ(fileBytes(grouped.xlsPath), xls);
    EXPECT_EQ(fileBytes(grouped.csvPath), csv);
    EXPECT_EQ(grouped.rows, itself.rows);

    // "/" cannot go into a file name, so this run is refused before it groups; the grouping
    // started ahead goes unused.
    request.jobNumber = "J/1"; // no file name holds it
    ahead = ExportRun::groupAhead(request);
    EXPECT_EQ(runExport(request, nullptr, nullptr, nullptr, &ahead).status, ExportStatus::Refused);
}

// The rows the files are written from are the values tmpCrew.db gives back, zero, negative and
// blank sums among them.
TEST_F(ExportRunTest, TheRowsInMemoryAreTheValuesTheTableHolds)
{
    // Phase 12 has two line items whose cost lines hold zero, blank and negative values, with
    // amounts such as -12.5 and 12.5 that cancel each other out.
    m_fixture.phase(12, "Balances", "Edge sums");
    m_fixture.product(1004, 100, 1, "Balance", "BAL", "L0").lineItem(5, 12, 1, 1004, 0).lineItem(6, 12, 1, 1001, 1);
    m_fixture.costLine(9, 5, 1004, "L", 0, -12.5).costLine(10, 5, 1004, "L", {}, 12.5);
    m_fixture.costLine(11, 6, 1001, "L", -3, -0.25);
    m_fixture.write();
    m_phaseIds = QStringList{"3", "7", "12"};
    m_settings.materials = true;
    ExportRun run(settingsRequest());
    run.run();
    const ExportResult result = run.result();
    ASSERT_EQ(result.status, ExportStatus::Done) << result.reason.toStdString();

    QVector<ExportRow> held;
    // Builds each expected row from the table's columns in the order the row is constructed:
    // phaseID, PHASE, TYPE, CODE, codeName, QTY, cost.
    for (const QVector<QVariant> &r : db::readParadoxTable(tempTables().at(0)).records)
        held.append({r.at(9).toInt(), r.at(2).toString(), r.at(6).toString(), r.at(4).toString(), r.at(8).toString(),
                     r.at(5).toDouble(), r.at(7).toDouble()});
    ASSERT_EQ(result.rows.size(), held.size());
    for (int i = 0; i < held.size(); ++i) {
        EXPECT_TRUE(result.rows.at(i) == held.at(i)) << "row " << i;
        // == treats -0.0 as equal to 0.0, so the sign of a zero cost is compared separately.
        EXPECT_EQ(std::signbit(result.rows.at(i).cost), std::signbit(held.at(i).cost)) << "row " << i;
    }
    // Both line items of phase 12 give a row of their own.
    EXPECT_EQ(std::count_if(held.begin(), held.end(), [](const ExportRow &r) { return r.phaseId == 12; }), 2);
}

// A run of the rows alone, as the preview makes it, completes each row as it is made; it gives
// the rows of the files at every grouping, materials appended to tasks, codes taken from names.
TEST_F(ExportRunTest, TheRowsAloneAreTheRowsOfTheFiles)
{
    struct Case {
        GroupLevel tasksBy;
        bool materials;
        GroupLevel materialsBy;
    };
    // Covers each grouping level for tasks, with materials off and with materials grouped at each
    // level.
    const Case cases[] = {{GroupLevel::Item, false, GroupLevel::Item},
                          {GroupLevel::Item, true, GroupLevel::Library},
                          {GroupLevel::Category, true, GroupLevel::Item},
                          {GroupLevel::Library, true, GroupLevel::Category}};
    // A name that is too long and has a character the code page lacks, so that rows made alone
    // must also cut it and replace that character.
    m_project.name = QString::fromUtf8("Ω") + QString(44, 'P'); // cut and not in the code page
    for (const Case &c : cases) {
        m_settings.tasksBy = c.tasksBy;
        m_settings.materials = c.materials;
        m_settings.materialsBy = c.materialsBy;
        ExportRequest request = settingsRequest();
        request.replaceWaiting = true;
        // Same request twice: the rows alone, then a full run that writes files; replaceWaiting
        // lets each case's files replace those of the case before.
        const ExportResult alone = exportRows(request);
        const ExportResult written = runExport(request);
        const QString what = QStringLiteral("tasks by %1, materials %2 by %3")
                                 .arg(int(c.tasksBy))
                                 .arg(c.materials)
                                 .arg(int(c.materialsBy));
        ASSERT_EQ(alone.status, ExportStatus::Done) << what.toStdString();
        ASSERT_EQ(written.status, ExportStatus::Done) << what.toStdString();
        EXPECT_FALSE(alone.rows.isEmpty()) << what.toStdString();
        // Both runs must give the same rows in the same order for every grouping.
        EXPECT_EQ(alone.rows, written.rows) << what.toStdString();
    }
}

// The spreadsheet of the standard project, record by record as the worksheet format lays it out.
TEST_F(ExportRunTest, TheSpreadsheetOfTheStandardProjectIsExact)
{
    // The same settings as the first test, so the six rows below match the table that test checks.
    m_settings.materials = true;
    m_settings.materialsBy = GroupLevel::Library;
    ExportRun run(settingsRequest());
    run.run();
    const ExportResult result = run.result();
    ASSERT_TRUE(exportOk(result)) << shownTexts(result.messages).join('\n').toStdString();

    struct Row {
        QByteArray phase, phaseDesc, code;
        double qty;
        QByteArray type;
        double cost;
        QByteArray codeName;
        int phaseId;
    } const rows[] = {
        {"D\xe9molition", "Strip out, ground floor", "Remove partitions", 5, "A", 275, "Remove partitions", 3},
        {"D\xe9molition", "Strip out, ground floor", "SC", 16, "A", 880, "Strip ceiling", 3},
        {"Framing", "Walls and roof", "FW", 12.5, "A", 687.5, "Frame wall", 7},
        {"Framing", "Walls and roof", "HD", 3, "A", 165, "Hang door", 7},
        {"D\xe9molition", "Strip out, ground floor", "Materials", 4, "M", 128, "Materials", 3},
        {"Framing", "Walls and roof", "Materials", 62, "M", 666, "Materials", 7},
    };
    // Every cell uses the plain format except cost, which uses the currency format; text cells are
    // left-aligned and numbers right-aligned.
    const int plain = 0x46, currency = 0x44, left = 1, right = 3;
    // Row count for the head: the title row plus the six data rows.
    QByteArray expected = xls::exportTableHead(1 + int(std::size(rows)));
    int r = 1;
    for (const Row &row : rows) {
        // Row r, columns 0 to 9 in header order; qty and cost are written as numbers, phaseID as
        // an integer, everything else as text.
        expected += xls::label(r, 0, plain, left, "J-1001") + xls::label(r, 1, plain, left, "Hill Street Offices") +
                    xls::label(r, 2, plain, left, row.phase) + xls::label(r, 3, plain, left, row.phaseDesc) +
                    xls::label(r, 4, plain, left, row.code) + xls::number(r, 5, plain, right, row.qty) +
                    xls::label(r, 6, plain, left, row.type) + xls::number(r, 7, currency, right, row.cost) +
                    xls::label(r, 8, plain, left, row.codeName) + xls::integer(r, 9, plain, right, row.phaseId);
        ++r;
    }
    expected += xls::boldFont() + xls::plainFont() + xls::eof();
    QFile file(result.xlsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the bytes as spaced hex, so a failure shows which bytes differ.
    EXPECT_EQ(file.readAll().toHex(' '), expected.toHex(' '));
}

// A run that builds nothing, or that has an unknown grouping, writes no file to the inbox and
// passes its messages back instead of showing them.
TEST_F(ExportRunTest, NothingBuiltOrAnUnknownGroupingEndsWithoutFiles)
{
    struct Case {
        bool tasks, materials;
        GroupLevel tasksBy;
        bool ok;
        QString memo;
        QString message;
    } cases[] = {
        {false, false, GroupLevel::Item, true, "No export file found.", ""},
        {true, false, GroupLevel(5), false, "No export file found.",
         "inform: BatchMove: Invalid batch move parameters"},
        // Task rows built, material grouping unknown: the table exists but the run is aborted.
        {true, true, GroupLevel::Item, false, "** Export Aborted", "inform: BatchMove: Invalid batch move parameters"},
    };
    for (const Case &c : cases) {
        m_settings.tasks = c.tasks;
        m_settings.materials = c.materials;
        m_settings.tasksBy = c.tasksBy;
        // 7 is not a known grouping level; it is used only when materials are on, so the third
        // case fails on materials after the task rows are built.
        m_settings.materialsBy = c.materials ? GroupLevel(7) : GroupLevel::Item;
        ExportRun run(settingsRequest());
        run.run();
        const ExportResult result = run.result();
        EXPECT_EQ(exportOk(result), c.ok) << c.memo.toStdString();
        EXPECT_EQ(result.memo, QStringList{c.memo});
        // Messages are compared as text; an empty expected message means none at all.
        EXPECT_EQ(shownTexts(result.messages), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_TRUE(inboxFiles().isEmpty());
    }
    EXPECT_TRUE(m_ui.shown.isEmpty()); // the run hands its messages back and shows none
}

// Phase 9 has no line items in the standard project, so the files hold only the title.
TEST_F(ExportRunTest, PhasesWithoutRowsGiveTitleOnlyFiles)
{
    m_phaseIds = QStringList{"9"};
    m_settings.materials = true;
    ExportRun run(settingsRequest());
    run.run();
    const ExportResult result = run.result();
    ASSERT_TRUE(exportOk(result));
    EXPECT_EQ(result.memo.at(0), "JOB,JOB_DESC,PHASE,PHASE_DESC,CODE,QTY,TYPE,cost,codeName,phaseID");
    EXPECT_EQ(result.memo.at(1), "");
    EXPECT_EQ(result.memo.size(), 7);
}

// Two runs each keep their table while alive, a run made twice replaces its own table, and when
// the runs are destroyed at the end of the block their scratch folders go too.
TEST_F(ExportRunTest, ASecondRunStartsFromANewTableAndTheRunRemovesItAtTheEnd)
{
    {
        ExportRun first(settingsRequest());
        first.run();
        ASSERT_TRUE(exportOk(first.result()));
        m_phaseIds = QStringList{"7"};
        ExportRequest again = settingsRequest();
        again.replaceWaiting = true;
        ExportRun second(again);
        second.run(); // the same run object again: its table is made anew
        second.run();
        ASSERT_TRUE(exportOk(second.result()));
        // Two tables: the first run's and the second's; the second object's two calls leave only
        // one table.
        ASSERT_EQ(tempTables().size(), 2); // the first run's table and the second's
        EXPECT_EQ(db::readParadoxTable(second.scratchFolder() + "/tmpCrew.db").records.size(), 2);
        // The title line plus phase 7's two rows, then six summary lines.
        EXPECT_EQ(second.result().memo.size(), 3 + 6);
    }
    EXPECT_TRUE(scratchEntries().isEmpty()) << scratchEntries().join(' ').toStdString();
}

TEST_F(ExportRunTest, RunsAtTheSameTimeEachHaveTheirOwnTable)
{
    ExportRun first(settingsRequest());
    first.run();
    ASSERT_TRUE(exportOk(first.result()));
    m_phaseIds = QStringList{"7"};
    m_settings.project.jobNumber = "J-2002";
    ExportRun second(settingsRequest());
    second.run();
    ASSERT_TRUE(exportOk(second.result()));

    // Each run has its own folder, so the second run's table does not overwrite the first's.
    ASSERT_NE(first.scratchFolder(), second.scratchFolder());
    const auto jobsAndPhases = [](const QString &folder) {
        QStringList rows;
        for (const QVector<QVariant> &record : db::readParadoxTable(folder + "/tmpCrew.db").records)
            rows << record.at(0).toString() + " " + record.at(9).toString();
        return rows;
    };
    EXPECT_EQ(jobsAndPhases(first.scratchFolder()), (QStringList{"J-1001 3", "J-1001 3", "J-1001 7", "J-1001 7"}));
    EXPECT_EQ(jobsAndPhases(second.scratchFolder()), (QStringList{"J-2002 7", "J-2002 7"}));
}

TEST_F(ExportRunTest, ACancelledWriterAbortsAndTakesItsFilesAway)
{
    // A text file from an earlier export with the same name this run would use.
    const QString olderCsv = inbox() + "/HILL_J-1001.csv";
    QDir().mkpath(inbox());
    QFile older(olderCsv);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an earlier export\r\n");
    older.close();

    CancellingProgress cancelling;
    ExportRequest replacing = settingsRequest();
    replacing.replaceWaiting = true;
    // The cancelling progress goes in the writer slot, so the run stops while it is writing files.
    ExportRun run(replacing, nullptr, &cancelling);
    run.run();
    const ExportResult result = run.result();
    EXPECT_FALSE(exportOk(result));
    EXPECT_EQ(result.memo, QStringList{"** Export Aborted"});
    // A cancelled run reports no spreadsheet path.
    EXPECT_TRUE(result.xlsPath.isEmpty());
    EXPECT_EQ(result.status, ExportStatus::Cancelled);
    EXPECT_FALSE(result.reason.isEmpty());
    // The spreadsheet of this run is gone; the text file of an earlier run was never touched.
    EXPECT_EQ(inboxFiles(), QStringList{"HILL_J-1001.csv"});
}

// Eight phases of 2,048 line items, each its own activity: grouped by activity, 16,384 task rows
// and the title row are one row more than a spreadsheet holds.
TEST_F(ExportRunTest, MoreRowsThanASpreadsheetHoldsAreRefusedBeforeAnythingIsWritten)
{
    // A separate fixture project: eight phases, each with 2,048 line items.
    QuarvexFixture wide;
    wide.wideProject(8, 2048).write();
    m_project.path = wide.projectPath("WIDE");
    m_project.name = "Wide Works";
    m_project.shortName = "WIDE";
    const QStringList allPhases = {"1", "2", "3", "4", "5", "6", "7", "8"};
    // Refused: stopped on the row count. ListFails: a list cannot be built. Written: files reach
    // the inbox.
    enum Outcome { Refused, ListFails, Written };
    struct Case {
        const char *what;
        bool tasks;
        GroupLevel tasksBy;
        bool materials;
        GroupLevel materialsBy;
        QStringList phases;
        Outcome outcome;
        int rows; // of the export table when written
    } const cases[] = {
        {"by activity", true, GroupLevel::Item, false, GroupLevel::Item, allPhases, Refused, 0},
        {"by category", true, GroupLevel::Category, false, GroupLevel::Item, allPhases, Written, 8},
        {"by library, with the materials (none)", true, GroupLevel::Library, true, GroupLevel::Item, allPhases, Written,
         8},
        {"materials only: the task rows are not counted", false, GroupLevel::Item, true, GroupLevel::Item, allPhases,
         Written, 0},
        {"fewer phases by activity", true, GroupLevel::Item, false, GroupLevel::Item, {"2", "5"}, Written, 2 * 2048},
        // No spreadsheet is written when a list cannot be built: that error is reported, not the rows.
        {"materials by an unknown grouping", true, GroupLevel::Item, true, GroupLevel(7), allPhases, ListFails, 0},
    };
    for (const Case &c : cases) {
        m_settings.tasks = c.tasks;
        m_settings.tasksBy = c.tasksBy;
        m_settings.materials = c.materials;
        m_settings.materialsBy = c.materialsBy;
        m_phaseIds = c.phases;
        ExportRequest request = settingsRequest();
        request.replaceWaiting = true; // each written case replaces the files of the one before
        ExportRun run(request);
        run.run();
        const ExportResult result = run.result();
        const QStringList shown = shownTexts(result.messages);
        switch (c.outcome) {
        case Refused:
            EXPECT_FALSE(exportOk(result)) << c.what;
            EXPECT_EQ(result.memo, QStringList{"** Export Aborted"}) << c.what;
            ASSERT_EQ(shown.size(), 1) << c.what;
            // The message gives the row count with the title, the grouped count, the limit, and
            // two ways to bring the count down.
            for (const char *part :
                 {"16385 spreadsheet rows", "16384 grouped rows", "at most 16384 rows including the title",
                  "by category or library", "export fewer phases"})
                EXPECT_TRUE(shown.at(0).contains(QLatin1String(part))) << part << ": " << shown.at(0).toStdString();
            // Refused before any table is made or the inbox folder is created.
            EXPECT_TRUE(tempTables().isEmpty()) << c.what;
            EXPECT_FALSE(QDir(inbox()).exists()) << c.what;
            break;
        case ListFails:
            EXPECT_FALSE(exportOk(result)) << c.what;
            EXPECT_EQ(shown, QStringList{"inform: BatchMove: Invalid batch move parameters"}) << c.what;
            EXPECT_EQ(result.memo, QStringList{"** Export Aborted"}) << c.what;
            break;
        case Written:
            ASSERT_TRUE(exportOk(result)) << c.what << ": " << shown.join('\n').toStdString();
            // 8 by category or library is one row per phase; 2 × 2,048 = 4,096 for two phases plus
            // the title stays under the limit.
            EXPECT_EQ(db::readParadoxTable(run.scratchFolder() + "/tmpCrew.db").records.size(), c.rows) << c.what;
            EXPECT_EQ(inboxFiles(), (QStringList{"WIDE_J-1001.csv", "WIDE_J-1001.xls"})) << c.what;
            break;
        }
    }
}

// The argument is the number of grouped rows; the title adds one, and the sum may be at most
// 16,384: 16,383 + 1 passes, while 16,384 + 1 = 16,385 is refused.
TEST(SpreadsheetRowProblem, TheTitleRowCountsAgainstTheLimit)
{
    EXPECT_EQ(spreadsheetRowProblem(0), QString());
    EXPECT_EQ(spreadsheetRowProblem(16383), QString());
    EXPECT_TRUE(spreadsheetRowProblem(16384).startsWith("The export would need 16385 spreadsheet rows"));
    EXPECT_TRUE(spreadsheetRowProblem(327215).contains("327216 spreadsheet rows (327215 grouped rows"));
}

// The spreadsheet was complete when the text file stopped: neither file of the run reaches the inbox,
// and the earlier files of these names stay whole.
TEST_F(ExportRunTest, AWriterThatStopsLeavesBothEarlierFiles)
{
    // Earlier files of both names wait in the inbox; the second writer run, the text file, is
    // cancelled after the spreadsheet is written.
    QDir().mkpath(inbox());
    const QString base = inbox() + "/HILL_J-1001";
    for (const QString extension : {".xls", ".csv"}) {
        QFile older(base + extension);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an earlier export " + extension.toUtf8());
    }
    CancellingSecondProgress cancelling;
    ExportRequest replacing = settingsRequest();
    replacing.replaceWaiting = true;
    ExportRun run(replacing, nullptr, &cancelling);
    run.run();
    EXPECT_FALSE(exportOk(run.result()));
    EXPECT_EQ(run.result().memo, QStringList{"** Export Aborted"});
    QFile xls(base + ".xls");
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_EQ(xls.readAll(), "an earlier export .xls");
    QFile csv(base + ".csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), "an earlier export .csv");
    // Hidden entries are listed too, so any other file left in the inbox, hidden or not, would be
    // seen.
    EXPECT_EQ(QDir(inbox()).entryList(QDir::Files | QDir::Hidden), (QStringList{"HILL_J-1001.csv", "HILL_J-1001.xls"}));
}

// Each case starts from an empty inbox with the listed files already waiting, and replaceWaiting
// decides whether the run may overwrite them.
TEST_F(ExportRunTest, FilesOfTheSameNamesWaitingInTheInboxAreReplacedOnlyWhenAsked)
{
    // Either file still waiting is enough to refuse; the refusal touches nothing.
    const struct {
        QStringList waiting;
        bool replace;
        ExportStatus status;
    } cases[] = {
        {{}, false, ExportStatus::Done},
        {{".xls", ".csv"}, false, ExportStatus::FilesWaiting},
        {{".csv"}, false, ExportStatus::FilesWaiting},
        {{".xls"}, false, ExportStatus::FilesWaiting},
        {{".xls", ".csv"}, true, ExportStatus::Done},
    };
    const QString base = inbox() + "/HILL_J-1001";
    for (const auto &c : cases) {
        QDir(inbox()).removeRecursively();
        QDir().mkpath(inbox());
        for (const QString &extension : c.waiting) {
            QFile older(base + extension);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("sent before");
        }
        ExportRequest request = settingsRequest();
        request.replaceWaiting = c.replace;
        // Counts the waiting files whether or not replacing is allowed.
        EXPECT_EQ(waitingExportFiles(request).size(), c.waiting.size());
        const ExportResult result = runExport(request);
        EXPECT_EQ(result.status, c.status)
            << c.waiting.join(' ').toStdString() << shownTexts(result.messages).join('\n').toStdString();
        // Only refusals are checked further.
        if (c.status != ExportStatus::FilesWaiting)
            continue;
        for (const QString &extension : c.waiting) {
            EXPECT_TRUE(result.reason.contains(base + extension)) << result.reason.toStdString();
            QFile older(base + extension);
            ASSERT_TRUE(older.open(QIODevice::ReadOnly));
            EXPECT_EQ(older.readAll(), "sent before");
        }
        EXPECT_EQ(inboxFiles().size(), c.waiting.size());
        // The one message shown is the reason, passed back as an inform.
        EXPECT_EQ(shownTexts(result.messages), QStringList{"inform: " + result.reason});
        // A refused run made no table.
        EXPECT_TRUE(tempTables().isEmpty());
    }
}

// Each case needs only one bad job number or short name; the run must name the cause in a single
// message, make no table and show nothing itself.
TEST_F(ExportRunTest, RefusedNamesStopBeforeAnythingRuns)
{
    struct Case {
        QString job, shortName, message;
    } cases[] = {
        {"", "HILL", "Job number is empty"},
        {"J>1", "HILL", "\">\""},
        {"J|1", "HILL", "\"|\""},
        {"J\n1", "HILL", "code 10"},
        {"J1", "..", "Project short name \"..\""},
        {"J1", "A/B", "Project short name \"A/B\""},
        {"J1", " ", "Project short name \" \""},
        {"J1", "A]B", "Project short name \"A]B\""},                // "]" would end its settings section
        {QStringLiteral("J\u202E1"), "HILL", "code 8238 (U+202E)"}, // right-to-left override
        {QStringLiteral("J\u2067"), "HILL", "code 8295 (U+2067)"},
        {QStringLiteral("J\u200E1"), "HILL", "code 8206 (U+200E)"},
        {QStringLiteral("J\u200B1"), "HILL", "code 8203 (U+200B)"}, // zero-width space
        {QStringLiteral("J\u20601"), "HILL", "code 8288 (U+2060)"},
        {QStringLiteral("J\uFEFF1"), "HILL", "code 65279 (U+FEFF)"},
        {QStringLiteral("\u202AJ1"), QStringLiteral("HI\u202CLL"), "code 8234 (U+202A)"},
        {"J1", QStringLiteral("HI\u200DLL"), QStringLiteral("Project short name \"HI\u200DLL\"")},
        // the files would hold "?" where the name holds these
        {QStringLiteral("\u0141\u00F3d\u017A-7"), "HILL",
         QStringLiteral("(Windows-1252) cannot hold: \"\u0141\", \"\u017A\".")},
        {QStringLiteral("\u0416-1\u0416"), "HILL", QStringLiteral("cannot hold: \"\u0416\".")},
        {QStringLiteral("J\U0001F600"), "HILL", QStringLiteral("cannot hold: \"\U0001F600\".")},
        {QString(247, 'J'), "HILL",
         QString("takes 256 bytes, and the file system of %1 allows at most %2.")
             .arg(inbox())
             .arg(::pathconf(qPrintable(m_home.path()), _PC_NAME_MAX))},
        {QString(124, QChar(0xE9)), "HILL", "takes 257 bytes"}, // two bytes each in UTF-8
    };
    for (const Case &c : cases) {
        m_settings.project.jobNumber = c.job;
        m_project.shortName = c.shortName;
        ExportRun run(settingsRequest());
        run.run();
        const QStringList shown = shownTexts(run.result().messages);
        EXPECT_FALSE(exportOk(run.result()));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.at(0).contains(c.message)) << shown.at(0).toStdString();
        EXPECT_TRUE(tempTables().isEmpty());
    }
    EXPECT_TRUE(m_ui.shown.isEmpty());
    // A job number with blanks around it passes; its blanks are kept.
    EXPECT_TRUE(exportNameProblem(" J-1001 ", "HILL", inbox()).isEmpty()); // blanks around are used as typed
    EXPECT_TRUE(
        exportNameProblem(QStringLiteral("D\u00E9p\u20AC-1"), "HILL", inbox()).isEmpty()); // Windows-1252 has both
}

TEST_F(ExportRunTest, AFileNameAtTheFileSystemsLimitIsWritten)
{
    // The limit reported for the home folder, in bytes.
    const int limit = int(::pathconf(qPrintable(m_home.path()), _PC_NAME_MAX));
    // Leaves exactly 9 bytes for "HILL_" and ".xls", so the spreadsheet's name is exactly at the
    // limit; ".csv" has the same length.
    m_settings.project.jobNumber = QString(limit - int(strlen("HILL_.xls")), 'J');
    ExportRun run(settingsRequest());
    run.run();
    ASSERT_TRUE(exportOk(run.result())) << run.result().memo.join('\n').toStdString();
    EXPECT_EQ(inboxFiles(), QStringList({"HILL_" + m_settings.project.jobNumber + ".csv",
                                         "HILL_" + m_settings.project.jobNumber + ".xls"}));
}

} // namespace

/*
 * Checks the command-line export end to end: each test runs the tool through the fixture's cli
 * helper against fixture project data, then reads back the inbox files, the stored settings, the
 * debug log and the line-item table. The helpers fix the project and inbox and pull the CODE, QTY,
 * TYPE and cost columns out of a CSV, so most tests compare short strings such as "FW 12.5 A
 * 687.5". The exit codes these tests expect are 0 for done, 1 for refused option combinations, 2
 * for a missing project or phase, 3 for a failed write, an oversized sheet or a failed stamp, and
 * 4 for files still waiting in the inbox.
 */
#include "cli/CliRun.h"
#include "paradox/ParadoxFile.h"
#include "support/FileOpens.h"
#include "writers/WriterTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>

namespace {

class CliExportTest : public CliFixture {
protected:
    Result exportHill(const QStringList &options)
    {
        // The project and inbox come first and the test's options after them, so every export goes
        // to the fixture's inbox.
        return cli(QStringList{QStringLiteral("export"), QStringLiteral("Hill Street Offices"),
                               QStringLiteral("--inbox"), inbox()} +
                   options);
    }
    // Built with '/' so it equals the paths the tool prints on standard output.
    QString file(const QString &name) const { return inbox() + QLatin1Char('/') + name; }
    QStringList inboxFiles() const { return QDir(inbox()).entryList(QDir::Files); }
    // CODE, QTY, TYPE and cost of every data row of a CSV file.
    QStringList codeQtyTypeCost(const QString &csv) const
    {
        QStringList rows;
        const QJsonArray table = readCsv(csv);
        // Row 0 is the title row, so data starts at 1; columns 4 to 7 are CODE, QTY, TYPE and
        // cost.
        for (int r = 1; r < table.size(); ++r) {
            const QJsonArray row = table.at(r).toArray();
            // An empty cell gives an empty string, so a missing quantity shows as two spaces, as
            // in "PLY-12  M 96".
            rows << QStringList{row.at(4).toString(), row.at(5).toString(), row.at(6).toString(), row.at(7).toString()}
                        .join(QLatin1Char(' '));
        }
        return rows;
    }
};

TEST_F(CliExportTest, ExportWritesBothFilesRecordsThePhasesAndTheJobNumber)
{
    // The tool prints the spreadsheet path, then the CSV path, each on its own line.
    const Result result = exportHill({"--phase", "3", "--phase", "7", "--job", "J-1001"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, file("HILL_J-1001.xls") + "\n" + file("HILL_J-1001.csv") + "\n");

    // The title row comes first and every line ends in CR LF.
    const QByteArray titles = "JOB,JOB_DESC,PHASE,PHASE_DESC,CODE,QTY,TYPE,cost,codeName,phaseID\r\n";
    // The \xe9 is a single byte, so the CSV is not UTF-8; the description holding a comma is
    // quoted.
    const QByteArray demolition = "J-1001,Hill Street Offices,D\xe9molition,\"Strip out, ground floor\",";
    // Every cost here is the quantity times 55, e.g. 12.5 × 55 = 687.5 and 16 × 55 = 880.
    EXPECT_EQ(fileBytes(file("HILL_J-1001.csv")),
              titles + demolition + "Remove partitions,5,A,275,Remove partitions,3\r\n" + demolition +
                  "SC,16,A,880,Strip ceiling,3\r\n"
                  "J-1001,Hill Street Offices,Framing,Walls and roof,FW,12.5,A,687.5,Frame wall,7\r\n"
                  "J-1001,Hill Street Offices,Framing,Walls and roof,HD,3,A,165,Hang door,7\r\n");

    const QJsonArray xls = readXls(file("HILL_J-1001.xls"));
    // A title row and the four data rows.
    ASSERT_EQ(xls.size(), 5);
    const QJsonArray framing = xls.at(3).toArray();
    // Each cell reads back as a pair of a number and the value; in these expectations text cells
    // carry 1 and number cells 2.
    EXPECT_EQ(framing.at(2).toArray(), (QJsonArray{1, "Framing"}));
    EXPECT_EQ(framing.at(5).toArray(), (QJsonArray{2, 12.5}));
    EXPECT_EQ(framing.at(9).toArray(), (QJsonArray{2, 7}));
    // The same phase name, one byte per character in the CSV, reads back from the spreadsheet as
    // the full string.
    EXPECT_EQ(xls.at(1).toArray().at(2).toArray(), (QJsonArray{1, QString::fromUtf8("Démolition")}));

    // The phases done are stored as a comma list, and the job number as given.
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    EXPECT_EQ(setting("HILL", "JOBNUMBER"), "J-1001");
    // The inbox given on the command line is not stored.
    EXPECT_EQ(setting("Crewmint", "Inbox"), programFolder() + "/CrewmintInbox");

    const QString log = QString::fromUtf8(fileBytes(programFolder() + "/DEBUG.LOG"));
    // The log brackets the run with a start line showing the arguments and an exit line with the
    // status.
    EXPECT_TRUE(log.contains(">>---tocrewmint-cli --data")) << log.toStdString();
    EXPECT_TRUE(log.contains("----<<tocrewmint-cli exit 0")) << log.toStdString();
}

TEST_F(CliExportTest, FilesStillWaitingInTheInboxAreReplacedOnlyWhenAsked)
{
    ASSERT_EQ(exportHill({"--phase", "3", "--job", "J-1001"}).exitCode, 0);
    const QByteArray firstCsv = fileBytes(file("HILL_J-1001.csv"));
    const QByteArray firstXls = fileBytes(file("HILL_J-1001.xls"));

    // The same job number again without --replace gives exit 4: the message names both waiting
    // files and the option, and nothing is written, printed or recorded.
    const Result refused = exportHill({"--phase", "7", "--job", "J-1001"});
    EXPECT_EQ(refused.exitCode, 4);
    for (const QString &named : {file("HILL_J-1001.xls"), file("HILL_J-1001.csv"), QString("--replace")})
        EXPECT_TRUE(refused.err.contains(named)) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(fileBytes(file("HILL_J-1001.csv")), firstCsv);
    EXPECT_EQ(fileBytes(file("HILL_J-1001.xls")), firstXls);
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3");

    // With --replace the files are overwritten and hold only phase 7's two rows.
    const Result replaced = exportHill({"--phase", "7", "--job", "J-1001", "--replace"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_EQ(codeQtyTypeCost(file("HILL_J-1001.csv")), (QStringList{"FW 12.5 A 687.5", "HD 3 A 165"}));
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
}

TEST_F(CliExportTest, PendingExportsOnlyThePhasesNotDoneYet)
{
    ASSERT_EQ(exportHill({"--phase", "3", "--job", "A1"}).exitCode, 0);
    // Phase 3 is already done, so pending picks only phase 7.
    const Result result = exportHill({"--pending", "--job", "A2"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(codeQtyTypeCost(file("HILL_A2.csv")), (QStringList{"FW 12.5 A 687.5", "HD 3 A 165"}));
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");

    // With nothing pending the run still exits 0, says so on standard error and writes no file.
    const Result nothingLeft = exportHill({"--pending", "--job", "A3"});
    EXPECT_EQ(nothingLeft.exitCode, 0);
    EXPECT_TRUE(nothingLeft.err.contains("nothing exported")) << nothingLeft.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("HILL_A3.csv")));
}

TEST_F(CliExportTest, EachGroupingPicksItsQuery)
{
    // Grouping sums quantities and costs: by library, the two phase-3 items give 5 + 16 = 21 and
    // 275 + 880 = 1155, and the two phase-7 items give 12.5 + 3 = 15.5 and 687.5 + 165 = 852.5.
    // Materials by library sum 2 + 60 = 62 and 30 + 96 + 540 = 666, with the item that has no
    // quantity adding only its cost.
    struct Case {
        QStringList options;
        QStringList rows;
    } cases[] = {
        {{"--tasks-by", "library"}, {"LAB 21 A 1155", "LAB 15.5 A 852.5"}},
        {{"--tasks-by", "category"}, {"DEMO 21 A 1155", "CARP 15.5 A 852.5"}},
        {{"--tasks-by", "activity"}, {"Remove partitions 5 A 275", "SC 16 A 880", "FW 12.5 A 687.5", "HD 3 A 165"}},
        // Only materials: the material batch move creates the table; a library without an export code
        // puts its name in CODE.
        {{"--no-tasks", "--materials", "--materials-by", "library"}, {"Materials 4 M 128", "Materials 62 M 666"}},
        {{"--no-tasks", "--materials", "--materials-by", "category"}, {"TIM 4 M 128", "TIM 62 M 666"}},
        {{"--no-tasks", "--materials", "--materials-by", "material"},
         {"PLY-12 4 M 128", "NAIL-75 2 M 30", "PLY-12  M 96", "TIM-90 60 M 540"}},
        {{"--materials", "--tasks-by", "category", "--materials-by", "category"},
         {"DEMO 21 A 1155", "CARP 15.5 A 852.5", "TIM 4 M 128", "TIM 62 M 666"}},
    };
    // Each case gets its own job number, G1 to G7, so no run meets files left by an earlier one.
    int run = 0;
    for (const Case &c : cases) {
        const QString job = QStringLiteral("G%1").arg(++run);
        const Result result = exportHill(QStringList{"--phase", "3", "--phase", "7", "--job", job} + c.options);
        // ASSERT stops the whole test at the first case that fails to export.
        ASSERT_EQ(result.exitCode, 0) << c.options.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_EQ(codeQtyTypeCost(file("HILL_" + job + ".csv")), c.rows) << c.options.join(' ').toStdString();
    }
}

TEST_F(CliExportTest, StampingChangesOnlyTheExportedLineItems)
{
    const db::TableData before = db::readParadoxTable(lineItemPath());
    ASSERT_EQ(exportHill({"--phase", "7", "--job", "S1", "--stamp-milestone", "2"}).exitCode, 0);
    const db::TableData milestone = db::readParadoxTable(lineItemPath());
    const int m2 = 8, reference = 15; // field indexes in the line-item table
    for (int row = 0; row < before.records.size(); ++row) {
        QVector<QVariant> expected = before.records.at(row);
        // Only records of phase 7, held in field 1, expect M2 set to 1; every other record must be
        // unchanged.
        if (expected.at(1).toInt() == 7)
            expected[m2] = 1;
        EXPECT_EQ(milestone.records.at(row), expected) << "line item " << row + 1;
    }

    // A reference stamp for phase 3 follows, on the table the milestone stamp left.
    ASSERT_EQ(exportHill({"--phase", "3", "--job", "S2", "--stamp-reference"}).exitCode, 0);
    const db::TableData stamped = db::readParadoxTable(lineItemPath());
    for (int row = 0; row < before.records.size(); ++row) {
        const QString text = stamped.records.at(row).at(reference).toString();
        if (before.records.at(row).at(1).toInt() == 3)
            EXPECT_TRUE(text.startsWith("Crewmint: ")) << text.toStdString();
        else
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        // Fields before the reference must equal the milestone read, so the second stamp touched
        // nothing else and kept phase 7's M2.
        EXPECT_EQ(stamped.records.at(row).mid(0, reference), milestone.records.at(row).mid(0, reference));
    }
}

// The phase list and the export share one read of each table; stamping reads the line items
// afresh, as it checks them against what is on disk.
TEST_F(CliExportTest, AnExportReadsEachTableFileOnceAndStampingTheLineItemsAgain)
{
    // Counts opens of files under the project folder while the exports run.
    FileOpens opens(projectPath());
    ASSERT_TRUE(opens.watching());
    ASSERT_EQ(exportHill({"--phase", "7", "--job", "R1", "--tasks-by", "library"}).exitCode, 0);
    QMap<QString, int> counts = opens.take();
    // Checked by name as well, because a line-item file that was never opened would be missing
    // from the map and would pass the loop.
    EXPECT_EQ(counts.value(QuarvexFixture::lineItemFile), 1);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " was opened " << it.value() << " times";

    ASSERT_EQ(exportHill({"--phase", "7", "--job", "R2", "--stamp-milestone", "2"}).exitCode, 0);
    counts = opens.take();
    // Stamping reads the line items again, while the cost-line and phase files are still opened
    // once.
    EXPECT_GT(counts.value(QuarvexFixture::lineItemFile), 1);
    EXPECT_EQ(counts.value(QuarvexFixture::costLineFile), 1);
    EXPECT_EQ(counts.value(QuarvexFixture::phaseFile), 1);
}

TEST_F(CliExportTest, AFailedStampExitsThreeWithTheExportDone)
{
    db::TableData withoutM2 = db::readParadoxTable(lineItemPath());
    const int m2 = 8;
    // M2 is removed from the field list and from every record, and the table is written back, so
    // the milestone stamp has no field to set.
    withoutM2.fields.remove(m2);
    for (auto &record : withoutM2.records)
        record.remove(m2);
    db::writeParadoxTable(lineItemPath(), withoutM2);

    const Result result = exportHill({"--pending", "--job", "S1", "--stamp-milestone", "2"});
    // The export itself succeeded, but the failed stamp makes the exit 3.
    EXPECT_EQ(result.exitCode, 3);
    // one line for every phase: the table, the reason once, what was stamped and what stands
    EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith("tocrewmint-cli: Stamping the line items in " + lineItemPath() + " failed: "))
        << result.err.toStdString();
    EXPECT_EQ(result.err.count("M2"), 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(". Phases stamped: none; not stamped: 3, 7. The export files are in the inbox and "
                                    "the phases are recorded as done.\n"))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains("DoLogging")) << result.err.toStdString();
    // Both export files stay, the phases stay recorded and the table is left as it was written.
    EXPECT_EQ(inboxFiles(), (QStringList{"HILL_S1.csv", "HILL_S1.xls"}));
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    EXPECT_EQ(db::readParadoxTable(lineItemPath()).records, withoutM2.records);
}

// Phase ids are signed: -1, 0 and the largest long are phases like any other, chosen,
// exported, recorded and stamped as themselves.
TEST_F(CliExportTest, NegativeZeroAndLargePhaseIdsStampExactlyTheExportedItems)
{
    // The largest value of a 32-bit signed int.
    const int largest = 2147483647;
    m_fixture.phase(-1, "Minus", "").phase(0, "Zero", "").phase(largest, "Largest", "");
    // Items 11 and 15 belong to phase -1, items 12 and 14 to phase 0, and item 13 to the largest
    // id.
    m_fixture.lineItem(11, -1, 1, 1000, 1).lineItem(12, 0, 1, 1000, 1).lineItem(13, largest, 1, 1000, 1);
    m_fixture.lineItem(14, 0, 2, 1001, 2).lineItem(15, -1, 2, 1001, 2);
    m_fixture.costLine(11, 11, 1000, "L", 1, 10).costLine(12, 12, 1000, "L", 2, 20);
    m_fixture.costLine(13, 13, 1000, "L", 3, 30).costLine(14, 15, 1001, "L", 4, 40);
    m_fixture.write();
    const int m2 = 8;
    const auto stampedPhases = [&] {
        QList<int> phases;
        for (const QVector<QVariant> &record : db::readParadoxTable(lineItemPath()).records)
            if (record.at(m2).toInt() == 1)
                phases << record.at(1).toInt();
        std::sort(phases.begin(), phases.end());
        return phases;
    };

    const Result chosen = exportHill({"--phase", "-1", "--phase", QString::number(largest), "--job", "N1", "--tasks-by",
                                      "library", "--stamp-milestone", "2"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    // Phase -1 has two items and the largest id one, so three items are stamped.
    EXPECT_EQ(stampedPhases(), (QList<int>{-1, -1, largest}));
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), QStringLiteral("%1,-1").arg(largest)); // in the list's order, by name
    // By library, the largest id's item gives 3 and 30; phase -1 gives 1 + 4 = 5 and 10 + 40 = 50.
    EXPECT_EQ(codeQtyTypeCost(file("HILL_N1.csv")), (QStringList{"LAB 3 A 30", "LAB 5 A 50"}));

    const Result pending = exportHill({"--pending", "--job", "N2", "--stamp-milestone", "2"});
    ASSERT_EQ(pending.exitCode, 0) << pending.err.toStdString();
    // Pending adds the rest: phase 0's two items and the fixture's two items each of phases 3 and
    // 7, while the earlier stamps stay.
    EXPECT_EQ(stampedPhases(), (QList<int>{-1, -1, 0, 0, 3, 3, 7, 7, largest}));
}

TEST_F(CliExportTest, MissingProjectOrPhaseExitsTwo)
{
    const Result project = cli({"export", "No Such Project", "--phase", "3"});
    EXPECT_EQ(project.exitCode, 2);
    EXPECT_TRUE(project.err.contains("No Such Project")) << project.err.toStdString();
    // The failure is a single line on standard error.
    EXPECT_EQ(project.err.count('\n'), 1);

    // One bad phase fails the whole run, so not even phase 3's files are written.
    const Result phase = exportHill({"--phase", "3", "--phase", "9"}); // 9 has no line items
    EXPECT_EQ(phase.exitCode, 2);
    EXPECT_TRUE(phase.err.contains("Phase 9")) << phase.err.toStdString();
    EXPECT_TRUE(inboxFiles().isEmpty());
}

TEST_F(CliExportTest, MoreRowsThanASpreadsheetHoldsAreRefusedOnStandardError)
{
    m_fixture.wideProject(8, 2048);
    m_fixture.write();
    const Result result =
        cli({"export", "Wide Works", "--pending", "--job", "J1", "--inbox", inbox(), "--tasks-by", "activity"});
    // 16385 is one over XlsWriter::MaxRows; the message also suggests grouping by category or
    // library, or choosing fewer phases.
    EXPECT_EQ(result.exitCode, 3);
    for (const char *part : {"16385 spreadsheet rows", "at most 16384 rows", "by category or library", "fewer phases"})
        EXPECT_TRUE(result.err.contains(QLatin1String(part))) << part << ": " << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    // Hidden entries are listed too, so no partial or temporary file may be left.
    EXPECT_TRUE(QDir(inbox()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // No phase may be recorded for the project.
    EXPECT_EQ(setting("WIDE", "MRU_PHASE"), "<none>");
}

TEST_F(CliExportTest, RefusedOrFailedExportsLeaveNoFileAndRecordNothing)
{
    // A plain file here makes an inbox path under it impossible to create.
    QFile blocker(programFolder() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder where the text file should go makes the text writer fail after the spreadsheet was written.
    QDir().mkpath(programFolder() + "/blocked/HILL_J1.csv");
    QDir().mkpath(programFolder() + "/readonly");
    // The owner may read and enter the folder but not write to it.
    QFile::setPermissions(programFolder() + "/readonly", QFile::ReadOwner | QFile::ExeOwner);
    // A user such as root can still write there, and then the read-only case is skipped.
    const bool rootIgnoresPermissions = QFileInfo(programFolder() + "/readonly").isWritable();

    // A blank job number and one holding '/', ':' or a control character are refused, the tab
    // named by its code 9; the last three cases fail on the inbox or its files.
    struct Case {
        QStringList options;
        QString message;
    } cases[] = {
        {{"--job", "  "}, "Job number is empty"},
        {{"--job", "J/1"}, "\"/\""},
        {{"--job", "J:1"}, "\":\""},
        {{"--job", "J\t1"}, "code 9"},
        {{"--job", "J1", "--inbox", programFolder() + "/not-a-folder/inbox"}, "inbox"},
        // The closing line carries the writer's reason, not only "** Export Aborted".
        {{"--job", "J1", "--inbox", programFolder() + "/blocked"}, "HILL_J1.csv\". It is a folder."},
        {{"--job", "J1", "--inbox", programFolder() + "/readonly"}, "failed"},
    };
    for (const Case &c : cases) {
        if (c.options.last().endsWith("/readonly") && rootIgnoresPermissions)
            continue;
        const Result result = cli(QStringList{"export", "Hill Street Offices", "--phase", "3"} + c.options);
        EXPECT_EQ(result.exitCode, 3) << c.options.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        // No case may leave a file behind in either folder.
        for (const char *folder : {"/readonly", "/blocked"})
            EXPECT_TRUE(QDir(programFolder() + folder).entryList(QDir::Files).isEmpty()) << folder;
    }
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "<none>");
    // The default inbox was never created.
    EXPECT_FALSE(QDir(inbox()).exists());
}

} // namespace

namespace {

// The nightly run: every project's pending phases under its own stored job number; a project whose
// folder is missing is one line and the worst status, and the others export all the same.
TEST_F(CliExportTest, AllPendingExportsEveryProjectAndGoesOnPastOneThatFails)
{
    const QString demo = home() + "/demo";
    // Makes demo data, then removes one project's folder so that project fails.
    ASSERT_EQ(cli({"demo", demo}).exitCode, 0);
    ASSERT_TRUE(QDir(demo + "/Projects/RIVERSIDE").removeRecursively());
    m_globalArgs = {"--data", demo};
    // The first tab-separated field of the phases listing is the first phase's id.
    const QString firstHillPhase = cli({"phases", "Hill Street Offices"}).out.section('\t', 0, 0);
    // Exporting that phase to another folder under J-7 stores J-7 as Hill's job number and marks
    // the phase done.
    ASSERT_EQ(
        cli({"export", "Hill Street Offices", "--phase", firstHillPhase, "--job", "J-7", "--inbox", home() + "/sent"})
            .exitCode,
        0);

    const Result result = cli({"export", "--all-pending", "--inbox", inbox()});
    // One project missing makes the exit 2, yet the other two are exported, with one output line
    // per project.
    EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << result.out.toStdString();
    EXPECT_EQ(lines.at(0), "Hill Street Offices\texported\t" + file("HILL_J-7.xls") + " " + file("HILL_J-7.csv"));
    EXPECT_TRUE(lines.at(1).startsWith("Riverside Primary School\tnot found\tproject \"Riverside Primary School\" is "
                                       "in "))
        << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2),
              "Maple Court Townhouses\texported\t" + file("MAPLE_MAPLE.xls") + " " + file("MAPLE_MAPLE.csv"));
    // No Hill phase is still listed as not done.
    EXPECT_EQ(cli({"phases", "Hill Street Offices"}).out.count("\tno\n"), 0);

    // Nothing is pending now; quiet tells only the project that still fails.
    const Result again = cli({"export", "--all-pending", "--inbox", inbox(), "--replace"});
    // Both remaining projects report nothing pending, and the exit stays 2.
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_EQ(again.out.count("\tnothing pending\t"), 2) << again.out.toStdString();
    const Result quiet = cli({"export", "--all-pending", "--inbox", inbox(), "--quiet"});
    EXPECT_EQ(quiet.exitCode, 2);
    EXPECT_TRUE(quiet.out.startsWith("Riverside Primary School\tnot found\t")) << quiet.out.toStdString();
    EXPECT_EQ(quiet.out.count('\n'), 1);

    // A project name, a job number or --dry-run cannot go with --all-pending; each is refused with
    // exit 1.
    for (const QStringList &refused :
         {QStringList{"export", "--all-pending", "Hill Street Offices"},
          QStringList{"export", "--all-pending", "--job", "J-1"}, QStringList{"export", "--all-pending", "--dry-run"}})
        EXPECT_EQ(cli(refused).exitCode, 1) << refused.join(' ').toStdString();
}

// The demo command makes a data folder to export from, and never writes into a folder in use.
TEST_F(CliExportTest, DemoWritesADataFolderOnlyIntoANewOrEmptyFolder)
{
    const QString demo = home() + "/demo";
    const Result made = cli({"demo", demo});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The demo's output suggests a pending export of a demo project.
    EXPECT_TRUE(made.out.contains("export \"Hill Street Offices\" --pending")) << made.out.toStdString();
    m_globalArgs = {"--data", demo};
    // Three projects, one per output line.
    EXPECT_EQ(cli({"projects"}).out.count('\n'), 3);
    const Result refused = cli({"demo", demo});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("is not an empty folder")) << refused.err.toStdString();
    // The fixture's own data folder is in use, so demo refuses it too.
    EXPECT_EQ(cli({"demo", m_data}).exitCode, 1);
}

} // namespace

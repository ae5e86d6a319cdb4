/*
 * Tests for the command line's export history, its dry run and its change report, all driven
 * through the fixture's cli() or start()/finish() calls. Most tests run one or more exports of the
 * standard project and then read the results back. They read "history --json", the files under the
 * program folder, home or data folder, and the project's Paradox tables. Two helpers set up the
 * harder cases. One edits a cost line's quantity so that "changes" has something to report. The
 * other takes byte-for-byte snapshots of a folder, which show that a dry run writes nothing.
 */
#include "cli/CliRun.h"
#include "paradox/ParadoxFile.h"
#include "writers/WriterTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The export history, the dry run and the change report of the command line.
class CliHistoryTest : public CliFixture {
protected:
    // Always exports the standard project into the fixture's inbox, with the caller's options
    // added after the fixed arguments.
    Result exportHill(const QStringList &options) const
    {
        return cli(QStringList{"export", "Hill Street Offices", "--inbox", inbox()} + options);
    }
    // The exit check is a non-fatal EXPECT, so the caller goes on. If stdout is not JSON,
    // QJsonDocument yields an empty object, and the result is an empty array instead of a crash.
    QJsonArray historyRuns(const QStringList &options = {}) const
    {
        const Result result = cli(QStringList{"history", "--json"} + options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out.toUtf8()).object().value("runs").toArray();
    }
    QString historyPath() const { return programFolder() + "/history.db"; }
    QString costLinePath() const { return projectPath() + "/" + QuarvexFixture::costLineFile; }
    // Sets the quantity of one cost line of the standard project.
    void setCostLineQty(int costLine, double qty) const
    {
        // The whole table is read and written back. Every record whose first field equals costLine
        // gets the new quantity, and if none matches the table is rewritten unchanged.
        db::TableData table = db::readParadoxTable(costLinePath());
        const int qtyField = 4;
        for (auto &record : table.records)
            if (record.at(0).toInt() == costLine)
                record[qtyField] = qty;
        db::writeParadoxTable(costLinePath(), table);
    }
    // Every file under the folder with its bytes, by path relative to it.
    static QMap<QString, QByteArray> folderBytes(const QString &folder)
    {
        // Keys are relative paths, so two snapshots of the same folder compare directly. QMap
        // keeps keys sorted, so comparing keys() does not depend on the order the directory is
        // walked in.
        QMap<QString, QByteArray> files;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
        }
        return files;
    }
};

TEST_F(CliHistoryTest, EveryRunIsRecordedWithItsStatusAndListed)
{
    ASSERT_EQ(exportHill({"--phase", "3", "--phase", "7", "--job", "J-1", "--stamp-milestone", "2"}).exitCode, 0);
    // The slash in the job number makes the run refused with exit 3, but it is still recorded.
    const Result refused = exportHill({"--phase", "7", "--job", "J/2"});
    ASSERT_EQ(refused.exitCode, 3);

    // Runs are listed newest first, so the refused run is at index 0 and the done run at index 1.
    const QJsonArray runs = historyRuns();
    ASSERT_EQ(runs.size(), 2);
    const QJsonObject newest = runs.at(0).toObject();
    EXPECT_EQ(newest.value("status"), "refused");
    EXPECT_TRUE(newest.value("reason").toString().contains("Job number \"J/2\"")) << refused.err.toStdString();
    EXPECT_EQ(newest.value("files").toArray().size(), 0);

    const QJsonObject done = runs.at(1).toObject();
    EXPECT_EQ(done.value("status"), "done");
    EXPECT_EQ(done.value("reason"), "");
    EXPECT_EQ(done.value("program"), "tocrewmint-cli");
    EXPECT_EQ(done.value("projectTitle"), "Hill Street Offices");
    EXPECT_EQ(done.value("projectShort"), "HILL");
    EXPECT_EQ(done.value("jobNumber"), "J-1");
    EXPECT_EQ(done.value("dataFolder"), m_data);
    EXPECT_EQ(done.value("stampedField"), "M2");
    EXPECT_EQ(done.value("phases").toArray(),
              (QJsonArray{QJsonObject{{"id", 3}, {"name", QString::fromUtf8("Démolition")}, {"stamped", true}},
                          QJsonObject{{"id", 7}, {"name", "Framing"}, {"stamped", true}}}));
    EXPECT_EQ(
        done.value("grouping").toObject(),
        (QJsonObject{{"tasks", true}, {"tasksBy", "activity"}, {"materials", false}, {"materialsBy", "material"}}));
    // A single total for kind A: the 4 rows of phases 3 and 7 together, with their summed quantity
    // and cost.
    EXPECT_EQ(done.value("totals").toArray(),
              (QJsonArray{QJsonObject{{"kind", "A"}, {"rows", 4}, {"quantity", 36.5}, {"cost", 2007.5}}}));
    const QJsonArray files = done.value("files").toArray();
    // The XLS comes first and the CSV second. The size is compared as a double because JSON
    // numbers are doubles.
    ASSERT_EQ(files.size(), 2);
    const QString csv = inbox() + "/HILL_J-1.csv";
    EXPECT_EQ(
        files.at(1).toObject(),
        (QJsonObject{{"path", csv},
                     {"size", double(QFileInfo(csv).size())},
                     {"sha256", QString::fromLatin1(
                                    QCryptographicHash::hash(fileBytes(csv), QCryptographicHash::Sha256).toHex())}}));
    // Index 3 is the last row, phase 7's "Hang door" line, with quantity 3 and cost 165.
    EXPECT_EQ(done.value("rows").toArray().at(3).toObject(), (QJsonObject{{"phaseId", 7},
                                                                          {"phase", "Framing"},
                                                                          {"type", "A"},
                                                                          {"code", "HD"},
                                                                          {"name", "Hang door"},
                                                                          {"quantity", 3},
                                                                          {"cost", 165}}));
    // These values change from run to run, so only their presence is checked.
    for (const char *field : {"id", "started", "ended", "user", "host", "version", "projectFolder"})
        EXPECT_TRUE(done.contains(QLatin1String(field))) << field;

    const Result lines = cli({"history"});
    ASSERT_EQ(lines.exitCode, 0);
    const QStringList rows = lines.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    const QStringList fields = rows.at(1).split('\t');
    ASSERT_EQ(fields.size(), 8) << rows.at(1).toStdString();
    EXPECT_EQ(fields.at(0), QString::number(done.value("id").toInt()));
    EXPECT_EQ(fields.at(1), done.value("started").toString());
    // The fields are status, title, job, phases joined by commas, row count and an empty reason.
    EXPECT_EQ(fields.mid(2), (QStringList{"done", "Hill Street Offices", "J-1", "3,7", "4", ""}));

    EXPECT_EQ(historyRuns({"--limit", "1"}).size(), 1);
    // Title matching ignores case.
    EXPECT_EQ(historyRuns({"HILL STREET offices"}).size(), 2);
    // An unknown title exits 2, not 0 with an empty list.
    EXPECT_EQ(cli({"history", "Other Works"}).exitCode, 2); // no run of that title at all
    EXPECT_EQ(historyRuns({"--since", "2999-01-01"}).size(), 0);
    // --since takes either a plain date or an ISO time.
    EXPECT_EQ(historyRuns({"--since", "2000-01-01T00:00:00Z"}).size(), 2);
    // An unparsable --since, a zero --limit, and --limit on a command that has no such option all
    // exit 1.
    EXPECT_EQ(cli({"history", "--since", "yesterday"}).exitCode, 1);
    EXPECT_EQ(cli({"history", "--limit", "0"}).exitCode, 1);
    EXPECT_EQ(cli({"phases", "Hill Street Offices", "--limit", "1"}).exitCode, 1);
}

// Twenty runs at once all record; none meets a locked database.
TEST_F(CliHistoryTest, ParallelExportsEachLeaveOneRecord)
{
    const int runs = 20;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < runs; ++i)
        processes.push_back(start({"export", "Hill Street Offices", "--inbox", inbox(), "--phase", i % 2 ? "7" : "3",
                                   "--job", QStringLiteral("P-%1").arg(i)}));
    for (int i = 0; i < runs; ++i) {
        const Result result = finish(*processes[i]);
        EXPECT_EQ(result.exitCode, 0) << i << ": " << result.err.toStdString();
        // Stderr must also be empty, so no run may even warn about a busy database.
        EXPECT_TRUE(result.err.isEmpty()) << i << ": " << result.err.toStdString();
    }
    const QJsonArray recorded = historyRuns();
    ASSERT_EQ(recorded.size(), runs);
    QSet<QString> jobs;
    for (const QJsonValue &run : recorded) {
        EXPECT_EQ(run.toObject().value("status"), "done");
        jobs << run.toObject().value("jobNumber").toString();
    }
    // Twenty distinct job numbers among twenty records show that no run was lost or recorded
    // twice.
    EXPECT_EQ(jobs.size(), runs);
    EXPECT_FALSE(fileBytes(programFolder() + "/DEBUG.LOG").contains("locked"));
}

TEST_F(CliHistoryTest, AHistoryThatIsNotADatabaseIsSetAsideAndTheExportSucceeds)
{
    QFile bad(historyPath());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A text file of about 2300 bytes stands where the SQLite database should be.
    bad.write(QByteArray("this is no SQLite file\n").repeated(100));
    bad.close();

    const Result result = exportHill({"--phase", "7", "--job", "J-1"});
    EXPECT_EQ(result.exitCode, 0);
    // The unreadable file is renamed with a suffix and kept rather than deleted.
    EXPECT_TRUE(result.err.contains("set aside as " + historyPath() + ".unreadable-")) << result.err.toStdString();
    EXPECT_EQ(QDir(programFolder()).entryList({"history.db.unreadable-*"}).size(), 1);
    // The fresh database holds only this run.
    EXPECT_EQ(historyRuns().size(), 1);
}

TEST_F(CliHistoryTest, AHistoryThatCannotBeWrittenLeavesTheExportDone)
{
    // A folder at that path cannot be opened as a database, so recording fails.
    ASSERT_TRUE(QDir().mkpath(historyPath())); // a folder where the database should be
    const Result result = exportHill({"--phase", "7", "--job", "J-1"});
    EXPECT_EQ(result.exitCode, 0);
    // The export itself still prints both files and updates the settings. Only a warning on stderr
    // and in the log reports the lost record.
    EXPECT_EQ(result.out, inbox() + "/HILL_J-1.xls\n" + inbox() + "/HILL_J-1.csv\n");
    EXPECT_TRUE(
        result.err.startsWith("tocrewmint-cli: The export run was not recorded in the export history " + historyPath()))
        << result.err.toStdString();
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "7");
    EXPECT_TRUE(fileBytes(programFolder() + "/DEBUG.LOG").contains("not recorded in the export history"));
}

TEST_F(CliHistoryTest, ADryRunPrintsTheRealRunsBytesAndWritesNothing)
{
    ASSERT_EQ(exportHill({"--phase", "3", "--job", "OLD"}).exitCode, 0); // an inbox, settings and history exist
    // A CSV of the dry run's name already exists. The dry run still succeeds, while the real run
    // below needs --replace.
    QFile earlier(inbox() + "/HILL_J-9.csv");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier export\r\n");
    earlier.close();
    // Snapshot of everything under home: inbox, settings, history and log.
    QMap<QString, QByteArray> before = folderBytes(home());

    const std::unique_ptr<QProcess> dryRun = start({"export", "Hill Street Offices", "--inbox", inbox(), "--phase", "3",
                                                    "--phase", "7", "--job", "J-9", "--dry-run"});
    // The process's stdout is read as raw bytes, so the CSV's code page comes through unconverted.
    ASSERT_TRUE(dryRun->waitForFinished(60000));
    const QByteArray printed = dryRun->readAllStandardOutput(); // the file's code page, not UTF-8
    EXPECT_EQ(dryRun->exitCode(), 0);
    // The 5 rows are the title row plus the four rows of phases 3 and 7.
    EXPECT_EQ(dryRun->readAllStandardError(), "5 rows (title row included) of the 16384 an XLS file holds\n");
    // Inbox, settings, history and DEBUG.LOG as they were.
    const QMap<QString, QByteArray> after = folderBytes(home());
    // This makes sure the log is part of the snapshot, so the unchanged-log check means something.
    EXPECT_TRUE(before.contains(QDir(home()).relativeFilePath(programFolder() + "/DEBUG.LOG")));
    EXPECT_EQ(after.keys(), before.keys());
    for (const QString &name : before.keys())
        EXPECT_TRUE(after.value(name) == before.value(name)) << name.toStdString();

    const Result real = exportHill({"--phase", "3", "--phase", "7", "--job", "J-9", "--replace"});
    ASSERT_EQ(real.exitCode, 0);
    // The dry run printed exactly the bytes the real run then wrote.
    EXPECT_EQ(printed, fileBytes(inbox() + "/HILL_J-9.csv"));
    // "é" appears as a single byte, not UTF-8.
    EXPECT_TRUE(printed.contains("D\xe9molition")) << printed.toStdString();

    // Stamping cannot be combined with a dry run, and the run exits 1.
    EXPECT_EQ(exportHill({"--phase", "3", "--job", "J-9", "--dry-run", "--stamp-reference"}).exitCode, 1);
}

// A terminal shows UTF-8: the CSV's text is converted for it, line for line.
TEST_F(CliHistoryTest, ADryRunToATerminalPrintsUtf8)
{
    // A pseudo-terminal pair: "terminal" is the master side read here, and "screen" is the slave
    // side the child writes to.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(screen, 0);
    const std::unique_ptr<QProcess> dryRun =
        start({"export", "Hill Street Offices", "--phase", "3", "--job", "J-9", "--dry-run"}, User::Same,
              [screen] { ::dup2(screen, STDOUT_FILENO); });
    const Result result = finish(*dryRun);
    ::close(screen);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, int(n));
    ::close(terminal);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The terminal turns each "\n" into "\r\n", so the carriage returns are removed before
    // counting lines: the title row plus phase 3's two rows.
    shown.replace("\r", "");
    EXPECT_EQ(shown.count('\n'), 3);
    // Here "é" is the two UTF-8 bytes, not the CSV's single byte.
    EXPECT_TRUE(shown.contains("J-9,Hill Street Offices,D\xc3\xa9molition,")) << shown.toStdString();
}

TEST_F(CliHistoryTest, ADryRunLeavesTheProjectTablesAsTheyWere)
{
    const QMap<QString, QByteArray> before = folderBytes(m_data);
    // A pending-phases dry run with no existing inbox, settings or history.
    const Result dry = exportHill({"--pending", "--job", "J-1", "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(folderBytes(m_data), before);
    // A dry run creates none of the history, the log or the inbox folder.
    EXPECT_FALSE(QFile::exists(historyPath()));
    EXPECT_FALSE(QFile::exists(programFolder() + "/DEBUG.LOG"));
    EXPECT_FALSE(QDir(inbox()).exists());
}

TEST_F(CliHistoryTest, ChangesReportTheRowsThatDifferFromTheLastDoneExport)
{
    ASSERT_EQ(exportHill({"--phase", "3", "--phase", "7", "--job", "J-1"}).exitCode, 0);
    const Result unchanged = cli({"changes", "Hill Street Offices"});
    ASSERT_EQ(unchanged.exitCode, 0) << unchanged.err.toStdString();
    // Nothing changed since the export, so nothing is printed.
    EXPECT_EQ(unchanged.out, "");

    setCostLineQty(3, 20); // Frame wall in phase 7: 12.5 -> 20
    const Result changed = cli({"changes", "Hill Street Offices"});
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
    // The fields are phase id, phase name, kind of change, type, code, name, old and new quantity,
    // and old and new cost. The cost stays 687.5 although the quantity changed.
    EXPECT_EQ(changed.out, "7\tFraming\tchanged\tA\tFW\tFrame wall\t12.5\t20\t687.5\t687.5\n");

    const Result json = cli({"changes", "Hill Street Offices", "--phase", "7", "--json"});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(report.value("project").toObject().value("short"), "HILL");
    const QJsonArray phases = report.value("phases").toArray();
    ASSERT_EQ(phases.size(), 1);
    EXPECT_EQ(phases.at(0).toObject().value("lastExport").toObject().value("jobNumber"), "J-1");
    EXPECT_EQ(phases.at(0).toObject().value("changes").toArray(),
              (QJsonArray{QJsonObject{{"change", "changed"},
                                      {"type", "A"},
                                      {"code", "FW"},
                                      {"name", "Frame wall"},
                                      {"old", QJsonObject{{"quantity", 12.5}, {"cost", 687.5}}},
                                      {"new", QJsonObject{{"quantity", 20}, {"cost", 687.5}}}}}));

    // Phase 3 did not change; phase 9 was never exported.
    const Result other = cli({"changes", "Hill Street Offices", "--phase", "3", "--phase", "9"});
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.out, "");
    // A phase with no done export gets a note on stderr, but the exit code stays 0.
    EXPECT_EQ(other.err, "tocrewmint-cli: Phase 9 has no done export in the history\n");

    // A new done export of phase 7 is what later changes compare with.
    ASSERT_EQ(exportHill({"--phase", "7", "--job", "J-2"}).exitCode, 0);
    // The J-2 export already holds quantity 20, so there is nothing to report.
    EXPECT_EQ(cli({"changes", "Hill Street Offices"}).out, "");
    // An unknown project exits 2.
    EXPECT_EQ(cli({"changes", "No Such Project"}).exitCode, 2);
}

} // namespace

/*
 * Tests the export history, an SQLite file kept beside the settings file. Each outcome of an
 * export is recorded and read back, checking status, reason, rows, totals, files and phases, and
 * packed rows alongside the earlier one-record-per-row layout. Further tests cover a file that is
 * garbage, damaged inside, a symbolic link or of a newer schema. Each test starts from a fixture
 * project written to disk and a temporary home that the settings, the scratch folder and the debug
 * log all point at. Later tests cover history queries, the preview that writes nothing, rows-only
 * export past the spreadsheet limit, and comparing two sets of rows.
 */
#include "export/ExportHistory.h"
#include "env/QuarvexContext.h"
#include "export/ExportChanges.h"
#include "export/ExportPreview.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "platform/Progress.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"
#include "sql/Sqlite.h"
#include "support/CancellingProgress.h"
#include "support/ScriptedUi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a whole file; a file that cannot be opened gives a marker text instead of an empty array,
// so a comparison with expected bytes fails visibly rather than matching nothing.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs one SQL statement on a database file; the first column of the first row, if any.
QString sqliteValue(const QString &file, const QString &sql)
{
    db::sqlite::Connection db(file);
    db::sqlite::Statement statement = db.prepare(sql);
    return statement.step() ? statement.columnValue(0).toString() : QString();
}

// Fixture shared by the history tests: a written standard project, settings that point every
// folder at a temporary home, and two ticked phases, 3 and 7, matching m_phaseIds.
class ExportHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project is built and then written to disk before any export reads it.
        m_fixture.standardProject();
        m_fixture.write();
        // The first test expects historyFilePath() to resolve inside this folder, so the variable
        // has to be set before any export or history call.
        qputenv("TOCREWMINT_HOME", QFile::encodeName(m_home.path())); // DEBUG.LOG goes there
        m_settings.programFolder = m_home.path();
        m_settings.scratchFolder = m_home.path() + "/tmp";
        // With "~" the done run's CSV lands in an inbox folder under m_home, as
        // ADoneRunKeepsWhoWhatRowsTotalsAndFiles expects.
        m_settings.inbox = "~";
        m_settings.project.jobNumber = "J-1001";
        m_phaseIds = QStringList{"3", "7"};
        m_context.dataPath = m_fixture.dataPath();
        m_context.userName = "estimator";
        m_project.path = m_fixture.projectPath("HILL");
        m_project.name = "Hill Street Offices";
        m_project.shortName = "HILL";
        // Both phases are ticked; the accented name checks that non-ASCII phase names come back
        // unchanged from the history.
        m_phases = {{"", 3, PhaseState::Ticked, QString::fromUtf8("Démolition"), "", 2},
                    {"", 7, PhaseState::Ticked, "Framing", "", 2}};
    }

    // Cleared so that a later test does not inherit this test's temporary home.
    void TearDown() override { qunsetenv("TOCREWMINT_HOME"); }

    // The request of the settings, the open project and the ticked phases.
    ExportRequest settingsRequest() const
    {
        return exportRequest(m_settings, m_context, m_project, m_phaseIds, m_settings.project.jobNumber);
    }

    // Runs the export of the request and records it; the record's messages.
    QStringList runAndRecord(const ExportRequest &request, Progress *writerProgress = nullptr)
    {
        // The run is started from the request and phase entries before the export, finished with
        // the export's result, and only then written; an empty list of messages means recording
        // raised nothing to report.
        HistoryRun run = startHistoryRun(request, m_phases);
        finishHistoryRun(run, runExport(request, nullptr, writerProgress));
        return ExportHistory(historyFilePath()).record(run);
    }
    // An empty query returns every run, most recent first, which the tests rely on when they take
    // the first run.
    QVector<HistoryRun> allRuns() const { return ExportHistory(historyFilePath()).runs({}); }

    QTemporaryDir m_home;
    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
    QVector<PhaseEntry> m_phases;
    AppSettings m_settings;
    QuarvexContext m_context;
    ProjectContext m_project;
    QStringList m_phaseIds; // the ticked phases
};

// The history's name is fixed beside the settings file, which the home variable places in m_home.
TEST_F(ExportHistoryTest, TheHistoryLivesBesideTheSettingsFile)
{
    EXPECT_EQ(historyFilePath(), QFileInfo(settingsFilePath()).absolutePath() + "/history.db");
    EXPECT_EQ(QFileInfo(historyFilePath()).absolutePath(), m_home.path());
}

TEST_F(ExportHistoryTest, EachOutcomeLeavesOneRecordWithItsStatusAndReason)
{
    // The "failed" case points its inbox at the parent of this folder, so the export cannot write
    // its text file and its reason names that file.
    QDir().mkpath(m_home.path() + "/blocked/HILL_J-1001.csv"); // a folder where the text file goes
    // An empty reasonPart matches any reason, including the empty reason of a done run, since
    // every text contains the empty string.
    struct Case {
        const char *status;
        QString job;
        QString inbox;
        bool cancel;
        const char *reasonPart;
    } cases[] = {
        {"done", "J-1001", "~", false, ""},
        {"failed", "J-1001", m_home.path() + "/blocked", false, "HILL_J-1001.csv"},
        {"cancelled", "J-1001", "~", true, ""},
        {"refused", "J/1", "~", false, "Job number \"J/1\""},
    };
    // All runs accumulate in one history, so each round checks the newest, first in the list, and
    // the final count proves one record per outcome.
    for (const Case &c : cases) {
        ExportRequest request = settingsRequest();
        request.jobNumber = c.job;
        request.inbox = c.inbox;
        // Without replacing, a later round could stop on the file left waiting by an earlier round
        // with the same job number.
        request.replaceWaiting = true; // the runs share one job number
        CancellingProgress cancelling;
        // Recording reports nothing even for a failed, cancelled or refused export: those outcomes
        // live in the record's status, not in the messages.
        EXPECT_TRUE(runAndRecord(request, c.cancel ? &cancelling : nullptr).isEmpty());
        const QVector<HistoryRun> runs = allRuns();
        ASSERT_FALSE(runs.isEmpty());
        const HistoryRun &run = runs.first();
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.reason.contains(QLatin1String(c.reasonPart))) << run.reason.toStdString();
        // Only a done run has no reason, and only a done run keeps rows and files.
        EXPECT_EQ(run.reason.isEmpty(), run.status == "done") << c.status;
        EXPECT_EQ(run.rows.isEmpty(), run.status != "done") << c.status;
        EXPECT_EQ(run.files.isEmpty(), run.status != "done") << c.status;
    }
    EXPECT_EQ(allRuns().size(), 4);
}

TEST_F(ExportHistoryTest, ADoneRunKeepsWhoWhatRowsTotalsAndFiles)
{
    ExportRequest request = settingsRequest();
    // Materials grouped by category add the M rows and a second total; category is stored as level
    // 1, as the materialsBy check below shows.
    request.materials = true;
    request.materialsBy = GroupLevel::Category;
    // Taken one second early so that a stored start time with coarser precision still compares as
    // not before it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(runAndRecord(request).isEmpty()) << m_ui.shown.join('\n').toStdString();

    const QVector<HistoryRun> runs = allRuns();
    ASSERT_EQ(runs.size(), 1);
    const HistoryRun &run = runs.first();
    EXPECT_GT(run.id, 0);
    EXPECT_GE(run.started, before);
    EXPECT_GE(run.ended, run.started);
    // Start times are kept in UTC.
    EXPECT_EQ(run.started.timeSpec(), Qt::UTC);
    EXPECT_EQ(run.user, "estimator");
    EXPECT_FALSE(run.host.isEmpty());
    EXPECT_FALSE(run.version.isEmpty());
    EXPECT_EQ(run.dataFolder, m_fixture.dataPath());
    EXPECT_EQ(run.projectTitle, "Hill Street Offices");
    EXPECT_EQ(run.projectShort, "HILL");
    EXPECT_EQ(run.jobNumber, "J-1001");
    ASSERT_EQ(run.phases.size(), 2);
    EXPECT_EQ(run.phases.at(0).id, 3);
    EXPECT_EQ(run.phases.at(0).name, QString::fromUtf8("Démolition"));
    EXPECT_EQ(run.phases.at(1).name, "Framing");
    EXPECT_TRUE(run.tasks);
    EXPECT_EQ(run.tasksBy, 2);
    EXPECT_TRUE(run.materials);
    EXPECT_EQ(run.materialsBy, 1);
    EXPECT_EQ(run.status, "done");

    // Rows as the CSV holds them: a row without a code takes its name.
    ASSERT_EQ(run.rows.size(), 6);
    EXPECT_EQ(run.rows.at(0),
              (ExportRow{3, QString::fromUtf8("Démolition"), "A", "Remove partitions", "Remove partitions", 5, 275}));
    EXPECT_EQ(run.rows.at(5), (ExportRow{7, "Framing", "M", "TIM", "Timber", 62, 666}));
    // One total per type, A before M; the A total sums its four rows' quantities to 36.5 and costs
    // to 2007.5.
    ASSERT_EQ(run.totals.size(), 2);
    EXPECT_EQ(run.totals.at(0).kind, "A");
    EXPECT_EQ(run.totals.at(0).rows, 4);
    EXPECT_DOUBLE_EQ(run.totals.at(0).quantity, 36.5);
    EXPECT_DOUBLE_EQ(run.totals.at(0).cost, 2007.5);
    EXPECT_EQ(run.totals.at(1).kind, "M");
    EXPECT_EQ(run.totals.at(1).rows, 2);
    EXPECT_DOUBLE_EQ(run.totals.at(1).cost, 794);

    // The spreadsheet is recorded first and the CSV second; each file's size and hex SHA-256 must
    // match the bytes actually on disk.
    ASSERT_EQ(run.files.size(), 2);
    const QString csv = m_home.path() + "/CrewmintInbox/HILL_J-1001.csv";
    EXPECT_EQ(run.files.at(1).path, csv);
    EXPECT_EQ(run.files.at(1).size, QFileInfo(csv).size());
    EXPECT_EQ(run.files.at(1).sha256, QCryptographicHash::hash(fileBytes(csv), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(run.files.at(0).path.endsWith("HILL_J-1001.xls"));
    EXPECT_EQ(run.files.at(0).sha256,
              QCryptographicHash::hash(fileBytes(run.files.at(0).path), QCryptographicHash::Sha256).toHex());
    // No stamping was chosen, so no stamped field is named.
    EXPECT_TRUE(run.stampedField.isEmpty());

    // The history uses write-ahead logging, and its user_version holds the schema version that the
    // upgrade and newer-schema tests depend on.
    EXPECT_EQ(sqliteValue(historyFilePath(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sqliteValue(historyFilePath(), "PRAGMA user_version"), QString::number(ExportHistory::schemaVersion()));
}

// Each text column's values in turn: long and short, empty, accented and outside the basic
// plane, so that a text shorter than the one before it in a column cannot keep the longer one's tail.
TEST_F(ExportHistoryTest, RowTextsOfEveryLengthAndScriptAreKeptAsTheyWere)
{
    // A run recorded directly, without an export, with one row for each text.
    HistoryRun run;
    run.status = "done";
    const QStringList texts = {QString::fromUtf8("Échafaudage de façade, niveaux 3 à 12 (location)"),
                               "Pl",
                               "",
                               QString::fromUtf8("Ziegel \xF0\x9F\xA7\xB1 Außenwand"),
                               QString(),
                               "X"};
    // Row i takes texts i, i+1 and i+2, wrapping, for phase name, code and name, so each column
    // meets every length in a different order; row 4 gets a null phase name, code "X" and the long
    // text as name, and the type alternates A and M.
    for (int i = 0; i < texts.size(); ++i)
        run.rows.append({i, texts.at(i), i % 2 ? "M" : "A", texts.at((i + 1) % texts.size()),
                         texts.at((i + 2) % texts.size()), double(i), i * 1.5});
    ASSERT_TRUE(ExportHistory(historyFilePath()).record(run).isEmpty());

    const QVector<HistoryRun> runs = allRuns();
    ASSERT_EQ(runs.size(), 1);
    // A null text read back as empty still compares equal, since QString equality does not tell
    // null from empty.
    EXPECT_EQ(runs.first().rows, run.rows);
}

// A history of the schema before the rows were packed keeps a record for each row: it is read as
// it is, and a run written into it upgrades it without touching the runs it holds.
TEST_F(ExportHistoryTest, RowsKeptOneRecordEachByAnEarlierVersionAreReadAsTheyWere)
{
    // An empty done run creates the current schema and takes run id 1.
    HistoryRun old;
    old.status = "done";
    ASSERT_TRUE(ExportHistory(historyFilePath()).record(old).isEmpty());
    // The packed table is dropped and the version set back to 2, then two rows of run 1 are
    // inserted in the one-record-per-row layout at positions 0 and 1.
    for (const char *sql : {"DROP TABLE run_rows_packed", "PRAGMA user_version = 2",
                            "INSERT INTO run_rows VALUES (1, 0, 7, 'Framing', 'A', 'LAB', 'Labour', 2.5, 80)",
                            "INSERT INTO run_rows VALUES (1, 1, 7, 'Framing', 'M', NULL, 'Timber', 4, 0.1)"})
        sqliteValue(historyFilePath(), sql);
    // The row stored with a NULL code reads back with an empty code.
    const QVector<ExportRow> oldRows = {{7, "Framing", "A", "LAB", "Labour", 2.5, 80},
                                        {7, "Framing", "M", "", "Timber", 4, 0.1}};
    ASSERT_EQ(allRuns().size(), 1);
    EXPECT_EQ(allRuns().first().rows, oldRows);

    // Writing a second run brings the file to the current version; the first run's rows must still
    // come back unchanged beside the new run's.
    HistoryRun next = old;
    next.rows = {{3, "Demolition", "A", "DEM", "Demolition", 1, 2}};
    ASSERT_TRUE(ExportHistory(historyFilePath()).record(next).isEmpty());
    const QVector<HistoryRun> runs = allRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0).rows, next.rows);
    EXPECT_EQ(runs.at(1).rows, oldRows);
    EXPECT_EQ(sqliteValue(historyFilePath(), "PRAGMA user_version"), QString::number(ExportHistory::schemaVersion()));
}

TEST_F(ExportHistoryTest, DamagedRowsMakeTheHistoryUnreadableNamingTheRun)
{
    HistoryRun run;
    run.status = "done";
    run.rows = {{3, "Demolition", "A", "DEM", "Demolition", 1, 2}};
    ASSERT_TRUE(ExportHistory(historyFilePath()).record(run).isEmpty());
    // The packed rows are read as hex so that damaged versions can be written back as blob
    // literals.
    const QString rows = sqliteValue(historyFilePath(), "SELECT hex(rows) FROM run_rows_packed");
    // Cut short, with bytes after the rows, a count of texts far beyond what the bytes hold, and a
    // row whose texts are not in the list (none there, one row of phase 3).
    const QString textless = "x'00000000"
                             "00000001"
                             "00000003" +
                             QString(64, '0') + "'";
    // Each damaged form overwrites the same record, so every form is tried on run 1; chopped(6)
    // drops six hex digits, three bytes, from the end.
    for (const QString &damaged :
         {"x'" + rows.chopped(6) + "'", "x'" + rows + "00'", QString("x'7fffffff'"), textless}) {
        SCOPED_TRACE(damaged.toStdString());
        sqliteValue(historyFilePath(), "UPDATE run_rows_packed SET rows = " + damaged);
        // Reading must throw rather than return partial or empty rows, and the message must name
        // both the file and the run.
        try {
            allRuns();
            ADD_FAILURE() << "the damaged rows were read";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.message(),
                      "The export history " + historyFilePath() + " cannot be read: the rows of run 1 are damaged");
        }
    }
}

TEST_F(ExportHistoryTest, StampsNameTheFieldAndThePhasesStamped)
{
    HistoryRun run = startHistoryRun(settingsRequest(), m_phases);
    // Only the phase in the result's first list, 7, is marked stamped, which is the second phase
    // entry; phase 3, in the second list, stays unmarked.
    addStampsToHistoryRun(run, StampChoice{true, 2, true}, StampResult{{"7"}, {"3"}, {}});
    EXPECT_EQ(run.stampedField, "M3+REFERENCE");
    EXPECT_FALSE(run.phases.at(0).stamped);
    EXPECT_TRUE(run.phases.at(1).stamped);

    HistoryRun unstamped = startHistoryRun(settingsRequest(), m_phases);
    // With a default choice nothing is stamped: no field and no phase marked, even though both
    // phases are in the result's first list.
    addStampsToHistoryRun(unstamped, StampChoice{}, StampResult{{"3", "7"}, {}, {}});
    EXPECT_TRUE(unstamped.stampedField.isEmpty());
    EXPECT_FALSE(unstamped.phases.at(0).stamped);
}

// Saving a run again writes the details that changed since and keeps the others as they were.
TEST_F(ExportHistoryTest, ASavedRunsChangedDetailsReplaceTheOldAndTheOthersStay)
{
    ExportHistory history(historyFilePath());
    HistoryRun run = startHistoryRun(settingsRequest(), m_phases);
    run.files = {{"/inbox/HILL_J-1.xls", 10, "aa", "/inbox/.HILL_J-1.xls.x1.tmp"}};
    run.totals = {{"A", 1, 1.5, 2.5}};
    run.rows = {{3, QString::fromUtf8("Démolition"), "A", "LAB", "Labour", 1.5, 2.5}};
    QStringList messages;
    // The first save assigns the id that later saves reuse; problems go into messages.
    run.id = history.save(run, messages);
    ASSERT_GT(run.id, 0) << messages.join(' ').toStdString();

    // Saves again under the same id with the given rows mode and deferred durability, then reads
    // the run back through a separate ExportHistory on the same file.
    const auto savedAs = [&](ExportHistory::Rows rows) {
        EXPECT_EQ(history.save(run, messages, rows, ExportHistory::Durability::Deferred), run.id);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
        return ExportHistory(historyFilePath()).run(run.id);
    };
    // Phases, files and step change while rows and totals do not; Rows::Keep must still write the
    // changed details.
    run.phases[1].stamped = true;
    // Clearing the temporary name checks that an emptied field is written and not skipped.
    run.files[0].temporary.clear();
    run.step = QStringLiteral("placed");
    HistoryRun back = savedAs(ExportHistory::Rows::Keep);
    EXPECT_EQ(back.step, "placed");
    EXPECT_EQ(back.phases, run.phases);
    EXPECT_EQ(back.files, run.files);
    EXPECT_EQ(back.totals, run.totals);
    EXPECT_EQ(back.rows, run.rows);

    // Now totals and rows change, so the rows are written again with Rows::Write.
    run.totals[0].rows = 2;
    run.rows.append({7, "Framing", "M", "MAT", "Timber", 4, 8});
    back = savedAs(ExportHistory::Rows::Write);
    EXPECT_EQ(back.phases, run.phases);
    EXPECT_EQ(back.totals, run.totals);
    EXPECT_EQ(back.rows, run.rows);
}

TEST_F(ExportHistoryTest, AFileThatIsNotADatabaseIsSetAsideAndANewHistoryStarted)
{
    QFile bad(historyFilePath());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 23 bytes repeated 200 times gives 4600 bytes that cannot be read as a database.
    const QByteArray garbage = QByteArray("not a database at all, ").repeated(200);
    bad.write(garbage);
    bad.close();

    // The run is still recorded, in a new file, and the one message says where the old file went;
    // the part after .unreadable- varies, so only the prefix is checked.
    const QStringList messages = runAndRecord(settingsRequest());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("set aside as " + historyFilePath() + ".unreadable-"))
        << messages.at(0).toStdString();
    EXPECT_EQ(allRuns().size(), 1);
    const QStringList aside = QDir(m_home.path()).entryList({"history.db.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    // The set-aside file keeps the garbage byte for byte.
    EXPECT_EQ(fileBytes(m_home.path() + "/" + aside.at(0)), garbage);
    EXPECT_TRUE(fileBytes(m_home.path() + "/DEBUG.LOG").contains("set aside")); // logged as well
}

// A history whose header reads well but whose pages are damaged fails only when a run is
// written into it: it is set aside then, and the run recorded in a new one, instead of no run
// being recorded ever after.
TEST_F(ExportHistoryTest, AHistoryDamagedInsideIsSetAsideWhenARunIsWritten)
{
    // Three runs give the run_phases table pages to damage.
    for (int run = 0; run < 3; ++run)
        ASSERT_TRUE(runAndRecord(settingsRequest()).isEmpty());
    // A TRUNCATE checkpoint moves everything from the log into the main file, so overwriting a
    // page there is not undone by the log.
    sqliteValue(historyFilePath(), "PRAGMA wal_checkpoint(TRUNCATE)");
    const int page = sqliteValue(historyFilePath(), "PRAGMA page_size").toInt();
    const int root =
        sqliteValue(historyFilePath(), "SELECT rootpage FROM sqlite_master WHERE name = 'run_phases'").toInt();
    // Page 1 holds the file header, so a table past it can be damaged while the header still reads
    // well.
    ASSERT_GT(root, 1);
    QFile file(historyFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page n starts at (n - 1) times the page size; with 4096-byte
    // pages, root page 3 starts at byte 8192.
    ASSERT_TRUE(file.seek(qint64(root - 1) * page));
    file.write(QByteArray(page, '\xA5'));
    file.close();

    const QStringList messages = runAndRecord(settingsRequest());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("set aside as " + historyFilePath() + ".unreadable-"))
        << messages.at(0).toStdString();
    // Only the run just recorded is in the new history.
    EXPECT_EQ(allRuns().size(), 1);
    EXPECT_EQ(QDir(m_home.path()).entryList({"history.db.unreadable-*"}).size(), 1);
}

// A link under the history's name, or its journal's, is not followed: the run is not recorded
// and what the link points at stays as it was.
TEST_F(ExportHistoryTest, AHistoryThatIsASymbolicLinkIsNotFollowed)
{
    // Both the database and its write-ahead log are tried; each link is removed at the end of its
    // round so the next round starts clean.
    for (const QString &name : {QString("history.db"), QString("history.db-wal")}) {
        const QString outside = m_home.path() + "/outside-" + name;
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("someone else's file");
        target.close();
        ASSERT_TRUE(QFile::link(outside, m_home.path() + "/" + name));

        const QStringList messages = runAndRecord(settingsRequest());
        ASSERT_EQ(messages.size(), 1) << name.toStdString();
        EXPECT_TRUE(messages.at(0).contains(m_home.path() + "/" + name + " is a symbolic link"))
            << messages.at(0).toStdString();
        EXPECT_EQ(fileBytes(outside), "someone else's file");
        // Reading through the link fails too, rather than reading the other file.
        EXPECT_THROW(allRuns(), db::DbError);
        ASSERT_TRUE(QFile::remove(m_home.path() + "/" + name));
    }
}

TEST_F(ExportHistoryTest, AHistoryOfANewerSchemaIsLeftAloneAndTheRunNotRecorded)
{
    ASSERT_TRUE(runAndRecord(settingsRequest()).isEmpty());
    // A version above schemaVersion() marks the file as written by a newer schema.
    sqliteValue(historyFilePath(), "PRAGMA user_version = 99");
    const QByteArray before = fileBytes(historyFilePath());

    const QStringList messages = runAndRecord(settingsRequest());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains("schema version 99")) << messages.at(0).toStdString();
    // The file must stay byte for byte as it was, and reading it throws.
    EXPECT_EQ(fileBytes(historyFilePath()), before);
    EXPECT_THROW(allRuns(), db::DbError);
}

TEST_F(ExportHistoryTest, QueriesFilterByTitleDateAndCount)
{
    const ExportRequest request = settingsRequest();
    ExportHistory history(historyFilePath());
    // Four failed runs start on four days in a row from base; the third run gets another title.
    const QDateTime base(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < 4; ++i) {
        HistoryRun run = startHistoryRun(request, m_phases);
        run.started = base.addDays(i);
        run.projectTitle = i == 2 ? "Other Works" : "Hill Street Offices";
        run.status = "failed";
        ASSERT_TRUE(history.record(run).isEmpty());
    }
    // Maps each found run to its start day, so results compare as lists of day numbers in the
    // order returned.
    const auto days = [&](const HistoryQuery &query) {
        QList<int> list;
        for (const HistoryRun &run : history.runs(query))
            list << run.started.date().day();
        return list;
    };
    EXPECT_EQ(days({}), (QList<int>{4, 3, 2, 1}));
    // The title match ignores case, and the run with the other title, day 3, drops out.
    EXPECT_EQ(days({"hill street OFFICES", {}, 0}), (QList<int>{4, 2, 1}));
    // The start bound is inclusive: base plus two days keeps the runs of days 3 and 4.
    EXPECT_EQ(days({{}, base.addDays(2), 0}), (QList<int>{4, 3}));
    // The count keeps the newest matching runs, here two of three.
    EXPECT_EQ(days({"Hill Street Offices", {}, 2}), (QList<int>{4, 2}));
}

TEST_F(ExportHistoryTest, AMissingHistoryHasNoRunsAndIsNotCreatedByReading)
{
    // Reading a missing history gives no runs and no ids, and must not create the file.
    EXPECT_TRUE(allRuns().isEmpty());
    EXPECT_TRUE(ExportHistory(historyFilePath()).lastDoneRunIds(m_project.path).isEmpty());
    EXPECT_FALSE(QFile::exists(historyFilePath()));
}

TEST_F(ExportHistoryTest, ThePreviewGivesTheRealRunsBytesAndWritesNothingToTheInbox)
{
    // The preview exports in memory: no inbox folder appears and the scratch folder stays empty.
    const ExportPreview preview = previewExport(settingsRequest());
    ASSERT_EQ(preview.result.status, ExportStatus::Done) << preview.result.reason.toStdString();
    EXPECT_FALSE(QDir(m_home.path() + "/CrewmintInbox").exists());
    EXPECT_EQ(QDir(m_settings.scratchFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The settings request exports tasks only, so four rows.
    EXPECT_EQ(preview.result.rows.size(), 4);

    const ExportResult real = runExport(settingsRequest());
    ASSERT_EQ(real.status, ExportStatus::Done);
    // The preview's CSV bytes must equal the file the real export writes.
    EXPECT_EQ(preview.csv, fileBytes(real.csvPath));
    EXPECT_EQ(preview.result.rows, real.rows);
}

TEST_F(ExportHistoryTest, RowsOnlyIgnoreTheSpreadsheetLimitAndWriteNoFile)
{
    // Eight phases of 2048 rows give 16384 data rows, 16385 with the title row, one more than an
    // XLS file holds.
    m_fixture.wideProject(8, 2048);
    m_fixture.write();
    ExportRequest request = settingsRequest();
    request.projectPath = m_fixture.projectPath("WIDE");
    request.projectShort = "WIDE";
    request.phaseIds = QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    EXPECT_EQ(runExport(request).status, ExportStatus::Refused);

    // exportRows() builds the rows without writing any file, so the spreadsheet limit does not
    // apply.
    const ExportResult rows = exportRows(request);
    ASSERT_EQ(rows.status, ExportStatus::Done) << rows.reason.toStdString();
    EXPECT_EQ(rows.rows.size(), 8 * 2048);
    EXPECT_TRUE(rows.csvPath.isEmpty());
    EXPECT_FALSE(QDir(m_home.path() + "/CrewmintInbox").exists());
    EXPECT_EQ(spreadsheetRowCountText(8 * 2048), "16385 rows (title row included) of the 16384 an XLS file holds: "
                                                 "too many");
    EXPECT_EQ(spreadsheetRowCountText(4), "5 rows (title row included) of the 16384 an XLS file holds");
}

// Rows are matched by phase id, type, code and name; a renamed phase keeps its id and so is the
// same row.
TEST(CompareRows, AddedRemovedAndChangedRowsByPhaseTypeCodeAndName)
{
    const ExportRow a{3, "Demo", "A", "SC", "Strip ceiling", 16, 880};
    const ExportRow b{3, "Demo", "A", "RP", "Remove partitions", 5, 275};
    const ExportRow c{7, "Framing", "M", "TIM", "Timber", 62, 666};
    ExportRow aMore = a;
    aMore.quantity = 20;
    ExportRow cDearer = c;
    cDearer.cost = 700;
    ExportRow bAsMaterial = b;
    bAsMaterial.type = "M";
    ExportRow bRenamedPhase = b;
    bRenamedPhase.phaseName = "Strip out";

    EXPECT_TRUE(compareRows({a, b, c}, {a, b, c}).isEmpty());
    EXPECT_TRUE(compareRows({a, b}, {b, a}).isEmpty());       // order is not a change
    EXPECT_TRUE(compareRows({b}, {bRenamedPhase}).isEmpty()); // the phase is known by its id

    // a and c keep their keys with a new quantity or cost, so they are Changed; b's new type gives
    // it another key, so it becomes one removal and one addition.
    const QVector<RowChange> changes = compareRows({a, b, c}, {aMore, cDearer, bAsMaterial});
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes.at(0).kind, RowChange::Kind::Removed);
    EXPECT_EQ(changes.at(0).before, b);
    EXPECT_EQ(changes.at(1).kind, RowChange::Kind::Changed);
    EXPECT_EQ(changes.at(1).before, a);
    EXPECT_EQ(changes.at(1).after, aMore);
    EXPECT_EQ(changes.at(2).kind, RowChange::Kind::Changed);
    EXPECT_EQ(changes.at(2).after.cost, 700);
    EXPECT_EQ(changes.at(3).kind, RowChange::Kind::Added);
    EXPECT_EQ(changes.at(3).after, bAsMaterial);

    // Repeats of a row are summed before they are compared.
    ExportRow half = a;
    half.quantity = 8;
    half.cost = 440;
    EXPECT_TRUE(compareRows({a}, {half, half}).isEmpty());
}

} // namespace

/*
 * Tests ExportWorkflow, which wraps an export run: it asks the front-end about waiting files,
 * calls the runner it is given, records the done phases and job number in the settings file, tells
 * the front-end, asks whether to stamp the milestone column of the line items, and keeps an export
 * history record up to date. RecordingFrontEnd gives set answers and records, in order, what it
 * was asked and told. execute() supplies a runner that calls runExport with the workflow's steps
 * and records each request it got. The tests check the order of the calls, and that runs that are
 * refused, fail or are cancelled are neither recorded nor stamped.
 */
#include "export/ExportWorkflow.h"
#include "env/QuarvexContext.h"
#include "env/ScopedEnv.h"
#include "export/ExportHistory.h"
#include "export/ExportRun.h"
#include "fixtures/QuarvexFixture.h"
#include "paradox/ParadoxFile.h"
#include "platform/IniFile.h"
#include "platform/Progress.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"
#include "support/CancellingProgress.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing file gives "<missing>", so it never matches the bytes a test expects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Answers the workflow's questions as told and keeps, in order, what it was asked and told.
class RecordingFrontEnd : public ExportFrontEnd {
public:
    bool replaceWaitingFiles(const QStringList &files) override
    {
        // Records the question and the files, then answers with replace.
        calls << "replace waiting files?";
        waitingFiles = files;
        return replace;
    }
    void exportRecorded(const ExportResult &result, const QVector<PhaseEntry> &phases) override
    {
        calls << "recorded";
        recordedStatus = result.status;
        recordedPhases = phases;
    }
    bool stampLineItems(const ExportRequest &) override
    {
        calls << "stamp?";
        // Runs while the workflow waits for the answer, so a test can read the settings and
        // history as they are at that moment.
        if (onStampQuestion)
            onStampQuestion();
        return stamp;
    }
    Progress &stampProgress() override { return progress; }

    bool replace = false; // the answers
    bool stamp = false;
    std::function<void()> onStampQuestion; // looks at what is written when the question comes
    QStringList calls;
    QStringList waitingFiles;
    // Stays Failed unless exportRecorded is called.
    ExportStatus recordedStatus = ExportStatus::Failed;
    QVector<PhaseEntry> recordedPhases;
    NullProgress progress;
};

// The standard project, with a line item in phase 9 so that the list shows a phase that is
// never ticked, opened by its title as the front-ends open it; phases 3 and 7 are ticked.
class ExportWorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The extra line item in phase 9 puts that phase in the list; it is never ticked, and its
        // milestone stays blank.
        m_fixture.standardProject().lineItem(5, 9, 1, 1000, 1);
        m_fixture.write();
        m_env.set("TOCREWMINT_HOME", m_home.path()); // the settings file, the history and DEBUG.LOG
        m_settings.programFolder = m_home.path();
        m_settings.scratchFolder = m_home.path() + "/tmp";
        QDir().mkpath(m_settings.scratchFolder);
        m_settings.inbox = "~";
        m_settings.stampMilestone = true;
        m_settings.milestoneIndex = 1; // M2
        // The data folder the history run is expected to record.
        m_context.dataPath = m_fixture.dataPath();
        m_context.userName = "estimator";
    }
    // Opens the project, lists its phases with 3 and 7 ticked and keeps the line items' bytes.
    void openProject()
    {
        QString error;
        const std::optional<ProjectContext> project =
            openProjectByTitle("Hill Street Offices", m_context, m_settings, error);
        ASSERT_TRUE(project.has_value()) << error.toStdString();
        m_project = *project;
        // The done phases from the settings set each phase's starting state.
        const PhaseLoad load = loadProjectPhases(m_project.path, m_settings.project.donePhases);
        ASSERT_TRUE(load.ok()) << load.error.toStdString();
        m_phases = load.phases;
        // Phases 3, 7 and 9.
        ASSERT_EQ(m_phases.size(), 3);
        for (PhaseEntry &phase : m_phases)
            if (phase.id == 3 || phase.id == 7)
                phase.state = PhaseState::Ticked;
        // Kept so the tests can show the line items are unchanged when nothing is stamped.
        m_lineItemsBefore = fileBytes(lineItemPath());
    }
    // The request of the settings, the open project and the ticked phases.
    ExportRequest request(const QString &jobNumber = "J-1001") const
    {
        // The ticked phases become the request's phase ids; the first test sees "3" and "7".
        return exportRequest(m_settings, m_context, m_project, rebuildExportList(m_phases), jobNumber);
    }
    // Runs the workflow with a runner that runs the export as the command line does and notes
    // the request it was given.
    ExportOutcome execute(const ExportRequest &request, RecordingFrontEnd &frontEnd, Progress *writerProgress = nullptr)
    {
        ExportWorkflow workflow(request, m_phases, m_settings, frontEnd);
        // Passes the workflow's steps on to runExport; the history record is expected at step
        // "placed" when the stamping question comes.
        return workflow.execute([&](const ExportRequest &asked, ExportSteps &steps) {
            frontEnd.calls << "run";
            m_ran << asked;
            return runExport(asked, nullptr, writerProgress, &steps);
        });
    }

    QString iniPath() const { return m_home.path() + "/ToCrewmint.INI"; }
    QString setting(const QString &section, const QString &key) const
    {
        return IniFile(iniPath()).readString(section, key, "<none>");
    }
    QString inbox() const { return m_home.path() + "/CrewmintInbox"; }
    QString lineItemPath() const { return m_project.path + "/" + QuarvexFixture::lineItemFile; }
    QVector<HistoryRun> historyRuns() const { return ExportHistory(historyFilePath()).runs({}); }
    // Each line item's phase and value of the column, as "phase:value", in file order.
    QStringList milestones(const QString &column) const
    {
        const db::TableData table = db::readParadoxTable(lineItemPath());
        // -1 marks a column not found; if either is missing the list is empty.
        int phase = -1, milestone = -1;
        for (int i = 0; i < table.fields.size(); ++i) {
            if (table.fields.at(i).name.compare("Link_Phs", Qt::CaseInsensitive) == 0)
                phase = i;
            if (table.fields.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
                milestone = i;
        }
        QStringList values;
        if (phase < 0 || milestone < 0)
            return values;
        for (const QVector<QVariant> &record : table.records)
            values << record.at(phase).toString() + ":" + record.at(milestone).toString();
        return values;
    }

    QTemporaryDir m_home;
    ScopedEnv m_env;
    QuarvexFixture m_fixture;
    ScriptedUi m_ui;
    AppSettings m_settings;
    QuarvexContext m_context;
    ProjectContext m_project;
    QVector<PhaseEntry> m_phases;
    QVector<ExportRequest> m_ran; // every request the runner was given
    QByteArray m_lineItemsBefore;
};

TEST_F(ExportWorkflowTest, ADoneExportIsRecordedThenStampedThenWrittenIntoTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(openProject());
    RecordingFrontEnd frontEnd;
    frontEnd.stamp = true;
    QString phasesWhenAsked, jobWhenAsked;
    QVector<HistoryRun> historyWhenAsked;
    frontEnd.onStampQuestion = [&] {
        phasesWhenAsked = setting("HILL", "MRU_PHASE");
        jobWhenAsked = setting("HILL", "JOBNUMBER");
        historyWhenAsked = historyRuns();
    };
    const ExportOutcome outcome = execute(request(), frontEnd);

    ASSERT_EQ(outcome.result.status, ExportStatus::Done) << outcome.result.reason.toStdString();
    EXPECT_TRUE(outcome.done());
    // No files were waiting, so replacing was never asked about.
    EXPECT_EQ(frontEnd.calls, (QStringList{"run", "recorded", "stamp?"})); // nothing waited: no question
    ASSERT_EQ(m_ran.size(), 1);
    EXPECT_EQ(m_ran.at(0).phaseIds, (QStringList{"3", "7"}));
    EXPECT_FALSE(m_ran.at(0).replaceWaiting);

    // Recorded before the stamping question; the history's record is open then, its files placed.
    EXPECT_EQ(phasesWhenAsked, "3,7");
    // By the time the stamping question comes, the settings already hold the phases and job
    // number, and the history record is still running.
    EXPECT_EQ(jobWhenAsked, "J-1001");
    ASSERT_EQ(historyWhenAsked.size(), 1);
    EXPECT_EQ(historyWhenAsked.at(0).status, "running");
    EXPECT_EQ(historyWhenAsked.at(0).step, "placed");
    const QVector<HistoryRun> closed = historyRuns();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.at(0).id, historyWhenAsked.at(0).id);
    // The closed record has no process left.
    EXPECT_TRUE(closed.at(0).process.isEmpty());

    EXPECT_TRUE(outcome.recorded.ok()) << outcome.recorded.error.toStdString();
    EXPECT_EQ(outcome.recorded.donePhases, (QStringList{"3", "7"}));
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    EXPECT_EQ(setting("HILL", "JOBNUMBER"), "J-1001");
    EXPECT_EQ(setting("Crewmint", "Inbox"), inbox()); // "~" kept as the folder it became
    EXPECT_EQ(m_settings.project.donePhases, (QStringList{"3", "7"}));
    EXPECT_EQ(m_settings.project.jobNumber, "J-1001");

    EXPECT_EQ(frontEnd.recordedStatus, ExportStatus::Done);
    ASSERT_EQ(frontEnd.recordedPhases.size(), 3);
    for (const PhaseEntry &phase : frontEnd.recordedPhases)
        EXPECT_EQ(phase.state, phase.id == 9 ? PhaseState::White : PhaseState::Grey) << phase.id;

    EXPECT_TRUE(outcome.stamped);
    EXPECT_EQ(outcome.stamps.stamped, (QStringList{"3", "7"}));
    EXPECT_TRUE(outcome.stamps.ok());
    QStringList m2 = milestones("M2");
    m2.sort();
    // Sorted because the file order of the line items is not part of what is checked.
    EXPECT_EQ(m2, (QStringList{"3:1", "3:1", "7:1", "7:1", "9:"})); // phase 9 keeps its blank

    const QVector<HistoryRun> runs = historyRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).status, "done");
    EXPECT_EQ(runs.at(0).user, "estimator");
    EXPECT_EQ(runs.at(0).dataFolder, m_fixture.dataPath());
    EXPECT_EQ(runs.at(0).jobNumber, "J-1001");
    EXPECT_EQ(runs.at(0).stampedField, "M2");
    ASSERT_EQ(runs.at(0).phases.size(), 2);
    EXPECT_TRUE(runs.at(0).phases.at(0).stamped);
    EXPECT_TRUE(runs.at(0).phases.at(1).stamped);
    EXPECT_EQ(runs.at(0).files.size(), 2);
    EXPECT_TRUE(outcome.historyMessages.isEmpty());
    EXPECT_TRUE(m_ui.shown.isEmpty()); // the workflow asks and tells through its front-end only
}

TEST_F(ExportWorkflowTest, ARunThatDoesNotFinishIsInTheHistoryButNotRecorded)
{
    ASSERT_NO_FATAL_FAILURE(openProject());
    // A folder at the text file's path makes job F-1's run fail.
    QDir().mkpath(inbox() + "/HILL_F-1.csv"); // a folder where the text file goes
    const struct {
        const char *status;
        QString job;
        bool cancel;
        ExportStatus expected;
    } cases[] = {
        {"refused", "J/1", false, ExportStatus::Refused},
        {"failed", "F-1", false, ExportStatus::Failed},
        {"cancelled", "J-1001", true, ExportStatus::Cancelled},
    };
    int recorded = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        RecordingFrontEnd frontEnd;
        frontEnd.stamp = true; // would be stamped, were it asked
        CancellingProgress cancelling;
        // Only the cancelled case gets a writer progress, and that progress cancels the run.
        const ExportOutcome outcome = execute(request(c.job), frontEnd, c.cancel ? &cancelling : nullptr);
        EXPECT_EQ(outcome.result.status, c.expected);
        EXPECT_FALSE(outcome.done());
        EXPECT_EQ(frontEnd.calls, QStringList{"run"});
        EXPECT_FALSE(outcome.stamped);
        EXPECT_TRUE(outcome.recorded.donePhases.isEmpty());
        EXPECT_EQ(setting("HILL", "MRU_PHASE"), "<none>");
        EXPECT_EQ(setting("HILL", "JOBNUMBER"), "<none>");
        EXPECT_TRUE(m_settings.project.donePhases.isEmpty());
        EXPECT_EQ(fileBytes(lineItemPath()), m_lineItemsBefore);

        const QVector<HistoryRun> runs = historyRuns();
        // One more history record per case; first() is this case's run, so the history lists the
        // newest run first.
        ASSERT_EQ(runs.size(), ++recorded);
        EXPECT_EQ(runs.first().status, c.status);
        EXPECT_EQ(runs.first().jobNumber, c.job);
        EXPECT_FALSE(runs.first().reason.isEmpty());
        EXPECT_TRUE(runs.first().stampedField.isEmpty());
        // No rows or totals made before the run ended are kept in the history record.
        EXPECT_TRUE(runs.first().rows.isEmpty()); // none of what was made before the run ended
        EXPECT_TRUE(runs.first().totals.isEmpty());
    }
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

TEST_F(ExportWorkflowTest, WhenTheSettingsFileCannotBeWrittenTheWorkflowStops)
{
    // A folder where the settings file goes, so writing the settings fails after a run is done.
    ASSERT_TRUE(QDir().mkpath(iniPath())); // a folder in the settings file's place
    ASSERT_NO_FATAL_FAILURE(openProject());
    RecordingFrontEnd frontEnd;
    frontEnd.stamp = true;
    const ExportOutcome outcome = execute(request(), frontEnd);

    EXPECT_EQ(outcome.result.status, ExportStatus::Done);
    EXPECT_FALSE(outcome.recorded.ok());
    EXPECT_TRUE(outcome.recorded.error.startsWith("Unable to write to " + iniPath()))
        << outcome.recorded.error.toStdString();
    EXPECT_FALSE(outcome.done());
    // When recording fails, the workflow stops before telling the front-end and before asking
    // about stamping.
    EXPECT_EQ(frontEnd.calls, QStringList{"run"}); // neither told it was recorded nor asked to stamp
    EXPECT_FALSE(outcome.stamped);
    EXPECT_EQ(fileBytes(lineItemPath()), m_lineItemsBefore);

    // The record stays open at "placed", so that the next run records the phases.
    const QVector<HistoryRun> runs = historyRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).status, "running");
    EXPECT_EQ(runs.at(0).step, "placed");
    EXPECT_TRUE(runs.at(0).reason.startsWith("its phases could not be recorded: Unable to write to "))
        << runs.at(0).reason.toStdString();
    EXPECT_TRUE(runs.at(0).stampedField.isEmpty());
    EXPECT_TRUE(outcome.historyMessages.isEmpty());
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

TEST_F(ExportWorkflowTest, WaitingFilesAreReplacedOnlyWhenTheFrontEndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(openProject());
    // With stamping off, the only question left is about the waiting files.
    m_settings.stampMilestone = false; // no stamping question
    const QString base = inbox() + "/HILL_J-1001";
    const QStringList waiting = {base + ".xls", base + ".csv"};
    const auto sendBefore = [&] {
        QDir().mkpath(inbox());
        for (const QString &path : waiting) {
            QFile older(path);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("sent before");
        }
    };

    // Kept: refused without the runner, the files untouched, nothing recorded.
    sendBefore();
    // A front-end that keeps the files answers no, so the runner is never called and the history
    // stores a refused run.
    RecordingFrontEnd keeping;
    const ExportOutcome kept = execute(request(), keeping);
    EXPECT_EQ(kept.result.status, ExportStatus::FilesWaiting);
    EXPECT_EQ(keeping.calls, QStringList{"replace waiting files?"});
    EXPECT_EQ(keeping.waitingFiles, waiting);
    EXPECT_TRUE(m_ran.isEmpty());
    for (const QString &path : waiting) {
        EXPECT_EQ(fileBytes(path), "sent before") << path.toStdString();
        EXPECT_TRUE(kept.result.reason.contains(path)) << kept.result.reason.toStdString();
    }
    // Hidden entries are listed too, so the only files are the two waiting ones.
    EXPECT_EQ(QDir(inbox()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "<none>");
    ASSERT_EQ(historyRuns().size(), 1);
    EXPECT_EQ(historyRuns().first().status, "refused");

    // Let go: the runner is told to replace them, and the export is recorded.
    RecordingFrontEnd replacing;
    // The second answer is yes, so the request reaches the runner with replaceWaiting set, and the
    // history's newest run is done.
    replacing.replace = true;
    const ExportOutcome replaced = execute(request(), replacing);
    EXPECT_EQ(replaced.result.status, ExportStatus::Done) << replaced.result.reason.toStdString();
    EXPECT_EQ(replacing.calls, (QStringList{"replace waiting files?", "run", "recorded"}));
    ASSERT_EQ(m_ran.size(), 1);
    EXPECT_TRUE(m_ran.at(0).replaceWaiting);
    for (const QString &path : waiting)
        EXPECT_NE(fileBytes(path), "sent before") << path.toStdString();
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "3,7");
    ASSERT_EQ(historyRuns().size(), 2);
    EXPECT_EQ(historyRuns().first().status, "done");
    EXPECT_TRUE(m_ui.shown.isEmpty());
}

} // namespace

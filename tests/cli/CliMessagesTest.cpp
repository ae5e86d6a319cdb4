/*
 * Runs the built command-line program and its window program as child processes and checks how
 * each reports trouble. Every failure must be exactly one stderr line that begins with the
 * program's prefix and comes with a fixed exit status: 1 for usage the window program refuses, 2
 * for something not found, and 3 for a failed export or write. The fixture's folder listing is
 * taken before and after runs to show that nothing was written. expectMessages counts the prefixed
 * lines. The table-driven cases use SCOPED_TRACE to name the case that fails.
 */
#include "cli/CliRun.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <unistd.h>

namespace {

class CliMessagesTest : public CliFixture {
protected:
    QStringList programFolderEntries() const
    {
        // Hidden is included so that a file whose name begins with a dot also counts as written.
        // The . and .. entries are dropped, so an untouched empty folder lists as empty.
        return QDir(programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Every line of err is one message of the program's.
    static void expectMessages(const Result &result, int count)
    {
        // SkipEmptyParts drops the empty piece after the final newline, so "a\n" counts as one
        // message and an empty err counts as none.
        const QStringList lines = result.err.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), count) << result.err.toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(line.startsWith("tocrewmint-cli: ")) << line.toStdString();
    }
};

// Asking for the version or for a command's help must exit 0 and leave the program folder exactly
// as it was, so neither may create settings or history files.
TEST_F(CliMessagesTest, VersionAndHelpAnswerBeforeAnyFileIsWritten)
{
    const QStringList before = programFolderEntries();
    const Result version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tocrewmint-cli 1.6.0.0\n");
    const Result help = cli({"export", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Each fragment only has to appear somewhere in the help text; neither its order nor the
    // wording around it is checked.
    for (const char *part : {"usage: tocrewmint-cli", "--stamp-reference", "4 refused"})
        EXPECT_TRUE(help.out.contains(part)) << part;
    EXPECT_EQ(programFolderEntries(), before);
}

// The same cause gives the same status and one message in every command, naming where the
// data folder came from and the way out; no statement text reaches the user.
TEST_F(CliMessagesTest, AMissingDataFolderIsOneMessageWithTheWayOut)
{
    // missingRegistry names a file that is never created. emptyRegistry is a well-formed registry
    // export holding only an unrelated key. Together they separate an absent file from a file that
    // lacks the needed value.
    const QString missingRegistry = home() + "/no.reg";
    const QString emptyRegistry = home() + "/empty.reg";
    QFile empty(emptyRegistry);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"A\"=\"b\"\r\n");
    empty.close();
    const QString key = "Zentrova Software Corp.\\quarvex\\2.0\\SYSTEM";
    // Each case pairs the global arguments and the registry variable with the fragments the single
    // message must contain. With no --data and an empty registry value, the run reaches the case
    // where no registry file is found, because HOME points at the temporary folder.
    const struct {
        QStringList global;
        QString registry;
        QStringList parts;
    } cases[] = {
        {{}, "", {"no registry file was found", programFolder(), "--data DIR", "QUARVEX_REGISTRY"}},
        {{}, missingRegistry, {missingRegistry, "--data DIR", "QUARVEX_REGISTRY"}},
        {{},
         emptyRegistry,
         {emptyRegistry, "no value DataPath in HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\" + key,
          " nor in HKEY_LOCAL_MACHINE\\SOFTWARE\\" + key, "--data DIR"}},
        {{"--data", home() + "/nowhere"}, "", {home() + "/nowhere", "given with --data does not exist"}},
        {{"--data", home()}, "", {home(), "given with --data has no System folder"}},
    };
    // Every case is tried on three commands, which must all give the same status and the same
    // one-line message.
    const QStringList commands[] = {
        {"projects"}, {"phases", "Hill Street Offices"}, {"export", "Hill Street Offices", "--phase", "3"}};
    for (const auto &c : cases) {
        // Replacing m_globalArgs drops the fixture's default --data, so cases with an empty list
        // leave the data folder to be found through the registry.
        m_globalArgs = c.global;
        // insert overwrites the previous case's value. Even an empty value is set in the child's
        // environment, after start() has removed the inherited one.
        m_extraEnv.insert("QUARVEX_REGISTRY", c.registry);
        for (const QStringList &command : commands) {
            SCOPED_TRACE((c.global + command).join(' ').toStdString());
            const Result result = cli(command);
            EXPECT_EQ(result.exitCode, 2);
            expectMessages(result, 1);
            for (const QString &part : c.parts)
                EXPECT_TRUE(result.err.contains(part)) << part.toStdString() << ": " << result.err.toStdString();
            // A case-insensitive search for "Select" catches SQL statement text leaking into the
            // message.
            EXPECT_FALSE(result.err.contains("Select", Qt::CaseInsensitive)) << result.err.toStdString();
        }
    }
}

TEST_F(CliMessagesTest, AMissingProjectSaysWhetherTheTitleOrItsFolderIsMissing)
{
    const Result title = cli({"phases", "No Such Project"});
    EXPECT_EQ(title.exitCode, 2);
    expectMessages(title, 1);
    EXPECT_TRUE(title.err.contains("no project titled \"No Such Project\"")) << title.err.toStdString();

    // The catalogue still lists the title after its folder is removed, so the same command now
    // fails in the second way, naming the missing folder under m_data/Projects.
    ASSERT_TRUE(QDir(projectPath()).removeRecursively());
    const Result folder = cli({"phases", "Hill Street Offices"});
    EXPECT_EQ(folder.exitCode, 2);
    expectMessages(folder, 1);
    EXPECT_TRUE(folder.err.contains("its folder under " + m_data + "/Projects is missing")) << folder.err.toStdString();
}

// What is not found is told in one line that names it and the way on; no statement text.
TEST_F(CliMessagesTest, WhatIsNotFoundIsNamedWithTheWayOn)
{
    const QString phaseTable = projectPath() + "/" + QuarvexFixture::phaseFile;
    // The misspelled or partial titles must each draw the suggestion of the one known title.
    // "Riverside" has no near title, so its message names the catalogue file and the listing
    // command instead.
    const struct {
        QStringList args;
        std::function<void()> before;
        QStringList parts;
    } cases[] = {
        {{"phases", "Hill Stret Offices"},
         {},
         {"no project titled \"Hill Stret Offices\"", "did you mean \"Hill Street Offices\"?",
          "'tocrewmint-cli projects' lists the titles"}},
        {{"export", "hill", "--pending"}, {}, {"did you mean \"Hill Street Offices\"?"}},
        {{"phases", "hill stret"}, {}, {"did you mean \"Hill Street Offices\"?"}},
        {{"phases", "Riverside"}, {}, {"in " + m_data + "/System/Projname.db; 'tocrewmint-cli projects'"}},
        {{"history", "riverside"}, {}, {"no export of a project titled \"riverside\" in the history"}},
        {{"changes", "Hill Street Offices"},
         [&] { QFile::remove(phaseTable); },
         {"the folder " + projectPath() + " of project \"Hill Street Offices\" has no table PHASE.DB"}},
        {{"export", "Hill Street Offices", "--pending"}, [&] { QFile::remove(phaseTable); }, {"has no table PHASE.DB"}},
    };
    // The cases run in order on one fixture, so the phase table removed for the changes case is
    // still gone for the export case after it. The second removal simply returns false.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        if (c.before)
            c.before();
        const Result result = cli(c.args);
        EXPECT_EQ(result.exitCode, 2);
        expectMessages(result, 1);
        for (const QString &part : c.parts)
            EXPECT_TRUE(result.err.contains(part)) << part.toStdString() << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Select", Qt::CaseInsensitive)) << result.err.toStdString();
    }
}

// The window's program refuses what it does not know in one line, before it needs a display.
TEST_F(CliMessagesTest, TheWindowRefusesUnknownOptionsBeforeAnyWindow)
{
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{"--bogus"}, "tocrewmint: unknown option --bogus; see 'tocrewmint --help'\n"},
        {{"-v"}, "tocrewmint: unknown option -v; see 'tocrewmint --help'\n"},
        {{"Hill Street Offices", "--data"}, "tocrewmint: unknown option --data; see 'tocrewmint --help'\n"},
        {{"Hill Street Offices", "More"},
         "tocrewmint: one project title only, not also \"More\"; see 'tocrewmint --help'\n"},
    };
    // With every display variable removed, the window program could not open a window at all. A
    // normal exit 1 with the exact message therefore shows that the arguments were checked first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(display);
    env.insert("TOCREWMINT_HOME", programFolder());
    const QStringList before = programFolderEntries();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess window;
        window.setProcessEnvironment(env);
        // The window program is started directly rather than through start(), so the fixture's
        // global --data and extra environment are not passed. That is why the program folder
        // variable is set by hand above.
        window.start(qEnvironmentVariable("TOCREWMINT_BUILD_DIR") + "/src/app/tocrewmint", c.args);
        // The wait is bounded at sixty seconds, so a run stuck waiting for a display fails here
        // instead of hanging the suite.
        ASSERT_TRUE(window.waitForFinished(60000));
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(window.exitCode(), 1);
        // All of stderr is compared, so exactly this one line with its newline is allowed and
        // nothing more.
        EXPECT_EQ(QString::fromUtf8(window.readAllStandardError()), c.message);
    }
    EXPECT_EQ(programFolderEntries(), before);
}

TEST_F(CliMessagesTest, AFailedExportIsToldOnce)
{
    // A directory made under the CSV file's name stops the export from creating that file. The run
    // must end with status 3 and a single message naming the project.
    QDir().mkpath(programFolder() + "/blocked/HILL_J1.csv");
    const Result result =
        cli({"export", "Hill Street Offices", "--phase", "3", "--job", "J1", "--inbox", programFolder() + "/blocked"});
    EXPECT_EQ(result.exitCode, 3);
    expectMessages(result, 1);
    EXPECT_TRUE(result.err.contains("Export of \"Hill Street Offices\" failed: ")) << result.err.toStdString();
}

// A reader that has gone away is an ordinary write error: the export was recorded before
// anything was printed, and the run says that its output was lost.
TEST_F(CliMessagesTest, AClosedStandardOutputLeavesTheExportRecorded)
{
    // The read end is closed straight away, so every write the child makes to standard output goes
    // to a pipe with no reader.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]); // nobody reads
    const int writeEnd = pipeEnds[1];
    // The modifier runs in the child before the program starts and puts the pipe's write end in
    // place of standard output. stderr stays on QProcess's own pipe.
    const std::unique_ptr<QProcess> process =
        start({"export", "Hill Street Offices", "--phase", "7", "--job", "P1", "--inbox", inbox()}, User::Same,
              [writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    ::close(writeEnd);
    // The parent's copy of the write end was closed just before, leaving the child as the pipe's
    // only writer.
    const Result result = finish(*process);
    EXPECT_EQ(result.exitCode, 3);
    expectMessages(result, 1);
    EXPECT_TRUE(result.err.contains("cannot write to standard output: ")) << result.err.toStdString();
    // The settings and the CSV file show that the export was completed and recorded even though
    // printing its result failed.
    EXPECT_EQ(setting("HILL", "MRU_PHASE"), "7");
    EXPECT_EQ(setting("HILL", "JOBNUMBER"), "P1");
    EXPECT_TRUE(QFileInfo::exists(inbox() + "/HILL_P1.csv"));
}

} // namespace

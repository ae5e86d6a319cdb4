/*
 * Exercises each command of the built command-line program end to end against the fixture's
 * standard project. It covers listing projects and phases as tab-separated text and as JSON,
 * escaping within those lines, raw SQL printed as CSV, one-line refusal of bad usage, and
 * per-command help. Most tests add to m_fixture, write it again into the same data folder and
 * compare stdout exactly.
 */
#include "cli/CliRun.h"
#include "export/ExportQueries.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using CliTest = CliFixture;

TEST_F(CliTest, ProjectsListsTheCatalogue)
{
    // A second project is added, yet the expected listing holds only the Hill project, so a
    // project built with these arguments must stay out of it.
    m_fixture.project("Reserved Library", "RES", {}, 1);
    // write is called again so the new project reaches the data folder already given with --data.
    m_fixture.write();
    m_extraEnv.insert("TZ", "Europe/Berlin"); // the catalogue's times are local ones
    const Result result = cli({"projects"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // With TZ pinned, 10:30 local time in January prints with the +01:00 winter offset, so the
    // text does not depend on the machine's zone.
    EXPECT_EQ(result.out, "Hill Street Offices\tHILL\t2024-01-15T10:30:00+01:00\n");
    const Result json = cli({"projects", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object(),
              (QJsonObject{{"projects", QJsonArray{QJsonObject{{"title", "Hill Street Offices"},
                                                               {"short", "HILL"},
                                                               {"modified", "2024-01-15T10:30:00+01:00"}}}}}));
    // Querying the catalogue table directly must show the same ISO time with its offset as the
    // listing does.
    const Result sql =
        cli({"sql", m_data + "/System", "SELECT ShortName, Modified FROM Projname WHERE ShortName='HILL'"});
    EXPECT_EQ(sql.out, "ShortName,Modified\nHILL,2024-01-15T10:30:00+01:00\n") << sql.err.toStdString();
}

TEST_F(CliTest, PhasesShowsIdsCountsAndDoneState)
{
    // The title is given here in lower case and must still match.
    const Result before = cli({"phases", "hill street offices"});
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
    // The fields are id, name, description, line count and done; both phases start as not done.
    EXPECT_EQ(before.out, QString::fromUtf8("3\tDémolition\tStrip out, ground floor\t2\tno\n"
                                            "7\tFraming\tWalls and roof\t2\tno\n"));
    // Exporting phase 7 marks it done, which the next listing must show.
    ASSERT_EQ(cli({"export", "Hill Street Offices", "--phase", "7", "--inbox", inbox()}).exitCode, 0);
    EXPECT_TRUE(cli({"phases", "Hill Street Offices"}).out.contains("7\tFraming\tWalls and roof\t2\tyes\n"));
    const Result json = cli({"phases", "Hill Street Offices", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(document.value("project"), (QJsonObject{{"title", "Hill Street Offices"}, {"short", "HILL"}}));
    // at(1) is the second phase, the one just exported. In JSON, done is a boolean rather than the
    // text's yes or no.
    EXPECT_EQ(
        document.value("phases").toArray().at(1),
        (QJsonObject{
            {"id", 7}, {"name", "Framing"}, {"description", "Walls and roof"}, {"lineCount", 2}, {"done", true}}));
}

// A tab, a line break or a backslash inside a value keeps each record on one line of as many fields.
TEST_F(CliTest, ValuesAreEscapedOnTabSeparatedLines)
{
    // The name holds a tab, and the description holds a CR LF and a backslash. Each must come out
    // as a two-character escape so the line keeps its five fields.
    m_fixture.phase(11, "Odd\tName", "one\r\ntwo \\ three").lineItem(21, 11, 1, 1000, 1);
    m_fixture.write();
    const Result result = cli({"phases", "Hill Street Offices"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("11\tOdd\\tName\tone\\r\\ntwo \\\\ three\t1\tno\n")) << result.out.toStdString();
    // The two standard phases plus the new one give three lines; an unescaped line break would add
    // a fourth.
    EXPECT_EQ(result.out.count('\n'), 3);
}

TEST_F(CliTest, SqlPrintsCsv)
{
    // --filter adds a condition that removes Framing, and the comma inside a description is quoted
    // as CSV requires.
    const Result result = cli({"sql", projectPath(), "SELECT Name, Desct FROM \"phase.db\" ORDER BY Link_Phs",
                               "--filter", "Name<>'Framing'"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out,
              QString::fromUtf8("Name,Desct\nDémolition,\"Strip out, ground floor\"\nFinishes,Paint and trim\n"));

    // The grouping statement from groupingQuery is several lines joined into one statement. Its
    // empty JOB columns print as nothing between commas.
    const Result grouped = cli({"sql", projectPath(), groupingQuery(GroupKind::Tasks, 1).join('\n')});
    ASSERT_EQ(grouped.exitCode, 0) << grouped.err.toStdString();
    EXPECT_EQ(grouped.out,
              QString::fromUtf8("JOB,JOB_DESC,PHASE,PHASE_DESC,CODE,QTY,TYPE,cost,codeName,phaseID\n"
                                ",,Démolition,\"Strip out, ground floor\",DEMO,21,A,1155,Demolition crew,3\n"
                                ",,Framing,Walls and roof,CARP,15.5,A,852.5,Carpentry,7\n"));

    // An unknown column makes the statement fail with status 3, and the message names the column.
    const Result bad = cli({"sql", projectPath(), "SELECT Nope FROM \"phase.db\""});
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_TRUE(bad.err.contains("Nope")) << bad.err.toStdString();
}

// A call the program cannot take is one line in its own words with the way to the command's help,
// a near miss names what was meant, and nothing is exported: no value is taken from an option.
TEST_F(CliTest, BadUsageIsOneLineAndWritesNothing)
{
    const QString hill = "Hill Street Offices";
    // Each case pairs the arguments with a fragment of the single stderr line. Values that look
    // like options are refused, whether they come as the next word or after "=", so a forgotten
    // value never swallows the option after it.
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{}, "no command given; see 'tocrewmint-cli --help'"},
        {{"frobnicate"}, "unknown command \"frobnicate\"; see 'tocrewmint-cli --help'"},
        {{"exprot", hill}, "unknown command \"exprot\" (did you mean export?)"},
        {{"phases"}, "phases takes phases TITLE [--json]; see 'tocrewmint-cli phases --help'"},
        {{"export", hill}, "export needs --phase ID or --pending; see 'tocrewmint-cli export --help'"},
        {{"export", hill, "--phase", "x"}, "--phase takes a phase id, not \"x\""},
        {{"export", hill, "--phase", "3", "--tasks-by", "week"}, "--tasks-by takes library|category|activity"},
        {{"export", hill, "--phase", "3", "--stamp-milestone", "9"}, "--stamp-milestone takes 1 to 8"},
        {{"export", hill, "--phase", "3", "--tasks", "--no-tasks"}, "--tasks and --no-tasks exclude each other"},
        {{"projects", "--pending"}, "projects does not take --pending"},
        {{"--unknown-option", "projects"}, "unknown option --unknown-option; see 'tocrewmint-cli projects --help'"},
        {{"-v", "projects"}, "unknown option -v"},
        {{"--data=", "projects"}, "--data needs a folder name"},
        {{"export", hill, "--pendng"},
         "unknown option --pendng (did you mean --pending?); see 'tocrewmint-cli "
         "export --help'"},
        {{"history", "--jsn"}, "unknown option --jsn (did you mean --json?)"},
        {{"export", hill, "--phase", "3", "--job", "--dry-run"}, "--job needs a value, and \"--dry-run\" is an option"},
        {{"export", hill, "--phase", "3", "--job=--dry-run"}, "--job needs a value, and \"--dry-run\" is an option"},
        {{"export", hill, "--phase", "3", "--inbox", "--replace"}, "--inbox needs a value, and \"--replace\""},
        {{"export", hill, "--phase", "3", "--job", "-x"}, "a job number may not begin with \"-\""},
        {{"export", hill, "--phase", "3", "--job"}, "--job needs a value;"},
        {{"export", hill, "--phase", "3", "--replace=yes"}, "--replace takes no value"},
        {{"history", "--limit", "--json"}, "--limit needs a value, and \"--json\" is an option"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result result = cli(c.args);
        // Bad usage gives status 1 in every case, apart from 2 for what is not found and 3 for
        // failed work.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        // Exactly one newline means exactly one line of text on stderr.
        EXPECT_EQ(result.err.count('\n'), 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.startsWith("tocrewmint-cli: ")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    }
    // No settings file after all these runs shows that no case got far enough to record anything,
    // not even those that gave a valid phase.
    EXPECT_FALSE(QFileInfo::exists(programFolder() + "/ToCrewmint.INI"));
    EXPECT_EQ(cli({"phases", hill}).out.count("\tno\n"), 2); // no phase recorded
}

// Each command has its own help: its own lines and the exit statuses, not the others'.
TEST_F(CliTest, EachCommandHasItsOwnHelp)
{
    const Result all = cli({"--help"});
    ASSERT_EQ(all.exitCode, 0);
    const QStringList commands = {"projects", "phases", "export", "history", "changes", "demo", "sql"};
    for (const QString &command : commands) {
        SCOPED_TRACE(command.toStdString());
        const Result help = cli({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        // Each command's help starts with its own usage line, which includes the global --data
        // option.
        EXPECT_TRUE(help.out.startsWith("usage: tocrewmint-cli [--data DIR] " + command)) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("exit status:"));
        // The second line of each command's help must appear word for word in the general help, so
        // the two cannot drift apart.
        EXPECT_TRUE(all.out.contains(help.out.section('\n', 1, 1))) << help.out.toStdString();
        // A line that begins with two spaces and a command name lists that command. Only the
        // command's own may appear in its help.
        for (const QString &other : commands)
            EXPECT_EQ(help.out.contains("\n  " + other + " "), other == command) << other.toStdString();
    }
}

} // namespace

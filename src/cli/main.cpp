/*
 * The entry point of the command-line tool. Arguments are parsed against a fixed option table, a
 * subcommand is picked from a static table, the call is checked against it, a session on the data
 * folder is started for commands that read data, and the command's function is run. Each Command
 * pairs a name with its help lines, argument counts, its own options, whether it reads data, and a
 * lambda. Usage mistakes are thrown as UsageError and caught in runProgram, which prints one line
 * pointing to the help and returns ExitUsage. main ignores SIGPIPE and SIGXFSZ, installs a UI that
 * writes to standard error, and turns a failed write to standard output into ExitFailed.
 */
#include "cli/ChangesCommand.h"
#include "cli/CliArguments.h"
#include "cli/CliProject.h"
#include "cli/CliUi.h"
#include "cli/DemoCommand.h"
#include "cli/ExportCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/ListCommands.h"
#include "cli/NearWords.h"
#include "cli/RestampCommand.h"
#include "cli/SqlCommand.h"
#include "env/DebugLog.h"
#include "platform/ShortRunHeap.h"
#include "settings/VersionInfo.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QIODevice>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// The start of both the full usage and each command's own help; commandHelp appends the command's
// form to it.
const char *const Synopsis = "usage: tocrewmint-cli [--data DIR] ";

// The first line gives the command's form; commandForm takes it from between the leading two
// spaces and the next run of two spaces.
const char *const ExportHelp = R"(  export TITLE [options]        export phases into the inbox
      --phase ID                a phase id to export (repeatable)
      --pending                 every phase of the project not yet done
      --job TEXT                job number (default: the project's stored job number, else its short name)
      --inbox DIR               output folder (default: the Inbox setting)
      --tasks-by library|category|activity
      --materials-by library|category|material
      --tasks | --no-tasks      --materials | --no-materials   (defaults: the settings)
      --stamp-milestone N       stamp milestone field M<N> (1-8) of the exported line items
      --stamp-reference         stamp their reference field
      --replace                 replace files of the same names still waiting in the inbox
      --dry-run                 print the CSV the export would write; write nothing. To a terminal
                                it is shown as UTF-8; into a pipe or a file go the file's exact bytes
      --quiet                   print nothing but failures
  export --all-pending [options]
                                the pending phases of every project, each under its stored job
                                number; one line per project, the worst status (3, 2, then 4)
)";

// Appended to both the full usage and every command's help.
const char *const GlobalHelp =
    R"(Tab-separated lines write a tab, line break or backslash in a value as \t, \n, \r or \\.
Times are ISO 8601 with their zone.
global: --data DIR              the quarvex data folder, instead of the registry's
        --help, --version       COMMAND --help: that command's part of this text
exit status: 0 done, 1 usage, 2 project, phase or data folder not found, 3 failed,
             4 refused: files of the same names still wait in the inbox (--replace overrides it),
               or another export is writing them
See tocrewmint-cli(1).
)";

// A call the program cannot take: told in one line with the way to the help of the command.
struct UsageError {
    // The message alone; reportUsageError adds the pointer to the help.
    QString text;
};

// Holds references that live only for the duration of one runCommand call.
struct CommandCall {
    const CliArguments &parser;
    QStringList arguments; // after the command's name
    QTextStream &out;
    QTextStream &err;
    CliSession &session; // started by readsData commands before they run, by the others as they need
};

// A subcommand: its name, its form and lines for the usage, how many arguments it takes, the
// options of its own, whether it reads the quarvex data folder, and what runs it.
struct Command {
    QString name;
    QString help; // its lines of the usage, the first one giving its form
    // Required positional arguments; optionalArguments may follow them.
    int argumentCount;
    // Names without dashes. checkCall refuses any option in another command's list that is missing
    // from this one, and refuseUnknownOption offers these names as suggestions.
    QStringList options;
    bool readsData;
    std::function<int(const CommandCall &)> run;
    int optionalArguments = 0; // taken after the required ones
};

// Every name here must also be in knownOptions, or the parser reports it as unknown.
const QStringList ExportOptionNames = {
    "phase",   "pending",  "job",         "inbox",        "tasks-by",        "materials-by",
    "tasks",   "no-tasks", "materials",   "no-materials", "stamp-milestone", "stamp-reference",
    "replace", "dry-run",  "all-pending", "quiet"};
const QStringList HistoryOptionNames = {"since", "limit", "json"};
// Used only as suggestions for an unknown option; checkCall never refuses these.
const QStringList GlobalOptionNames = {"data", "help", "version"};

const QVector<OptionSpec> &knownOptions()
{
    // The second member is true for exactly the options whose value the code reads with value() or
    // values().
    static const QVector<OptionSpec> options = {{"data", true},
                                                {"filter", true},
                                                {"phase", true},
                                                {"pending"},
                                                {"job", true},
                                                {"inbox", true},
                                                {"tasks-by", true},
                                                {"materials-by", true},
                                                {"tasks"},
                                                {"no-tasks"},
                                                {"materials"},
                                                {"no-materials"},
                                                {"stamp-milestone", true},
                                                {"stamp-reference"},
                                                {"replace"},
                                                {"dry-run"},
                                                {"since", true},
                                                {"limit", true},
                                                {"json"},
                                                {"help"},
                                                {"version"},
                                                {"all-pending"},
                                                {"quiet"}};
    return options;
}

GroupLevel groupingLevel(const CliArguments &parser, const QString &option, const QString &singleItemWord)
{
    const QStringList words = {"library", "category", singleItemWord};
    // Matching ignores case and the position is the level: with --tasks-by Category, indexOf gives
    // 1; a word not in the list gives -1 and is refused.
    const int level = int(words.indexOf(parser.value(option).toLower()));
    if (level < 0)
        throw UsageError{
            QStringLiteral("--%1 takes %2, not \"%3\"").arg(option, words.join('|'), parser.value(option))};
    return GroupLevel(level);
}

std::optional<bool> switchPair(const CliArguments &parser, const QString &on, const QString &off)
{
    // Both set is an error; one set gives whether it is the "on" switch; neither gives nullopt,
    // which leaves the choice to the settings.
    if (parser.isSet(on) && parser.isSet(off))
        throw UsageError{QStringLiteral("--%1 and --%2 exclude each other").arg(on, off)};
    if (parser.isSet(on) || parser.isSet(off))
        return parser.isSet(on);
    return std::nullopt;
}

QVector<int> phaseIdsOf(const CliArguments &parser)
{
    QVector<int> ids;
    for (const QString &id : parser.values("phase")) {
        bool ok = false;
        const int value = id.toInt(&ok); // ids are signed: 0 and negative ids are phases too
        // Text such as "12abc" fails here, while 0 and negative ids pass.
        if (!ok)
            throw UsageError{QStringLiteral("--phase takes a phase id, not \"%1\"").arg(id)};
        ids << value;
    }
    return ids;
}

// --all-pending chooses the projects, their phases and job numbers itself and writes for real.
void checkAllPending(const CliArguments &parser, const QStringList &arguments)
{
    // --all-pending refuses a title as well as --phase, --pending, --job and --dry-run.
    if (!arguments.isEmpty())
        throw UsageError{QStringLiteral("export --all-pending takes no title, not \"%1\"").arg(arguments.first())};
    for (const char *option : {"phase", "pending", "job", "dry-run"})
        if (parser.isSet(option))
            throw UsageError{QStringLiteral("--all-pending and --%1 exclude each other").arg(option)};
}

ExportOptions exportOptions(const CliArguments &parser, const QStringList &arguments)
{
    ExportOptions options;
    if (parser.isSet("all-pending"))
        checkAllPending(parser, arguments);
    else if (arguments.isEmpty())
        throw UsageError{QStringLiteral("export needs a project title, or --all-pending")};
    // Empty under --all-pending, since no title is allowed then.
    options.title = arguments.value(0);
    options.phases = parser.values("phase");
    options.pending = parser.isSet("pending");
    options.quiet = parser.isSet("quiet");
    if (options.phases.isEmpty() && !options.pending && !parser.isSet("all-pending"))
        throw UsageError{QStringLiteral("export needs --phase ID or --pending")};
    // The result is discarded; options.phases keeps the raw strings, and this call only checks
    // that each one is a number.
    phaseIdsOf(parser); // each a phase id
    if (parser.isSet("job")) {
        options.job = parser.value("job");
        // A job such as "-7" is refused.
        if (options.job->startsWith(QLatin1Char('-')))
            throw UsageError{QStringLiteral("a job number may not begin with \"-\", as \"%1\" does").arg(*options.job)};
    }
    if (parser.isSet("inbox"))
        options.inbox = parser.value("inbox");
    if (parser.isSet("tasks-by"))
        options.tasksBy = groupingLevel(parser, "tasks-by", "activity");
    if (parser.isSet("materials-by"))
        options.materialsBy = groupingLevel(parser, "materials-by", "material");
    options.tasks = switchPair(parser, "tasks", "no-tasks");
    options.materials = switchPair(parser, "materials", "no-materials");
    if (parser.isSet("stamp-milestone")) {
        // toInt gives 0 for text that is not a number, so "abc" falls to the range check and gets
        // the same message.
        const int milestone = parser.value("stamp-milestone").toInt();
        if (milestone < 1 || milestone > 8)
            throw UsageError{
                QStringLiteral("--stamp-milestone takes 1 to 8, not \"%1\"").arg(parser.value("stamp-milestone"))};
        options.stampMilestone = milestone;
    }
    options.stampReference = parser.isSet("stamp-reference");
    options.replace = parser.isSet("replace");
    options.dryRun = parser.isSet("dry-run");
    // Checked after both stamp options are read, so either one alone is refused together with
    // --dry-run.
    if (options.dryRun && (options.stampMilestone || options.stampReference))
        throw UsageError{QStringLiteral("--dry-run writes nothing and cannot stamp")};
    return options;
}

HistoryQuery historyQuery(const CliArguments &parser, const QStringList &args)
{
    HistoryQuery query;
    query.projectTitle = args.value(0);
    if (parser.isSet("since")) {
        const QString text = parser.value("since");
        // A plain date is tried first and becomes midnight UTC of that day; otherwise a full ISO
        // date-time with its own zone is parsed.
        const QDate day = QDate::fromString(text, Qt::ISODate);
        query.since = day.isValid() ? day.startOfDay(Qt::UTC) : QDateTime::fromString(text, Qt::ISODate);
        if (!query.since.isValid())
            throw UsageError{QStringLiteral("--since takes a date such as 2024-01-31 or 2024-01-31T08:00:00Z, not "
                                            "\"%1\"")
                                 .arg(text)};
    }
    if (parser.isSet("limit")) {
        bool ok = false;
        // Must be a whole number of at least 1; "0" and "x" are refused.
        query.limit = parser.value("limit").toInt(&ok);
        if (!ok || query.limit < 1)
            throw UsageError{QStringLiteral("--limit takes a number of runs, not \"%1\"").arg(parser.value("limit"))};
    }
    return query;
}

const QVector<Command> &commands()
{
    // The order here is the order of the full usage. Every help string starts with two spaces and
    // ends with a newline, which usageText and commandForm both rely on. With readsData true,
    // runCommand starts the session and checks the data folder before the lambda runs.
    static const QVector<Command> list = {
        {"projects",
         "  projects [--json]             catalogue: title, folder, last modified (tab-separated)\n",
         0,
         {"json"},
         true,
         [](const CommandCall &c) { return runProjectsCommand(c.session, c.parser.isSet("json"), c.out, c.err); }},
        {"phases",
         "  phases TITLE [--json]         id, name, description, line count, done (yes/no)\n",
         1,
         {"json"},
         true,
         [](const CommandCall &c) {
             return runPhasesCommand(c.session, c.arguments.at(0), c.parser.isSet("json"), c.out, c.err);
         }},
        {"export", ExportHelp, 0, ExportOptionNames, true,
         [](const CommandCall &c) {
             // Export options are parsed only here, after the data folder check, and a UsageError
             // from them reaches runProgram's second catch.
             const ExportOptions options = exportOptions(c.parser, c.arguments);
             if (c.parser.isSet("all-pending"))
                 return runAllPendingExport(c.session, c.parser.value("data"), options, c.out, c.err);
             return runExportCommand(c.session, options, c.out, c.err);
         },
         1},
        {"history",
         "  history [TITLE] [--since DATE] [--limit N] [--json]\n"
         "                                the export runs, newest first\n",
         0, HistoryOptionNames, false,
         [](const CommandCall &c) {
             // The query is parsed before the session starts, so a bad --since or --limit fails
             // without touching the data folder.
             const HistoryQuery query = historyQuery(c.parser, c.arguments);
             startCliSession(c.session, c.parser.value("data"), c.err);
             return runHistoryCommand(query, c.parser.isSet("json"), c.out, c.err);
         },
         1},
        {"changes",
         "  changes TITLE [--phase ID ...] [--json]\n"
         "                                rows added, removed and changed since each phase's last export\n",
         1,
         {"phase", "json"},
         true,
         [](const CommandCall &c) {
             // The --phase values are checked here, and a bad one throws a UsageError.
             return runChangesCommand(c.session, c.arguments.at(0), phaseIdsOf(c.parser), c.parser.isSet("json"), c.out,
                                      c.err);
         }},
        {"restamp",
         "  restamp RUN                   stamp the phases an export run left unstamped (see history)\n",
         1,
         {},
         false,
         [](const CommandCall &c) {
             // readsData is false, so the session is started here and no data folder check runs.
             startCliSession(c.session, c.parser.value("data"), c.err);
             return runRestampCommand(c.arguments.at(0), c.out, c.err);
         }},
        {"demo",
         "  demo DIR                      write a demo quarvex data folder into DIR, a new or empty folder\n",
         1,
         {},
         false,
         [](const CommandCall &c) { return runDemoCommand(c.arguments.at(0), c.out, c.err); }},
        {"sql",
         "  sql FOLDER STATEMENT [--filter EXPR]   one local SQL statement, rows as CSV with a title row\n",
         2,
         {"filter"},
         false,
         [](const CommandCall &c) {
             // The two positional arguments are the folder and the statement, in that order.
             return runSqlCommand(c.arguments.at(0), c.arguments.at(1), c.parser.value("filter"), c.out, c.err);
         }},
    };
    return list;
}

QString usageText()
{
    // Synopsis, then each command's help lines in table order, then the global lines.
    QString text = QString::fromLatin1(Synopsis) + QStringLiteral("COMMAND ...\n");
    for (const Command &command : commands())
        text += command.help;
    return text + QString::fromLatin1(GlobalHelp);
}

// The form of a command: the first words of its first line of help.
QString commandForm(const Command &command)
{
    // The first help line, split at runs of two spaces; field 1 is the form. From "  phases TITLE
    // [--json]      id, ..." it gives "phases TITLE [--json]". A form must not itself contain two
    // spaces in a row.
    return command.help.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral("  "), 1, 1).trimmed();
}

QString commandHelp(const Command &command)
{
    // Synopsis followed by the form, then the command's own lines, then the global lines.
    return QString::fromLatin1(Synopsis) + commandForm(command) + QLatin1Char('\n') + command.help +
           QString::fromLatin1(GlobalHelp);
}

// Returns null for an unknown name and for an empty one.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

// " (did you mean A or B?)" for the near ones among candidates, or nothing.
QString suggestion(const QString &word, const QStringList &candidates)
{
    // At most two suggestions, joined with "or".
    const QStringList near = nearWords(word, candidates, 2);
    return near.isEmpty() ? QString() : QStringLiteral(" (did you mean %1?)").arg(near.join(QStringLiteral(" or ")));
}

// Returns the command or throws; a missing command gets its own message and no suggestion.
const Command &commandNamed(const QString &name)
{
    if (const Command *command = findCommand(name))
        return *command;
    if (name.isEmpty())
        throw UsageError{QStringLiteral("no command given")};
    QStringList names;
    for (const Command &command : commands())
        names << command.name;
    throw UsageError{QStringLiteral("unknown command \"%1\"%2").arg(name, suggestion(name, names))};
}

// The first option not known, with the near ones the command takes.
void refuseUnknownOption(const CliArguments &parser, const Command *command)
{
    // Only the first unknown option is reported.
    if (parser.unknown.isEmpty())
        return;
    const QString &option = parser.unknown.first();
    QStringList candidates;
    // With a known command, the candidates are the global options plus that command's options;
    // otherwise the global, export and history names. Each is written with its dashes, as the
    // message prints it.
    for (const QString &name :
         GlobalOptionNames + (command ? command->options : ExportOptionNames + HistoryOptionNames))
        candidates << QStringLiteral("--") + name;
    throw UsageError{QStringLiteral("unknown option %1%2").arg(option, suggestion(option, candidates))};
}

// Options of other commands are refused, so a misplaced one is never silently ignored.
void checkCall(const CliArguments &parser, const Command &command, const QStringList &arguments)
{
    // export and history accept 0 or 1 argument; sql needs exactly 2.
    if (arguments.size() < command.argumentCount ||
        arguments.size() > command.argumentCount + command.optionalArguments)
        throw UsageError{QStringLiteral("%1 takes %2").arg(command.name, commandForm(command))};
    // Checks every option of every command, so "phases X --phase 3" fails with "phases does not
    // take --phase". Options in no command's list, such as --data, are not checked here.
    for (const Command &other : commands())
        for (const QString &option : other.options)
            if (parser.isSet(option) && !command.options.contains(option))
                throw UsageError{QStringLiteral("%1 does not take --%2").arg(command.name, option)};
    // An explicit --data with an empty value is refused.
    if (parser.isSet("data") && parser.value("data").isEmpty())
        throw UsageError{QStringLiteral("--data needs a folder name")};
}

int runCommand(const CliArguments &parser, const Command &command, QTextStream &out, QTextStream &err)
{
    CliSession session;
    // Set before anything starts the session, so a dry run's session is created in its no-write
    // mode.
    session.writesNothing = parser.isSet("dry-run");
    // mid(1) drops the command's name, leaving only its arguments.
    const CommandCall call{parser, parser.positional.mid(1), out, err, session};
    checkCall(parser, command, call.arguments);
    if (command.readsData) {
        startCliSession(session, parser.value("data"), err);
        // Whether --data was given explicitly is passed on; a non-OK result ends the run before
        // the command's function is called.
        if (const int found = checkDataFolder(session, parser.isSet("data"), err); found != ExitOk)
            return found;
    }
    return command.run(call);
}

// One line, with the way to the help of the command the call was for.
int reportUsageError(const UsageError &error, const Command *command, QTextStream &err)
{
    // Points to the command's own help when the command is known, and to the full usage otherwise.
    const QString help = command ? QStringLiteral("tocrewmint-cli %1 --help").arg(command->name)
                                 : QStringLiteral("tocrewmint-cli --help");
    err << cliMessageLine(QStringLiteral("%1; see '%2'").arg(error.text, help)) << Qt::endl;
    return ExitUsage;
}

// Parses, answers --help and --version before any file is written, runs the command.
int runProgram(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // mid(1) skips the program's own name.
    const CliArguments parser = parseCliArguments(arguments.mid(1), knownOptions());
    // Looked up before the try so both catches can name the command's help; null when the command
    // is missing or unknown.
    const Command *command = findCommand(parser.positional.value(0));
    try {
        // Unknown options are refused before --help is answered, so a misspelt option fails even
        // together with --help.
        refuseUnknownOption(parser, command);
        if (!parser.error.isEmpty())
            throw UsageError{parser.error};
        if (parser.isSet("help")) {
            // --help works with no command or with an unknown one, since commandNamed is only
            // reached after it; then the full usage is printed.
            out << (command ? commandHelp(*command) : usageText());
            return ExitOk;
        }
        if (parser.isSet("version")) {
            out << "tocrewmint-cli " << TVersionInfo::value(QStringLiteral("FileVersion")) << '\n';
            return ExitOk;
        }
        // Only validates the name and throws if it is missing or unknown; past this line command
        // is non-null.
        commandNamed(parser.positional.value(0));
    } catch (const UsageError &e) {
        return reportUsageError(e, command, err);
    }
    DebugLogOff = parser.isSet("dry-run"); // a dry run leaves DEBUG.LOG as it was too
    debugLog(QStringLiteral(">>---tocrewmint-cli ") + arguments.mid(1).join(QLatin1Char(' ')));
    // Stays ExitUsage if runCommand throws a UsageError.
    int result = ExitUsage;
    try {
        result = runCommand(parser, *command, out, err);
    } catch (const UsageError &e) {
        // The returned status is not needed, since result already holds ExitUsage, and the exit
        // line below is still logged.
        reportUsageError(e, command, err);
    }
    debugLog(QStringLiteral("----<<tocrewmint-cli exit %1").arg(result));
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    // A closed standard output is then an ordinary write error (EPIPE), reported below,
    // instead of a signal that ends the run between two steps.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit then fails with EFBIG and is reported as any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    setUpHeapForShortRun();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(TVersionInfo::value(QStringLiteral("FileVersion")));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Messages sent through the UI are written to standard error, one formatted line each and
    // flushed.
    CliUi ui([&err](const QString &text) { err << cliMessageLine(text) << Qt::endl; });
    Ui::install(&ui);
    int result = runProgram(app.arguments(), out, err);
    out.flush();
    // Checked once after the final flush, so a write failure at any point, including EPIPE, is
    // reported here.
    if (out.status() != QTextStream::Ok) {
        err << cliMessageLine(QStringLiteral("cannot write to standard output: ") + out.device()->errorString())
            << '\n';
        // A failure exit the command already returned is kept; only ExitOk becomes ExitFailed.
        result = result == ExitOk ? ExitFailed : result;
    }
    err.flush();
    Ui::install(nullptr);
    return result;
}

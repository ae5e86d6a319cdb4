#include "cli/ChangesCommand.h"
#include "cli/CliProject.h"
#include "cli/CliUi.h"
#include "cli/ExportCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/ListCommands.h"
#include "cli/RestampCommand.h"
#include "cli/SqlCommand.h"
#include "env/DebugLog.h"
#include "settings/VersionInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIODevice>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

const char *const Usage = R"(usage: tocrewmint-cli [--data DIR] COMMAND ...
  projects                      catalogue: title, folder, last modified (tab-separated)
  phases TITLE                  id, name, description, line count, done (yes/no)
  export TITLE [options]        export phases into the inbox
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
      --dry-run                 print the CSV the export would write; write nothing
  history [TITLE] [--since DATE] [--limit N] [--json]
                                the export runs, newest first
  changes TITLE [--phase ID ...] [--json]
                                rows added, removed and changed since each phase's last export
  restamp RUN                   stamp the phases an export run left unstamped (see history)
  sql FOLDER STATEMENT [--filter EXPR]   one local SQL statement, rows as CSV with a title row
global: --data DIR              the quarvex data folder, instead of the registry's
        --help, --version
exit status: 0 done, 1 usage, 2 project, phase or data folder not found, 3 failed,
             4 refused: files of the same names still wait in the inbox (--replace overrides it),
               or another export is writing them
See tocrewmint-cli(1).
)";

struct UsageError {
    QString text;
};

struct CommandCall {
    const QCommandLineParser &parser;
    QStringList arguments; // after the command's name
    QTextStream &out;
    QTextStream &err;
    CliSession &session; // started by readsData commands before they run, by the others as they need
};

// A subcommand: its name, its form for the usage message, how many arguments it
// takes, the options of its own, whether it reads the quarvex data folder, and
// what runs it.
struct Command {
    QString name;
    QString form;
    int argumentCount;
    QStringList options;
    bool readsData;
    std::function<int(const CommandCall &)> run;
    int optionalArguments = 0; // taken after the required ones
};

const QStringList ExportOptionNames = {"phase",           "pending",         "job",      "inbox",     "tasks-by",
                                       "materials-by",    "tasks",           "no-tasks", "materials", "no-materials",
                                       "stamp-milestone", "stamp-reference", "replace",  "dry-run"};
const QStringList HistoryOptionNames = {"since", "limit", "json"};

void addOptions(QCommandLineParser &parser)
{
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions({{"data", "quarvex data folder", "DIR"},
                       {"filter", "client filter of sql", "EXPR"},
                       {"phase", "phase id", "ID"},
                       {"pending", "pending phases"},
                       {"job", "job number", "TEXT"},
                       {"inbox", "output folder", "DIR"},
                       {"tasks-by", "task grouping", "LEVEL"},
                       {"materials-by", "material grouping", "LEVEL"},
                       {"tasks", "include tasks"},
                       {"no-tasks", "leave tasks out"},
                       {"materials", "include materials"},
                       {"no-materials", "leave materials out"},
                       {"stamp-milestone", "milestone to stamp", "N"},
                       {"stamp-reference", "stamp the reference"},
                       {"replace", "replace waiting files"},
                       {"dry-run", "write nothing"},
                       {"since", "runs since", "DATE"},
                       {"limit", "newest runs", "N"},
                       {"json", "JSON output"},
                       {{"h", "help"}, "usage"},
                       {"version", "version"}});
}

GroupLevel groupingLevel(const QCommandLineParser &parser, const QString &option, const QString &singleItemWord)
{
    const QStringList words = {"library", "category", singleItemWord};
    const int level = int(words.indexOf(parser.value(option).toLower()));
    if (level < 0)
        throw UsageError{
            QStringLiteral("--%1 takes %2, not \"%3\"").arg(option, words.join('|'), parser.value(option))};
    return GroupLevel(level);
}

std::optional<bool> switchPair(const QCommandLineParser &parser, const QString &on, const QString &off)
{
    if (parser.isSet(on) && parser.isSet(off))
        throw UsageError{QStringLiteral("--%1 and --%2 exclude each other").arg(on, off)};
    if (parser.isSet(on) || parser.isSet(off))
        return parser.isSet(on);
    return std::nullopt;
}

QVector<int> phaseIdsOf(const QCommandLineParser &parser)
{
    QVector<int> ids;
    for (const QString &id : parser.values("phase")) {
        bool ok = false;
        const int value = id.toInt(&ok); // ids are signed: 0 and negative ids are phases too
        if (!ok)
            throw UsageError{QStringLiteral("--phase takes a phase id, not \"%1\"").arg(id)};
        ids << value;
    }
    return ids;
}

ExportOptions exportOptions(const QCommandLineParser &parser, const QString &title)
{
    ExportOptions options;
    options.title = title;
    options.phases = parser.values("phase");
    options.pending = parser.isSet("pending");
    if (options.phases.isEmpty() && !options.pending)
        throw UsageError{QStringLiteral("export needs --phase ID or --pending")};
    phaseIdsOf(parser); // each a phase id
    if (parser.isSet("job"))
        options.job = parser.value("job");
    if (parser.isSet("inbox"))
        options.inbox = parser.value("inbox");
    if (parser.isSet("tasks-by"))
        options.tasksBy = groupingLevel(parser, "tasks-by", "activity");
    if (parser.isSet("materials-by"))
        options.materialsBy = groupingLevel(parser, "materials-by", "material");
    options.tasks = switchPair(parser, "tasks", "no-tasks");
    options.materials = switchPair(parser, "materials", "no-materials");
    if (parser.isSet("stamp-milestone")) {
        const int milestone = parser.value("stamp-milestone").toInt();
        if (milestone < 1 || milestone > 8)
            throw UsageError{
                QStringLiteral("--stamp-milestone takes 1 to 8, not \"%1\"").arg(parser.value("stamp-milestone"))};
        options.stampMilestone = milestone;
    }
    options.stampReference = parser.isSet("stamp-reference");
    options.replace = parser.isSet("replace");
    options.dryRun = parser.isSet("dry-run");
    if (options.dryRun && (options.stampMilestone || options.stampReference))
        throw UsageError{QStringLiteral("--dry-run writes nothing and cannot stamp")};
    return options;
}

HistoryQuery historyQuery(const QCommandLineParser &parser, const QStringList &args)
{
    HistoryQuery query;
    query.projectTitle = args.value(0);
    if (parser.isSet("since")) {
        const QString text = parser.value("since");
        const QDate day = QDate::fromString(text, Qt::ISODate);
        query.since = day.isValid() ? day.startOfDay(Qt::UTC) : QDateTime::fromString(text, Qt::ISODate);
        if (!query.since.isValid())
            throw UsageError{QStringLiteral("--since takes a date such as 2024-01-31 or 2024-01-31T08:00:00Z, not "
                                            "\"%1\"")
                                 .arg(text)};
    }
    if (parser.isSet("limit")) {
        bool ok = false;
        query.limit = parser.value("limit").toInt(&ok);
        if (!ok || query.limit < 1)
            throw UsageError{QStringLiteral("--limit takes a number of runs, not \"%1\"").arg(parser.value("limit"))};
    }
    return query;
}

const QVector<Command> &commands()
{
    static const QVector<Command> list = {
        {"projects",
         "projects",
         0,
         {},
         true,
         [](const CommandCall &c) { return runProjectsCommand(c.session, c.out, c.err); }},
        {"phases",
         "phases TITLE",
         1,
         {},
         true,
         [](const CommandCall &c) { return runPhasesCommand(c.session, c.arguments.at(0), c.out, c.err); }},
        {"export", "export TITLE [options]", 1, ExportOptionNames, true,
         [](const CommandCall &c) {
             return runExportCommand(c.session, exportOptions(c.parser, c.arguments.at(0)), c.out, c.err);
         }},
        {"history", "history [TITLE] [--since DATE] [--limit N] [--json]", 0, HistoryOptionNames, false,
         [](const CommandCall &c) {
             const HistoryQuery query = historyQuery(c.parser, c.arguments);
             startCliSession(c.session, c.parser.value("data"), c.err);
             return runHistoryCommand(query, c.parser.isSet("json"), c.out, c.err);
         },
         1},
        {"changes",
         "changes TITLE [--phase ID ...] [--json]",
         1,
         {"phase", "json"},
         true,
         [](const CommandCall &c) {
             return runChangesCommand(c.session, c.arguments.at(0), phaseIdsOf(c.parser), c.parser.isSet("json"), c.out,
                                      c.err);
         }},
        {"restamp",
         "restamp RUN",
         1,
         {},
         false,
         [](const CommandCall &c) {
             startCliSession(c.session, c.parser.value("data"), c.err);
             return runRestampCommand(c.arguments.at(0), c.out, c.err);
         }},
        {"sql",
         "sql FOLDER STATEMENT [--filter EXPR]",
         2,
         {"filter"},
         false,
         [](const CommandCall &c) {
             return runSqlCommand(c.arguments.at(0), c.arguments.at(1), c.parser.value("filter"), c.out, c.err);
         }},
    };
    return list;
}

const Command &commandNamed(const QString &name)
{
    for (const Command &command : commands())
        if (command.name == name)
            return command;
    throw UsageError{name.isEmpty() ? QStringLiteral("no command given")
                                    : QStringLiteral("unknown command \"%1\"").arg(name)};
}

// Options of other commands are refused, so a misplaced one is never silently ignored.
void checkCall(const QCommandLineParser &parser, const Command &command, const QStringList &arguments)
{
    if (arguments.size() < command.argumentCount ||
        arguments.size() > command.argumentCount + command.optionalArguments)
        throw UsageError{QStringLiteral("usage: tocrewmint-cli ") + command.form};
    for (const Command &other : commands())
        for (const QString &option : other.options)
            if (parser.isSet(option) && !command.options.contains(option))
                throw UsageError{QStringLiteral("%1 does not take --%2").arg(command.name, option)};
    if (parser.isSet("data") && parser.value("data").isEmpty())
        throw UsageError{QStringLiteral("--data needs a folder name")};
}

int runCommand(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    const QStringList positional = parser.positionalArguments();
    const Command &command = commandNamed(positional.value(0));
    CliSession session;
    session.writesNothing = parser.isSet("dry-run");
    const CommandCall call{parser, positional.mid(1), out, err, session};
    checkCall(parser, command, call.arguments);
    if (command.readsData) {
        startCliSession(session, parser.value("data"), err);
        if (const int found = checkDataFolder(session, parser.isSet("data"), err); found != ExitOk)
            return found;
    }
    return command.run(call);
}

// Parses, answers --help and --version before any file is written, runs the command.
int runProgram(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments)) {
        err << cliMessageLine(parser.errorText()) << "\n" << Usage;
        return ExitUsage;
    }
    if (parser.isSet("help")) {
        out << Usage;
        return ExitOk;
    }
    if (parser.isSet("version")) {
        out << "tocrewmint-cli " << TVersionInfo::value(QStringLiteral("FileVersion")) << '\n';
        return ExitOk;
    }
    DebugLogOff = parser.isSet("dry-run"); // a dry run leaves DEBUG.LOG as it was too
    debugLog(QStringLiteral(">>---tocrewmint-cli ") + arguments.mid(1).join(QLatin1Char(' ')));
    int result = ExitUsage;
    try {
        result = runCommand(parser, out, err);
    } catch (const UsageError &e) {
        err << cliMessageLine(e.text) << "\n" << Usage;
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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(TVersionInfo::value(QStringLiteral("FileVersion")));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliUi ui([&err](const QString &text) { err << cliMessageLine(text) << Qt::endl; });
    Ui::install(&ui);
    int result = runProgram(app.arguments(), out, err);
    out.flush();
    if (out.status() != QTextStream::Ok) {
        err << cliMessageLine(QStringLiteral("cannot write to standard output: ") + out.device()->errorString())
            << '\n';
        result = result == ExitOk ? ExitFailed : result;
    }
    err.flush();
    Ui::install(nullptr);
    return result;
}

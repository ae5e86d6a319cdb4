#include "cli/ChangesCommand.h"
#include "cli/CliProject.h"
#include "cli/CliUi.h"
#include "cli/ExportCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/ListCommands.h"
#include "cli/SqlCommand.h"
#include "env/DebugLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

const char *const Usage = R"(usage: tocrewmint-cli [--data DIR] COMMAND ...
  projects                      catalogue: title, folder, last modified (tab-separated)
  phases TITLE                  id, name, description, line count, done (yes/no)
  export TITLE [options]        export phases into the inbox
      --phase ID                a phase id to export (repeatable; ids are signed)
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
  sql FOLDER STATEMENT [--filter EXPR]   one local SQL statement, rows as CSV with a title row
global: --data DIR              the quarvex data folder, instead of the registry's
exit status: 0 done, 1 usage, 2 project or phase not found, 3 failed,
             4 refused: files of the same names still wait in the inbox
)";

struct UsageError {
    QString text;
};

const QStringList exportOptionNames = {"phase",           "pending",         "job",      "inbox",     "tasks-by",
                                       "materials-by",    "tasks",           "no-tasks", "materials", "no-materials",
                                       "stamp-milestone", "stamp-reference", "replace",  "dry-run"};
const QStringList historyOptionNames = {"since", "limit", "json"};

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
                       {{"h", "help"}, "usage"}});
}

int groupingLevel(const QCommandLineParser &parser, const QString &option, const QString &singleItemWord)
{
    const QStringList words = {"library", "category", singleItemWord};
    const int level = int(words.indexOf(parser.value(option).toLower()));
    if (level < 0)
        throw UsageError{
            QStringLiteral("--%1 takes %2, not \"%3\"").arg(option, words.join('|'), parser.value(option))};
    return level;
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
    query.projectTitle = args.value(1);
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

void requireArguments(const QStringList &args, int count, const QString &form)
{
    if (args.size() != count)
        throw UsageError{QStringLiteral("usage: tocrewmint-cli ") + form};
}

void refuseOptionsOf(const QCommandLineParser &parser, const QString &command, const QStringList &names)
{
    for (const QString &name : names)
        if (parser.isSet(name))
            throw UsageError{QStringLiteral("%1 does not take --%2").arg(command, name)};
}

int runCommand(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command == QLatin1String("sql")) {
        requireArguments(args, 3, QStringLiteral("sql FOLDER STATEMENT [--filter EXPR]"));
        refuseOptionsOf(parser, command, exportOptionNames + historyOptionNames);
        return runSqlCommand(args.at(1), args.at(2), parser.value("filter"), out, err);
    }
    refuseOptionsOf(parser, command, {QStringLiteral("filter")});
    if (command != QLatin1String("export"))
        refuseOptionsOf(parser, command, exportOptionNames.mid(command == QLatin1String("changes") ? 1 : 0));
    if (command != QLatin1String("history"))
        refuseOptionsOf(parser, command, historyOptionNames.mid(0, command == QLatin1String("changes") ? 2 : 3));
    if (command == QLatin1String("projects")) {
        requireArguments(args, 1, QStringLiteral("projects"));
        startCliSettings(parser.value("data"));
        return runProjectsCommand(out, err);
    }
    if (command == QLatin1String("phases")) {
        requireArguments(args, 2, QStringLiteral("phases TITLE"));
        startCliSettings(parser.value("data"));
        return runPhasesCommand(args.at(1), out, err);
    }
    if (command == QLatin1String("export")) {
        requireArguments(args, 2, QStringLiteral("export TITLE [options]"));
        const ExportOptions options = exportOptions(parser, args.at(1));
        startCliSettings(parser.value("data"));
        DebugLogOff = options.dryRun; // the start-up switched the log on again
        return runExportCommand(options, out, err);
    }
    if (command == QLatin1String("history")) {
        if (args.size() > 2)
            requireArguments(args, 2, QStringLiteral("history [TITLE] [--since DATE] [--limit N] [--json]"));
        const HistoryQuery query = historyQuery(parser, args);
        startCliSettings(parser.value("data"));
        return runHistoryCommand(query, parser.isSet("json"), out, err);
    }
    if (command == QLatin1String("changes")) {
        requireArguments(args, 2, QStringLiteral("changes TITLE [--phase ID ...] [--json]"));
        const QVector<int> phaseIds = phaseIdsOf(parser);
        startCliSettings(parser.value("data"));
        return runChangesCommand(args.at(1), phaseIds, parser.isSet("json"), out, err);
    }
    throw UsageError{command.isEmpty() ? QStringLiteral("no command given")
                                       : QStringLiteral("unknown command \"%1\"").arg(command)};
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails with EFBIG and is reported as any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliUi ui(err);
    Ui::install(&ui);
    QCommandLineParser parser;
    addOptions(parser);
    int result = ExitUsage;
    if (!parser.parse(app.arguments())) {
        err << parser.errorText() << "\n" << Usage;
    } else if (parser.isSet("help")) {
        out << Usage;
        result = ExitOk;
    } else {
        DebugLogOff = parser.isSet("dry-run"); // a dry run leaves DEBUG.LOG as it was too
        DebugLog(QStringLiteral(">>---tocrewmint-cli ") + app.arguments().mid(1).join(QLatin1Char(' ')));
        try {
            result = runCommand(parser, out, err);
        } catch (const UsageError &e) {
            err << e.text << "\n" << Usage;
        }
        DebugLog(QStringLiteral("----<<tocrewmint-cli exit %1").arg(result));
    }
    out.flush();
    err.flush();
    Ui::install(nullptr);
    return result;
}

/*
 * Implements the history command: it reads the export runs that match a query from the history
 * file and prints them either as one indented JSON document or as one tab-separated line per run.
 * The helpers in the anonymous namespace each turn one kind of history record into a QJsonObject,
 * and jsonArray maps a vector through one of them, so the nesting of the JSON follows the nesting
 * of HistoryRun. runHistoryCommand queries first and formats afterwards, so a database error
 * becomes ExitFailed before any output is written. When a title filter matched nothing, a second
 * query tells an unknown title (ExitNotFound) from a window that holds no runs.
 */
#include "cli/HistoryCommand.h"

#include "cli/CliProject.h"
#include "cli/CliText.h"
#include "export/ExportQueries.h"
#include "paradox/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Converts to UTC before formatting, so every time printed carries the same zone whatever the
// machine's local zone is; a run started at 10:00 local time at UTC+2 prints as 08:00:00Z.
QString isoText(const QDateTime &when) { return when.toUTC().toString(Qt::ISODate); }

// One JSON value per item.
template <class Item, class ToJson> QJsonArray jsonArray(const QVector<Item> &items, ToJson toJson)
{
    // Items keep their order, so phases, totals, files and rows appear in the JSON as the run
    // holds them.
    QJsonArray array;
    for (const Item &item : items)
        array.append(toJson(item));
    return array;
}

QJsonObject phaseJson(const HistoryPhase &phase)
{
    return {{"id", phase.id}, {"name", phase.name}, {"stamped", phase.stamped}};
}

QJsonObject groupingJson(const HistoryRun &run)
{
    // The grouping words are lowercased, so the JSON holds lower-case values whatever case
    // groupingWord returns.
    return {{"tasks", run.tasks},
            {"tasksBy", groupingWord(GroupKind::Tasks, run.tasksBy).toLower()},
            {"materials", run.materials},
            {"materialsBy", groupingWord(GroupKind::Materials, run.materialsBy).toLower()}};
}

QJsonObject totalJson(const HistoryTotal &total)
{
    return {{"kind", total.kind}, {"rows", total.rows}, {"quantity", total.quantity}, {"cost", total.cost}};
}

QJsonObject fileJson(const HistoryFile &file)
{
    return {{"path", file.path}, {"size", file.size}, {"sha256", file.sha256}};
}

QJsonObject rowJson(const ExportRow &row)
{
    return {{"phaseId", row.phaseId}, {"phase", row.phaseName},   {"type", row.type}, {"code", row.code},
            {"name", row.name},       {"quantity", row.quantity}, {"cost", row.cost}};
}

QString historyLine(const HistoryRun &run)
{
    // Phase ids are joined with commas inside a single field, so the line keeps a fixed column
    // count; phases 3 and -1 give "3,-1".
    QStringList phaseIds;
    for (const HistoryPhase &phase : run.phases)
        phaseIds << QString::number(phase.id);
    // Columns: run id, start time, status, project title, job number, phase ids, number of
    // exported rows (a count, not the rows), reason.
    return tabSeparatedLine({QString::number(run.id), isoText(run.started), run.status, run.projectTitle, run.jobNumber,
                             phaseIds.join(QLatin1Char(',')), QString::number(run.rows.size()), run.reason});
}

// The JSON form of a run, with the field names the README documents.
QJsonObject historyRunJson(const HistoryRun &run)
{
    // Both start and end go through isoText, so they share the UTC form; nested lists are built by
    // jsonArray with the helpers above.
    return {{"id", run.id},
            {"program", run.program},
            {"started", isoText(run.started)},
            {"ended", isoText(run.ended)},
            {"user", run.user},
            {"login", run.login},
            {"host", run.host},
            {"version", run.version},
            {"dataFolder", run.dataFolder},
            {"projectFolder", run.projectFolder},
            {"projectTitle", run.projectTitle},
            {"projectShort", run.projectShort},
            {"jobNumber", run.jobNumber},
            {"phases", jsonArray(run.phases, phaseJson)},
            {"grouping", groupingJson(run)},
            {"status", run.status},
            {"reason", run.reason},
            {"totals", jsonArray(run.totals, totalJson)},
            {"files", jsonArray(run.files, fileJson)},
            {"stampedField", run.stampedField},
            {"rows", jsonArray(run.rows, rowJson)}};
}

// Whether the history holds a run of the title at any time.
bool hasRunsOf(const ExportHistory &history, const QString &title)
{
    // A query with only the title set and a limit of one: only whether any run exists matters, not
    // which run.
    HistoryQuery any;
    any.projectTitle = title;
    any.limit = 1;
    return !history.runs(any).isEmpty();
}

} // namespace

int runHistoryCommand(const HistoryQuery &query, bool json, QTextStream &out, QTextStream &err)
{
    // Declared outside the try so that the formatting code after it can use the result.
    QVector<HistoryRun> runs;
    const ExportHistory history(historyFilePath());
    try {
        runs = history.runs(query);
        // The second query runs only when a title was given and nothing matched. With an existing
        // title but a --since later than all of its runs, hasRunsOf still finds runs, so nothing
        // is printed and the exit is ExitOk, not ExitNotFound.
        if (runs.isEmpty() && !query.projectTitle.isEmpty() && !hasRunsOf(history, query.projectTitle))
            return cliFailure(err, ExitNotFound,
                              QStringLiteral("no export of a project titled \"%1\" in the history %2")
                                  .arg(query.projectTitle, historyFilePath()));
    } catch (const db::DbError &e) {
        // Also catches errors from the query that hasRunsOf makes.
        return cliFailure(err, ExitFailed, e.message());
    }
    if (json) {
        // Always one object with a "runs" array, so an empty result prints {"runs": []} rather
        // than nothing.
        out << QJsonDocument(QJsonObject{{"runs", jsonArray(runs, historyRunJson)}}).toJson(QJsonDocument::Indented);
        return ExitOk;
    }
    // An empty result writes no lines at all.
    for (const HistoryRun &run : runs)
        out << historyLine(run) << '\n';
    return ExitOk;
}

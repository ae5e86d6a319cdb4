#include "cli/HistoryCommand.h"

#include "cli/CliProject.h"
#include "export/ExportQueries.h"
#include "paradox/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString isoText(const QDateTime &when) { return when.toUTC().toString(Qt::ISODate); }

QJsonArray phasesJson(const HistoryRun &run)
{
    QJsonArray phases;
    for (const HistoryPhase &phase : run.phases)
        phases.append(QJsonObject{{"id", phase.id}, {"name", phase.name}, {"stamped", phase.stamped}});
    return phases;
}

QJsonObject groupingJson(const HistoryRun &run)
{
    return {{"tasks", run.tasks},
            {"tasksBy", groupingWord(GroupKind::Tasks, run.tasksBy).toLower()},
            {"materials", run.materials},
            {"materialsBy", groupingWord(GroupKind::Materials, run.materialsBy).toLower()}};
}

QJsonArray totalsJson(const HistoryRun &run)
{
    QJsonArray totals;
    for (const HistoryTotal &total : run.totals)
        totals.append(QJsonObject{
            {"kind", total.kind}, {"rows", total.rows}, {"quantity", total.quantity}, {"cost", total.cost}});
    return totals;
}

QJsonArray filesJson(const HistoryRun &run)
{
    QJsonArray files;
    for (const HistoryFile &file : run.files)
        files.append(QJsonObject{{"path", file.path}, {"size", file.size}, {"sha256", file.sha256}});
    return files;
}

QJsonObject exportRowJson(const ExportRow &row)
{
    return {{"phaseId", row.phaseId}, {"phase", row.phaseName},   {"type", row.type}, {"code", row.code},
            {"name", row.name},       {"quantity", row.quantity}, {"cost", row.cost}};
}

QJsonArray rowsJson(const QVector<ExportRow> &rows)
{
    QJsonArray array;
    for (const ExportRow &row : rows)
        array.append(exportRowJson(row));
    return array;
}

QString historyLine(const HistoryRun &run)
{
    QStringList phaseIds;
    for (const HistoryPhase &phase : run.phases)
        phaseIds << QString::number(phase.id);
    return QStringList{QString::number(run.id),
                       isoText(run.started),
                       run.status,
                       run.projectTitle,
                       run.jobNumber,
                       phaseIds.join(QLatin1Char(',')),
                       QString::number(run.rows.size()),
                       run.reason}
        .join(QLatin1Char('\t'));
}

// The JSON form of a run, with the field names the README documents.
QJsonObject historyRunJson(const HistoryRun &run)
{
    return {{"id", run.id},
            {"program", run.program},
            {"started", isoText(run.started)},
            {"ended", isoText(run.ended)},
            {"user", run.user},
            {"host", run.host},
            {"version", run.version},
            {"dataFolder", run.dataFolder},
            {"projectFolder", run.projectFolder},
            {"projectTitle", run.projectTitle},
            {"projectShort", run.projectShort},
            {"jobNumber", run.jobNumber},
            {"phases", phasesJson(run)},
            {"grouping", groupingJson(run)},
            {"status", run.status},
            {"reason", run.reason},
            {"totals", totalsJson(run)},
            {"files", filesJson(run)},
            {"stampedField", run.stampedField},
            {"rows", rowsJson(run.rows)}};
}

} // namespace

int runHistoryCommand(const HistoryQuery &query, bool json, QTextStream &out, QTextStream &err)
{
    QVector<HistoryRun> runs;
    try {
        runs = ExportHistory(historyFilePath()).runs(query);
    } catch (const db::DbError &e) {
        err << e.message() << Qt::endl;
        return ExitFailed;
    }
    if (json) {
        QJsonArray array;
        for (const HistoryRun &run : runs)
            array.append(historyRunJson(run));
        out << QJsonDocument(QJsonObject{{"runs", array}}).toJson(QJsonDocument::Indented);
        return ExitOk;
    }
    for (const HistoryRun &run : runs)
        out << historyLine(run) << '\n';
    return ExitOk;
}

/*
 * Implements the "changes" command. It opens the project's phase list, builds the export request
 * for the project, asks the export history for the rows changed since each phase's last done
 * export, and prints them as tab-separated lines or as one indented JSON document. A phase that
 * was asked for but has no done export is noted on err and does not fail the command. The read
 * scope lasts for the whole command, so the phase list and the report read each table only once.
 */
#include "cli/ChangesCommand.h"

#include "cli/CliProject.h"
#include "cli/CliText.h"
#include "cli/CliUi.h"
#include "export/ExportChanges.h"
#include "paradox/TableReadScope.h"
#include "platform/FloatFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An absent side prints as an empty field rather than a number, so an added row shows empty old
// values and a removed row shows empty new ones.
QString valueText(double value, bool present) { return present ? generalFloatText(value) : QString(); }

// Type, code and name come from the after row, except for a removal, which has only a before row.
// For example, an Added change prints empty old quantity and cost, then its new quantity and cost.
QString changeLine(const PhaseChanges &phase, const RowChange &change)
{
    const bool before = change.kind != RowChange::Kind::Added;
    const bool after = change.kind != RowChange::Kind::Removed;
    const ExportRow &row = after ? change.after : change.before;
    return tabSeparatedLine({QString::number(phase.phaseId), phase.phaseName, rowChangeKindText(change.kind), row.type,
                             row.code, row.name, valueText(change.before.quantity, before),
                             valueText(change.after.quantity, after), valueText(change.before.cost, before),
                             valueText(change.after.cost, after)});
}

// A missing side becomes JSON null instead of an object, which matches the empty fields of the
// text form.
QJsonValue valuesJson(const ExportRow &row, bool present)
{
    if (!present)
        return QJsonValue::Null;
    return QJsonObject{{"quantity", row.quantity}, {"cost", row.cost}};
}

QJsonObject phaseJson(const PhaseChanges &phase)
{
    QJsonArray changes;
    for (const RowChange &change : phase.changes) {
        const bool after = change.kind != RowChange::Kind::Removed;
        const ExportRow &row = after ? change.after : change.before;
        changes.append(QJsonObject{{"change", rowChangeKindText(change.kind)},
                                   {"type", row.type},
                                   {"code", row.code},
                                   {"name", row.name},
                                   {"old", valuesJson(change.before, change.kind != RowChange::Kind::Added)},
                                   {"new", valuesJson(change.after, after)}});
    }
    // The export start time is written in UTC ISO form, so the output does not depend on the local
    // time zone.
    return {{"id", phase.phaseId},
            {"name", phase.phaseName},
            {"lastExport", QJsonObject{{"run", phase.runId},
                                       {"started", phase.exportedAt.toUTC().toString(Qt::ISODate)},
                                       {"jobNumber", phase.jobNumber}}},
            {"changes", changes}};
}

void printReport(const ProjectContext &opened, const ChangeReport &report, bool json, QTextStream &out)
{
    // JSON is one document for the whole report, which is why it is built in full before anything
    // is written to out.
    if (json) {
        QJsonArray phases;
        for (const PhaseChanges &phase : report.phases)
            phases.append(phaseJson(phase));
        const QJsonObject project{{"title", opened.name}, {"short", opened.shortName}};
        out << QJsonDocument(QJsonObject{{"project", project}, {"phases", phases}}).toJson(QJsonDocument::Indented);
        return;
    }
    // In text form each change is one line, in report order; a phase with no changes prints
    // nothing.
    for (const PhaseChanges &phase : report.phases)
        for (const RowChange &change : phase.changes)
            out << changeLine(phase, change) << '\n';
}

// One line on err for each phase asked for that has no done export.
void noteUnexported(const QVector<int> &phaseIds, const ChangeReport &report, QTextStream &err)
{
    // Only an id that is absent from report.phases gets a note; a phase that is present but has no
    // changes gets none.
    for (int id : phaseIds)
        if (std::none_of(report.phases.begin(), report.phases.end(),
                         [&](const PhaseChanges &phase) { return phase.phaseId == id; }))
            err << cliMessageLine(QStringLiteral("Phase %1 has no done export in the history").arg(id)) << Qt::endl;
}

} // namespace

int runChangesCommand(CliSession &session, const QString &title, const QVector<int> &phaseIds, bool json,
                      QTextStream &out, QTextStream &err)
{
    const db::TableReadScope reads(phaseListAndGroupingColumns()); // the phase list and the report read each table once
    QVector<PhaseEntry> phases;
    // A failed open returns its own exit code before any request or report is built.
    if (const int opened = openProjectPhases(session, title, phases, err); opened != ExitOk)
        return opened;
    const ProjectContext &project = *session.project;
    const ExportRequest request =
        exportRequest(session.settings, session.context, project, {}, session.settings.project.jobNumber);
    const ChangeReport report = changesSinceExport(request, phaseIds, ExportHistory(historyFilePath()));
    // A report error fails the whole command with ExitFailed and writes nothing to out, not even
    // the notes on unexported phases.
    if (!report.error.isEmpty())
        return cliFailure(err, ExitFailed,
                          QStringLiteral("The changes of \"%1\" cannot be had: %2").arg(project.name, report.error));
    noteUnexported(phaseIds, report, err);
    printReport(project, report, json, out);
    return ExitOk;
}

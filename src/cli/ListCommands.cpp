/*
 * Implements the projects and phases commands. Each walks its records once and, in the same loop,
 * either appends a JSON object to an array or writes a tab-separated line. In JSON mode the
 * document is printed only after the loop, as a single object. phases depends on
 * openProjectPhases, which fills the phase list and the session's project before anything is
 * printed.
 */
#include "cli/ListCommands.h"

#include "cli/CliProject.h"
#include "cli/CliText.h"
#include "paradox/DbError.h"
#include "phases/PhaseChecklist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void printJson(const QJsonObject &document, QTextStream &out)
{
    out << QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace

int runProjectsCommand(const CliSession &session, bool json, QTextStream &out, QTextStream &err)
{
    QVector<CatalogueEntry> entries;
    try {
        // A catalogue read error ends the command with ExitFailed before any line is written.
        entries = readCatalogue(session.context.dataPath);
    } catch (const db::DbError &e) {
        return cliFailure(err, ExitFailed, e.message());
    }
    QJsonArray projects;
    for (const CatalogueEntry &entry : entries) {
        // In tab-separated mode lines are written as they are formed, and the array stays empty.
        if (json)
            projects.append(
                QJsonObject{{"title", entry.title}, {"short", entry.shortName}, {"modified", isoTime(entry.modified)}});
        else
            out << tabSeparatedLine({entry.title, entry.shortName, isoTime(entry.modified)}) << '\n';
    }
    if (json)
        printJson({{"projects", projects}}, out);
    return ExitOk;
}

int runPhasesCommand(CliSession &session, const QString &title, bool json, QTextStream &out, QTextStream &err)
{
    QVector<PhaseEntry> phases;
    // Any result other than ExitOk becomes the command's exit status, and nothing is printed.
    if (const int opened = openProjectPhases(session, title, phases, err); opened != ExitOk)
        return opened;
    QJsonArray list;
    for (const PhaseEntry &phase : phases) {
        // A phase counts as done only in the Grey state; every other state prints "no" / false.
        const bool done = phase.state == PhaseState::Grey;
        if (json)
            list.append(QJsonObject{{"id", phase.id},
                                    {"name", phase.name},
                                    {"description", phase.description},
                                    {"lineCount", phase.lineCount},
                                    {"done", done}});
        else
            out << tabSeparatedLine({QString::number(phase.id), phase.name, phase.description,
                                     QString::number(phase.lineCount), done ? "yes" : "no"})
                << '\n';
    }
    if (json) {
        // Dereferences session.project, which this code expects a successful openProjectPhases to
        // have set.
        const ProjectContext &project = *session.project;
        printJson({{"project", QJsonObject{{"title", project.name}, {"short", project.shortName}}}, {"phases", list}},
                  out);
    }
    return ExitOk;
}

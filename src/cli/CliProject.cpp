/*
 * Sets up a command-line session and opens a project for the subcommands, turning each failure
 * into one prefixed line on err plus an exit status. startCliSession comes first: it fills
 * session.settings and session.context. checkDataFolder then tests that context's data folder for
 * a System folder, and openProjectPhases uses both to open a project by title into session.project
 * and load its phases. The helpers in the anonymous namespace only build message text: where the
 * data folder came from, near titles for a mistyped one, and the first missing phase-list table.
 */
#include "cli/CliProject.h"

#include "cli/CliUi.h"
#include "cli/NearWords.h"
#include "env/QuarvexContext.h"
#include "env/RegistryReader.h"
#include "export/ExportGrouping.h"
#include "export/ExportHistory.h"
#include "export/RunRecovery.h"
#include "paradox/DbError.h"
#include "paradox/TableFiles.h"
#include "platform/Folders.h"
#include "platform/SystemConfig.h"
#include "project/ProjectCatalogue.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"
#include "sql/Query.h"

#include <algorithm>

namespace {
// Appended after the registry explanation in checkDataFolder's last case, naming the two ways to
// point the program at a data folder.
const QString WayOut = QStringLiteral("name the data folder with --data DIR, or a registry file with QUARVEX_REGISTRY");

// Used only inside messages, so the user sees which catalogue table was searched.
QString catalogueFile(const QString &dataPath) { return dataPath + QStringLiteral("/System/Projname.db"); }

// Where the data folder the registry gave came from, for a message.
QString registryOrigin(const QString &dataPath)
{
    // The cases are tried in order, and the first that holds gives the text: no registry file
    // found, a file that could not be read, no DataPath value, or a DataPath without System.
    const QString file = machineRegistry.sourceFile();
    if (file.isEmpty())
        return QStringLiteral("no registry file was found (QUARVEX_REGISTRY, $WINEPREFIX/system.reg, "
                              "~/.wine/system.reg), and the program folder \"%1\" has no System folder")
            .arg(dataPath);
    const QString error = machineRegistry.sourceError();
    if (!error.isEmpty())
        return error;
    if (registryDataPath().isEmpty()) {
        QStringList keys;
        // Every registry view of the system key is listed, joined by " nor in ", so the message
        // names each place that was looked in.
        for (const QString &key : registryViews(QuarvexSystemKey))
            keys << QStringLiteral("HKEY_LOCAL_MACHINE\\") + key;
        return QStringLiteral("the registry file %1 has no value DataPath in %2, and the program folder \"%3\" has "
                              "no System folder")
            .arg(file, keys.join(QStringLiteral(" nor in ")), dataPath);
    }
    return QStringLiteral("DataPath of the registry file %1 is \"%2\", which has no System folder")
        .arg(file, registryDataPath());
}
// Why a title is not in the catalogue, with the titles it may have been meant for.
QString titleNotFoundText(const QString &dataPath, const QString &title)
{
    QString text = QStringLiteral("no project titled \"%1\" in %2").arg(title, catalogueFile(dataPath));
    QStringList titles;
    // If the catalogue cannot be read, titles stays empty and the message is still given, only
    // without suggestions.
    try {
        for (const CatalogueEntry &entry : readCatalogue(dataPath))
            titles << entry.title;
    } catch (const db::DbError &) {
        // the look-up itself reported the catalogue's failure
    }
    // With near {"Hill Street", "Hill St"} the text gains (did you mean "Hill Street" or "Hill
    // St"?).
    const QStringList near = nearWords(title, titles);
    if (!near.isEmpty())
        text += QStringLiteral(" (did you mean \"%1\"?)").arg(near.join(QStringLiteral("\" or \"")));
    return text + QStringLiteral("; 'tocrewmint-cli projects' lists the titles");
}

// The first table the phase list reads that the project's folder lacks; empty when none is missing.
QString missingProjectTable(const QString &projectPath)
{
    QStringList tables = phaseListColumns().keys();
    // Sorting means that when several tables are missing, the alphabetically first one is named,
    // whatever order the column map returns; it is upper-cased only for display.
    std::sort(tables.begin(), tables.end());
    for (const QString &table : tables)
        if (db::findTableFile(projectPath, table).isEmpty())
            return table.toUpper();
    return QString();
}

} // namespace

// Reads every row from first to eof, taking LongName as the title; a failure in prepareCatalogue
// or open escapes as db::DbError.
QVector<CatalogueEntry> readCatalogue(const QString &dataPath)
{
    db::Query catalogue;
    prepareCatalogue(catalogue, dataPath);
    catalogue.open();
    QVector<CatalogueEntry> entries;
    for (catalogue.first(); !catalogue.eof(); catalogue.next())
        entries.append({catalogue.value(QStringLiteral("LongName")).toString(),
                        catalogue.value(QStringLiteral("ShortName")).toString(),
                        catalogue.value(QStringLiteral("Modified")).toDateTime()});
    return entries;
}

// Returns the status so that callers can write "return cliFailure(...)"; callers also pass ExitOk
// for purely informative lines.
int cliFailure(QTextStream &err, int status, const QString &text)
{
    err << cliMessageLine(text) << Qt::endl;
    return status;
}

void startCliSession(CliSession &session, const QString &dataFolder, QTextStream &err)
{
    // A dry run turns the start log off and skips run recovery, since recovery would write to the
    // history.
    session.settings = startupSettings(session.writesNothing ? StartLog::Off : StartLog::On);
    if (!session.writesNothing)
        for (const QString &message : recoverInterruptedRuns(historyFilePath()).messages)
            err << cliMessageLine(message) << Qt::endl;
    QString error;
    // A context error is printed but does not stop the session; the context is used as returned.
    session.context = startupContext(error);
    if (!error.isEmpty())
        err << cliMessageLine(error) << Qt::endl;
    // --data replaces the data path after the context is built; the trailing separator is dropped
    // so that dataPath + "/System" never contains "//".
    if (!dataFolder.isEmpty())
        session.context.dataPath = withoutTrailingSeparator(dataFolder);
}

int checkDataFolder(const CliSession &session, bool givenOnCommandLine, QTextStream &err)
{
    const QString &dataPath = session.context.dataPath;
    if (folderExists(dataPath + QStringLiteral("/System")))
        return ExitOk;
    // Once System is missing, the folder's origin decides the text: --data first (split on whether
    // the folder exists at all), then the environment or config setting, then the registry.
    if (givenOnCommandLine && !folderExists(dataPath))
        return cliFailure(err, ExitNotFound,
                          QStringLiteral("the data folder \"%1\" given with --data does not exist").arg(dataPath));
    if (givenOnCommandLine)
        return cliFailure(
            err, ExitNotFound,
            QStringLiteral("the data folder \"%1\" given with --data has no System folder").arg(dataPath));
    if (!dataSetting().isEmpty())
        return cliFailure(err, ExitNotFound,
                          QStringLiteral("the data folder \"%1\" given with TOCREWMINT_DATA (or the data setting of "
                                         "/etc/tocrewmint.conf) has no System folder")
                              .arg(dataPath));
    return cliFailure(err, ExitNotFound,
                      QStringLiteral("no quarvex data folder: %1; %2").arg(registryOrigin(dataPath), WayOut));
}

// Starts from the grouping's wants and appends each phase-list table's columns to that table's
// entry, so a table both read is listed once with both sets of columns.
db::TableReadScope::ColumnWants phaseListAndGroupingColumns()
{
    db::TableReadScope::ColumnWants wants = groupingTableColumns();
    for (auto it = phaseListColumns().begin(); it != phaseListColumns().end(); ++it)
        wants[it.key()] += it.value();
    return wants;
}

int openProjectPhases(CliSession &session, const QString &title, QVector<PhaseEntry> &phases, QTextStream &err)
{
    const QString &dataPath = session.context.dataPath;
    QString error;
    session.project = openProjectByTitle(title, session.context, session.settings, error);
    if (!error.isEmpty())
        err << cliMessageLine(error) << Qt::endl;
    // Without a project, isProjectHere tells a catalogued title whose folder is gone from a title
    // not in the catalogue; error is cleared first so its report is kept apart from the opening's.
    if (!session.project) {
        error.clear();
        const bool catalogued = isProjectHere(dataPath, title, error);
        if (!error.isEmpty())
            err << cliMessageLine(error) << Qt::endl;
        const QString text = catalogued ? QStringLiteral("project \"%1\" is in %2, but its folder under %3/Projects is "
                                                         "missing")
                                              .arg(title, catalogueFile(dataPath), dataPath)
                                        : titleNotFoundText(dataPath, title);
        return cliFailure(err, ExitNotFound, text);
    }
    // Checked before loading, so a missing table is named instead of surfacing as the loader's
    // error.
    if (const QString table = missingProjectTable(session.project->path); !table.isEmpty())
        return cliFailure(err, ExitNotFound,
                          QStringLiteral("the folder %1 of project \"%2\" has no table %3")
                              .arg(session.project->path, session.project->name, table));
    PhaseLoad load = loadProjectPhases(session.project->path, session.settings.project.donePhases);
    if (!load.ok())
        return cliFailure(err, ExitFailed, load.error);
    // The caller's vector is written only on success, so every failure leaves it as it was.
    phases = load.phases;
    return ExitOk;
}

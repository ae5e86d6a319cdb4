#include "cli/CliProject.h"

#include "cli/CliUi.h"
#include "env/QuarvexRec.h"
#include "env/RegistryReader.h"
#include "export/ExportGrouping.h"
#include "platform/Folders.h"
#include "project/ProjectCatalogue.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"

namespace {
const QString WayOut = QStringLiteral("name the data folder with --data DIR, or a registry file with QUARVEX_REGISTRY");

QString catalogueFile() { return QuarvexRec.DataPath + QStringLiteral("/System/Projname.db"); }

// Where the data folder the registry gave came from, for a message.
QString registryOrigin()
{
    const QString file = machineRegistry.sourceFile();
    if (file.isEmpty())
        return QStringLiteral("no registry file was found (QUARVEX_REGISTRY, $WINEPREFIX/system.reg, "
                              "~/.wine/system.reg), and the program folder \"%1\" has no System folder")
            .arg(QuarvexRec.DataPath);
    const QString error = machineRegistry.sourceError();
    if (!error.isEmpty())
        return error;
    return QStringLiteral("DataPath of the registry file %1 is \"%2\", which has no System folder")
        .arg(file, registryDataPath());
}
} // namespace

int cliFailure(QTextStream &err, int status, const QString &text)
{
    err << cliMessageLine(text) << Qt::endl;
    return status;
}

void startCliSettings(const QString &dataFolder)
{
    setStartupValues();
    if (!dataFolder.isEmpty())
        QuarvexRec.DataPath = withoutTrailingSeparator(dataFolder);
}

int checkDataFolder(bool givenOnCommandLine, QTextStream &err)
{
    if (folderExists(QuarvexRec.DataPath + QStringLiteral("/System")))
        return ExitOk;
    if (givenOnCommandLine)
        return cliFailure(
            err, ExitNotFound,
            QStringLiteral("the data folder \"%1\" given with --data has no System folder").arg(QuarvexRec.DataPath));
    return cliFailure(err, ExitNotFound,
                      QStringLiteral("no quarvex data folder: %1; %2").arg(registryOrigin(), WayOut));
}

db::TableReadScope::ColumnWants phaseListAndGroupingColumns()
{
    db::TableReadScope::ColumnWants wants = groupingTableColumns();
    for (auto it = phaseListColumns().begin(); it != phaseListColumns().end(); ++it)
        wants[it.key()] += it.value();
    return wants;
}

int openProjectPhases(const QString &title, QVector<PhaseEntry> &phases, QTextStream &err)
{
    if (!openProjectByTitle(title)) {
        const QString text = isProjectHere(title)
                                 ? QStringLiteral("project \"%1\" is in %2, but its folder under %3/Projects is "
                                                  "missing")
                                       .arg(title, catalogueFile(), QuarvexRec.DataPath)
                                 : QStringLiteral("no project titled \"%1\" in %2").arg(title, catalogueFile());
        return cliFailure(err, ExitNotFound, text);
    }
    PhaseLoad load = loadProjectPhases(QuarvexRec.ProjectPath, AppRec.donePhases);
    if (!load.ok())
        return cliFailure(err, ExitFailed, load.error);
    phases = load.phases;
    return ExitOk;
}

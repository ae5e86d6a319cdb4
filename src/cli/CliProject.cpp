#include "cli/CliProject.h"

#include "env/QuarvexRec.h"
#include "platform/Folders.h"
#include "project/ProjectOpening.h"
#include "settings/Settings.h"

void startCliSettings(const QString &dataFolder)
{
    SetStartupValues();
    if (!dataFolder.isEmpty())
        QuarvexRec.DataPath = withoutTrailingSeparator(dataFolder);
}

int openProjectPhases(const QString &title, QVector<PhaseEntry> &phases, QTextStream &err)
{
    if (!openProjectByTitle(title)) {
        err << "Project not found: \"" << title << "\" in " << QuarvexRec.DataPath
            << "/System (or its folder is missing)" << Qt::endl;
        return ExitNotFound;
    }
    PhaseLoad load = loadProjectPhases(QuarvexRec.ProjectPath, AppRec.MRU_PHASE);
    if (!load.ok()) {
        err << load.error.simplified() << Qt::endl;
        return ExitFailed;
    }
    phases = load.phases;
    return ExitOk;
}

#include "project/ProjectOpening.h"

#include "db/DbError.h"
#include "env/QuarvexRec.h"
#include "settings/Settings.h"

void takeOpenProject(const TOpenRec &rec)
{
    QuarvexRec.ProjectName = rec.LongName;
    QuarvexRec.ProjectPath = rec.ProjectPath;
    QuarvexRec.ProjectShort = rec.ShortName;
    QuarvexRec.ProjectOpen = true;
    ReadProjectSettings(rec.ShortName);
}

bool openProjectByTitle(const QString &title)
{
    TOpenRec rec;
    GetProject(title, rec);
    if (!rec.Found)
        return false;
    takeOpenProject(rec);
    return true;
}

PhaseLoad loadProjectPhases(const QString &projectPath, const QStringList &mruPhase)
{
    PhaseLoad load;
    try {
        FillPhaseEntries(projectPath, QStringLiteral("Link_Phs"), load.phases);
    } catch (const db::DbError &e) {
        load.error = e.message();
    }
    MarkDonePhases(load.phases, mruPhase);
    return load;
}

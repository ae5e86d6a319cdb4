#include "project/ProjectOpening.h"

#include "env/QuarvexRec.h"
#include "settings/Settings.h"

void takeOpenProject(const TOpenRec &rec)
{
    QuarvexRec.ProjectName = rec.LongName;
    QuarvexRec.ProjectPath = rec.ProjectPath;
    QuarvexRec.ProjectShort = rec.ShortName;
    QuarvexRec.ProjectOpen = true;
    readProjectSettings(rec.ShortName);
}

bool openProjectByTitle(const QString &title)
{
    TOpenRec rec;
    getProject(title, rec);
    if (!rec.Found)
        return false;
    takeOpenProject(rec);
    return true;
}

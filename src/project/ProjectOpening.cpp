/*
 * Turns the catalogue's hand-back record into the open project. The settings first take the
 * project's section, then the name, path and short name come from the record, and the labels from
 * the context.
 */
#include "project/ProjectOpening.h"

#include "settings/Settings.h"

ProjectContext openProject(const TOpenRec &rec, const QuarvexContext &context, AppSettings &settings)
{
    readProjectSettings(settings, rec.ShortName);
    return {rec.LongName, rec.ProjectPath, rec.ShortName, context.labels};
}

std::optional<ProjectContext> openProjectByTitle(const QString &title, const QuarvexContext &context,
                                                 AppSettings &settings, QString &error)
{
    TOpenRec rec;
    error = getProject(context.dataPath, title, rec);
    // Found is false both when no title matched and when the catalogue failed; only the latter
    // leaves error non-empty.
    if (!rec.Found)
        return std::nullopt;
    return openProject(rec, context, settings);
}

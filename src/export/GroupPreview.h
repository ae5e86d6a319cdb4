#pragma once

#include "export/ExportQueries.h"

#include <QString>
#include <QStringList>

// The groups a grouping level gives in a project, as the preferences preview
// lists them: one line "<export code> - <name>" per library, category or item.

struct GroupPreview {
    QStringList lines;
    QString error; // "Open error \r\n" + the engine's message; empty when the query ran
};

// The statement lines of the preview query for a level (0 library, 1 category,
// 2 single item); empty for any other level.
QStringList groupPreviewQuery(GroupKind kind, int level);

// Runs the preview query in the project folder. An unknown level gives no
// lines. Tables already loaded by the engine are reused, so switching levels
// does not read the project again.
GroupPreview loadGroupPreview(GroupKind kind, int level, const QString &projectFolder);

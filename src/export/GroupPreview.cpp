/*
 * Lists the export code and name of each library, category or single item of a project for a
 * grouping level. groupPreviewQuery picks the SQL by level: levels 0 and 1 filter libraries by
 * level "1" for tasks and "6" otherwise. Level 2 reads L0/L1 products for tasks or materials by
 * SKU. loadGroupPreview runs it in the project folder and turns an engine error into the preview's
 * error text.
 */
#include "export/GroupPreview.h"

#include "paradox/DbError.h"
#include "sql/Query.h"

namespace {
// Labour libraries have level 1, material libraries level 6.
QString libraryLevel(GroupKind kind) { return kind == GroupKind::Tasks ? QStringLiteral("1") : QStringLiteral("6"); }
} // namespace

QStringList groupPreviewQuery(GroupKind kind, int level)
{
    switch (level) {
    case 0:
        return {QStringLiteral("SELECT L.Export, L.Name FROM Prod_Lib AS L WHERE Lib_level=") + libraryLevel(kind) +
                QStringLiteral(" ORDER BY Export, Name")};
    case 1:
        return {QStringLiteral("SELECT C.Export, C.Name FROM Prod_Lib AS L JOIN Prod_Cat AS C ON "
                               "(Prod_Lib.Link_Lib=Prod_cat.Link_Lib) WHERE Lib_level=") +
                libraryLevel(kind) + QStringLiteral(" ORDER BY C.Export, C.Name")};
    case 2:
        if (kind == GroupKind::Tasks)
            return {QStringLiteral("SELECT P.Export, P.Desct AS Name FROM Product AS P WHERE "
                                   "(P.Type=\"L0\")OR(P.Type=\"L1\") ORDER BY Export, Name")};
        // Any kind other than Tasks reads the Material table, with SKU named Export so both
        // level-2 queries give the same columns.
        return {QStringLiteral("SELECT M.SKU As Export, M.Desct AS Name FROM Material AS M ORDER BY Export, Name")};
    default: return {};
    }
}

GroupPreview loadGroupPreview(GroupKind kind, int level, const QString &projectFolder)
{
    GroupPreview preview;
    const QStringList sql = groupPreviewQuery(kind, level);
    // An unknown level returns an empty preview without opening the engine.
    if (sql.isEmpty())
        return preview;
    db::Query query;
    query.setDatabaseName(projectFolder);
    query.setSql(sql);
    try {
        query.open();
        const int exportField = query.fieldIndex(QStringLiteral("Export"));
        const int nameField = query.fieldIndex(QStringLiteral("Name"));
        for (query.first(); !query.eof(); query.next())
            preview.lines << query.value(exportField).toString() + QStringLiteral(" - ") +
                                 query.value(nameField).toString();
    } catch (const db::DbError &error) {
        // Lines read before the error stay in the preview alongside the error.
        preview.error = QStringLiteral("Open error \r\n") + error.message();
    }
    // Runs after the catch, so the query is closed on success and on error.
    query.close();
    return preview;
}

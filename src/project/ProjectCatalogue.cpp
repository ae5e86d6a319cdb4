#include "project/ProjectCatalogue.h"

#include "env/DebugLog.h"
#include "paradox/DbError.h"
#include "platform/Folders.h"
#include "sql/Query.h"

namespace {

QString catalogueFolder(const QString &dataPath) { return dataPath + QStringLiteral("/System"); }

// Logs a failure and gives its text for the user.
QString logged(const QString &text)
{
    debugLog(text);
    return text;
}

// Opens the catalogue and moves to the title; false when it is not there.
bool locateTitle(db::Query &query, const QString &dataPath, const QString &title)
{
    prepareCatalogue(query, dataPath);
    query.open();
    return query.locate(QStringLiteral("LongName"), title, Qt::CaseInsensitive);
}

} // namespace

void clearOpenRec(TOpenRec &rec) { rec = TOpenRec(); }

QStringList catalogueSql() { return {QStringLiteral("Select * from Projname where not(Projname.reservedlibrary =1)")}; }

db::FieldList catalogueFields()
{
    using db::FieldType;
    return {{QStringLiteral("LongName"), FieldType::Alpha, 40},
            {QStringLiteral("ShortName"), FieldType::Alpha, 40},
            {QStringLiteral("Modified"), FieldType::Timestamp, 8},
            {QStringLiteral("Password"), FieldType::Alpha, 10},
            {QStringLiteral("ReservedLibrary"), FieldType::Short, 2}};
}

void prepareCatalogue(db::Query &query, const QString &dataPath)
{
    query.close();
    query.setDatabaseName(catalogueFolder(dataPath));
    query.setSql(catalogueSql());
    query.requireFields(catalogueFields());
}

void getProjectData(const db::Query &query, const QString &dataPath, TOpenRec &rec)
{
    clearOpenRec(rec);
    if (!query.isOpen() || query.eof())
        return;
    const QString shortName = query.value(QStringLiteral("ShortName")).toString();
    const QString folder = dataPath + QStringLiteral("/Projects/") + shortName;
    if (shortName.isEmpty() || !folderExists(folder))
        return;
    rec.Found = true;
    rec.ProjectPath = folder;
    rec.ShortName = shortName;
    rec.LongName = query.value(QStringLiteral("LongName")).toString();
}

QString getProject(const QString &dataPath, const QString &title, TOpenRec &rec)
{
    db::Query query;
    try {
        if (locateTitle(query, dataPath, title))
            getProjectData(query, dataPath, rec);
        else
            clearOpenRec(rec);
        query.close();
    } catch (const db::DbError &e) {
        return logged(QStringLiteral("Error - GetProject ") + title + QStringLiteral("\r\n") + query.databaseName() +
                      QStringLiteral("\r\n") + e.message());
    }
    return QString();
}

bool isProjectHere(const QString &dataPath, const QString &title, QString &error)
{
    db::Query query;
    try {
        const bool found = locateTitle(query, dataPath, title);
        query.close();
        return found;
    } catch (const db::DbError &e) {
        error = logged(QStringLiteral("Error - IsProjectHere ") + title + QStringLiteral("\r\n") +
                       query.databaseName() + QStringLiteral("\r\n") + e.message());
        return false;
    }
}

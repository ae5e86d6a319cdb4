/*
 * Looks a project title up in the Projname catalogue under DataPath/System and turns the match
 * into an open record. Each look-up first reads the Paradox table file directly with
 * findTitleInTable. It falls back to the SQL query only when that gives nullopt: no file, a read
 * error, or fields unlike catalogueFields(). Both paths skip reserved-library rows and compare
 * titles with case ignored. fillOpenRec then keeps a match only when DataPath/Projects/<ShortName>
 * exists, and query errors are caught as DbError, logged and handed back as text.
 */
#include "project/ProjectCatalogue.h"

#include "env/DebugLog.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableFiles.h"
#include "platform/Folders.h"
#include "sql/Query.h"

#include <algorithm>

namespace {

// The direct table read and the query both use this folder, so they look at the same Projname.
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
    // locate moves to the first row whose LongName equals the title with case ignored;
    // getProjectData then reads the row the query stands on.
    return query.locate(QStringLiteral("LongName"), title, Qt::CaseInsensitive);
}

// The position of each catalogue field in the table's fields, in catalogueFields() order; empty
// when one is missing or of another type or size than the query requires.
QVector<int> catalogueFieldPositions(const db::FieldList &fields)
{
    // Positions follow catalogueFields() order, not table order. If a table lists ReservedLibrary
    // first, positions[4] is 0.
    QVector<int> positions;
    for (const db::FieldDef &want : catalogueFields()) {
        const auto have = std::find_if(fields.begin(), fields.end(), [&want](const db::FieldDef &field) {
            return field.name.compare(want.name, Qt::CaseInsensitive) == 0;
        });
        // Size is compared only for Alpha fields, so a Timestamp or Short of another size still
        // passes. A ShortName of size 20 instead of 40 gives the empty result, and the caller
        // falls back to the query.
        if (have == fields.end() || have->type != want.type ||
            (want.type == db::FieldType::Alpha && have->size != want.size))
            return {};
        positions << int(have - fields.begin());
    }
    return positions;
}

// Fills rec with the entry when that project's folder exists; empties it otherwise.
void fillOpenRec(const QString &dataPath, const CatalogueMatch &entry, TOpenRec &rec)
{
    // Clearing first means every early return leaves an empty record rather than a stale one.
    clearOpenRec(rec);
    const QString folder = dataPath + QStringLiteral("/Projects/") + entry.shortName;
    // An empty short name would make the folder DataPath/Projects/ itself, which would pass
    // folderExists, so it is rejected on its own.
    if (!entry.found || entry.shortName.isEmpty() || !folderExists(folder))
        return;
    rec.Found = true;
    rec.ProjectPath = folder;
    rec.ShortName = entry.shortName;
    rec.LongName = entry.longName;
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
    CatalogueMatch entry;
    // A closed query, or one at eof after opening, means no row was located.
    entry.found = query.isOpen() && !query.eof();
    if (entry.found) {
        entry.longName = query.value(QStringLiteral("LongName")).toString();
        entry.shortName = query.value(QStringLiteral("ShortName")).toString();
    }
    fillOpenRec(dataPath, entry, rec);
}

// A blank ReservedLibrary is no reserved library: the query takes such rows too.
std::optional<CatalogueMatch> findTitleInTable(const QString &dataPath, const QString &title)
{
    const QString path = db::findTableFile(catalogueFolder(dataPath), QStringLiteral("Projname"));
    if (path.isEmpty())
        return std::nullopt;
    db::TableData table;
    try {
        table = db::readParadoxTable(path);
    } catch (const db::DbError &) {
        return std::nullopt;
    }
    const QVector<int> at = catalogueFieldPositions(table.fields);
    if (at.isEmpty())
        return std::nullopt;
    // Indices 0, 1 and 4 are LongName, ShortName and ReservedLibrary in catalogueFields() order.
    const int longName = at[0], shortName = at[1], reserved = at[4];
    for (const QVector<QVariant> &record : std::as_const(table.records)) {
        // A row with a null LongName is skipped before the comparison, so its empty text never
        // matches an empty title.
        if ((!record[reserved].isNull() && record[reserved].toInt() == 1) || record[longName].isNull())
            continue;
        if (record[longName].toString().compare(title, Qt::CaseInsensitive) == 0)
            return CatalogueMatch{true, record[longName].toString(), record[shortName].toString()};
    }
    // found is false here: the table was read as the query expects and holds no such title, so
    // callers take this as final and run no query.
    return CatalogueMatch{};
}

QString getProject(const QString &dataPath, const QString &title, TOpenRec &rec)
{
    // Any answer from the table, found or not, ends the look-up; only nullopt reaches the query.
    if (const std::optional<CatalogueMatch> entry = findTitleInTable(dataPath, title)) {
        fillOpenRec(dataPath, *entry, rec);
        return QString();
    }
    db::Query query;
    try {
        if (locateTitle(query, dataPath, title))
            getProjectData(query, dataPath, rec);
        else
            clearOpenRec(rec);
        query.close();
    } catch (const db::DbError &e) {
        // The message joins the title, the folder the query was pointed at and the database error
        // with CRLF.
        return logged(QStringLiteral("Error - GetProject ") + title + QStringLiteral("\r\n") + query.databaseName() +
                      QStringLiteral("\r\n") + e.message());
    }
    return QString();
}

bool isProjectHere(const QString &dataPath, const QString &title, QString &error)
{
    if (const std::optional<CatalogueMatch> entry = findTitleInTable(dataPath, title))
        return entry->found;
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

#pragma once

#include "paradox/FieldType.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Query;
}

// The quarvex project catalogue ("Projname" in DataPath/System) and the
// look-ups by title that the program makes without showing the open dialog.

// The open dialog's hand-back record.
struct TOpenRec {
    bool Found = false;
    QString ProjectPath; // DataPath + "/Projects/" + ShortName
    QString ShortName;
    QString LongName;
};

void clearOpenRec(TOpenRec &rec);

// "Select * from Projname where not(Projname.reservedlibrary =1)"
QStringList catalogueSql();

// The columns the catalogue must have, with their types.
db::FieldList catalogueFields();

// Points the query at the catalogue of dataPath with its fixed field list (not opened).
void prepareCatalogue(db::Query &query, const QString &dataPath);

// Fills rec from the query's current row when that project's folder exists; empties it otherwise.
void getProjectData(const db::Query &query, const QString &dataPath, TOpenRec &rec);

// A title's entry in the catalogue.
struct CatalogueMatch {
    bool found = false;
    QString longName;
    QString shortName;
};

// The entry of the title (case ignored) as the catalogue's query locates it: the first row, in
// table order, that is not a reserved library. Read straight from the table, far quicker than the
// query for one look-up; nullopt when the table is not one the query reads as it expects (none,
// unreadable, or other fields), which leaves the query to report why.
std::optional<CatalogueMatch> findTitleInTable(const QString &dataPath, const QString &title);

// Looks the title up (case ignored) in the catalogue of dataPath and
// fills rec. A failure is logged and its text comes back (empty when none); rec
// then keeps its content.
QString getProject(const QString &dataPath, const QString &title, TOpenRec &rec);

// True when the catalogue of dataPath holds the title (case ignored).
// A failure is logged, its text put in error, and gives false.
bool isProjectHere(const QString &dataPath, const QString &title, QString &error);

#pragma once

#include "paradox/FieldType.h"
#include "paradox/TableIndex.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The rules of the sortable grid that need no widget: which fields sort, the rewrite of a
// query's ORDER BY, the name and choice of a table's sort index, the stretch of the last
// column and the place of the title arrow.

// False for the field types an order cannot be built on: BCD, memo, blob, graphic.
bool isSortableType(db::FieldType type);

// The statement of sqlLines with fieldName made the first sort key of its ORDER BY
// (appended when there is none), as one line. Every word of the statement is followed by
// one blank and every comma stands as ", "; earlier sort keys stay behind the new one with
// their directions, and an earlier occurrence of fieldName (any letter case, also with a
// trailing ";") is removed with its direction and one comma.
QString sortedSql(const QStringList &sqlLines, const QString &fieldName, bool ascending);

// The name of the index that sorts a table by the fields (names separated by ";"):
// "SG", "_" and the 1-based number of each field in tableFields (nothing for an unknown
// name), "_NC" or "_C", "_D" or "_A"; cut to 25 characters when linked, else to 10.
QString sortIndexName(const QString &fields, const db::FieldList &tableFields, db::IndexOptions options,
                      bool linked = false);

struct UsableIndex {
    std::optional<db::IndexDef> named;  // the definition called name, usable or not
    std::optional<db::IndexDef> usable; // the first definition that gives the order wanted
};

// Walks the definitions in order. One is usable when its fields are `fields` or begin with
// them, it has every option wanted, and it is neither descending nor case-insensitive
// unless that is wanted; primary and unique do not matter. Names and fields compare without case.
UsableIndex findUsableIndex(const QString &name, const QString &fields, db::IndexOptions options,
                            const db::IndexDefs &defs);

// The stretch of the last column. Grid columns are the indicator (when shown) and the data
// columns; V is the number of fully visible data columns.
struct FillLayout {
    int gridWidth = 0; // the control's outer width
    bool indicator = false;
    int indicatorWidth = 0;
    bool colLines = false;
    bool scrollBarShown = false;
    QStringList fields;   // field name of each data column
    QVector<int> widths;  // width of each data column
    int fullyVisible = 0; // V
};
struct FillState {
    QString columnName;  // field of the column last stretched
    int columnWidth = 0; // its width before it was first stretched
};
// Returns the new data-column widths and updates state; widths are unchanged when the
// columns do not qualify for the stretch.
QVector<int> fillFullWidth(const FillLayout &layout, FillState &state);

// Top-left corner of the title arrow in a title cell: 4 pixels left of the right edge,
// centred vertically (truncated toward zero).
QPoint sortArrowPosition(const QRect &cell, const QSize &image);

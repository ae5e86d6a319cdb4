#pragma once

// The line items of the ticked phases as the main window's grid lists them:
// the statement, the labour sums of the status bar and the column widths.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// qryItems: every line item of the project with its phase, location, product and unit.
QStringList itemsSql();

// The rows of itemsSql(), in its order and with its columns (fieldNames()), as the grid lists them.
struct LineItemRows {
    enum Field { Phase, Location, Quantity, Product, Uom, Labour1, Labour2, QuarvexId, PhaseId };
    static QStringList fieldNames();
    QVector<QVector<QVariant>> rows;
};

// Every line item of the project, as itemsSql() gives them: read from the table files straight
// when they have the columns it joins, else by the statement on SQLite. Throws db::DbError.
LineItemRows readLineItems(const QString &projectPath);

// The positions of the rows of these phases (decimal Link_Phs), in order.
QVector<int> rowsOfPhases(const LineItemRows &items, const QStringList &phaseIds);

struct LabourSums {
    int rows = 0;
    double labour1 = 0; // LabQty1, blanks as 0
    double labour2 = 0; // LabQty2
};

LabourSums sumLabour(const LineItemRows &items, const QVector<int> &rows);

// "<rows> Line items <Labor1>=<sum 0.00>; <Labor2>=<sum 0.00>".
QString itemsStatusText(const LabourSums &sums, const QString &labor1, const QString &labor2);

// A grid column as it is fitted: a numeric column keeps the width of its widest value; a text
// column starts at its width in characters and gives or takes what the grid's width asks.
struct ColumnFit {
    int width = 0; // numeric: the widest value's; text: the starting width
    int title = 0; // the title's width
    bool numeric = false;
};

// The column widths after fitting: each raised to its title width, then the difference to the
// available width spread evenly over the text columns (the remainder of a widening is left
// over, a narrowing rounds up). A narrowed text column stops at its title; a numeric column
// never narrows, so a grid too narrow for all of them scrolls instead of cutting a number.
QVector<int> fittedColumnWidths(const QVector<ColumnFit> &columns, int available, bool columnLines);

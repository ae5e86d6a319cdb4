#pragma once

// The line items of the ticked phases as the main window's grid lists them:
// the statement, the labour sums of the status bar and the column widths.

#include <QString>
#include <QStringList>
#include <QVector>

namespace db {
class Query;
}

// qryItems: every line item of the project with its phase, location, product and unit.
QStringList itemsSql();

struct LabourSums {
    int rows = 0;
    double labour1 = 0; // LabQty1, blanks as 0
    double labour2 = 0; // LabQty2
};

// Walks the visible rows of the open query once and goes back to its first row.
LabourSums sumLabour(db::Query &items);

// "<rows> Line items <Labor1>=<sum 0.00>; <Labor2>=<sum 0.00>".
QString itemsStatusText(const LabourSums &sums, const QString &labor1, const QString &labor2);

// The column widths after fitting: each raised to its title width, then the
// difference to the available width spread evenly (the remainder of a
// widening is left over, a narrowing rounds up).
QVector<int> fittedColumnWidths(const QVector<int> &widths, const QVector<int> &titleWidths, int available,
                                bool columnLines);

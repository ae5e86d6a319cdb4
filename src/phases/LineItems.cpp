#include "phases/LineItems.h"

#include "platform/LocaleFormat.h"
#include "sql/Query.h"

#include <algorithm>

QStringList itemsSql()
{
    return {QStringLiteral("SELECT DISTINCT d2.Name AS PHASE, d3.Name AS LOCATION, d1.Qty AS Quantity, d4.Desct AS "
                           "Product,  d5.Name AS UOM, d1.LabQty1, d1.LabQty2,"),
            QStringLiteral("d1.Link_QuarvexPrd AS QuarvexID, d1.Link_Phs as PhaseID"),
            QStringLiteral("FROM \"qvex_prd.db\" d1, \"phase.db\" d2, \"Location.db\" d3, \"product.db\" d4, "
                           "\"uom.db\" d5"),
            QStringLiteral("WHERE (d1.Link_Phs = d2.Link_PHS)"),
            QStringLiteral("AND (d1.Link_loc = d3.Link_loc)"),
            QStringLiteral("AND (d1.Link_prod = d4.Link_prod)"),
            QStringLiteral("AND (d4.Link_Uom = d5.Link_UOM)"),
            QStringLiteral("ORDER BY d2.Name, d3.Name, d1.Link_QuarvexPrd")};
}

LabourSums sumLabour(db::Query &items)
{
    LabourSums sums;
    sums.rows = items.recordCount();
    const int first = items.fieldIndex(QStringLiteral("LabQty1"));
    const int second = items.fieldIndex(QStringLiteral("LabQty2"));
    for (int row = 0; row < sums.rows; ++row) {
        sums.labour1 += items.valueAt(row, first).toDouble();
        sums.labour2 += items.valueAt(row, second).toDouble();
    }
    items.first();
    return sums;
}

QString itemsStatusText(const LabourSums &sums, const QString &labor1, const QString &labor2)
{
    return QString::number(sums.rows) + QStringLiteral(" Line items ") + labor1 + QLatin1Char('=') +
           sumText(sums.labour1) + QStringLiteral("; ") + labor2 + QLatin1Char('=') + sumText(sums.labour2);
}

QVector<int> fittedColumnWidths(const QVector<int> &widths, const QVector<int> &titleWidths, int available,
                                bool columnLines)
{
    const int n = int(widths.size());
    if (n == 0)
        return widths;
    QVector<int> fitted(n);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        fitted[i] = std::max(widths.at(i), titleWidths.value(i));
        total += fitted.at(i);
    }
    if (columnLines)
        total += n;
    int change = 0;
    if (available > total)
        change = (available - total) / n;
    else if (available < total)
        change = -((total - available) / n + ((total - available) % n ? 1 : 0));
    for (int &width : fitted)
        width += change;
    return fitted;
}

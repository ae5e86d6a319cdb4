#pragma once

// The line items of the ticked phases as the main window's grid lists them:
// the statement, the labour sums of the status bar and the column widths.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// qryItems: every line item of the project with its phase, location, product and unit.
QStringList itemsSql();

// The rows of itemsSql(), in its order and with its columns (fieldNames()), as the grid lists them.
// A cell is made when it is asked for: 100,000 rows made at once would take 30 MB.
class LineItemRows {
public:
    enum Field { Phase, Location, Quantity, Product, Uom, Labour1, Labour2, QuarvexId, PhaseId };
    static QStringList fieldNames();

    // Where the cells come from: the table files' columns, or the statement's rows.
    class Source {
    public:
        virtual ~Source() = default;
        virtual int rowCount() const = 0;
        virtual QVariant value(int row, Field field) const = 0;
    };

    LineItemRows() = default;
    explicit LineItemRows(std::shared_ptr<const Source> source) : m_source(std::move(source)) {}
    int size() const { return m_source ? m_source->rowCount() : 0; }
    QVariant value(int row, Field field) const { return m_source->value(row, field); }
    // Every cell of the row, in field order.
    QVector<QVariant> row(int row) const;

private:
    std::shared_ptr<const Source> m_source;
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

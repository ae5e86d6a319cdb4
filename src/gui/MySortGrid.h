#pragma once

#include "project/GridSort.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace db {
class DatasetModel;
class Query;
class Table;
} // namespace db

// Colours of one cell; an invalid colour keeps the grid's own.
struct CellColors {
    QColor text;
    QColor background;
};
// Asked for every cell painted: the column's field, whether the cell is highlighted (its
// row is selected) and the row's index among the rows in view (0 = the top one).
using CellColorHook = std::function<CellColors(const QString &field, bool highlighted, int rowInView)>;

// A grid over a db::DatasetModel whose column titles sort the dataset: a query has its
// ORDER BY rewritten and is reopened, a table gets (or reuses) an index on the column.
// A second click on the same title reverses the order; the sorted title shows an arrow.
// The grid's current row is the dataset's current record.
class TMySortGrid : public QTableView {
    Q_OBJECT
public:
    explicit TMySortGrid(QWidget *parent = nullptr);
    ~TMySortGrid() override;

    // Binds a db::DatasetModel (any other model is shown but never sorted) and sizes the
    // columns from their display widths.
    void setModel(QAbstractItemModel *model) override;
    db::DatasetModel *datasetModel() const;

    bool defaultSortAscending() const { return m_defaultSortAscending; }
    void setDefaultSortAscending(bool on) { m_defaultSortAscending = on; }
    bool fillsFullWidth() const { return m_fillFullWidth; }
    void setFillFullWidth(bool on);
    void setCellColorHook(CellColorHook hook);
    const CellColorHook &cellColorHook() const { return m_cellColors; }

    // A click on the title of the column that shows fieldName; ignored while one is handled.
    void titleButtonClick(const QString &fieldName);
    // Sorts by a data column (0-based); true when the dataset is now in that order. A failure
    // of the engine is shown (Ui) and gives false.
    bool sortByColumn(int column, bool ascending);

    // The dataset is back in its own order (its statement was set afresh): no title shows an
    // arrow, and the next click on a title sorts as a first click does.
    void forgetSort();

    bool sortBusy() const { return m_sortBusy; }
    const QString &lastSortField() const { return m_lastSortField; }
    bool lastSortAscending() const { return m_lastSortAscending; }
    int sortedColumn() const { return m_sortedColumn; } // -1 before any sort, -300 after a refused one
    bool sortedDescending() const { return m_sortedDescending; }
    const QStringList &savedSql() const { return m_savedSql; }

    // Selects the dataset's current record (after the caller moved it, e.g. by a locate).
    void showCurrentRecord();
    // Sets the scroll bar and stretches the last column; run on every change of size, rows or widths.
    void fitToData();

    // The two title arrows: 0 ascending (up), 1 descending (down), 10 x 9 pixels.
    static QPixmap sortGlyph(bool descending);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool sortQuery(db::Query &query, const QString &fieldName, bool ascending);
    bool sortTable(db::Table &table, const QString &fieldName, bool ascending);
    bool isSortable(int column) const;
    void showScrollBarWhenNeeded();
    void stretchLastColumn();
    void onModelReset();

    QPointer<db::DatasetModel> m_model; // a model may go before the grid
    bool m_sortBusy = false;
    bool m_fitting = false;
    FillState m_fill;
    bool m_lastSortAscending = false;
    int m_sortedColumn = -1;
    bool m_sortedDescending = false;
    QString m_lastSortField;
    QStringList m_savedSql;
    bool m_defaultSortAscending = true;
    bool m_fillFullWidth = false;
    int m_wheelDelta = 0;
    CellColorHook m_cellColors;
};

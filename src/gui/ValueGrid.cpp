#include "gui/ValueGrid.h"

#include "gui/GridLook.h"

#include <QAbstractTableModel>
#include <QHeaderView>

#include <algorithm>
#include <numeric>

namespace {

// Rows given as lists of values.
class ListRows : public GridRows {
public:
    ListRows(const QVector<QVariantList> &rows, const QVector<QColor> &backgrounds)
        : m_rows(rows), m_backgrounds(backgrounds)
    {
    }
    int count() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override { return m_rows.at(row).value(column); }
    QColor background(int row) const override { return m_backgrounds.value(row); }

private:
    QVector<QVariantList> m_rows;
    QVector<QColor> m_backgrounds;
};

} // namespace

// The rows as given, shown through an order that a sort rearranges: sorting and letting go
// of any number of rows stay quick, whatever order they were left in.
class ValueRows : public QAbstractTableModel {
public:
    ValueRows(const QStringList &titles, QObject *parent) : QAbstractTableModel(parent), m_titles(titles) {}

    void setRows(std::unique_ptr<const GridRows> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_order.resize(m_rows->count());
        std::iota(m_order.begin(), m_order.end(), 0);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_order.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        const int row = m_order.at(index.row());
        if (role == Qt::DisplayRole)
            return m_rows->value(row, index.column());
        if (role == Qt::BackgroundRole) {
            const QColor background = m_rows->background(row);
            return background.isValid() ? QVariant(QBrush(background)) : QVariant();
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_titles.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    // Stable, as a click on a title sorts: rows of equal values keep their order. The column's
    // values are asked for once, not at each comparison.
    void sort(int column, Qt::SortOrder order) override
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QVector<int> rowsBefore;
        for (const QModelIndex &index : before)
            rowsBefore << m_order.at(index.row());
        QVector<QVariant> values(m_rows->count());
        for (int row = 0; row < values.size(); ++row)
            values[row] = m_rows->value(row, column);
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? lessThan(values.at(a), values.at(b))
                                               : lessThan(values.at(b), values.at(a));
        });
        QVector<int> position(m_order.size());
        for (int i = 0; i < m_order.size(); ++i)
            position[m_order.at(i)] = i;
        QModelIndexList after;
        for (int i = 0; i < before.size(); ++i)
            after << index(position.at(rowsBefore.at(i)), before.at(i).column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    // Numbers as numbers, dates as dates; a blank before any value; values of kinds that do
    // not compare, by their texts.
    static bool lessThan(const QVariant &a, const QVariant &b)
    {
        if (!a.isValid() || !b.isValid())
            return !a.isValid() && b.isValid();
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Unordered)
            return a.toString() < b.toString();
        return order == QPartialOrdering::Less;
    }

    QStringList m_titles;
    std::unique_ptr<const GridRows> m_rows = std::make_unique<ListRows>(QVector<QVariantList>(), QVector<QColor>());
    QVector<int> m_order; // the row shown at each position
};

TValueGrid::TValueGrid(const QStringList &titles, QWidget *parent)
    : QTableView(parent), m_model(new ValueRows(titles, this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(false);
    setOneLineRows(*this); // a name longer than its column is cut, not wrapped into a taller row
    verticalHeader()->hide();
}

void TValueGrid::showRows(const QVector<QVariantList> &rows, const QVector<QColor> &backgrounds)
{
    showRows(std::make_unique<ListRows>(rows, backgrounds));
}

void TValueGrid::showRows(std::unique_ptr<const GridRows> rows)
{
    m_model->setRows(std::move(rows));
    resizeColumnsToContents();
}

int TValueGrid::rowCount() const { return m_model->rowCount(); }

QString TValueGrid::text(int row, int column) const { return m_model->index(row, column).data().toString(); }

QColor TValueGrid::background(int row) const
{
    return m_model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
}

#include "gui/LineItemsPanel.h"

#include "gui/GridLook.h"

#include <QAbstractTableModel>
#include <QStyle>

#include <iterator>

namespace {

struct ItemColumn {
    LineItemRows::Field field;
    const char *title;
    int width; // in characters
};

const ItemColumn itemColumns[] = {{LineItemRows::Phase, "PHASE", 15},        {LineItemRows::Location, "LOCATION", 30},
                                  {LineItemRows::QuarvexId, "QuarvexID", 8}, {LineItemRows::Quantity, "Quantity", 8},
                                  {LineItemRows::Product, "Product", 20},    {LineItemRows::Uom, "UOM", 20}};
constexpr int itemColumnCount = int(std::size(itemColumns));

} // namespace

// The rows of the ticked phases among the items read, in their order.
class LineItemsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void show(const LineItemRows *items, QVector<int> rows)
    {
        beginResetModel();
        m_items = items;
        m_rows = std::move(rows);
        endResetModel();
    }
    const QVector<int> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_items ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : itemColumnCount;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return m_items->rows.at(m_rows.at(index.row())).at(itemColumns[index.column()].field);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= itemColumnCount)
            return {};
        return QString::fromLatin1(itemColumns[section].title);
    }

private:
    const LineItemRows *m_items = nullptr;
    QVector<int> m_rows;
};

TLineItemsPanel::TLineItemsPanel(QWidget *parent) : QTableView(parent), m_model(new LineItemsModel(this))
{
    setObjectName(QStringLiteral("DBGridItems"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false); // Tab goes on to the next control; the arrows move in the grid
    setOneLineRows(*this);
}

TLineItemsPanel::~TLineItemsPanel() = default;

void TLineItemsPanel::hideItems()
{
    setModel(nullptr);
    m_model->show(nullptr, {});
}

void TLineItemsPanel::closeItems()
{
    hideItems();
    m_items = LineItemRows();
    m_projectPath.clear();
}

void TLineItemsPanel::loadItems(const QString &projectPath)
{
    if (m_projectPath == projectPath)
        return;
    closeItems();
    m_items = readLineItems(projectPath);
    m_projectPath = projectPath;
}

LabourSums TLineItemsPanel::showItems(const QString &projectPath, const QStringList &phaseIds)
{
    loadItems(projectPath);
    m_model->show(&m_items, rowsOfPhases(m_items, phaseIds));
    if (model() != m_model) {
        setModel(m_model);
        sizeColumns();
    }
    return sumLabour(m_items, m_model->rows());
}

void TLineItemsPanel::sizeColumns()
{
    for (int column = 0; column < itemColumnCount; ++column)
        setColumnWidth(column, characterColumnWidth(*this, itemColumns[column].width));
}

void TLineItemsPanel::adjustColumnWidths()
{
    const QAbstractItemModel *items = model();
    const int n = items ? items->columnCount() : 0;
    if (n == 0)
        return;
    QVector<int> widths, titles;
    for (int i = 0; i < n; ++i) {
        widths << columnWidth(i);
        titles << fontMetrics().horizontalAdvance(items->headerData(i, Qt::Horizontal).toString()) + 8;
    }
    // Indicator column, column lines and a single 3-D border, as the grid is drawn.
    const int available = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 16;
    const QVector<int> fitted = fittedColumnWidths(widths, titles, available, showGrid());
    for (int i = 0; i < n; ++i)
        setColumnWidth(i, std::max(1, fitted.at(i)));
}

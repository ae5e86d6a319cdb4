#include "gui/LineItemsPanel.h"

#include "gui/GridLook.h"
#include "sql/DatasetModel.h"
#include "sql/Query.h"

#include <QStyle>

namespace {

const QVector<db::DatasetModel::Column> itemColumns = {{QStringLiteral("PHASE"), QStringLiteral("PHASE"), 15},
                                                       {QStringLiteral("LOCATION"), QStringLiteral("LOCATION"), 30},
                                                       {QStringLiteral("QuarvexID"), QStringLiteral("QuarvexID"), 8},
                                                       {QStringLiteral("Quantity"), QStringLiteral("Quantity"), 8},
                                                       {QStringLiteral("Product"), QStringLiteral("Product"), 20},
                                                       {QStringLiteral("UOM"), QStringLiteral("UOM"), 20}};

} // namespace

TLineItemsPanel::TLineItemsPanel(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("DBGridItems"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setOneLineRows(*this);
}

TLineItemsPanel::~TLineItemsPanel() { closeItems(); }

void TLineItemsPanel::hideItems() { setModel(nullptr); }

void TLineItemsPanel::closeItems()
{
    setModel(nullptr);
    delete m_itemsModel;
    m_itemsModel = nullptr;
    m_qryItems.reset();
}

void TLineItemsPanel::loadItems(const QString &projectPath)
{
    if (m_qryItems && m_qryItems->databaseName() == projectPath && m_qryItems->isOpen())
        return;
    closeItems();
    m_qryItems = std::make_unique<db::Query>();
    m_qryItems->setDatabaseName(projectPath);
    m_qryItems->setSql(itemsSql());
    m_qryItems->open();
    m_itemsModel = new db::DatasetModel(*m_qryItems, itemColumns, this);
}

LabourSums TLineItemsPanel::showItems(const QString &projectPath, const QString &filter)
{
    loadItems(projectPath);
    m_qryItems->setFiltered(true);
    m_qryItems->setFilter(filter);
    if (model() != m_itemsModel) {
        setModel(m_itemsModel);
        sizeColumnsInCharacters(*this, *m_itemsModel);
    }
    return sumLabour(*m_qryItems);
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

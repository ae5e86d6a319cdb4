#include "gui/ValueGrid.h"

#include <QHeaderView>
#include <QStandardItemModel>

TValueGrid::TValueGrid(const QStringList &titles, QWidget *parent)
    : QTableView(parent), m_model(new QStandardItemModel(0, int(titles.size()), this))
{
    m_model->setHorizontalHeaderLabels(titles);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(false);
    verticalHeader()->hide();
}

void TValueGrid::showRows(const QVector<QVariantList> &rows, const QVector<QColor> &backgrounds)
{
    m_model->setRowCount(0);
    for (int r = 0; r < rows.size(); ++r) {
        QList<QStandardItem *> items;
        for (const QVariant &value : rows.at(r)) {
            auto *item = new QStandardItem;
            item->setData(value, Qt::DisplayRole);
            if (backgrounds.value(r).isValid())
                item->setBackground(backgrounds.at(r));
            items << item;
        }
        m_model->appendRow(items);
    }
    resizeColumnsToContents();
}

int TValueGrid::rowCount() const { return m_model->rowCount(); }

QString TValueGrid::text(int row, int column) const { return m_model->index(row, column).data().toString(); }

QColor TValueGrid::background(int row) const
{
    return m_model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
}

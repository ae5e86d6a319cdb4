#pragma once

// The main window's line-item grid: the line items of the ticked phases. The
// project's line items are read once per opening; ticks only filter them.

#include "phases/LineItems.h"

#include <QTableView>

#include <memory>

namespace db {
class DatasetModel;
class Query;
} // namespace db

class TLineItemsPanel : public QTableView {
    Q_OBJECT
public:
    explicit TLineItemsPanel(QWidget *parent = nullptr);
    ~TLineItemsPanel() override;

    // Lists the line items of projectPath that pass filter (a client filter on the
    // phase) and returns their labour sums. Throws db::DbError when they cannot be read.
    LabourSums showItems(const QString &projectPath, const QString &filter);
    // Lists nothing; the items read stay for the next showItems.
    void hideItems();
    // Lists nothing and lets the items read go.
    void closeItems();
    // Fits the columns to the grid's width.
    void adjustColumnWidths();
    db::Query *qryItems() const { return m_qryItems.get(); }

private:
    void loadItems(const QString &projectPath);

    std::unique_ptr<db::Query> m_qryItems;
    db::DatasetModel *m_itemsModel = nullptr;
};

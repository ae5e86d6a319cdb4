#pragma once

// The main window's line-item grid: the line items of the ticked phases. The
// project's line items are read once per opening; ticks only pick among them.

#include "phases/LineItems.h"

#include <QTableView>

class LineItemsModel;

class TLineItemsPanel : public QTableView {
    Q_OBJECT
public:
    explicit TLineItemsPanel(QWidget *parent = nullptr);
    ~TLineItemsPanel() override;

    // Lists the line items of projectPath of these phases (decimal Link_Phs) and returns their
    // labour sums. Throws db::DbError when they cannot be read.
    LabourSums showItems(const QString &projectPath, const QStringList &phaseIds);
    // Lists nothing; the items read stay for the next showItems.
    void hideItems();
    // Lists nothing and lets the items read go.
    void closeItems();
    // Fits the columns to the grid's width: numbers whole, text columns taking the rest.
    // Runs on every change of the grid's size.
    void adjustColumnWidths();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadItems(const QString &projectPath);
    void measureNumbers();

    QString m_projectPath; // whose items are read; empty when none are
    LineItemRows m_items;
    QVector<int> m_numberWidths; // per column, the widest value's pixels; 0 for text columns
    LineItemsModel *m_model;
};

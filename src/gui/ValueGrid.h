#pragma once

// A read-only grid of plain values whose column titles sort it (numbers as numbers),
// for the lists of the preview and the export history.

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>

class ValueRows;

class TValueGrid : public QTableView {
    Q_OBJECT
public:
    explicit TValueGrid(const QStringList &titles, QWidget *parent = nullptr);

    // Replaces the rows; a valid colour paints a row's background. The rows keep the order
    // given until a title is clicked.
    void showRows(const QVector<QVariantList> &rows, const QVector<QColor> &backgrounds = {});
    int rowCount() const;
    // The text of a cell as shown, by row in view.
    QString text(int row, int column) const;
    QColor background(int row) const;

private:
    ValueRows *m_model;
};

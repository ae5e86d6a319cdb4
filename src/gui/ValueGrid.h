#pragma once

// A read-only grid of plain values whose column titles sort it (numbers as numbers),
// for the lists of the preview and the export history.

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>

#include <memory>

class ValueRows;

// The rows a grid shows, asked for a value or a background as the grid paints or sorts.
class GridRows {
public:
    virtual ~GridRows() = default;
    virtual int count() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    // A valid colour paints the row's background.
    virtual QColor background(int row) const = 0;
};

class TValueGrid : public QTableView {
    Q_OBJECT
public:
    explicit TValueGrid(const QStringList &titles, QWidget *parent = nullptr);

    // Replaces the rows; a valid colour paints a row's background. The rows keep the order
    // given until a title is clicked.
    void showRows(const QVector<QVariantList> &rows, const QVector<QColor> &backgrounds = {});
    // Shows rows that make their values when asked: a long list needs no copy of its values.
    void showRows(std::unique_ptr<const GridRows> rows);
    int rowCount() const;
    // The text of a cell as shown, by row in view.
    QString text(int row, int column) const;
    QColor background(int row) const;

private:
    ValueRows *m_model;
};

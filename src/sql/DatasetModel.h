#pragma once

#include "sql/Dataset.h"

#include <QAbstractTableModel>
#include <QVector>

namespace db {

class Query;
class Table;

// A read-only table model over an open query or table, showing the columns the caller
// chooses. It reads the dataset's own rows (nothing is copied) and resets itself whenever
// the dataset's rows change as a whole: open, close, filter, order. A closed dataset
// shows no rows and keeps the column titles.
class DatasetModel : public QAbstractTableModel, private DatasetListener {
    Q_OBJECT
public:
    struct Column {
        QString field; // the dataset's field, found without case
        QString title;
        int width = 0; // display width in characters
    };
    enum Role { FieldNameRole = Qt::UserRole + 1 }; // header data: the column's field name

    DatasetModel(Query &query, const QVector<Column> &columns, QObject *parent = nullptr);
    DatasetModel(Table &table, const QVector<Column> &columns, QObject *parent = nullptr);
    ~DatasetModel() override;

    // The bound dataset: one of query() and table() is set until the dataset is destroyed.
    Query *query() const { return m_query; }
    Table *table() const { return m_table; }
    bool isOpen() const;

    const QVector<Column> &columns() const { return m_columns; }
    // The dataset's field shown in a column; null while closed or when the dataset has no such field.
    const FieldDef *field(int column) const;
    // Its 0-based position among the dataset's fields; -1 as above.
    int fieldIndex(int column) const;

    // The dataset's current record (0-based among its rows), and moving it.
    int currentRecord() const;
    void setCurrentRecord(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Dataset *dataset() const;
    QVariant valueAt(int row, int field) const;

    void rowsAboutToChange() override;
    void rowsChanged() override;
    void datasetDestroyed() override;

    Query *m_query = nullptr;
    Table *m_table = nullptr;
    QVector<Column> m_columns;
};

} // namespace db

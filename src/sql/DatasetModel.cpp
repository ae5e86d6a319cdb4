/*
 * Adapts a Query or Table to a Qt table model. It registers as the dataset's listener, maps each
 * chosen column to a field by name on every access, and reads cells by row and field index. The
 * dataset's change brackets become model resets. One of m_query and m_table is set until the
 * dataset is destroyed, after which the model shows nothing.
 */
#include "sql/DatasetModel.h"

#include "sql/Query.h"
#include "sql/Table.h"

namespace db {

DatasetModel::DatasetModel(Query &query, const QVector<Column> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_query(&query), m_columns(columns)
{
    query.addListener(this);
}

DatasetModel::DatasetModel(Table &table, const QVector<Column> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_table(&table), m_columns(columns)
{
    table.addListener(this);
}

DatasetModel::~DatasetModel()
{
    if (Dataset *set = dataset())
        set->removeListener(this);
}

Dataset *DatasetModel::dataset() const
{
    // After datasetDestroyed both pointers are null, so this returns null, which the destructor
    // checks before removeListener.
    return m_query ? static_cast<Dataset *>(m_query) : static_cast<Dataset *>(m_table);
}

bool DatasetModel::isOpen() const { return m_query ? m_query->isOpen() : m_table && m_table->isOpen(); }

int DatasetModel::fieldIndex(int column) const
{
    if (!isOpen() || column < 0 || column >= m_columns.size())
        return -1;
    // The field is found by name on each call, so a column naming a field the dataset lacks shows
    // empty cells instead of failing.
    return dataset()->fieldIndex(m_columns[column].field);
}

const FieldDef *DatasetModel::field(int column) const
{
    const int index = fieldIndex(column);
    return index < 0 ? nullptr : &dataset()->fields()[index];
}

QVariant DatasetModel::valueAt(int row, int field) const
{
    return m_query ? m_query->valueAt(row, field) : m_table->valueAt(row, field);
}

int DatasetModel::currentRecord() const
{
    if (!isOpen())
        return -1;
    return m_query ? m_query->recNo() : m_table->recNo();
}

void DatasetModel::setCurrentRecord(int row)
{
    if (!isOpen())
        return;
    if (m_query)
        m_query->moveTo(row);
    else
        m_table->moveTo(row);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // Zero rows while closed, so views never ask for cells of a closed dataset.
    return parent.isValid() || !isOpen() ? 0 : dataset()->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Only display text is given; other roles, and indexes that are invalid or belong to another
    // model, get an empty value.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int field = fieldIndex(index.column());
    return field < 0 ? QVariant() : valueAt(index.row(), field);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) // records have no numbers
        return {};
    if (section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == FieldNameRole)
        return m_columns[section].field;
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// A whole reset is used because the dataset reports only whole changes. RowsChange's nesting keeps
// the begin and end calls paired.
void DatasetModel::rowsAboutToChange() { beginResetModel(); }

void DatasetModel::rowsChanged() { endResetModel(); }

void DatasetModel::datasetDestroyed()
{
    // The pointers are cleared inside a reset, so views drop their rows while the model stops
    // reading the dataset.
    beginResetModel();
    m_query = nullptr;
    m_table = nullptr;
    endResetModel();
}

} // namespace db

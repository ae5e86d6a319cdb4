#pragma once

#include "paradox/FieldType.h"

#include <QList>
#include <QVariant>

namespace db {

// Told when a dataset's rows change as a whole (open, close, filter, order) and when the
// dataset goes away; a model over the dataset resets itself on these.
class DatasetListener {
public:
    virtual ~DatasetListener() = default;
    virtual void rowsAboutToChange() = 0;
    virtual void rowsChanged() = 0;
    virtual void datasetDestroyed() = 0;
};

// A forward-readable set of typed rows: what the export writers and the
// command line read from a table or a query result.
// Values: null QVariant for blank; QString, int, double, bool, QDate, QTime, QDateTime.
class Dataset {
public:
    Dataset() = default;
    Dataset(const Dataset &) {} // a copy has no listeners of its own
    Dataset &operator=(const Dataset &) { return *this; }
    virtual ~Dataset();
    virtual const FieldList &fields() const = 0;
    virtual int recordCount() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QVariant value(int field) const = 0;
    // The value of the field in the current row as the set holds it, read without a copy; null
    // where the set makes its values as they are read.
    virtual const QVariant *heldValue(int /*field*/) const { return nullptr; }
    // Windows code page of the text the set came from (1252 unless the source says otherwise).
    virtual int codePage() const = 0;

    int fieldIndex(const QString &name) const; // case-insensitive; -1 when absent

    // Listeners are not owned; one that goes away first removes itself.
    void addListener(DatasetListener *listener);
    void removeListener(DatasetListener *listener);

protected:
    // Brackets a change of the rows; changes inside another notify once, around the outer one.
    class RowsChange {
    public:
        explicit RowsChange(Dataset &dataset);
        ~RowsChange();
        RowsChange(const RowsChange &) = delete;
        RowsChange &operator=(const RowsChange &) = delete;

    private:
        Dataset &m_dataset;
    };

private:
    QList<DatasetListener *> m_listeners;
    int m_changeDepth = 0;
};

} // namespace db

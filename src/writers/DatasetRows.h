#pragma once

#include "sql/Dataset.h"
#include "writers/WriterBase.h"

// What a writer reads its rows through: created per run over the data source.
class WriterRows {
public:
    virtual ~WriterRows() = default;
    virtual void fillColumns(WriterColumns &columns) const = 0;
    virtual bool eof() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual int recordCount() const = 0;
    // The index of the column's field, -1 when the source has no such field.
    virtual int findField(const WriterColumn &column) const = 0;
    virtual const db::FieldDef &field(int field) const = 0;
    // The field's value in the current row, valid until the next call.
    virtual const QVariant &getValue(int field) const = 0;
    virtual int codePage() const = 0;
};

// An engine over a dataset: rows, fields and values come from it.
class DatasetRowsBase : public WriterRows {
public:
    void fillColumns(WriterColumns &columns) const override;
    bool eof() const override;
    void first() override;
    void next() override;
    int recordCount() const override;
    int findField(const WriterColumn &column) const override;
    const db::FieldDef &field(int field) const override;
    const QVariant &getValue(int field) const override;
    int codePage() const override;

protected:
    virtual db::Dataset &dataset() const = 0;

private:
    mutable QVariant m_value; // the last value read from a dataset that holds none
};

// The engine over a dataset given to it; the dataset is not owned.
class DatasetRows : public DatasetRowsBase {
public:
    explicit DatasetRows(db::Dataset &dataSet) : m_dataSet(dataSet) {}

protected:
    db::Dataset &dataset() const override { return m_dataSet; }

private:
    db::Dataset &m_dataSet;
};

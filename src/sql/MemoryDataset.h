#pragma once

#include "sql/Dataset.h"

#include <utility>

namespace db {

// Rows held in memory, read as a table or a query result is read.
class MemoryDataset : public Dataset {
public:
    explicit MemoryDataset(FieldList fields, QVector<QVector<QVariant>> rows = {}, int codePage = 1252);

    const FieldList &fields() const override { return m_fields; }
    int recordCount() const override { return int(m_rows.size()); }
    void first() override { m_position = 0; }
    void next() override { ++m_position; }
    bool eof() const override { return m_position >= m_rows.size(); }
    QVariant value(int field) const override { return m_rows.at(m_position).at(field); }
    const QVariant *heldValue(int field) const override { return &m_rows.at(m_position).at(field); }
    int codePage() const override { return m_codePage; }

    void appendRow(const QVector<QVariant> &row) { m_rows.append(row); }
    // The rows, given up: the set holds none afterwards.
    QVector<QVector<QVariant>> takeRows() { return std::exchange(m_rows, {}); }

protected:
    int position() const { return m_position; }

private:
    FieldList m_fields;
    QVector<QVector<QVariant>> m_rows;
    int m_codePage;
    int m_position = 0;
};

} // namespace db

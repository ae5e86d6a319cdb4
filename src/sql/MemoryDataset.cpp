/*
 * Builds the in-memory dataset, taking its fields and rows by move.
 */
#include "sql/MemoryDataset.h"

namespace db {

MemoryDataset::MemoryDataset(FieldList fields, QVector<QVector<QVariant>> rows, int codePage)
    : m_fields(std::move(fields)), m_rows(std::move(rows)), m_codePage(codePage)
{
}

} // namespace db

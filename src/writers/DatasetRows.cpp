/*
 * Adapts a dataset to the writer's row interface, with each call passing through to the dataset.
 * fillColumns builds one column per field, right-aligned for numeric types and left-aligned
 * otherwise, each with a bold title. getValue returns either the dataset's own held value or a
 * copy kept in m_value.
 */
#include "writers/DatasetRows.h"

namespace {

// Display width of a field: its length for text, 10 for numbers.
int displayWidth(const db::FieldDef &field)
{
    // Alpha fields take their declared size, timestamps 18, logical fields 5 and every other type
    // 10.
    switch (field.type) {
    case db::FieldType::Alpha: return field.size;
    case db::FieldType::Timestamp: return 18;
    case db::FieldType::Logical: return 5;
    default: return 10;
    }
}

} // namespace

void DatasetRowsBase::fillColumns(WriterColumns &columns) const
{
    for (const db::FieldDef &field : dataset().fields()) {
        WriterColumn column;
        column.FieldName = field.name;
        column.Alignment = db::isNumeric(field.type) ? taRightJustify : taLeftJustify;
        column.Width = displayWidth(field);
        column.Title.Caption = field.name;
        column.Title.Alignment = column.Alignment;
        column.Title.Font.Style = fsBold;
        columns.append(column);
    }
}

bool DatasetRowsBase::eof() const { return dataset().eof(); }

void DatasetRowsBase::first() { dataset().first(); }

void DatasetRowsBase::next() { dataset().next(); }

int DatasetRowsBase::recordCount() const { return dataset().recordCount(); }

int DatasetRowsBase::findField(const WriterColumn &column) const { return dataset().fieldIndex(column.FieldName); }

const db::FieldDef &DatasetRowsBase::field(int field) const { return dataset().fields().at(field); }

const QVariant &DatasetRowsBase::getValue(int field) const
{
    // A dataset that holds the value gives a reference to it; otherwise the copy in m_value is
    // returned, so that reference stays valid only until the next getValue.
    if (const QVariant *held = dataset().heldValue(field))
        return *held;
    m_value = dataset().value(field);
    return m_value;
}

int DatasetRowsBase::codePage() const { return dataset().codePage(); }

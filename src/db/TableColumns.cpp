/*
 * Reads chosen fields of a table file into typed columns. read() loads the raw table once and, for
 * each wanted name, finds exactly one field of that name regardless of case, checks that its type
 * suits the wanted kind and decodes every row into the vector for that kind. KeyIndex turns a key
 * column into chains of rows: m_first maps each key to its lowest row, and m_next links each row
 * to the next row with the same key, with -1 ending the chain.
 */
#include "db/TableColumns.h"

#include "db/CodePage.h"
#include "db/ParadoxFile.h"
#include "db/ParadoxValue.h"

#include <cmath>

namespace db {

namespace {

using Kind = TableColumns::Kind;

bool accepts(Kind kind, FieldType type)
{
    switch (kind) {
    // Keys come only from the three integer kinds; Text and Letter both need an alpha field.
    case Kind::Key: return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoInc;
    case Kind::Number: return type == FieldType::Number || type == FieldType::Money;
    case Kind::Text:
    case Kind::Letter: return type == FieldType::Alpha;
    }
    // Reached only for a kind value outside the enum.
    return false;
}

// The field of the name, compared without case as SQL names are; -1 when the table has
// none or more than one.
int fieldNamed(const FieldList &fields, const char *name)
{
    int found = -1;
    for (int f = 0; f < fields.size(); ++f)
        if (fields[f].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            // A second match makes the name ambiguous, so read() fails instead of picking one.
            if (found >= 0)
                return -1;
            found = f;
        }
    return found;
}

void decodeColumn(TableColumns::Column &column, const RawTable &raw, int field, Kind kind, CodePageText &text)
{
    const int rows = int(raw.recordOffsets.size());
    for (int row = 0; row < rows; ++row) {
        const RawValue value = rawValue(column.def, raw.field(row, field));
        const bool null = value.kind == RawValue::Kind::Null;
        switch (kind) {
        case Kind::Key: column.keys.append(null ? TableColumns::NullKey : value.integer); break;
        // A blank number becomes NaN, so callers must test it with isnan rather than ==.
        case Kind::Number: column.numbers.append(null ? std::nan("") : value.real); break;
        case Kind::Text: column.texts.append(null ? QString() : text.decode(value.text, value.length)); break;
        // Only a one-byte value is kept, as its raw byte without code-page decoding; a blank or
        // longer text gives 0.
        case Kind::Letter: column.letters.append(!null && value.length == 1 ? value.text[0] : 0); break;
        }
    }
}

} // namespace

std::shared_ptr<const TableColumns> TableColumns::read(const QString &path, const QVector<Want> &wants)
{
    const RawTable raw = readRawParadoxTable(path);
    auto table = std::make_shared<TableColumns>();
    table->codePage = raw.layout.codePage;
    table->rowCount = int(raw.recordOffsets.size());
    // One decoder with the table's code page serves every text column.
    CodePageText text(raw.layout.codePage);
    for (const Want &want : wants) {
        const int field = fieldNamed(raw.layout.fields, want.name);
        if (field < 0 || !accepts(want.kind, raw.layout.fields[field].type))
            return nullptr;
        Column column;
        column.def = raw.layout.fields[field];
        decodeColumn(column, raw, field, want.kind, text);
        table->columns.append(std::move(column));
    }
    return table;
}

KeyIndex::KeyIndex(const QVector<qint64> &keys) : m_next(keys.size(), -1)
{
    // Walking from the last row back to the first means each new head is the lower row. Keys
    // [5,7,5,5] give first[5]=0 and the chain 0→2→3→-1, and first[7]=1. NullKey rows stay out of
    // every chain.
    for (int row = int(keys.size()) - 1; row >= 0; --row) {
        if (keys[row] == TableColumns::NullKey)
            continue;
        auto [it, inserted] = m_first.try_emplace(keys[row], row);
        if (!inserted) {
            m_next[row] = it->second;
            it->second = row;
        }
    }
}

} // namespace db

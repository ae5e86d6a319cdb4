#include "paradox/TableColumns.h"

#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/ParadoxValue.h"
#include "paradox/TableFiles.h"
#include "paradox/TableReadScope.h"

#include <algorithm>
#include <cmath>

namespace db {

namespace {

using Kind = TableColumns::Kind;

bool accepts(Kind kind, FieldType type)
{
    switch (kind) {
    case Kind::Key: return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoInc;
    case Kind::Number: return type == FieldType::Number || type == FieldType::Money;
    case Kind::Text:
    case Kind::Letter: return type == FieldType::Alpha;
    }
    return false;
}

// The field of the name, compared as SQL compares names; -1 when the table has none.
int fieldNamed(const FieldList &fields, const char *name)
{
    const QString key = fieldNameKey(QLatin1String(name));
    for (int f = 0; f < fields.size(); ++f)
        if (fieldNameKey(fields[f].name) == key)
            return f;
    return -1;
}

// Keys and numbers straight from their bytes; texts and tags through rawValue.
void decodeColumn(TableColumns::Column &column, const RawTable &raw, int field, Kind kind, CodePageText &text)
{
    const int rows = int(raw.recordOffsets.size());
    const int size = fieldByteSize(column.def);
    switch (kind) {
    case Kind::Key: {
        column.keys = LargeArray<qint64>(rows);
        qint64 *keys = column.keys.data();
        for (int row = 0; row < rows; ++row) {
            const char *bytes = raw.field(row, field);
            keys[row] = isBlank(bytes, size) ? TableColumns::NullKey : readInt(bytes, size);
        }
        return;
    }
    case Kind::Number: {
        column.numbers = LargeArray<double>(rows);
        double *numbers = column.numbers.data();
        for (int row = 0; row < rows; ++row) {
            const char *bytes = raw.field(row, field);
            numbers[row] = isBlank(bytes, size) ? std::nan("") : readDouble(bytes);
        }
        return;
    }
    case Kind::Text:
    case Kind::Letter: break;
    }
    if (kind == Kind::Text)
        column.texts.reserve(rows);
    else
        column.letters = LargeArray<char>(rows);
    for (int row = 0; row < rows; ++row) {
        const RawValue value = rawValue(column.def, raw.field(row, field));
        const bool null = value.kind == RawValue::Kind::Null;
        if (kind == Kind::Text)
            column.texts.append(null ? QString() : text.decode(value.text, value.length));
        else
            column.letters[row] = !null && value.length == 1 ? value.text[0] : 0;
    }
}

// The column of a want; false when the table has no such field or its type does not fit.
bool decodeWant(const RawTable &raw, const TableColumns::Want &want, CodePageText &text, TableColumns::Column &column)
{
    const int field = fieldNamed(raw.layout.fields, want.name);
    if (field < 0 || !accepts(want.kind, raw.layout.fields[field].type))
        return false;
    column.def = raw.layout.fields[field];
    column.kind = want.kind;
    decodeColumn(column, raw, field, want.kind, text);
    return true;
}

// The decoded column of the field name and kind; null when there is none.
const TableColumns::Column *findColumn(const TableColumns &table, const QString &name, Kind kind)
{
    const QString key = fieldNameKey(name);
    for (const TableColumns::Column &column : table.columns)
        if (column.kind == kind && fieldNameKey(column.def.name) == key)
            return &column;
    return nullptr;
}

// The wanted columns taken from decoded ones, in the order wanted; null when one is missing.
std::shared_ptr<TableColumns> pick(const TableColumns &decoded, const QVector<TableColumns::Want> &wants)
{
    auto table = std::make_shared<TableColumns>();
    table->codePage = decoded.codePage;
    table->rowCount = decoded.rowCount;
    for (const TableColumns::Want &want : wants) {
        const TableColumns::Column *column = findColumn(decoded, QLatin1String(want.name), want.kind);
        if (!column)
            return nullptr;
        table->columns.append(*column);
    }
    return table;
}

// Keeps in the scope the columns of this read, those decoded before, and those its other
// readers will want of the table, decoded now so that the scope need not keep the file's bytes.
void keepForScope(TableReadScope &scope, const QString &path, const RawTable &raw, const TableColumns &read,
                  CodePageText &text)
{
    auto all = std::make_shared<TableColumns>(read);
    if (const auto before = scope.decodedColumns(path))
        for (const TableColumns::Column &column : before->columns)
            if (!findColumn(*all, column.def.name, column.kind))
                all->columns.append(column);
    for (const TableColumns::Want &want : scope.wantedColumns(path)) {
        TableColumns::Column column;
        if (!findColumn(*all, QLatin1String(want.name), want.kind) && decodeWant(raw, want, text, column))
            all->columns.append(std::move(column));
    }
    scope.keepDecodedColumns(path, raw.stamp, std::move(all));
}

} // namespace

std::shared_ptr<const TableColumns> TableColumns::read(const QString &path, const QVector<Want> &wants)
{
    TableReadScope *scope = TableReadScope::active();
    if (const auto decoded = scope ? scope->decodedColumns(path) : nullptr)
        if (auto picked = pick(*decoded, wants))
            return picked;
    const RawTable raw = sharedRawTable(path);
    auto table = std::make_shared<TableColumns>();
    table->codePage = raw.layout.codePage;
    table->rowCount = int(raw.recordOffsets.size());
    CodePageText text(raw.layout.codePage);
    for (const Want &want : wants) {
        Column column;
        if (!decodeWant(raw, want, text, column))
            return nullptr;
        table->columns.append(std::move(column));
    }
    if (scope)
        keepForScope(*scope, path, raw, *table, text);
    return table;
}

std::shared_ptr<const TableColumns> TableColumns::readIfUsable(const QString &folder, const QString &name,
                                                               const QVector<Want> &wants)
{
    const QString path = findTableFile(folder, name);
    try {
        return path.isEmpty() ? nullptr : read(path, wants);
    } catch (const DbError &) {
        return nullptr;
    }
}

KeyIndex::KeyIndex(const LargeArray<qint64> &keys) : m_next(int(keys.size()), -1)
{
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    for (qint64 key : keys)
        if (key != TableColumns::NullKey) {
            low = std::min(low, key);
            high = std::max(high, key);
        }
    // A table of at most four entries a row, else a hash.
    m_dense = low <= high && high - low < 4 * qint64(keys.size()) + 64;
    if (m_dense) {
        m_low = low;
        m_firstByKey.fill(-1, int(high - low + 1));
    }
    for (int row = int(keys.size()) - 1; row >= 0; --row) {
        if (keys[row] == TableColumns::NullKey)
            continue;
        int &head = m_dense ? m_firstByKey[keys[row] - m_low] : m_first.try_emplace(keys[row], -1).first->second;
        m_next[row] = head;
        head = row;
    }
}

int SortText::compare(const SortText &o) const
{
    if (text.isNull() || o.text.isNull())
        return int(o.text.isNull()) - int(text.isNull());
    // At the first unit that differs, a surrogate stands for a code point above every other
    // unit's; before it both texts hold the same code points.
    const auto codePointRank = [](char16_t unit) { return QChar::isSurrogate(unit) ? unit + 0x10000 : int(unit); };
    const int length = int(std::min(text.size(), o.text.size()));
    for (int i = 0; i < length; ++i)
        if (text[i] != o.text[i])
            return codePointRank(text[i].unicode()) < codePointRank(o.text[i].unicode()) ? -1 : 1;
    return text.size() == o.text.size() ? 0 : (text.size() < o.text.size() ? -1 : 1);
}

} // namespace db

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

// A column sized for rows, its values not yet decoded.
TableColumns::Column emptyColumn(const FieldDef &def, Kind kind, int rows)
{
    TableColumns::Column column;
    column.def = def;
    column.kind = kind;
    switch (kind) {
    case Kind::Key: column.keys = LargeArray<qint64>(rows); break;
    case Kind::Number: column.numbers = LargeArray<double>(rows); break;
    case Kind::Text: column.texts.reserve(rows); break;
    case Kind::Letter: column.letters = LargeArray<char>(rows); break;
    }
    return column;
}

// Rows first to end of one column: keys and numbers straight from their bytes; texts and tags
// through rawValue.
void decodeRows(TableColumns::Column &column, const RawTable &raw, int field, int first, int end, CodePageText &text)
{
    const int size = fieldByteSize(column.def);
    switch (column.kind) {
    case Kind::Key:
        for (int row = first; row < end; ++row) {
            const char *bytes = raw.field(row, field);
            column.keys[row] = isBlank(bytes, size) ? TableColumns::NullKey : readInt(bytes, size);
        }
        return;
    case Kind::Number:
        for (int row = first; row < end; ++row) {
            const char *bytes = raw.field(row, field);
            column.numbers[row] = isBlank(bytes, size) ? std::nan("") : readDouble(bytes);
        }
        return;
    case Kind::Text:
    case Kind::Letter: break;
    }
    for (int row = first; row < end; ++row) {
        const RawValue value = rawValue(column.def, raw.field(row, field));
        const bool null = value.kind == RawValue::Kind::Null;
        if (column.kind == Kind::Text)
            column.texts.append(null ? QString() : text.decode(value.text, value.length));
        else
            column.letters[row] = !null && value.length == 1 ? value.text[0] : 0;
    }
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

// The field of each want, -1 for one the table has not or whose type it does not take.
QVector<int> fieldsOf(const RawTable &raw, const QVector<TableColumns::Want> &wants)
{
    QVector<int> fields;
    for (const TableColumns::Want &want : wants) {
        const int field = fieldNamed(raw.layout.fields, want.name);
        fields << (field >= 0 && accepts(want.kind, raw.layout.fields[field].type) ? field : -1);
    }
    return fields;
}

// Decodes the columns of fields in one pass over the records, a chunk of rows at a time; when
// nothing else holds the table's bytes and its records lie in file order, the bytes behind each
// chunk are let go of, so that the bytes and the columns are not held whole at once.
void decodeColumns(RawTable &raw, const QVector<int> &fields, QVector<TableColumns::Column> &columns)
{
    constexpr int ChunkRows = 16384;
    const int rows = int(raw.recordOffsets.size());
    RawBytesRelease release(raw);
    CodePageText text(raw.layout.codePage);
    for (int first = 0; first < rows; first += ChunkRows) {
        const int end = std::min(rows, first + ChunkRows);
        for (int c = 0; c < columns.size(); ++c)
            decodeRows(columns[c], raw, fields[c], first, end, text);
        release.passed(end - 1);
    }
}

// Adds to the columns to decode those the scope's other readers will want of the table that the
// table has and that are neither listed nor decoded before.
void addScopeWants(const TableReadScope &scope, const QString &path, const RawTable &raw, const TableColumns *before,
                   QVector<TableColumns::Want> &decoded, QVector<int> &fields)
{
    for (const TableColumns::Want &want : scope.wantedColumns(path)) {
        const int field = fieldsOf(raw, {want}).constFirst();
        bool listed = field < 0 || (before && findColumn(*before, QLatin1String(want.name), want.kind));
        for (int c = 0; c < decoded.size() && !listed; ++c)
            listed = fields[c] == field && decoded[c].kind == want.kind;
        if (!listed) {
            decoded << want;
            fields << field;
        }
    }
}

} // namespace

// Reads the table's bytes once and decodes the wanted columns, with those a scope's other readers
// will want of the table; the scope keeps all of them, with those it had before, in place of the
// bytes.
std::shared_ptr<const TableColumns> TableColumns::read(const QString &path, const QVector<Want> &wants)
{
    TableReadScope *scope = TableReadScope::active();
    const auto before = scope ? scope->decodedColumns(path) : nullptr;
    if (before)
        if (auto picked = pick(*before, wants))
            return picked;
    RawTable raw = sharedRawTable(path);
    QVector<int> fields = fieldsOf(raw, wants);
    if (fields.contains(-1))
        return nullptr;
    QVector<Want> decoded = wants;
    if (scope)
        addScopeWants(*scope, path, raw, before.get(), decoded, fields);
    auto all = std::make_shared<TableColumns>();
    all->codePage = raw.layout.codePage;
    all->rowCount = int(raw.recordOffsets.size());
    for (int c = 0; c < decoded.size(); ++c)
        all->columns << emptyColumn(raw.layout.fields[fields[c]], decoded[c].kind, all->rowCount);
    const FileStamp stamp = raw.stamp;
    decodeColumns(raw, fields, all->columns);
    raw = RawTable(); // its bytes may have been let go of
    if (before)
        for (const Column &column : before->columns)
            if (!findColumn(*all, column.def.name, column.kind))
                all->columns << column;
    if (scope)
        scope->keepDecodedColumns(path, stamp, all);
    return pick(*all, wants);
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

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
    case Kind::Key: column.keys = LargeArray<qint32>(rows); break;
    case Kind::Number: column.numbers = LargeArray<double>(rows); break;
    case Kind::Text: column.texts.reserve(rows); break;
    case Kind::Letter: column.letters = LargeArray<char>(rows); break;
    }
    return column;
}

// The records of a block, one after another.
struct BlockRecords {
    const char *first;
    int size;
    const char *operator()(int row) const { return first + qint64(row) * size; }
};

// Keys of Size bytes into keys: a blank key (all zeros) is NullKey.
template <int Size, class Records> void decodeKeys(qint32 *keys, int offset, const Records &record, int count)
{
    for (int r = 0; r < count; ++r) {
        const char *bytes = record(r) + offset;
        keys[r] = isBlank(bytes, Size) ? TableColumns::NullKey : readInt(bytes, Size);
    }
}

// One column's field of count records into the column's rows from into on: record(r) is where
// record r starts, the field lies offset bytes into it. Keys and numbers straight from their
// bytes, tags from their first two; texts through rawValue, appended.
template <class Records>
void decodeRows(TableColumns::Column &column, int offset, const Records &record, int count, int into,
                CodePageText &text)
{
    const int size = fieldByteSize(column.def);
    switch (column.kind) {
    case Kind::Key:
        if (size == 4)
            decodeKeys<4>(column.keys.data() + into, offset, record, count);
        else
            decodeKeys<2>(column.keys.data() + into, offset, record, count);
        return;
    case Kind::Number: {
        double *numbers = column.numbers.data() + into;
        for (int r = 0; r < count; ++r) {
            const char *bytes = record(r) + offset;
            numbers[r] = isBlank(bytes, 8) ? std::nan("") : readDouble(bytes);
        }
        return;
    }
    case Kind::Letter:
        // A text of one letter: its first byte, ended by the field's end or a zero byte.
        for (int r = 0; r < count; ++r) {
            const char *bytes = record(r) + offset;
            column.letters[into + r] = size == 1 || bytes[1] == 0 ? bytes[0] : 0;
        }
        return;
    case Kind::Text: break;
    }
    for (int r = 0; r < count; ++r) {
        const RawValue value = rawValue(column.def, record(r) + offset);
        column.texts.append(value.kind == RawValue::Kind::Null ? QString() : text.decode(value.text, value.length));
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
QVector<int> fieldsOf(const FieldList &tableFields, const QVector<TableColumns::Want> &wants)
{
    QVector<int> fields;
    for (const TableColumns::Want &want : wants) {
        const int field = fieldNamed(tableFields, want.name);
        fields << (field >= 0 && accepts(want.kind, tableFields[field].type) ? field : -1);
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
        const auto record = [&](int r) { return raw.bytes.constData() + raw.recordOffsets[first + r]; };
        for (int c = 0; c < columns.size(); ++c)
            decodeRows(columns[c], raw.fieldOffsets[fields[c]], record, end - first, first, text);
        release.passed(end - 1);
    }
}

// Decodes the columns of fields from each block as the scan reads it, into the rows that follow
// those decoded before; after each block, done(rows decoded) gives the row the next block
// starts at. The row after the last block's.
template <class Done>
int decodeBlocks(RawRecordScan &scan, const QVector<int> &fields, QVector<TableColumns::Column> &columns, Done done)
{
    CodePageText text(scan.layout().codePage);
    const char *records = nullptr;
    int count = 0;
    int row = 0;
    while (scan.next(records, count)) {
        const BlockRecords block{records, scan.recordSize()};
        for (int c = 0; c < columns.size(); ++c)
            decodeRows(columns[c], scan.fieldOffsets()[fields[c]], block, count, row, text);
        row = done(row + count);
    }
    return row;
}

// Adds to the columns to decode those the scope's other readers will want of the table that the
// table has and that are neither listed nor decoded before.
void addScopeWants(const TableReadScope &scope, const QString &path, const FieldList &tableFields,
                   const TableColumns *before, QVector<TableColumns::Want> &decoded, QVector<int> &fields)
{
    for (const TableColumns::Want &want : scope.wantedColumns(path)) {
        const int field = fieldsOf(tableFields, {want}).constFirst();
        bool listed = field < 0 || (before && findColumn(*before, QLatin1String(want.name), want.kind));
        for (int c = 0; c < decoded.size() && !listed; ++c)
            listed = fields[c] == field && decoded[c].kind == want.kind;
        if (!listed) {
            decoded << want;
            fields << field;
        }
    }
}

// The columns a read decodes, sized for rows, with their fields: the wanted ones, then those the
// scope's other readers will want; null when a wanted field is missing.
std::shared_ptr<TableColumns> columnsToDecode(const QString &path, const TableData &layout, int rows,
                                              const QVector<TableColumns::Want> &wants, const TableColumns *before,
                                              QVector<int> &fields)
{
    fields = fieldsOf(layout.fields, wants);
    if (fields.contains(-1))
        return nullptr;
    QVector<TableColumns::Want> decoded = wants;
    if (const TableReadScope *scope = TableReadScope::active())
        addScopeWants(*scope, path, layout.fields, before, decoded, fields);
    auto all = std::make_shared<TableColumns>();
    all->codePage = layout.codePage;
    all->rowCount = rows;
    for (int c = 0; c < decoded.size(); ++c)
        all->columns << emptyColumn(layout.fields[fields[c]], decoded[c].kind, rows);
    return all;
}

} // namespace

// Decodes the wanted columns, with those a scope's other readers will want of the table; the
// scope keeps all of them, with those it had before, in place of the bytes. The file is read a
// window at a time, unless a scope that keeps the bytes for other readers holds or takes them.
std::shared_ptr<const TableColumns> TableColumns::read(const QString &path, const QVector<Want> &wants)
{
    TableReadScope *scope = TableReadScope::active();
    const auto before = scope ? scope->decodedColumns(path) : nullptr;
    if (before)
        if (auto picked = pick(*before, wants))
            return picked;
    QVector<int> fields;
    std::shared_ptr<TableColumns> all;
    FileStamp stamp;
    if (!scope || !scope->wantedColumns(path).isEmpty()) {
        RawRecordScan records(path);
        all = columnsToDecode(path, records.layout(), records.recordCount(), wants, before.get(), fields);
        if (!all)
            return nullptr;
        decodeBlocks(records, fields, all->columns, [](int row) { return row; });
        stamp = records.stamp();
    } else {
        RawTable raw = sharedRawTable(path);
        all = columnsToDecode(path, raw.layout, int(raw.recordOffsets.size()), wants, before.get(), fields);
        if (!all)
            return nullptr;
        stamp = raw.stamp;
        decodeColumns(raw, fields, all->columns);
    }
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

// The chunk's columns are decoded a block at a time and handed on when the next block might not
// fit; texts start anew with each chunk.
std::shared_ptr<const TableColumns> TableColumns::scan(const QString &path, const QVector<Want> &wants,
                                                       const std::function<void(const TableColumns &)> &visit)
{
    constexpr int ChunkRows = 4096;
    RawRecordScan records(path);
    const QVector<int> fields = fieldsOf(records.layout().fields, wants);
    if (fields.contains(-1))
        return nullptr;
    const int capacity = std::max(ChunkRows, records.recordsPerBlock());
    TableColumns chunk, shape;
    chunk.codePage = shape.codePage = records.layout().codePage;
    for (int c = 0; c < wants.size(); ++c) {
        chunk.columns << emptyColumn(records.layout().fields[fields[c]], wants[c].kind, capacity);
        shape.columns << emptyColumn(records.layout().fields[fields[c]], wants[c].kind, 0);
    }
    const auto handOn = [&](int rows) {
        chunk.rowCount = rows;
        if (rows > 0)
            visit(chunk);
        for (Column &column : chunk.columns)
            column.texts.clear();
        return 0;
    };
    handOn(decodeBlocks(records, fields, chunk.columns,
                        [&](int rows) { return rows + records.recordsPerBlock() <= capacity ? rows : handOn(rows); }));
    return std::make_shared<const TableColumns>(std::move(shape));
}

std::shared_ptr<const TableColumns> TableColumns::scanIfUsable(const QString &folder, const QString &name,
                                                               const QVector<Want> &wants,
                                                               const std::function<void(const TableColumns &)> &visit)
{
    const QString path = findTableFile(folder, name);
    try {
        return path.isEmpty() ? nullptr : scan(path, wants, visit);
    } catch (const DbError &) {
        return nullptr;
    }
}

KeyIndex::KeyIndex(const LargeArray<qint32> &keys)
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
    const auto headOf = [&](qint32 key) -> int & {
        return m_dense ? m_firstByKey[key - m_low] : m_first.try_emplace(key, -1).first->second;
    };
    bool unique = true;
    for (int row = 0; row < int(keys.size()) && unique; ++row)
        if (keys[row] != TableColumns::NullKey) {
            int &head = headOf(keys[row]);
            unique = head < 0;
            head = row;
        }
    if (unique)
        return;
    // A key that is there twice: the rows of each key are chained, first to last.
    m_firstByKey.fill(-1);
    m_first.clear();
    m_next.fill(-1, int(keys.size()));
    for (int row = int(keys.size()) - 1; row >= 0; --row) {
        if (keys[row] == TableColumns::NullKey)
            continue;
        int &head = headOf(keys[row]);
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

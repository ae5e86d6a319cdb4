/*
 * Reads a Paradox table's structure into a description, and rewrites a table to a new description.
 * restructureTable builds a Restructuring, which reads the whole table with readParadoxTable and
 * turns each kept description entry into a new field with a 1-based source position. It then takes
 * the key count from the primary index, converts every record, sorts the records by the key, and
 * writes the table and its sidecar. readTableStructure goes the other way, turning each field into
 * an entry with entryOf so that fieldOf can turn such an entry back. Every failure throws DbError
 * through fail, which names the table by its file name.
 */
#include "paradox/ParadoxRestructure.h"

#include "paradox/DbError.h"
#include "paradox/ParadoxFile.h"
#include "paradox/ParadoxValue.h"
#include "paradox/RestructureConvert.h"
#include "paradox/RestructureSidecar.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace db {

// The type name that readTableStructure reports for every table.
const QString ParadoxTableType = QStringLiteral("PARADOX");

namespace {

// Pairs a field type with the type code a structure entry carries for it; codeOf and typeOf search
// the table in opposite directions.
struct TypeCodeOf {
    FieldType type;
    int code;
};

constexpr TypeCodeOf typeCodes[] = {
    {FieldType::Alpha, TypeCode::Alpha},
    {FieldType::Number, TypeCode::Number},
    {FieldType::Money, TypeCode::Money},
    {FieldType::Date, TypeCode::Date},
    {FieldType::Short, TypeCode::Short},
    {FieldType::Memo, TypeCode::Memo},
    {FieldType::Blob, TypeCode::Binary},
    {FieldType::FmtMemo, TypeCode::FmtMemo},
    {FieldType::Ole, TypeCode::Ole},
    {FieldType::Graphic, TypeCode::Graphic},
    {FieldType::Long, TypeCode::Long},
    {FieldType::Time, TypeCode::Time},
    {FieldType::Timestamp, TypeCode::Timestamp},
    {FieldType::Logical, TypeCode::Logical},
    {FieldType::AutoInc, TypeCode::AutoInc},
    {FieldType::Bytes, TypeCode::Bytes},
    {FieldType::BCD, TypeCode::BCD},
};

// Linear search of typeCodes; a type not listed gives 0.
int codeOf(FieldType type)
{
    for (const TypeCodeOf &item : typeCodes) {
        if (item.type == type)
            return item.code;
    }
    return 0;
}

// Sets type only when the code is found, so fieldOf can turn an unknown code into its own error.
bool typeOf(int code, FieldType &type)
{
    for (const TypeCodeOf &item : typeCodes) {
        if (item.code == code) {
            type = item.type;
            return true;
        }
    }
    return false;
}

// Keeps in the entry only the size a type can vary in: BCD's decimal count goes to size2, and the
// length of Alpha and of the types with no readable value goes to size1. Fixed-width types leave
// both sizes as the entry starts, since fieldOf derives their width again. The position is
// 1-based, so a structure read and given back unchanged loads each field from itself.
FieldEntry entryOf(const FieldDef &field, int position)
{
    FieldEntry entry;
    entry.loadPosition = position;
    entry.name = field.name;
    entry.typeCode = codeOf(field.type);
    if (field.type == FieldType::BCD)
        entry.size2 = field.size;
    else if (field.type == FieldType::Alpha || !hasReadableValue(field.type))
        entry.size1 = field.size;
    return entry;
}

class Restructuring {
public:
    // description is held by reference, so it must outlive run(); m_table is only the file name,
    // used in messages.
    Restructuring(const QString &path, const TableDescription &description)
        : m_path(path), m_table(QFileInfo(path).fileName()), m_description(description)
    {
    }

    void run();

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        throw DbError(QStringLiteral("Cannot restructure table %1: %2").arg(m_table, reason));
    }
    FieldDef fieldOf(const FieldEntry &entry) const;
    void buildFields();
    void checkNames() const;
    int primaryKeyCount() const;
    void convertRecords();
    void orderByKey();
    SidecarContent sidecarContent() const;
    void write(const SidecarContent &sidecar);

    QString m_path;
    QString m_table;
    const TableDescription &m_description;
    // m_old is the table as read and m_new is built from it and written. m_loadPositions runs in
    // step with m_new.fields, holding the 1-based old field each new one loads from, or 0 for an
    // added field.
    TableData m_old;
    TableData m_new;
    QVector<int> m_loadPositions;
};

// Turns an entry back into a field, checking the size for its type. Alpha and Bytes take size1 as
// a length of 1 to 255, and BCD takes size2 as 0 to 32 decimals. Other readable types get their
// fixed width from fieldByteSize (Long gives 4 whatever the entry says), and the remaining types
// keep size1.
FieldDef Restructuring::fieldOf(const FieldEntry &entry) const
{
    FieldDef field;
    field.name = entry.name;
    if (!typeOf(entry.typeCode, field.type))
        fail(QStringLiteral("field %1 has type code 0x%2, which is no Paradox field type")
                 .arg(entry.name, QString::number(entry.typeCode, 16)));
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Bytes:
        if (entry.size1 < 1 || entry.size1 > 255)
            fail(QStringLiteral("%1 field %2 has length %3; it must be 1 to 255")
                     .arg(fieldTypeName(field.type), entry.name)
                     .arg(entry.size1));
        field.size = entry.size1;
        break;
    case FieldType::BCD:
        if (entry.size2 < 0 || entry.size2 > 32)
            fail(QStringLiteral("BCD field %1 has %2 decimals; it may have 0 to 32").arg(entry.name).arg(entry.size2));
        field.size = entry.size2;
        break;
    default: field.size = hasReadableValue(field.type) ? fieldByteSize(field) : entry.size1;
    }
    return field;
}

void Restructuring::buildFields()
{
    // Entries marked drop get no field; the rest keep their order, which becomes the new field
    // order.
    for (const Marked<FieldEntry> &item : m_description.fields) {
        if (item.mark == RestructureMark::Drop)
            continue;
        const FieldEntry &entry = item.entry;
        // Position 0 marks an added field, and a negative position or one above the old field
        // count names no field. For a table of 3 fields, 0 to 3 pass and 4 fails.
        if (entry.loadPosition < 0 || entry.loadPosition > m_old.fields.size())
            fail(QStringLiteral("field %1 loads from position %2, but the table has %3 fields")
                     .arg(entry.name)
                     .arg(entry.loadPosition)
                     .arg(m_old.fields.size()));
        if (entry.loadPosition > 0) {
            const FieldDef &source = m_old.fields.at(entry.loadPosition - 1);
            // Memo, blob and other types without a readable value cannot be converted, so loading
            // from one is refused.
            if (!hasReadableValue(source.type))
                fail(QStringLiteral("the %1 data of field %2 cannot be carried over")
                         .arg(fieldTypeName(source.type), source.name));
        }
        m_new.fields.append(fieldOf(entry));
        m_loadPositions.append(entry.loadPosition);
    }
    if (m_new.fields.isEmpty())
        fail(QStringLiteral("a table needs at least one field"));
    // Names are checked once the whole list is built, since a clash can involve any two kept
    // entries.
    checkNames();
}

void Restructuring::checkNames() const
{
    QStringList seen;
    for (const FieldDef &field : m_new.fields) {
        // A name of only spaces counts as none, and names compare without case, so Name and NAME
        // clash.
        if (field.name.trimmed().isEmpty())
            fail(QStringLiteral("a field has no name"));
        if (seen.contains(field.name, Qt::CaseInsensitive))
            fail(QStringLiteral("the field name %1 occurs twice").arg(field.name));
        seen.append(field.name);
    }
}

int Restructuring::primaryKeyCount() const
{
    // Only the first primary index not marked drop counts; with none, the table gets no key.
    for (const Marked<IndexEntry> &item : m_description.indexes) {
        if (!item.entry.primary || item.mark == RestructureMark::Drop)
            continue;
        const QVector<int> &keys = item.entry.keyFields;
        if (keys.size() > m_new.fields.size())
            fail(QStringLiteral("a primary key of %1 fields needs as many fields; the table has %2")
                     .arg(keys.size())
                     .arg(m_new.fields.size()));
        // A key must be fields 1 to n in that order. Keys {1, 2} give a key count of 2, while {2,
        // 1} or {1, 3} fail, since TableData keeps only a count of leading key fields.
        QVector<int> leading(keys.size());
        std::iota(leading.begin(), leading.end(), 1);
        if (keys != leading)
            fail(QStringLiteral("a primary key must be made of the leading fields"));
        return keys.size();
    }
    return 0;
}

void Restructuring::convertRecords()
{
    m_new.records.reserve(m_old.records.size());
    for (const QVector<QVariant> &record : m_old.records) {
        QVector<QVariant> converted(m_new.fields.size());
        for (int i = 0; i < m_new.fields.size(); ++i) {
            const int from = m_loadPositions.at(i) - 1;
            if (from < 0)
                continue;
            // value() gives a null QVariant should a record hold fewer values than from needs.
            const QVariant &value = record.value(from);
            // A value is copied as it is when the type matches and the size does not shrink: Alpha
            // 20 to Alpha 30 copies, while Alpha 30 to Alpha 20, or Long to Number, goes through
            // convertFieldValue. An added field stays a null QVariant.
            converted[i] = m_old.fields.at(from).type == m_new.fields.at(i).type &&
                                   m_old.fields.at(from).size <= m_new.fields.at(i).size
                               ? value
                               : convertFieldValue(value, m_new.fields.at(i));
        }
        m_new.records.append(converted);
    }
}

// Orders the records by the primary key (blank first) and refuses two records with one key.
void Restructuring::orderByKey()
{
    // Records with equal keys keep their old order through stable_sort, though any such pair fails
    // below.
    const int keys = m_new.keyFieldCount;
    if (keys == 0)
        return;
    // Three-way comparison over the key fields: a null sorts before any value, two nulls are
    // equal, and values that QVariant::compare does not order count as equal.
    const auto compare = [keys](const QVector<QVariant> &a, const QVector<QVariant> &b) {
        for (int i = 0; i < keys; ++i) {
            const bool aBlank = a.at(i).isNull(), bBlank = b.at(i).isNull();
            if (aBlank != bBlank)
                return aBlank ? -1 : 1;
            if (aBlank)
                continue;
            const QPartialOrdering order = QVariant::compare(a.at(i), b.at(i));
            if (order == QPartialOrdering::Less)
                return -1;
            if (order == QPartialOrdering::Greater)
                return 1;
        }
        return 0;
    };
    std::stable_sort(m_new.records.begin(), m_new.records.end(),
                     [&compare](const QVector<QVariant> &a, const QVector<QVariant> &b) { return compare(a, b) < 0; });
    // After sorting, equal keys sit next to each other, so comparing neighbours finds a duplicate;
    // the message lists the first duplicate key found, e.g. (12, Smith).
    for (int r = 1; r < m_new.records.size(); ++r) {
        if (compare(m_new.records.at(r - 1), m_new.records.at(r)) != 0)
            continue;
        QStringList values;
        for (int i = 0; i < keys; ++i)
            values.append(m_new.records.at(r).at(i).toString());
        fail(QStringLiteral("more than one record has the key (%1)").arg(values.join(QStringLiteral(", "))));
    }
}

SidecarContent Restructuring::sidecarContent() const
{
    SidecarContent content;
    // A check keeps its field number, so one whose number lies past the new field count is
    // dropped. Referential rules are kept whenever they are not marked drop.
    for (const Marked<ValCheckEntry> &item : m_description.valChecks) {
        const int field = item.entry.fieldNumber;
        if (item.mark != RestructureMark::Drop && field >= 1 && field <= m_new.fields.size())
            content.valChecks.append(item.entry);
    }
    for (const Marked<RefIntEntry> &item : m_description.refInts) {
        if (item.mark != RestructureMark::Drop)
            content.refInts.append(item.entry);
    }
    return content;
}

// The sidecar is prepared first and committed only after the table was replaced, so a failure leaves both
// as they were.
void Restructuring::write(const SidecarContent &sidecar)
{
    const QString sidecarPath = restructureSidecarPath(m_path);
    SafeFile file(sidecarPath);
    // With no checks or rules left, no sidecar is written and an old one is removed after the
    // table; otherwise it is opened and filled before the table is written.
    if (!sidecar.isEmpty()) {
        if (!file.open() || !file.write(restructureSidecarJson(sidecar, m_new.fields)))
            fail(QStringLiteral("cannot write %1: %2").arg(sidecarPath, file.errorString()));
    }
    // Written with the default sync of file and folder.
    writeParadoxTable(m_path, m_new);
    if (sidecar.isEmpty()) {
        if (QFile::exists(sidecarPath) && !QFile::remove(sidecarPath))
            fail(QStringLiteral("cannot remove %1").arg(sidecarPath));
    } else if (!file.commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(sidecarPath, file.errorString()));
    }
}

void Restructuring::run()
{
    // Any password entry not marked drop is refused before the table is even read.
    for (const Marked<PasswordEntry> &item : m_description.passwords) {
        if (item.mark != RestructureMark::Drop)
            fail(QStringLiteral("password protection is not supported"));
    }
    // The order matters: fields come before the key count, which is checked against the new field
    // count. Conversion comes before ordering, which compares converted values, and every check
    // comes before write, the only step that changes files.
    m_old = readParadoxTable(m_path);
    m_new.codePage = m_old.codePage;
    buildFields();
    m_new.keyFieldCount = primaryKeyCount();
    convertRecords();
    orderByKey();
    write(sidecarContent());
}

} // namespace

// Reads every record only to get the layout, and each field's entry loads from its own 1-based
// position. A key count becomes one primary, unique, maintained index over fields 1 to n; checks
// and rules come from the sidecar, read against the fields.
TableStructure readTableStructure(const QString &path)
{
    const TableData data = readParadoxTable(path);
    TableStructure structure;
    structure.typeName = ParadoxTableType;
    structure.level = ParadoxTableLevel;
    structure.codePage = data.codePage;
    for (int i = 0; i < data.fields.size(); ++i)
        structure.fields.append(entryOf(data.fields.at(i), i + 1));
    if (data.keyFieldCount > 0) {
        IndexEntry primary;
        primary.primary = primary.unique = primary.maintained = true;
        primary.keyFields.resize(data.keyFieldCount);
        std::iota(primary.keyFields.begin(), primary.keyFields.end(), 1);
        structure.indexes.append(primary);
    }
    const SidecarContent sidecar = readRestructureSidecar(path, data.fields);
    structure.valChecks = sidecar.valChecks;
    structure.refInts = sidecar.refInts;
    return structure;
}

void restructureTable(const QString &path, const TableDescription &description)
{
    // A temporary Restructuring lives for one run.
    Restructuring(path, description).run();
}

} // namespace db

/*
 * Lets a caller change an existing table's structure through an editable copy of it. LoadStructure
 * reads the table into m_structure and copies its fields, validity checks, referential rules,
 * indexes and passwords into m_description. The field and check operations take their input from
 * the m_field and m_valCheck descriptors, edit that copy and mark the entries they touch. Validity
 * checks refer to fields by 1-based number, so each field operation renumbers them. DoRestructure
 * passes the whole description to db::restructureTable and reloads, and the text helpers turn
 * user-typed check values into the bytes the engine stores.
 */
#include "paradox/Restructure.h"

#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "paradox/ParadoxRestructure.h"
#include "paradox/TableFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One row per descriptor type: its engine type code, the table type name it belongs to, and the
// lowest table level that supports it.
struct TypeInfo {
    TdBasePxFieldType type;
    int code;
    const char *tableType; // the table type the field type suits
    int level;             // the lowest table level that has it
};

// The pxUnknown row must stay first: typeInfo falls back to it, and fieldTypeOfCode returns the
// first row whose code matches, so code 0 maps back to pxUnknown.
constexpr TypeInfo typeInfos[] = {
    {pxUnknown, 0, "", 0},
    {pxAlpha, db::TypeCode::Alpha, "PARADOX", 3},
    {pxNumber, db::TypeCode::Number, "PARADOX", 3},
    {pxMoney, db::TypeCode::Money, "PARADOX", 3},
    {pxShort, db::TypeCode::Short, "PARADOX", 3},
    {pxLongInteger, db::TypeCode::Long, "PARADOX", 5},
    {pxBCD, db::TypeCode::BCD, "PARADOX", 5},
    {pxDate, db::TypeCode::Date, "PARADOX", 3},
    {pxTime, db::TypeCode::Time, "PARADOX", 5},
    {pxTimestamp, db::TypeCode::Timestamp, "PARADOX", 5},
    {pxMemo, db::TypeCode::Memo, "PARADOX", 4},
    {pxFormattedMemo, db::TypeCode::FmtMemo, "PARADOX", 4},
    {pxGraphic, db::TypeCode::Graphic, "PARADOX", 4},
    {pxOLE, db::TypeCode::Ole, "PARADOX", 4},
    {pxLogical, db::TypeCode::Logical, "PARADOX", 5},
    {pxAutoincrement, db::TypeCode::AutoInc, "PARADOX", 5},
    {pxBinary, db::TypeCode::Binary, "PARADOX", 4},
    {pxBytes, db::TypeCode::Bytes, "PARADOX", 5},
    {dbCharacter, 0x201, "DBASE", 3},
    {dbFloat, 0x206, "DBASE", 4},
    {dbNumber, 0x202, "DBASE", 3},
    {dbDate, 0x205, "DBASE", 3},
    {dbMemo, 0x203, "DBASE", 3},
    {dbLogical, 0x204, "DBASE", 3},
    {dbOLE, 0x208, "DBASE", 5},
    {dbBinary, 0x209, "DBASE", 5},
    {dbLong, 0x20B, "DBASE", 7},
    {dbDateTime, 0x20C, "DBASE", 7},
    {dbDouble, 0x20D, "DBASE", 7},
    {dbAutoincrement, 0x20E, "DBASE", 7},
    {dbBytes, 0x20A, "DBASE", 7},
    {dbLock, 0x207, "DBASE", 7},
};

// Linear search; a type with no row gets the pxUnknown row, whose type makes FieldAppropriate
// return false.
const TypeInfo &typeInfo(TdBasePxFieldType type)
{
    for (const TypeInfo &info : typeInfos) {
        if (info.type == type)
            return info;
    }
    return typeInfos[0];
}

// An empty table name gives an empty path, which openedStructure reports as an error. The name is
// joined to the database folder and split again, so a name carrying a subfolder is searched for in
// that subfolder.
QString resolveTable(const QString &databaseName, const QString &tableName)
{
    if (tableName.isEmpty())
        return {};
    const QFileInfo info(QDir(databaseName).filePath(tableName));
    return db::findTableFile(info.path(), info.fileName());
}

// The structure of a table, with the one message the component gives for any failure to read it.
db::TableStructure openedStructure(const QString &path)
{
    // Any DbError from reading is replaced by this single message; exceptions of other types pass
    // through unchanged.
    const QString message = QStringLiteral("Table could not be opened");
    if (path.isEmpty())
        throw db::DbError(message);
    try {
        return db::readTableStructure(path);
    } catch (const db::DbError &) {
        throw db::DbError(message);
    }
}

// For example, "'abc' is not a valid integer value".
[[noreturn]] void conversionError(const QString &text, const char *what)
{
    throw db::DbError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Tries the system locale first, then the C locale, so a dot decimal such as "1.5" is accepted
// whatever the system locale is.
double numberOfText(const QString &text)
{
    bool ok = false;
    double number = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        conversionError(text, "floating point value");
    return number;
}

// Parses like numberOfText, then checks the inclusive bounds; an out-of-range number gets the same
// error as unparseable text.
qint64 integerOfText(const QString &text, qint64 low, qint64 high)
{
    bool ok = false;
    qint64 number = QLocale::system().toLongLong(text.trimmed(), &ok);
    if (!ok)
        number = QLocale::c().toLongLong(text.trimmed(), &ok);
    if (!ok || number < low || number > high)
        conversionError(text, "integer value");
    return number;
}

// Tries the locale's short date format, then ISO, for example "2024-03-05".
QDate dateOfText(const QString &text)
{
    QDate date = QLocale::system().toDate(text.trimmed(), QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        conversionError(text, "date");
    return date;
}

// Tries the locale's short and long time formats, then ISO with optional milliseconds.
QTime timeOfText(const QString &text)
{
    QTime time = QLocale::system().toTime(text.trimmed(), QLocale::ShortFormat);
    if (!time.isValid())
        time = QLocale::system().toTime(text.trimmed(), QLocale::LongFormat);
    if (!time.isValid())
        time = QTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        conversionError(text, "time");
    return time;
}

// Tries the locale's short format, then "yyyy-MM-dd HH:mm:ss", then ISO with milliseconds.
QDateTime timestampOfText(const QString &text)
{
    QDateTime stamp = QLocale::system().toDateTime(text.trimmed(), QLocale::ShortFormat);
    if (!stamp.isValid())
        stamp = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!stamp.isValid())
        stamp = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!stamp.isValid())
        conversionError(text, "date and time");
    return stamp;
}

// Days with 0001-01-01 as day 1.
qint32 dayNumber(const QDate &date) { return qint32(date.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1); }

// Writes the number little-endian at the start of value, which must hold at least sizeof(T) bytes;
// EncodeValue sizes it to CheckValueSize.
template <class T> void store(QByteArray &value, T number) { qToLittleEndian(number, value.data()); }

// Precision byte, sign and decimals byte (sign in bit 7), then the digits as nibbles, most significant first.
void storeBcd(QByteArray &value, double number, int decimals, const QString &text)
{
    // The precision is fixed at 32 digits, so the value uses 2 header bytes plus 16 bytes of
    // nibbles.
    constexpr int precision = 32;
    decimals = std::clamp(decimals, 0, precision);
    // Digits without the point and without the sign: -12.5 with 2 decimals gives "1250".
    QString digits = QString::number(std::fabs(number), 'f', decimals).remove(QLatin1Char('.'));
    // A number needing more than 32 digits at the given decimals cannot be stored.
    if (digits.size() > precision)
        conversionError(text, "BCD value");
    // Left-padded to 32 digits, so "1250" becomes 28 zeros followed by 1250.
    digits = digits.rightJustified(precision, QLatin1Char('0'));
    value[0] = char(precision);
    // For -12.5 with 2 decimals this byte is 0x80 | 2 = 0x82.
    value[1] = char((number < 0 ? 0x80 : 0) | decimals);
    // Even positions fill the high nibble and odd ones the low nibble, ORed into the bytes
    // EncodeValue zeroed. For "...1250", byte 16 becomes 0x12 and byte 17 becomes 0x50.
    for (int i = 0; i < precision; ++i) {
        const int digit = digits.at(i).digitValue();
        value[2 + i / 2] = char(value[2 + i / 2] | (i % 2 ? digit : digit << 4));
    }
}

// Case-insensitive and ignores surrounding whitespace, so " today " matches "TODAY".
bool isWord(const QString &text, const char *word)
{
    return text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// One field for current-field lookups and two for all-corresponding ones, plus 2 when help is
// allowed. For example, ltAllCorresponding with laHelpAndFill gives 4.
int lookupTypeCode(TLookupType type, TLookupAccess access)
{
    const int fields = type == ltCurrentField ? 1 : 2;
    return access == laFillNoHelp ? fields : fields + 2;
}

} // namespace

// Unknown types give 0 through the fallback row.
int fieldTypeCode(TdBasePxFieldType type) { return typeInfo(type).code; }

// Codes not in the table, and code 0, give pxUnknown.
TdBasePxFieldType fieldTypeOfCode(int code)
{
    for (const TypeInfo &info : typeInfos) {
        if (info.code == code)
            return info.type;
    }
    return pxUnknown;
}

// Keeps the referential rule's master database in step with this component's database.
void TRestructure::setDatabaseName(const QString &name)
{
    m_databaseName = name;
    m_refInt.m_masterDatabaseName = name;
}

// The master database name in the copied descriptor is overwritten, so it always follows
// DatabaseName.
void TRestructure::setRefInt(const TRefIntDesc &refInt)
{
    m_refInt = refInt;
    m_refInt.m_masterDatabaseName = m_databaseName;
}

// Setting a name discards all pending edits. An empty name leaves the component unloaded, and if
// LoadStructure throws it stays unloaded as well.
void TRestructure::setTableName(const QString &name)
{
    m_tableName = name;
    m_loaded = false;
    m_description = {};
    if (!name.isEmpty())
        LoadStructure();
}

// Resolved again on each call, so it follows later changes to DatabaseName.
QString TRestructure::tablePath() const { return resolveTable(m_databaseName, m_tableName); }

// Only the code is derived from the type; subType is always 0.
void TRestructure::EncodeFieldType(db::FieldEntry &entry, TdBasePxFieldType type) const
{
    entry.typeCode = fieldTypeCode(type);
    entry.subType = 0;
}

// The type must be known, its table type name must equal the loaded table's, and the table level
// must be high enough. For example, pxLongInteger needs a Paradox table of level 5 or higher.
bool TRestructure::FieldAppropriate() const
{
    const TypeInfo &info = typeInfo(m_field.FieldType);
    return info.type != pxUnknown && m_structure.typeName == QLatin1String(info.tableType) &&
           m_structure.level >= info.level;
}

// Returns a 1-based position, the number validity checks use to refer to fields, or 0 when no
// field matches. Matching ignores case and the first match wins.
int TRestructure::FieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_description.fields.size(); ++i) {
        if (m_description.fields.at(i).entry.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// When nothing is loaded this returns false silently. For an unsuitable field it calls the
// handler, if one is set, and returns false without throwing.
bool TRestructure::fieldOperationAllowed()
{
    if (!m_loaded)
        return false;
    if (FieldAppropriate())
        return true;
    if (m_onFieldInappropriate)
        m_onFieldInappropriate(this, m_field);
    return false;
}

// For BCD the Length goes to size2, which buildValCheck later reads as the decimals count. Other
// types put Length in size1 and Precision in size2.
db::FieldEntry TRestructure::entryFromField() const
{
    db::FieldEntry entry;
    entry.name = m_field.Name;
    if (m_field.FieldType == pxBCD) {
        entry.size2 = m_field.Length;
    } else {
        entry.size1 = m_field.Length;
        entry.size2 = m_field.Precision;
    }
    EncodeFieldType(entry, m_field.FieldType);
    return entry;
}

// Applies the mapping to the field number of every validity check, including checks marked for
// dropping.
void TRestructure::renumberValChecks(const std::function<int(int)> &newNumber)
{
    for (auto &check : m_description.valChecks)
        check.entry.fieldNumber = newNumber(check.entry.fieldNumber);
}

// The check is looked up by name. If an earlier field has the same name ignoring case, the check
// is attached to that field.
void TRestructure::AddField(bool withValCheck)
{
    if (!fieldOperationAllowed())
        return;
    m_description.fields.append({entryFromField(), db::RestructureMark::Add});
    if (withValCheck)
        AddValCheck(m_field.Name);
}

// pos may be one past the last field, which appends. Checks on fields at pos or later shift up, so
// inserting at 2 moves a check on field 2 to field 3.
void TRestructure::InsertField(int pos, bool withValCheck)
{
    if (!fieldOperationAllowed())
        return;
    if (pos < 1 || pos > m_description.fields.size() + 1)
        throw db::DbError(QStringLiteral("Field index not in range"));
    m_description.fields.insert(pos - 1, {entryFromField(), db::RestructureMark::Add});
    renumberValChecks([pos](int n) { return n >= pos ? n + 1 : n; });
    if (withValCheck)
        AddValCheck(m_field.Name);
}

// Renumbering follows the move: moving field 1 to 3 maps check numbers 1→3, 2→1 and 3→2.
void TRestructure::MoveField(int oldPos, int newPos)
{
    if (!m_loaded || oldPos == newPos)
        return;
    const int count = m_description.fields.size();
    if (oldPos < 1 || oldPos > count)
        throw db::DbError(QStringLiteral("Field index not in range: OldPos"));
    if (newPos < 1 || newPos > count)
        throw db::DbError(QStringLiteral("Field index not in range: NewPos"));
    m_description.fields.move(oldPos - 1, newPos - 1);
    renumberValChecks([oldPos, newPos](int n) {
        if (n == oldPos)
            return newPos;
        if (oldPos < newPos && n > oldPos && n <= newPos)
            return n - 1;
        if (oldPos > newPos && n >= newPos && n < oldPos)
            return n + 1;
        return n;
    });
}

// Unlike the other field operations, this does not consult FieldAppropriate. Deleting field 2 maps
// check numbers 2→0 and 3→2.
void TRestructure::DeleteField(int pos)
{
    if (!m_loaded)
        return;
    if (pos < 1 || pos > m_description.fields.size())
        throw db::DbError(QStringLiteral("Field index not in range"));
    m_description.fields.removeAt(pos - 1);
    renumberValChecks([pos](int n) { return n == pos ? 0 : n > pos ? n - 1 : n; });
}

// Only the five members set by entryFromField are replaced; the rest of the loaded entry is kept.
// A field marked Add keeps that mark, so a field added and then modified is still created as new.
void TRestructure::ModifyField(int pos, bool withValCheck)
{
    if (!fieldOperationAllowed())
        return;
    if (pos < 1 || pos > m_description.fields.size())
        throw db::DbError(QStringLiteral("Field index not in range"));
    auto &item = m_description.fields[pos - 1];
    const db::FieldEntry changed = entryFromField();
    item.entry.name = changed.name;
    item.entry.typeCode = changed.typeCode;
    item.entry.subType = changed.subType;
    item.entry.size1 = changed.size1;
    item.entry.size2 = changed.size2;
    if (item.mark != db::RestructureMark::Add)
        item.mark = db::RestructureMark::Modify;
    if (withValCheck)
        ModifyValCheck(m_field.Name);
}

// Matching is case-sensitive, unlike FieldIndex. A name that differs only in case finds no entry,
// so its type is treated as pxUnknown.
const db::FieldEntry *TRestructure::entryNamedExactly(const QString &fieldName) const
{
    for (const auto &item : m_description.fields) {
        if (item.entry.name == fieldName)
            return &item.entry;
    }
    return nullptr;
}

// Position in valChecks of the first check on that field, or -1 when there is none.
int TRestructure::valCheckIndex(int fieldNumber) const
{
    for (int i = 0; i < m_description.valChecks.size(); ++i) {
        if (m_description.valChecks.at(i).entry.fieldNumber == fieldNumber)
            return i;
    }
    return -1;
}

// Only Paradox tables take checks. A required flag, or both lookup names, suits any field type.
// Otherwise the field type decides which typed values count: logical fields use only a default,
// and autoincrement fields only a minimum.
bool TRestructure::ValCheckAppropriate(const QString &fieldName) const
{
    if (m_structure.typeName != db::ParadoxTableType)
        return false;
    const TValCheckDesc &c = m_valCheck;
    if (c.Required || (!c.LookupDatabaseName.isEmpty() && !c.LookupTableName.isEmpty()))
        return true;
    const db::FieldEntry *entry = entryNamedExactly(fieldName);
    switch (entry ? fieldTypeOfCode(entry->typeCode) : pxUnknown) {
    case pxAlpha:
    case pxNumber:
    case pxMoney:
    case pxShort:
    case pxLongInteger:
    case pxBCD:
    case pxDate:
    case pxTime:
    case pxTimestamp:
        return !c.MinimumValue.isEmpty() || !c.MaximumValue.isEmpty() || !c.DefaultValue.isEmpty() ||
               !c.Picture.isEmpty();
    case pxLogical: return !c.DefaultValue.isEmpty();
    case pxAutoincrement: return !c.MinimumValue.isEmpty();
    default: return false;
    }
}

// The folder must exist; the table name is not checked. For example, "data/lookup" and "Parts.db"
// give "data/lookup/Parts.db", and a trailing slash is not doubled.
QString TRestructure::lookupPath() const
{
    const TValCheckDesc &c = m_valCheck;
    if (c.LookupDatabaseName.isEmpty())
        throw db::DbError(QStringLiteral("Lookup table %1: no database name given").arg(c.LookupTableName));
    if (!QFileInfo(c.LookupDatabaseName).isDir())
        throw db::DbError(QStringLiteral("Lookup database %1 is not a folder").arg(c.LookupDatabaseName));
    const QString folder = c.LookupDatabaseName;
    return folder.endsWith(QLatin1Char('/')) ? folder + c.LookupTableName
                                             : folder + QLatin1Char('/') + c.LookupTableName;
}

// The type and decimals come from the field's current entry. Logical fields skip minimum and
// maximum, and autoincrement fields skip maximum and default. Empty texts leave their presence at
// its default, and text that cannot be parsed throws.
db::ValCheckEntry TRestructure::buildValCheck(const QString &fieldName) const
{
    const db::FieldEntry *entry = entryNamedExactly(fieldName);
    const TdBasePxFieldType type = entry ? fieldTypeOfCode(entry->typeCode) : pxUnknown;
    const int decimals = entry ? entry->size2 : 0;
    const auto encode = [&](const QString &text, db::CheckValue &value) {
        if (!text.isEmpty())
            value.presence = db::ValuePresence(EncodeValue(text, type, decimals, value.value));
    };
    const TValCheckDesc &c = m_valCheck;
    db::ValCheckEntry check;
    check.fieldNumber = FieldIndex(fieldName);
    check.required = c.Required;
    if (type != pxLogical)
        encode(c.MinimumValue, check.minimum);
    if (type != pxLogical && type != pxAutoincrement)
        encode(c.MaximumValue, check.maximum);
    if (type != pxAutoincrement)
        encode(c.DefaultValue, check.defaultValue);
    check.picture = c.Picture;
    if (!c.LookupTableName.isEmpty()) {
        check.lookupType = lookupTypeCode(c.LookupType, c.LookupAccess);
        check.lookupPath = lookupPath();
    }
    return check;
}

// Does nothing when nothing is loaded or the field is unknown. An existing check is modified
// instead, so repeated calls never add a duplicate.
void TRestructure::AddValCheck(const QString &fieldName)
{
    const int fieldNumber = FieldIndex(fieldName);
    if (!m_loaded || fieldNumber == 0)
        return;
    if (valCheckIndex(fieldNumber) >= 0) {
        ModifyValCheck(fieldName);
        return;
    }
    if (ValCheckAppropriate(fieldName))
        m_description.valChecks.append({buildValCheck(fieldName), db::RestructureMark::Add});
}

// With no check yet, one is added if it would be suitable. An existing check that is no longer
// suitable is deleted, and otherwise it is rebuilt; a check marked Add keeps that mark.
void TRestructure::ModifyValCheck(const QString &fieldName)
{
    const int fieldNumber = FieldIndex(fieldName);
    if (!m_loaded || fieldNumber == 0)
        return;
    const int index = valCheckIndex(fieldNumber);
    const bool appropriate = ValCheckAppropriate(fieldName);
    if (index < 0) {
        if (appropriate)
            AddValCheck(fieldName);
        return;
    }
    if (!appropriate) {
        DeleteValCheck(fieldName);
        return;
    }
    auto &item = m_description.valChecks[index];
    item.entry = buildValCheck(fieldName);
    if (item.mark != db::RestructureMark::Add)
        item.mark = db::RestructureMark::Modify;
}

// The check is not removed: it is replaced by an empty entry marked Modify. After the engine call,
// DoRestructure marks the entries that come back empty as Drop.
void TRestructure::DeleteValCheck(const QString &fieldName)
{
    const int fieldNumber = FieldIndex(fieldName);
    const int index = m_loaded && fieldNumber > 0 ? valCheckIndex(fieldNumber) : -1;
    if (index < 0)
        return;
    db::ValCheckEntry empty;
    empty.fieldNumber = fieldNumber;
    m_description.valChecks[index] = {empty, db::RestructureMark::Modify};
}

// value is zeroed first. The return is 1 when a value is stored, 2 for TODAY, 3 for NOW, and 0
// when nothing applies; the date and time keywords leave value all zero.
int TRestructure::EncodeValue(const QString &text, TdBasePxFieldType type, int decimals, QByteArray &value) const
{
    value = QByteArray(db::CheckValueSize, '\0');
    switch (type) {
    case pxAlpha: {
        // Text is encoded in the table's code page and cut to CheckValueSize bytes; the remaining
        // bytes stay zero.
        const QByteArray bytes = db::encodeText(text, m_structure.codePage).left(db::CheckValueSize);
        value.replace(0, bytes.size(), bytes);
        return 1;
    }
    case pxNumber:
    case pxMoney: store(value, numberOfText(text)); return 1;
    case pxShort: store(value, qint16(integerOfText(text, -32768, 32767))); return 1;
    case pxLongInteger:
    case pxAutoincrement: store(value, qint32(integerOfText(text, -2147483647LL - 1, 2147483647))); return 1;
    case pxBCD: storeBcd(value, numberOfText(text), decimals, text); return 1;
    case pxDate:
        if (isWord(text, "TODAY"))
            return 2;
        store(value, dayNumber(dateOfText(text)));
        return 1;
    case pxTime:
        if (isWord(text, "NOW"))
            return 3;
        store(value, qint32(timeOfText(text).msecsSinceStartOfDay()));
        return 1;
    case pxTimestamp: {
        if (isWord(text, "NOW"))
            return 3;
        const QDateTime stamp = timestampOfText(text);
        // Days times 86400000 plus milliseconds of the day: 0001-01-02 12:00 gives 2 × 86400000 +
        // 43200000 = 216000000.
        store(value, double(dayNumber(stamp.date())) * 86400000.0 + stamp.time().msecsSinceStartOfDay());
        return 1;
    }
    case pxLogical:
        // Only TRUE or FALSE, ignoring case; any other text returns 0 and stores nothing.
        if (isWord(text, "TRUE") || isWord(text, "FALSE")) {
            store(value, qint32(isWord(text, "TRUE") ? 1 : 0));
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// The master table is read before the loaded check, so a missing master table is reported first.
// The rule links as many fields as the master's primary key has. The local key fields come from
// this table's index with the given name, matched ignoring case, and stay zeros when no index has
// that name.
void TRestructure::AddRefInt(const QString &ruleName, const QString &indexName)
{
    const db::TableStructure master =
        openedStructure(resolveTable(m_refInt.MasterDatabaseName(), m_refInt.MasterTableName));
    if (!m_loaded)
        throw db::DbError(QStringLiteral("Table could not be opened"));
    const auto primary = std::find_if(master.indexes.cbegin(), master.indexes.cend(),
                                      [](const db::IndexEntry &index) { return index.primary; });
    if (primary == master.indexes.cend())
        throw db::DbError(QStringLiteral("Master table does not have a primary index!"));
    db::RefIntEntry rule;
    rule.name = ruleName;
    rule.masterTableName = m_refInt.MasterTableName;
    rule.modifyRule = m_refInt.ModifyOperation == urCascade ? 1 : 0;
    rule.deleteRule = m_refInt.DeleteOperation == urCascade ? 1 : 0;
    rule.linkedFieldCount = primary->keyFields.size();
    rule.masterFields = primary->keyFields;
    rule.fields = QVector<int>(rule.linkedFieldCount, 0);
    for (const auto &index : m_description.indexes) {
        if (index.entry.name.compare(indexName, Qt::CaseInsensitive) == 0) {
            rule.fields = index.entry.keyFields;
            break;
        }
    }
    m_description.refInts.append({rule, db::RestructureMark::Add});
}

// The first rule whose name matches, ignoring case, is marked Drop rather than removed; a name
// with no match throws.
void TRestructure::DeleteRefInt(const QString &ruleName)
{
    for (auto &rule : m_description.refInts) {
        if (rule.entry.name.compare(ruleName, Qt::CaseInsensitive) == 0) {
            rule.mark = db::RestructureMark::Drop;
            return;
        }
    }
    throw db::DbError(QStringLiteral("Referential integrity not found!"));
}

// Everything is reset first, so a failed read leaves an empty, unloaded description.
// m_primaryIndexFieldCount is overwritten from the table, so a count set before the load is lost.
void TRestructure::LoadStructure()
{
    m_loaded = false;
    m_description = {};
    m_structure = openedStructure(tablePath());
    m_description.isProtected = m_structure.isProtected;
    for (const db::FieldEntry &field : m_structure.fields)
        m_description.fields.append({field});
    for (const db::ValCheckEntry &check : m_structure.valChecks)
        m_description.valChecks.append({check});
    for (const db::RefIntEntry &rule : m_structure.refInts)
        m_description.refInts.append({rule});
    m_hasPrimaryIndex = false;
    m_primaryIndexFieldCount = 0;
    for (const db::IndexEntry &index : m_structure.indexes) {
        m_description.indexes.append({index});
        if (index.primary) {
            m_hasPrimaryIndex = true;
            m_primaryIndexFieldCount = quint16(index.keyFields.size());
        }
    }
    for (const db::PasswordEntry &password : m_structure.passwords)
        m_description.passwords.append({password});
    m_loaded = true;
}

// When the table has no primary index and a count is set, a new primary index entry is appended.
// Each primary index then keys on the first count fields, for example {1, 2} for a count of 2. It
// is marked Drop when the count is 0, Add when newly appended, and otherwise Modify even if
// unchanged.
void TRestructure::applyPrimaryIndexFieldCount()
{
    auto &indexes = m_description.indexes;
    const bool append = !m_hasPrimaryIndex && m_primaryIndexFieldCount > 0;
    if (append) {
        db::IndexEntry primary;
        primary.primary = primary.unique = primary.maintained = true;
        indexes.append({primary});
    }
    for (int i = 0; i < indexes.size(); ++i) {
        if (!indexes.at(i).entry.primary)
            continue;
        QVector<int> &keys = indexes[i].entry.keyFields;
        keys.resize(m_primaryIndexFieldCount);
        std::iota(keys.begin(), keys.end(), 1);
        indexes[i].mark = m_primaryIndexFieldCount == 0       ? db::RestructureMark::Drop
                          : append && i == indexes.size() - 1 ? db::RestructureMark::Add
                                                              : db::RestructureMark::Modify;
    }
}

// Marks every check that came back empty as Drop and reports whether there were any.
bool TRestructure::markEmptyValChecksDropped()
{
    bool any = false;
    for (auto &check : m_description.valChecks) {
        if (check.entry.isEmpty()) {
            check.mark = db::RestructureMark::Drop;
            any = true;
        }
    }
    return any;
}

// Access is checked through file and folder permissions only, before anything is sent to the
// engine. Checks are sorted stably by field number. With more than one password, every password is
// marked Modify. After the engine call the structure is reloaded, and if empty checks left by
// DeleteValCheck come back, another pass drops them.
void TRestructure::DoRestructure()
{
    if (!m_loaded)
        return;
    const QString path = tablePath();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isReadable() || !info.isWritable() || !QFileInfo(info.path()).isWritable())
        throw db::DbError(QStringLiteral("Table could not be opened for exclusive access"));
    std::stable_sort(m_description.valChecks.begin(), m_description.valChecks.end(),
                     [](const auto &a, const auto &b) { return a.entry.fieldNumber < b.entry.fieldNumber; });
    applyPrimaryIndexFieldCount();
    if (m_description.passwords.size() > 1) {
        for (auto &password : m_description.passwords)
            password.mark = db::RestructureMark::Modify;
    }
    m_description.isProtected = m_structure.isProtected;
    m_description.pack = m_packTable;
    db::restructureTable(path, m_description);
    LoadStructure();
    if (markEmptyValChecksDropped())
        DoRestructure();
}

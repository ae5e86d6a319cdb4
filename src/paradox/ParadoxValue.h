#pragma once

#include "paradox/CodePage.h"
#include "paradox/FieldType.h"

#include <QVariant>
#include <QtEndian>

#include <cstring>

namespace db {

// Field values as Paradox stores them in a record. Every type stores blank as all
// zero bytes; integers are big-endian with the sign bit flipped; doubles big-endian
// with the sign bit set for values >= 0 and every bit inverted for negatives; dates
// count days with 0001-01-01 as 1; times are milliseconds since midnight; timestamps
// milliseconds on the same day count, stored as a double.

int fieldByteSize(const FieldDef &field); // bytes the field takes in a record
bool hasReadableValue(FieldType type);    // false for memo, blob and bytes kinds: read as null

// The stored forms, for readers that decode many values of one field.
inline bool isBlank(const char *bytes, int size)
{
    for (int i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// A short (size 2) or long (size 4) integer.
inline qint32 readInt(const char *bytes, int size)
{
    if (size == 2)
        return static_cast<qint16>(qFromBigEndian<quint16>(bytes) ^ 0x8000u);
    return static_cast<qint32>(qFromBigEndian<quint32>(bytes) ^ 0x80000000u);
}

// A number or money value.
inline double readDouble(const char *bytes)
{
    quint64 raw = qFromBigEndian<quint64>(bytes);
    const quint64 sign = quint64(1) << 63;
    raw = (raw & sign) ? raw & ~sign : ~raw;
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// A stored value as it is, without a QVariant, for readers of many records: null (blank or
// without readable value), an integer (short, long, autoincrement; logical as 0 or 1), a
// double (number, money, BCD), or text as its code-page bytes up to the first zero byte
// (never empty: a text that starts with a zero byte is null).
// Dates, times and timestamps are Other: decodeValue gives them.
struct RawValue {
    enum class Kind { Null, Integer, Real, Text, Other };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    const char *text = nullptr;
    int length = 0;
};
RawValue rawValue(const FieldDef &field, const char *bytes);

// The text a value holds, read in place: no copy, so rows shared between threads are not
// touched. Null when the value holds no text.
inline const QString *heldText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? static_cast<const QString *>(value.constData()) : nullptr;
}

// Null for blank and for the kinds without readable value.
QVariant decodeValue(const FieldDef &field, const char *bytes, CodePageText &text);

// The value as the field holds it (QString, int, double, bool, QDate, QTime, QDateTime or
// null). Throws DbError naming table, field and value
// when it cannot be held.
QVariant convertValue(const FieldDef &field, const QVariant &value, const QString &tableName);

// Writes fieldByteSize(field) bytes, text longer than an alpha field cut; throws like convertValue.
void encodeValue(const FieldDef &field, const QVariant &value, char *out, CodePageText &text, const QString &tableName);

} // namespace db

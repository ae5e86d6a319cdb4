/*
 * Converts between field values and the bytes a Paradox record holds for them. rawValue reads a
 * field's bytes into integers, reals or text without building a QVariant, and decodeValue builds
 * on it and adds dates and times. encodeValue writes a value back: it first tries held texts and
 * numbers as they are, and otherwise converts through convertValue, which checks a value against
 * the field type and throws DbError naming the table when it does not fit. Integers and doubles
 * are stored big-endian with their sign bit flipped, and a null is written as zero bytes.
 */
#include "paradox/ParadoxValue.h"

#include "paradox/DbError.h"

#include <QDateTime>
#include <QLocale>
#include <QtEndian>

#include <climits>
#include <cmath>
#include <cstring>

namespace db {

namespace {

constexpr qint64 msPerDay = 86400000;
// Julian day of 0000-12-31, the day before day 1 of the file's day count.
constexpr qint64 dayZero = 1721425;
// A BCD field takes 17 bytes: one for the sign and decimal count, then 16 holding 32 digits.
constexpr int bcdBytes = 17;

// Flipping the sign bit makes the big-endian bytes sort as unsigned numbers in the order of the
// signed values: a short 1 becomes 80 01, 0 becomes 80 00, and -1 becomes 7F FF. Any size other
// than 2 writes 4 bytes.
void writeInt(qint32 value, char *out, int size)
{
    if (size == 2)
        qToBigEndian<quint16>(static_cast<quint16>(value) ^ 0x8000u, out);
    else
        qToBigEndian<quint32>(static_cast<quint32>(value) ^ 0x80000000u, out);
}

void writeDouble(double value, char *out)
{
    // Negative zero would encode as 7F FF FF FF FF FF FF FF and differ from 0, so it is made
    // positive and both write one form.
    if (value == 0)
        value = 0; // no negative zero
    quint64 raw;
    std::memcpy(&raw, &value, sizeof raw);
    const quint64 sign = quint64(1) << 63;
    // A positive double gets its sign bit set and a negative one has all its bits inverted, so the
    // bytes sort like the numbers: 1.0 (3FF0...) becomes BFF0..., and -1.0 (BFF0...) becomes 400F
    // FF...
    raw = (raw & sign) ? ~raw : raw | sign;
    qToBigEndian<quint64>(raw, out);
}

// Byte 0: sign bit (set for >= 0) and the count of decimals; then 32 digits, one per
// nibble, the last ones being the decimals; a negative value has its digit bytes inverted.
double readBcd(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    const bool negative = !(b[0] & 0x80);
    const int decimals = b[0] & 0x3f;
    double value = 0;
    // Nibbles 2 to 33 are the 32 digits held in bytes 1 to 16, and a nibble above 9 counts as 0.
    // Example: sign set, 2 decimals and last digits 1 2 3 4 5 give 12345 / 100 = 123.45.
    for (int nibble = 2; nibble < 2 * bcdBytes; ++nibble) {
        unsigned char byte = b[nibble / 2];
        if (negative)
            byte = ~byte;
        const int digit = nibble % 2 == 0 ? byte >> 4 : byte & 0x0f;
        value = value * 10 + (digit > 9 ? 0 : digit);
    }
    value /= std::pow(10.0, decimals);
    return negative ? -value : value;
}

// False when the value has more digits than the field holds.
bool writeBcd(double value, int decimals, char *out)
{
    // The absolute value with the field's decimals and the point dropped: 12.345 with 2 decimals
    // gives 1235, as rounded by QString::number. At most 32 digits fit.
    const QString digits = QString::number(std::fabs(value), 'f', decimals).remove(QLatin1Char('.'));
    if (digits.size() > 2 * bcdBytes - 2)
        return false;
    auto *b = reinterpret_cast<unsigned char *>(out);
    std::memset(b, 0, bcdBytes);
    // Digits are right-aligned so the last one lands in nibble 33: for 4 digits, first is 30,
    // which fills bytes 15 and 16.
    const int first = 2 * bcdBytes - digits.size();
    for (int i = 0; i < digits.size(); ++i) {
        const int nibble = first + i;
        const int digit = digits.at(i).digitValue();
        b[nibble / 2] |= nibble % 2 == 0 ? digit << 4 : digit;
    }
    // A value that rounds to all zeros, such as -0.001 with 2 decimals, is written as positive. A
    // negative value has bytes 1 to 16 inverted, and byte 0 gets the sign bit only for
    // non-negative values.
    const bool negative = value < 0 && digits.count(QLatin1Char('0')) != digits.size();
    if (negative)
        for (int i = 1; i < bcdBytes; ++i)
            b[i] = ~b[i];
    b[0] = static_cast<unsigned char>((negative ? 0 : 0x80) | decimals);
    return true;
}

// Day 1 is 0001-01-01, Julian day 1721426; daysOf is the inverse.
QDate dateFromDays(qint64 days) { return QDate::fromJulianDay(days + dayZero); }

qint64 daysOf(const QDate &date) { return date.toJulianDay() - dayZero; }

// The message names the table, the value as text, the field and its type.
[[noreturn]] void throwMisfit(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    throw DbError(QStringLiteral("Table %1: value \"%2\" does not fit field %3 (%4)")
                      .arg(tableName, value.toString(), field.name, fieldTypeName(field.type)));
}

QVariant toInteger(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    bool ok = false;
    double number =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (value.typeId() == QMetaType::Bool)
        number = value.toBool() ? 1 : 0, ok = true;
    const double limit = field.type == FieldType::Short ? 32767 : 2147483647;
    number = std::round(number);
    if (!ok || !std::isfinite(number) || std::fabs(number) > limit)
        throwMisfit(field, value, tableName);
    return static_cast<int>(number);
}

// Parses the way toInteger does, but without rounding or a range check; NaN and infinities do not
// fit. Money, Number and BCD all come here, so a BCD value's digit count is checked only when
// encodeValue writes it.
QVariant toDouble(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                          : value.typeId() == QMetaType::Bool  ? (ok = true, value.toBool() ? 1.0 : 0.0)
                                                               : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throwMisfit(field, value, tableName);
    return number;
}

// Takes a QDate, the date of a QDateTime, or an ISO date string; any other type gives an invalid
// date and fails. The day count must be 1 or more, so a date before 0001-01-01 does not fit.
QVariant toDate(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    QDate date;
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        date = value.toDate();
    else if (value.typeId() == QMetaType::QString)
        date = QDate::fromString(value.toString().trimmed(), Qt::ISODate);
    if (!date.isValid() || daysOf(date) < 1 || daysOf(date) > 2147483647)
        throwMisfit(field, value, tableName);
    return date;
}

// A time string may carry milliseconds, and a QDateTime gives its time of day.
QVariant toTime(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    QTime time;
    if (value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::QDateTime)
        time = value.toTime();
    else if (value.typeId() == QMetaType::QString)
        time = QTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        throwMisfit(field, value, tableName);
    return time;
}

// A QDate becomes that day at midnight. As for dates, the day must be 1 or later.
QVariant toTimestamp(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    QDateTime stamp;
    if (value.typeId() == QMetaType::QDateTime)
        stamp = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        stamp = QDateTime(value.toDate(), QTime(0, 0));
    else if (value.typeId() == QMetaType::QString)
        stamp = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!stamp.isValid() || daysOf(stamp.date()) < 1)
        throwMisfit(field, value, tableName);
    return stamp;
}

// Any non-string value goes through QVariant::toBool. Strings are trimmed and matched without
// case, so " Yes " is true and "maybe" does not fit.
QVariant toLogical(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    if (value.typeId() != QMetaType::QString)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("yes"),
                                    QStringLiteral("y"), QStringLiteral("1")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("no"),
                                   QStringLiteral("n"), QStringLiteral("0")};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    throwMisfit(field, value, tableName);
}

// Doubles get up to 15 significant digits, so a sum such as 0.1 + 0.2 reads 0.3; dates and
// timestamps are written in ISO form.
QString toText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODate);
    return value.toString();
}

} // namespace

// Bytes a field takes in a record: the declared size for Alpha, Bytes and the memo, blob, OLE and
// graphic types, and a fixed width for the rest (17 for BCD whatever its decimals). A type not in
// the switch gives 0.
int fieldByteSize(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FmtMemo:
    case FieldType::Ole:
    case FieldType::Graphic:
    case FieldType::Bytes: return field.size;
    case FieldType::Logical: return 1;
    case FieldType::Short: return 2;
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoInc: return 4;
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::Timestamp: return 8;
    case FieldType::BCD: return bcdBytes;
    }
    return 0;
}

// Marks the types whose bytes are left undecoded: rawValue and convertValue give null for them,
// and restructuring refuses to carry their data over.
bool hasReadableValue(FieldType type)
{
    switch (type) {
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FmtMemo:
    case FieldType::Ole:
    case FieldType::Graphic:
    case FieldType::Bytes: return false;
    default: return true;
    }
}

RawValue rawValue(const FieldDef &field, const char *bytes)
{
    RawValue raw;
    const int size = fieldByteSize(field);
    // A field of one of those types, or one with blank bytes, gives the RawValue as constructed.
    if (!hasReadableValue(field.type) || isBlank(bytes, size))
        return raw;
    switch (field.type) {
    case FieldType::Alpha:
        // The text ends at its first zero byte: one that starts with it is blank, so null.
        if (bytes[0] != 0) {
            raw.kind = RawValue::Kind::Text;
            raw.text = bytes;
            // The length stops at the first zero byte, or at the field size when the text fills
            // the field.
            raw.length = static_cast<int>(qstrnlen(bytes, size));
        }
        break;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        raw.kind = RawValue::Kind::Integer;
        raw.integer = readInt(bytes, size);
        break;
    case FieldType::Logical:
        raw.kind = RawValue::Kind::Integer;
        // 0x80 is false and any other byte is true, matching the 0x80 and 0x81 that encodeValue
        // writes.
        raw.integer = static_cast<unsigned char>(bytes[0]) != 0x80;
        break;
    case FieldType::Money:
    case FieldType::Number:
        raw.kind = RawValue::Kind::Real;
        raw.real = readDouble(bytes);
        break;
    case FieldType::BCD:
        raw.kind = RawValue::Kind::Real;
        raw.real = readBcd(bytes);
        break;
    // Dates, times and timestamps are left to decodeValue.
    default: raw.kind = RawValue::Kind::Other;
    }
    return raw;
}

QVariant decodeValue(const FieldDef &field, const char *bytes, CodePageText &text)
{
    const RawValue raw = rawValue(field, bytes);
    switch (raw.kind) {
    case RawValue::Kind::Null: return {};
    case RawValue::Kind::Integer:
        // Logical fields become bool and integer fields become int.
        return field.type == FieldType::Logical ? QVariant(raw.integer != 0) : QVariant(int(raw.integer));
    case RawValue::Kind::Real: return raw.real;
    case RawValue::Kind::Text: return text.decode(raw.text, raw.length);
    case RawValue::Kind::Other: break;
    }
    switch (field.type) {
    case FieldType::Date: return dateFromDays(readInt(bytes, 4));
    // Milliseconds since midnight, taken modulo a day so the time stays within one day.
    case FieldType::Time: return QTime::fromMSecsSinceStartOfDay(readInt(bytes, 4) % msPerDay);
    case FieldType::Timestamp: {
        const double stored = readDouble(bytes);
        // A timestamp holds milliseconds since day 0 as a double: 86400000 is day 1 at 00:00, i.e.
        // 0001-01-01. Negative values, NaN, and values of 1e17 and above give null.
        if (!(stored >= 0 && stored < 1e17))
            return {};
        const auto ms = static_cast<qint64>(stored);
        return QDateTime(dateFromDays(ms / msPerDay), QTime::fromMSecsSinceStartOfDay(ms % msPerDay));
    }
    default: return {};
    }
}

QVariant convertValue(const FieldDef &field, const QVariant &value, const QString &tableName)
{
    // A null value, or a field with no readable value, gives null, which encodeValue writes as
    // zero bytes.
    if (value.isNull() || !hasReadableValue(field.type))
        return {};
    // Blank text is no value, except in an alpha field, which keeps it as it is.
    if (field.type != FieldType::Alpha && value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return {};
    // Each converter returns the value in the form encodeValue expects for the type, or throws
    // DbError.
    switch (field.type) {
    case FieldType::Alpha: return toText(value);
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: return toInteger(field, value, tableName);
    case FieldType::Money:
    case FieldType::Number:
    case FieldType::BCD: return toDouble(field, value, tableName);
    case FieldType::Logical: return toLogical(field, value, tableName);
    case FieldType::Date: return toDate(field, value, tableName);
    case FieldType::Time: return toTime(field, value, tableName);
    case FieldType::Timestamp: return toTimestamp(field, value, tableName);
    default: return {};
    }
}

namespace {

// A number or an integer as it is held in the field's own type and range, the most common values
// of the tables written, straight into its bytes; false for any other value.
bool encodeHeldNumber(const FieldDef &field, const QVariant &value, char *out)
{
    // Only a Double for Money and Number, or an Int for the integer types, takes this path. Every
    // other value, an Int for a Number field included, goes through convertValue.
    const int type = value.typeId();
    if (value.isNull() || (type != QMetaType::Double && type != QMetaType::Int))
        return false;
    switch (field.type) {
    case FieldType::Money:
    case FieldType::Number:
        if (type != QMetaType::Double || !std::isfinite(qvariant_cast<double>(value)))
            return false;
        writeDouble(qvariant_cast<double>(value), out);
        return true;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: {
        const int number = type == QMetaType::Int ? qvariant_cast<int>(value) : 0;
        // -32768 for a short and INT_MIN for a long are left out: with the sign bit flipped they
        // would write zero bytes, the form of a null, and convertValue refuses them as well.
        const bool inRange = field.type == FieldType::Short ? std::abs(number) <= 32767 : number != INT_MIN;
        if (type != QMetaType::Int || !inRange)
            return false;
        writeInt(number, out, fieldByteSize(field));
        return true;
    }
    default: return false;
    }
}

} // namespace

void encodeValue(const FieldDef &field, const QVariant &value, char *out, CodePageText &text, const QString &tableName)
{
    // Text that heldText gives for an Alpha field is encoded straight into the field size, with no
    // conversion.
    if (const QString *held = field.type == FieldType::Alpha ? heldText(value) : nullptr) {
        text.encodeTo(*held, out, field.size);
        return;
    }
    if (encodeHeldNumber(field, value, out))
        return;
    // Conversion may throw before out is touched. After it the field is zeroed, so a null leaves
    // zero bytes and shorter values leave zeros behind them.
    const QVariant v = convertValue(field, value, tableName);
    const int size = fieldByteSize(field);
    std::memset(out, 0, size);
    if (v.isNull())
        return;
    switch (field.type) {
    case FieldType::Alpha: text.encodeTo(v.toString(), out, size); break;
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: writeInt(v.toInt(), out, size); break;
    case FieldType::Money:
    case FieldType::Number: writeDouble(v.toDouble(), out); break;
    case FieldType::BCD:
        // BCD digits are checked only here: more than 32 digits at the field's decimals throw,
        // with the field already zeroed.
        if (!writeBcd(v.toDouble(), field.size, out))
            throwMisfit(field, value, tableName);
        break;
    case FieldType::Logical: out[0] = static_cast<char>(v.toBool() ? 0x81 : 0x80); break;
    // Dates and timestamps count days from day 0 through daysOf; a timestamp is its days times
    // 86400000 plus the milliseconds of its time.
    case FieldType::Date: writeInt(static_cast<qint32>(daysOf(v.toDate())), out, 4); break;
    case FieldType::Time: writeInt(v.toTime().msecsSinceStartOfDay(), out, 4); break;
    case FieldType::Timestamp: {
        const QDateTime stamp = v.toDateTime();
        writeDouble(static_cast<double>(daysOf(stamp.date()) * msPerDay + stamp.time().msecsSinceStartOfDay()), out);
        break;
    }
    default: break;
    }
}

} // namespace db

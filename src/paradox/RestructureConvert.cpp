/*
 * Converts one stored field value to the type and size of the field it moves into during a
 * restructure. convertFieldValue drops blank input, then dispatches on the target type to one
 * converter per kind. Those converters lean on textOf for anything that becomes alpha and on
 * numberOf for anything numeric or logical. Every converter returns an invalid QVariant when the
 * value cannot take the new type, so a failed conversion ends up the same as a blank input.
 */
#include "paradox/RestructureConvert.h"

#include "platform/FloatFormat.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <optional>

namespace db {

namespace {

// Both an invalid variant and a typed null count as blank, so either one stops convertFieldValue
// before any converter sees it.
bool isBlank(const QVariant &value) { return !value.isValid() || value.isNull(); }

QString timeText(const QTime &time)
{
    // Milliseconds are shown only when nonzero: 09:05:00 with 0 ms gives "09:05:00", with 250 ms
    // "09:05:00.250".
    return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QString textOf(const QVariant &value)
{
    // The text that alphaOf stores; byte arrays give an empty string, which alphaOf then turns
    // into blank.
    switch (value.typeId()) {
    case QMetaType::Double: return generalFloatText(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        // Date and time are joined by a space rather than ISO's 'T', matching the first pattern
        // timestampOf tries when it reads such text back.
        return stamp.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(stamp.time());
    }
    case QMetaType::QByteArray: return QString();
    default: return value.toString();
    }
}

std::optional<double> numberOf(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The C locale is tried first, so "1234.5" parses the same everywhere; only if that fails
        // is the system locale tried, which accepts "1234,5" where the comma is the decimal sign.
        number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            number = QLocale::system().toDouble(text, &ok);
        break;
    }
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    // Dates, times and bytes never count as numbers, so moving them into a numeric or logical
    // field gives blank.
    case QMetaType::QByteArray: break;
    default: number = value.toDouble(&ok);
    }
    // A parse that succeeds with NaN or an infinity is refused the same way as unparsable input.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QVariant integerOf(const QVariant &value, qint64 limit)
{
    const std::optional<double> number = numberOf(value);
    if (!number)
        return {};
    // std::round rounds halves away from zero, and the range check follows it: 32767.4 still fits
    // a short, 32767.5 becomes 32768 and is refused.
    const double rounded = std::round(*number);
    // The most negative value of each width is the stored form of blank, so the range is symmetric.
    if (rounded < -double(limit) || rounded > double(limit))
        return {};
    return int(rounded);
}

QVariant doubleOf(const QVariant &value, int decimals = -1)
{
    std::optional<double> number = numberOf(value);
    if (!number)
        return {};
    // Only BCD passes decimals; 3.14159 with 2 becomes 314.159, rounds to 314 and divides back to
    // 3.14. Negative counts or counts above 15 leave the number as it is.
    if (decimals >= 0 && decimals <= 15) {
        const double scale = std::pow(10.0, decimals);
        number = std::round(*number * scale) / scale;
    }
    return *number;
}

QVariant alphaOf(const QVariant &value, int length)
{
    QString text = textOf(value);
    // Length counts UTF-16 units; if the cut leaves the first half of a surrogate pair, that half
    // goes too, so "ab" plus an emoji cut to 3 keeps "ab".
    if (text.size() > length) {
        text.truncate(length);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    // Empty text, including what textOf gives for bytes, becomes blank rather than an empty
    // string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant dateOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value;
    case QMetaType::QDateTime: return value.toDateTime().date();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // ISO first, then the system locale's short date format; any other type, numbers included,
        // gives blank.
        QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            date = QLocale::system().toDate(text, QLocale::ShortFormat);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    default: return {};
    }
}

QVariant timeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QTime: return value;
    case QMetaType::QDateTime: return value.toDateTime().time();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // ISO with optional milliseconds first, then the system locale's short time format.
        QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid())
            time = QLocale::system().toTime(text, QLocale::ShortFormat);
        return time.isValid() ? QVariant(time) : QVariant();
    }
    default: return {};
    }
}

QVariant timestampOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value;
    // A date becomes midnight of that day.
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // The patterns tried are: milliseconds with a space, seconds with a space, ISO with 'T';
        // if none parse, a bare date string is still taken as midnight through dateOf.
        QDateTime stamp = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!stamp.isValid())
            stamp = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!stamp.isValid())
            stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (stamp.isValid())
            return stamp;
        const QVariant date = dateOf(value);
        return date.isValid() ? QVariant(QDateTime(date.toDate(), QTime(0, 0))) : QVariant();
    }
    default: return {};
    }
}

QVariant logicalOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Only "true" and "false" in any case, spaces trimmed, are words; other text falls to
        // numberOf, so "0" is false, "2.5" true and "yes" blank.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const std::optional<double> number = numberOf(value);
    return number ? QVariant(*number != 0) : QVariant();
}

} // namespace

QVariant convertFieldValue(const QVariant &value, const FieldDef &target)
{
    if (isBlank(value))
        return {};
    // Short takes at most ±32767 and Long or AutoInc ±2147483647; a BCD field's size is used as
    // its number of decimals.
    switch (target.type) {
    case FieldType::Alpha: return alphaOf(value, target.size);
    case FieldType::Short: return integerOf(value, 32767);
    case FieldType::Long:
    case FieldType::AutoInc: return integerOf(value, 2147483647);
    case FieldType::Number:
    case FieldType::Money: return doubleOf(value);
    case FieldType::BCD: return doubleOf(value, target.size);
    case FieldType::Date: return dateOf(value);
    case FieldType::Time: return timeOf(value);
    case FieldType::Timestamp: return timestampOf(value);
    case FieldType::Logical: return logicalOf(value);
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FmtMemo:
    case FieldType::Ole:
    case FieldType::Graphic: return {}; // their data lives outside the table file and is not carried over
    case FieldType::Bytes:
        // Only byte arrays carry over, cut to the target size; any other type becomes blank.
        return value.typeId() == QMetaType::QByteArray ? QVariant(value.toByteArray().left(target.size)) : QVariant();
    }
    // Reached only for a type the switch does not list.
    return {};
}

} // namespace db

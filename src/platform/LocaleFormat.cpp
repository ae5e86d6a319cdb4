/*
 * Turns dates, times, sums and yes/no flags into display text, taking day and month names and the
 * decimal separator from the system locale while keeping a fixed order of parts and ASCII digits.
 * The default date-time text drops time-zone names from the locale's long time format, and a
 * per-thread cache rescans that format only when it changes. Sums are rounded on the decimal
 * digits of the value's scientific form.
 */
#include "platform/LocaleFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

QString longDateText(const QDate &date)
{
    const QLocale locale = QLocale::system();
    // The parts come in this order whatever the locale's own date pattern; QString::number keeps
    // the digits ASCII.
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
           locale.standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(date.day()) + QStringLiteral(", ") + QString::number(date.year());
}

QString stampText(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Hours and minutes are zero-padded on a 24-hour clock, so 9:05 stays 09:05.
    return QLocale::system().standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QString::number(date.day()) + QStringLiteral(", ") + QString::number(date.year()) + QStringLiteral(" - ") +
           QStringLiteral("%1:%2")
               .arg(time.hour(), 2, 10, QLatin1Char('0'))
               .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString sumText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // 15 significant digits "d.dddddddddddddde±x", then decimal rounding at
    // the hundredths, half away from zero.
    const QString scientific = QString::number(std::fabs(value), 'e', 14);
    const int ePos = scientific.indexOf(QLatin1Char('e'));
    const QString digits = scientific.left(ePos).remove(QLatin1Char('.'));
    // For 1.005 the digits read 100500000000000 with exponent 0, so shift is -12: keep is 3,
    // hundredths starts as 100, the next digit 5 rounds it to 101, and the text becomes 1.01.
    const int shift = scientific.mid(ePos + 1).toInt() - 12; // digits × 10^shift = value × 100
    QString hundredths;
    if (shift >= 0) {
        hundredths = digits + QString(shift, QLatin1Char('0'));
    } else {
        const int keep = digits.size() + shift;
        hundredths = keep > 0 ? digits.left(keep) : QStringLiteral("0");
        // keep is negative below 0.001, which gives 0 with no rounding; at keep 0, as for 0.005,
        // the first digit rounds 0 up to 1, that is 0.01, and a carry through 999 gives 1000.
        if (keep >= 0 && digits.at(keep) >= QLatin1Char('5')) {
            int i = hundredths.size() - 1;
            for (; i >= 0 && hundredths.at(i) == QLatin1Char('9'); --i)
                hundredths[i] = QLatin1Char('0');
            if (i < 0)
                hundredths.prepend(QLatin1Char('1'));
            else
                hundredths[i] = QChar(hundredths.at(i).unicode() + 1);
        }
    }
    // Leading zeros go, but three digits stay so that the units and both decimals exist, and
    // rightJustified pads 1 to 001 for 0.01.
    hundredths.remove(QRegularExpression(QStringLiteral("^0+(?=\\d{3})")));
    hundredths = hundredths.rightJustified(3, QLatin1Char('0'));
    const QString text = hundredths.chopped(2) + QLocale::system().decimalPoint() + hundredths.right(2);
    // A negative value that rounds to nothing, such as -0.004, gets no minus sign.
    const bool zero = !hundredths.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}

namespace {

// Words and blanks as the formats' patterns take them: of ASCII characters alone.
bool isWordCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r')); }

// The format without its time-zone names (words of letters t) and the blanks before each.
QString withoutZoneNames(const QString &format)
{
    QString kept;
    for (qsizetype i = 0; i < format.size();) {
        qsizetype end = i;
        while (end < format.size() && format.at(end) == QLatin1Char('t'))
            ++end;
        // A run of t counts only as a whole word: in h:mm:ss AP t the last t goes with its blank,
        // giving h:mm:ss AP, while a t inside a longer word stays.
        const bool zone = end > i && (i == 0 || !isWordCharacter(format.at(i - 1))) &&
                          (end == format.size() || !isWordCharacter(format.at(end)));
        if (zone) {
            while (!kept.isEmpty() && isBlank(kept.back()))
                kept.chop(1);
            i = end;
        } else {
            kept += format.at(i++);
        }
    }
    return kept;
}

// The long time form without the time-zone name; made once for each long form met on the thread,
// as every debug log line takes it.
QString timeFormatWithoutZone(const QString &longFormat)
{
    // Being thread_local, each thread keeps its own cache without locking; the null check makes
    // the first call fill it.
    thread_local QString cachedLong, cachedFormat;
    if (cachedFormat.isNull() || longFormat != cachedLong) {
        cachedLong = longFormat;
        cachedFormat = withoutZoneNames(longFormat).trimmed();
    }
    return cachedFormat;
}

} // namespace

QString defaultDateTimeText(const QDateTime &dateTime)
{
    const QLocale locale = QLocale::system();
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(dateTime.time(), timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

/*
 * Captures separators, the currency string and short date and time patterns from a QLocale, then
 * formats and parses dates, times and numbers with them through the C locale rather than the
 * captured one. Date text follows shortDatePattern with each '/' turned into the quoted date
 * separator. Time text is always two-digit hours, minutes and seconds joined by the quoted time
 * separator, whatever shortTimePattern says. The two free pattern functions at the end build the
 * patterns that fromLocale stores.
 */
#include "writers/FormatSettings.h"

#include <algorithm>

namespace {

// The first character of the format that is not an ASCII letter, the separator it uses; else
// the fallback.
QChar firstNonLetter(const QString &format, QChar fallback)
{
    // For "dd.MM.yy" this finds '.'; an all-letter format such as "yyyyMMdd" gives the fallback.
    const auto at = std::find_if(format.begin(), format.end(), [](QChar c) {
        return !((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')));
    });
    return at == format.end() ? fallback : *at;
}

QString quoted(QChar c) { return QLatin1Char('\'') + c + QLatin1Char('\''); }

// The Qt pattern for dates: the "/" placeholders become the date separator.
QString qtDatePattern(const FormatSettings &settings)
{
    QString pattern = settings.shortDatePattern;
    // Quoting makes the separator literal in Qt's pattern: "dd/MM/yyyy" with '.' becomes
    // "dd'.'MM'.'yyyy".
    return pattern.replace(QLatin1Char('/'), quoted(settings.dateSeparator));
}

QString qtTimePattern(const FormatSettings &settings)
{
    const QString separator = quoted(settings.timeSeparator);
    return QStringLiteral("hh") + separator + QStringLiteral("mm") + separator + QStringLiteral("ss");
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings settings;
    settings.decimalSeparator = locale.decimalPoint().at(0);
    // A locale may have no group separator; the null QChar then means none.
    settings.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    settings.currencyString = locale.currencySymbol();
    settings.shortDatePattern = localeShortDatePattern(locale);
    settings.shortTimePattern = localeShortTimePattern(locale);
    settings.dateSeparator = firstNonLetter(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    settings.timeSeparator = firstNonLetter(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    return settings;
}

QString FormatSettings::dateText(const QDate &date) const { return QLocale::c().toString(date, qtDatePattern(*this)); }

QString FormatSettings::timeText(const QTime &time) const { return QLocale::c().toString(time, qtTimePattern(*this)); }

QString FormatSettings::dateTimeText(const QDateTime &dateTime) const
{
    return dateText(dateTime.date()) + QLatin1Char(' ') + timeText(dateTime.time());
}

QDate FormatSettings::parseDate(const QString &text) const { return QLocale::c().toDate(text, qtDatePattern(*this)); }

QTime FormatSettings::parseTime(const QString &text) const { return QLocale::c().toTime(text, qtTimePattern(*this)); }

QDateTime FormatSettings::parseDateTime(const QString &text) const
{
    return QLocale::c().toDateTime(text, qtDatePattern(*this) + QLatin1Char(' ') + qtTimePattern(*this));
}

bool FormatSettings::parseNumber(const QString &text, double *value) const
{
    // With ',' as the separator, "1,5" becomes "1.5" and reads as 1.5, while "1.5" is refused
    // rather than read with the wrong separator; thousand separators are not stripped.
    if (decimalSeparator != QLatin1Char('.') && text.contains(QLatin1Char('.')))
        return false;
    bool ok = false;
    *value = QString(text).replace(decimalSeparator, QLatin1Char('.')).toDouble(&ok);
    return ok;
}

QString localeShortDatePattern(const QLocale &locale)
{
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // "M/d/yy" becomes "M/d/yyyy"; a pattern that already has "yyyy" is kept as it is.
    if (!pattern.contains(QStringLiteral("yyyy")))
        pattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return pattern;
}

QString localeShortTimePattern(const QLocale &locale)
{
    const QString qtPattern = locale.timeFormat(QLocale::ShortFormat);
    // Lower-casing each character lets 'H' match 'h' and 'A' match 'a'.
    const auto firstOf = [&qtPattern](QLatin1Char letter) {
        const auto at =
            std::find_if(qtPattern.begin(), qtPattern.end(), [letter](QChar c) { return c.toLower() == letter; });
        return at == qtPattern.end() ? -1 : int(at - qtPattern.begin());
    };
    const int hour = firstOf(QLatin1Char('h'));
    const int marker = firstOf(QLatin1Char('a'));
    const bool leadingZero = qtPattern.contains(QStringLiteral("hh"), Qt::CaseInsensitive);
    const QString clock = (leadingZero ? QStringLiteral("hh") : QStringLiteral("h")) + QStringLiteral(":mm");
    if (marker < 0)
        return clock;
    // For "h:mm AP" the marker comes after the hour, giving "h:mm AMPM"; the minutes always follow
    // ':', whatever the locale's separator.
    return marker < hour ? QStringLiteral("AMPM ") + clock : clock + QStringLiteral(" AMPM");
}

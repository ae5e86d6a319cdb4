/*
 * Holds what every writer shares and turns a field value into the text a writer stores. The
 * constructor takes the system locale's settings as the base. applyDataFormats overlays the run's
 * separators and currency string on that base, and restoreFormatSettings puts the base back.
 * getFieldText formats by field type with whichever settings are in force, and fieldText hands
 * back a string already held in the value for plain text fields instead of building one.
 */
#include "writers/WriterBase.h"

#include "paradox/ParadoxValue.h"
#include "platform/FloatFormat.h"

#include <QLocale>

WriterDataFormats WriterDataFormats::fromSettings(const FormatSettings &settings)
{
    return {settings.dateSeparator, settings.timeSeparator, settings.thousandSeparator, settings.decimalSeparator,
            settings.currencyString};
}

WriterBase::WriterBase()
{
    // Separators follow the current locale; the date and time patterns are the user's.
    const FormatSettings current = FormatSettings::fromLocale(QLocale());
    m_localeSettings = FormatSettings::fromLocale(QLocale::system());
    m_dataFormats = WriterDataFormats::fromSettings(current);
    // Until applyDataFormats runs, values are formatted with the system locale's settings alone.
    m_formatSettings = m_localeSettings;
}

QString WriterBase::messageText(int number, const QString &argument)
{
    switch (number) {
    case 0: return QStringLiteral("Property %1 is not specified.").arg(argument);
    case 2: return QStringLiteral("The %1 file was successfully generated with exported data.").arg(argument);
    case 3: return QStringLiteral("Error of data export.");
    case 8: return QStringLiteral("Exporting...");
    case 12: return QStringLiteral("&Cancel");
    case 16: return QStringLiteral("Data export was canceled by user.");
    }
    // Any number not listed, such as 1, gives an empty string.
    return QString();
}

CellType WriterBase::cellTypeOf(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Short:
    case db::FieldType::Long:
    case db::FieldType::AutoInc: return ctInteger;
    case db::FieldType::Number:
    case db::FieldType::BCD: return ctNumber;
    case db::FieldType::Money: return ctCurrency;
    case db::FieldType::Date: return ctDate;
    case db::FieldType::Time: return ctTime;
    case db::FieldType::Timestamp: return ctDateTime;
    // Logical, text and any unlisted type fall to text cells.
    default: return ctText;
    }
}

QString WriterBase::getFieldText(const db::FieldDef &field, const QVariant &value) const
{
    // A null value gives empty text whatever the type; the spreadsheet writer stores empty text as
    // a blank record.
    if (value.isNull())
        return QString();
    switch (field.type) {
    case db::FieldType::Short:
    case db::FieldType::Long:
    // Read as a long long, so large integer values print every digit.
    case db::FieldType::AutoInc: return QString::number(value.toLongLong());
    case db::FieldType::Number:
    case db::FieldType::Money:
    // Money is formatted like Number and BCD; no currency string is added here.
    case db::FieldType::BCD: return generalFloatText(value.toDouble(), m_formatSettings.decimalSeparator);
    case db::FieldType::Date: return m_formatSettings.dateText(value.toDate());
    case db::FieldType::Time: return m_formatSettings.timeText(value.toTime());
    case db::FieldType::Timestamp: return m_formatSettings.dateTimeText(value.toDateTime());
    case db::FieldType::Logical: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

const QString &WriterBase::fieldText(const db::FieldDef &field, const QVariant &value, QString &made) const
{
    const QString *held = db::heldText(value);
    // Logical is excluded because cellTypeOf calls it text, yet its text must be True or False.
    // The reference returned may be made, so made must outlive the caller's use of it.
    if (held && cellTypeOf(field.type) == ctText && field.type != db::FieldType::Logical)
        return *held;
    made = getFieldText(field, value);
    return made;
}

QString WriterBase::getDefaultExtension() const { return QStringLiteral(".EXP"); }

void WriterBase::applyDataFormats()
{
    // Starting from the locale copy each time means a second call does not build on the first; the
    // date and time patterns stay the locale's.
    m_formatSettings = m_localeSettings;
    m_formatSettings.decimalSeparator = m_dataFormats.DecimalSeparator;
    m_formatSettings.dateSeparator = m_dataFormats.DateSeparator;
    m_formatSettings.timeSeparator = m_dataFormats.TimeSeparator;
    m_formatSettings.thousandSeparator = m_dataFormats.ThousandSeparator;
    m_formatSettings.currencyString = m_dataFormats.CurrencyString;
}

void WriterBase::restoreFormatSettings() { m_formatSettings = m_localeSettings; }

void useExportSettings(WriterBase &writer)
{
    writer.setAnimatedStatus(true);
    writer.setProgressCaption(QStringLiteral("quarvex Crewmint Export"));
    writer.setOptions(soShowMessage);
    writer.setAddTitle(true);
    writer.setDataFormats(
        {QLatin1Char('/'), QLatin1Char(':'), QLatin1Char(','), QLatin1Char('.'), QStringLiteral("$")});
}

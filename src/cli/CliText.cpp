/*
 * Formats values for the tab-separated output: each field is escaped so it stays on one line and
 * in one column, and times are written as ISO 8601 with their UTC offset.
 */
#include "cli/CliText.h"

namespace {

QString escapedField(const QString &value)
{
    QString field;
    field.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        // A backslash is doubled, so a literal backslash-t in the data comes out as \\t and cannot
        // be mistaken for an escaped tab.
        case '\\': field += QLatin1String("\\\\"); break;
        case '\t': field += QLatin1String("\\t"); break;
        case '\n': field += QLatin1String("\\n"); break;
        case '\r': field += QLatin1String("\\r"); break;
        default: field += c;
        }
    }
    return field;
}

} // namespace

QString tabSeparatedLine(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &field : fields)
        escaped << escapedField(field);
    return escaped.join(QLatin1Char('\t'));
}

QString isoTime(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    if (when.timeSpec() == Qt::UTC)
        return when.toString(Qt::ISODate);
    // Moving to a fixed offset equal to the time's own keeps the wall time and makes ISODate print
    // the offset: a local 10:30 at UTC+1 gives 10:30:00+01:00.
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

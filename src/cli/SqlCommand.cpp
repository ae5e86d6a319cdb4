/*
 * Implements the sql command: it runs one statement through db::Query against the folder given and
 * writes the result as CSV, a title row of field names followed by one line per record. valueText
 * maps each QVariant type to a fixed text form, and csvField quotes a field only when it has to.
 * Any db::DbError, whether it comes while opening or while reading, ends the command with
 * ExitFailed after the rows already produced have been flushed.
 */
#include "cli/SqlCommand.h"

#include "cli/CliProject.h"
#include "cli/CliText.h"
#include "paradox/DbError.h"
#include "platform/FloatFormat.h"
#include "sql/Query.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace {

// Quotes a field only if it holds a comma, quote, CR or LF, and doubles inner quotes: a"b becomes
// "a""b".
QString csvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    for (const QChar c : text)
        if (special.contains(c))
            return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return text;
}

QString valueText(const QVariant &value)
{
    // A null value prints as an empty field, which cannot be told apart from an empty string.
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    // Integers go through the same double formatting as floating-point values.
    case QMetaType::Double: return generalFloatText(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return value.toTime().toString(Qt::ISODate);
    case QMetaType::QDateTime: return isoTime(value.toDateTime());
    default: return value.toString();
    }
}

void writeLine(QTextStream &out, const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    out << quoted.join(QLatin1Char(',')) << '\n';
}

} // namespace

int runSqlCommand(const QString &folder, const QString &statement, const QString &filter, QTextStream &out,
                  QTextStream &err)
{
    try {
        db::Query query;
        query.setDatabaseName(folder);
        // The statement is handed over line by line, split at each newline.
        query.setSql(statement.split(QLatin1Char('\n')));
        // Filtering is switched on only when a filter expression was given.
        query.setFiltered(!filter.isEmpty());
        query.setFilter(filter);
        query.open();
        QStringList titles;
        for (const db::FieldDef &field : query.fields())
            titles << field.name;
        writeLine(out, titles);
        for (query.first(); !query.eof(); query.next()) {
            QStringList row;
            for (int f = 0; f < query.fields().size(); ++f)
                row << valueText(query.value(f));
            writeLine(out, row);
        }
        out.flush();
        return ExitOk;
    } catch (const db::DbError &e) {
        out.flush();
        return cliFailure(err, ExitFailed, e.message());
    }
}

/*
 * Reads a log as UTF-8 lines split on CRLF and keeps, from each line holding "]  ", the text after
 * it.
 */
#include "support/LogMessages.h"

#include <QFile>

QStringList debugLogMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")))
        if (const int at = line.indexOf(QLatin1String("]  ")); at >= 0)
            messages << line.mid(at + 3);
    return messages;
}

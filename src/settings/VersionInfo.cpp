/*
 * Answers the program's version strings from a fixed table, reads the running program file's
 * modification time and formats it for display. getProductInfo joins the product name, the file
 * version and that date text into one line, so its date part depends on the system locale and on
 * defaultDateTimeText.
 */
#include "settings/VersionInfo.h"

#include "Version.h"
#include "platform/LocaleFormat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

QString TVersionInfo::value(const QString &key)
{
    // Built on the first call and kept for the life of the process. The two version entries come
    // from the build's version constants; the others are fixed text.
    static const QHash<QString, QString> values = {
        {QStringLiteral("ProductName"), QStringLiteral("toCrewmint")},
        {QStringLiteral("FileVersion"), QString::fromLatin1(version::kFileVersion)},
        {QStringLiteral("ProductVersion"), QString::fromLatin1(version::kProductVersion)},
        {QStringLiteral("FileDescription"), QStringLiteral("quarvex link with Crewmint")},
        {QStringLiteral("InternalName"), QStringLiteral("toCrewmint")},
        {QStringLiteral("OriginalFilename"), QStringLiteral("toCrewmint")},
        {QStringLiteral("LegalTrademarks"), QStringLiteral("quarvex")},
        {QStringLiteral("Comments"), QStringLiteral("Linux, with Qt 6")},
        {QStringLiteral("CompanyName"), QStringLiteral("toCrewmint developers")},
        {QStringLiteral("LegalCopyright"), QStringLiteral("Copyright (c) 2026 toCrewmint developers")},
    };
    // QHash::value returns an empty QString for a key not in the table, so a misspelt key gives
    // empty text rather than an error.
    return values.value(key);
}

QDateTime TVersionInfo::programFileDate() { return QFileInfo(QCoreApplication::applicationFilePath()).lastModified(); }

QString TVersionInfo::programFileDateText()
{
    const QDateTime date = programFileDate();
    // An unreadable program file gives an invalid date, shown as empty text. getProductInfo then
    // ends in " ()".
    if (!date.isValid())
        return QString();
    // A time of exactly 00:00:00.000 counts as no time, so only the date is shown, in the system
    // locale's short form.
    if (date.time() == QTime(0, 0))
        return QLocale::system().toString(date.date(), QLocale::ShortFormat);
    return defaultDateTimeText(date);
}

QString getProductInfo()
{
    return TVersionInfo::value(QStringLiteral("ProductName")) + QStringLiteral(": ") +
           TVersionInfo::value(QStringLiteral("FileVersion")) + QStringLiteral(" (") +
           TVersionInfo::programFileDateText() + QStringLiteral(")");
}

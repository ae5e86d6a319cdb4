/*
 * Reads "key = value" settings from the system file. An environment variable chooses the file, and
 * for home and data another variable overrides the file's value.
 */
#include "platform/SystemConfig.h"

#include <QFile>

namespace {
QString configFile()
{
    const QString named = qEnvironmentVariable("TOCREWMINT_SYSTEM_CONFIG");
    return named.isEmpty() ? QStringLiteral("/etc/tocrewmint.conf") : named;
}

QString environmentOrSystem(const char *variable, const QString &key)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset variable and an empty one both fall through to the file.
    return value.isEmpty() ? systemConfigValue(key) : value;
}
} // namespace

QString systemConfigValue(const QString &key)
{
    QFile file(configFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        const int equals = int(text.indexOf(QLatin1Char('=')));
        // The first line whose trimmed text before the first '=' equals key wins, and the case of
        // key counts; "a = b=c" gives "b=c" for key a.
        if (!text.startsWith(QLatin1Char('#')) && equals > 0 && text.left(equals).trimmed() == key)
            return text.mid(equals + 1).trimmed();
    }
    return {};
}

QString homeSetting() { return environmentOrSystem("TOCREWMINT_HOME", QStringLiteral("home")); }

QString dataSetting() { return environmentOrSystem("TOCREWMINT_DATA", QStringLiteral("data")); }

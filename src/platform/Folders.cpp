#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {
QFileInfo programFile() { return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()); }
} // namespace

QString withoutTrailingSeparator(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path.chopped(1);
    return path;
}

QString programFolder()
{
    const QString home = qEnvironmentVariable("TOCREWMINT_HOME");
    if (!home.isEmpty())
        return home == QLatin1String("/") ? home : withoutTrailingSeparator(home);
    return programFile().absolutePath();
}

QString programFileName() { return programFile().fileName(); }

QString programBaseName() { return programFile().completeBaseName(); }

QString systemTempFolder()
{
    for (const char *name : {"Temp", "TEMP", "TMPDIR"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty() && value != QLatin1String("/"))
            return withoutTrailingSeparator(value);
    }
    return QStringLiteral("/tmp");
}

bool folderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool makeFolder(const QString &path, QString *reason)
{
    std::error_code error;
    if (!path.isEmpty())
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (folderExists(path))
        return true;
    if (reason) {
        const QString why = path.isEmpty() ? QStringLiteral("no folder name given")
                            : error        ? QString::fromLocal8Bit(error.message().c_str())
                                           : QStringLiteral("a file of that name is in the way");
        *reason = path.isEmpty() ? why : path + QStringLiteral(": ") + why;
    }
    return false;
}

int fileNameLimit(const QString &path)
{
    QFileInfo folder(QFileInfo(path).absoluteFilePath());
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    const long limit = ::pathconf(QFile::encodeName(folder.absoluteFilePath()).constData(), _PC_NAME_MAX);
    return limit > 0 ? int(limit) : NAME_MAX;
}

void removeFilesMatching(const QString &mask)
{
    const QFileInfo info(mask);
    const QString pattern = info.fileName() == QLatin1String("*.*") ? QStringLiteral("*") : info.fileName();
    QDir folder = info.dir();
    for (const QString &name : folder.entryList({pattern}, QDir::Files))
        folder.remove(name);
}

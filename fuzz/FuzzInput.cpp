#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

QString fuzzInputFile(const uint8_t *data, size_t size, const QString &name)
{
    // /dev/shm keeps the many small writes off the disk where it exists.
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/tocrewmint-fuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/tocrewmint-fuzz-XXXXXX"));
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort(); // the scratch folder itself failed: not a finding about the code under test
    return path;
}

QString fuzzInputText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

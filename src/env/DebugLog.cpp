#include "env/DebugLog.h"

#include "platform/AppLocations.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/LocaleFormat.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <unistd.h>

bool DebugLogOff = false;

namespace {
constexpr int MaxEntries = 500;

// CR LF and lone CR become LF.
QString withLf(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The file's lines, split at CR LF, LF or CR; empty when it cannot be read.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = withLf(QString::fromUtf8(file.readAll()));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString withCrLf(const QString &text) { return withLf(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")); }
} // namespace

namespace {

int g_batchDepth = 0;
QStringList g_batched; // entries kept while a batch lives

void writeEntries(const QStringList &added)
{
    if (DebugLogOff || added.isEmpty())
        return;
    const QString path = debugLogPath();
    makeUserFolder(QFileInfo(path).path());
    const FileLock lock(path); // parallel runs add their entries in turn
    QStringList entries = readLines(path);
    for (const QString &entry : added) {
        entries << entry;
        if (entries.size() > MaxEntries)
            entries.erase(entries.begin(), entries.end() - MaxEntries);
        // Lines of one entry count as one when it is added, and one each afterwards.
        if (entry.contains(QLatin1String("\r\n")))
            entries = entries.join(QLatin1String("\r\n")).split(QLatin1String("\r\n"));
    }
    QByteArray bytes;
    for (const QString &entry : std::as_const(entries))
        bytes += entry.toUtf8() + "\r\n";
    QString reason;
    if (!writeFileSafely(path, bytes, reason, SafeFile::Fallback::InPlace, SafeFile::Sync::Nothing))
        DebugLogOff = true;
}

} // namespace

void debugLog(const QString &msg)
{
    if (DebugLogOff)
        return;
    // getpid() is the id of the main thread on Linux.
    const QString entry = defaultDateTimeText(QDateTime::currentDateTime()) + QStringLiteral(" [") +
                          QString::number(::getpid()) + QStringLiteral("]  ") + withCrLf(msg);
    if (g_batchDepth > 0)
        g_batched << entry;
    else
        writeEntries({entry});
}

DebugLogBatch::DebugLogBatch() { ++g_batchDepth; }

DebugLogBatch::~DebugLogBatch()
{
    if (--g_batchDepth == 0)
        writeEntries(std::exchange(g_batched, {}));
}

void debugLogFile(const QString &fileName, const QString &what)
{
    const QFileInfo file(settingsFolder() + QLatin1Char('/') + fileName);
    if (!file.isFile())
        return;
    debugLog(fileName);
    debugLog(QStringLiteral("%1: %2 bytes, %3").arg(file.filePath()).arg(file.size()).arg(what));
}

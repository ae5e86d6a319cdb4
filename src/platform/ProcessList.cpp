#include "platform/ProcessList.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <unistd.h>

namespace {
// The program file name of one process: from its exe link, or, for processes
// of other users whose link cannot be read, from its first argument.
QString processFileName(const QString &procDir)
{
    QString target = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    if (target.isEmpty()) {
        QFile cmdline(procDir + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            return {};
        target = QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0));
    }
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return QFileInfo(target).fileName();
}
} // namespace

int countProcessesNamed(const QString &fileName)
{
    const QDir proc(QStringLiteral("/proc"));
    int count = 0;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (numeric && processFileName(proc.filePath(entry)).compare(fileName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

int countInstances() { return countProcessesNamed(programFileName()); }

namespace {
// The process's start time in clock ticks since boot: field 22 of /proc/<pid>/stat, counted
// after the command name, which may hold blanks and parentheses; empty when it has ended.
QString processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return QString::fromLatin1(fields.value(19));
}
} // namespace

QString processTag()
{
    const qint64 pid = ::getpid();
    return QStringLiteral("%1:%2:%3").arg(QSysInfo::machineHostName()).arg(pid).arg(processStart(pid));
}

bool processTagEnded(const QString &tag)
{
    const int start = int(tag.lastIndexOf(QLatin1Char(':')));
    const int pid = int(tag.lastIndexOf(QLatin1Char(':'), start - 1));
    if (start < 0 || pid < 0 || start + 1 == tag.size() || tag.left(pid) != QSysInfo::machineHostName())
        return false;
    const QString started = processStart(tag.mid(pid + 1, start - pid - 1).toLongLong());
    return started.isEmpty() || started != tag.mid(start + 1);
}

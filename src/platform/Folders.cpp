/*
 * Path and folder helpers for Linux. The program is found through the /proc/self/exe link unless a
 * home setting names another folder, and the temporary folder comes from the environment. The rest
 * covers creating folders with a reason on failure, setgid group sharing of new files, syncing a
 * folder's entries, the file-system type, the file-name length limit and deleting files by mask.
 * The functions keep no shared state; programFile is the one helper three of them share.
 */
#include "platform/Folders.h"

#include "platform/SystemConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
// canonicalFilePath resolves the /proc link to the real file, so when the program is started
// through a link, the names and folder are those of the file it leads to.
QFileInfo programFile() { return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()); }
} // namespace

QString withoutTrailingSeparator(const QString &path)
{
    // Only one separator goes: "a//" becomes "a/".
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path.chopped(1);
    return path;
}

QString programFolder()
{
    const QString home = homeSetting();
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
        // "/" is skipped because removing its separator would leave an empty folder name.
        if (!value.isEmpty() && value != QLatin1String("/"))
            return withoutTrailingSeparator(value);
    }
    return QStringLiteral("/tmp");
}

bool folderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool makeFolder(const QString &path, QString *reason)
{
    std::error_code error;
    // create_directories reports into error rather than throwing; success is judged by
    // folderExists afterwards, so a folder that was already there counts as made.
    if (!path.isEmpty())
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (folderExists(path))
        return true;
    if (reason) {
        // No error code yet no folder means the path is taken by something that is not a folder.
        const QString why = path.isEmpty() ? QStringLiteral("no folder name given")
                            : error        ? QString::fromLocal8Bit(error.message().c_str())
                                           : QStringLiteral("a file of that name is in the way");
        *reason = path.isEmpty() ? why : path + QStringLiteral(": ") + why;
    }
    return false;
}

unsigned sharedGroupPermissions(const QString &folder)
{
    struct stat info = {};
    // A folder that cannot be stat'ed, or lacks setgid, gives 0, and shareWithFolderGroup then
    // leaves the file alone.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !(info.st_mode & S_ISGID))
        return 0;
    return info.st_mode & (S_IRGRP | S_IWGRP);
}

void shareWithFolderGroup(const QString &fileName)
{
    const unsigned shared = sharedGroupPermissions(QFileInfo(fileName).absolutePath());
    struct stat info = {};
    const QByteArray path = QFile::encodeName(fileName);
    // chmod runs only when some shared bit is missing, and keeps the file's other permission bits;
    // for a folder with group rw, a 0644 file becomes 0664.
    if (shared != 0 && ::stat(path.constData(), &info) == 0 && (info.st_mode & shared) != shared)
        ::chmod(path.constData(), (info.st_mode & 07777) | shared);
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isOnNetworkFileSystem(const QString &folder)
{
    constexpr unsigned long Nfs = 0x6969, Smb = 0x517B, Cifs = 0xFF534D42, Smb2 = 0xFE534D42;
    struct statfs info = {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == Nfs || type == Smb || type == Cifs || type == Smb2;
}

int fileNameLimit(const QString &path)
{
    QFileInfo folder(QFileInfo(path).absoluteFilePath());
    // pathconf needs an existing path, so the search climbs to the nearest existing parent,
    // stopping at the root.
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    const long limit = ::pathconf(QFile::encodeName(folder.absoluteFilePath()).constData(), _PC_NAME_MAX);
    // pathconf gives -1 when there is no limit or on error; NAME_MAX stands in then.
    return limit > 0 ? int(limit) : NAME_MAX;
}

void removeFilesMatching(const QString &mask)
{
    const QFileInfo info(mask);
    // "*.*" becomes "*" so names without a dot match too; without QDir::Hidden, hidden files are
    // left out.
    const QString pattern = info.fileName() == QLatin1String("*.*") ? QStringLiteral("*") : info.fileName();
    QDir folder = info.dir();
    for (const QString &name : folder.entryList({pattern}, QDir::Files))
        folder.remove(name);
}

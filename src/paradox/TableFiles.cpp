/*
 * Resolves table names to files inside a folder and removes a table's set of files. locate turns a
 * name into a folder and a file name, adding ".db" when the name has no extension. findTableFile
 * tries that spelling exactly, then case-insensitively. tableFilePath falls back to the located
 * spelling when no file exists. deleteFiles removes every file in the folder that shares the
 * table's base name and has a known companion suffix.
 */
#include "paradox/TableFiles.h"

#include "paradox/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace db {

namespace {

const QString indexSuffix = QStringLiteral("tcx");

QString withExtension(const QString &name)
{
    // "Users" becomes "Users.db", while "Users.DB" or "Users.val" keep their own extension.
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".db") : name;
}

// Splits "System/Users" into the folder that holds the file and the file name.
QPair<QString, QString> locate(const QString &folder, const QString &name)
{
    const QFileInfo info(withExtension(name));
    const QString dirPart = QFileInfo(name).path();
    // For "Users" the path part is ".", so the folder itself is used; for "System/Users" with
    // folder /p the result is /p/System.
    const QString dir = dirPart == QLatin1String(".") ? folder : QDir(folder).filePath(dirPart);
    return {QDir::cleanPath(dir), info.fileName()};
}

bool isCompanionSuffix(const QString &suffix)
{
    static const QStringList fixed = {QStringLiteral("db"),  QStringLiteral("px"), QStringLiteral("mb"),
                                      QStringLiteral("val"), QStringLiteral("tv"), indexSuffix};
    if (fixed.contains(suffix, Qt::CaseInsensitive))
        return true;
    // Secondary index files: .X01 .Y01 .XG0 .YG0 ...
    static const QRegularExpression secondary(QStringLiteral("^[xy](\\d\\d|g\\d)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return secondary.match(suffix).hasMatch();
}

void deleteFiles(const QString &folder, const QString &name, bool withTableFile)
{
    const auto [dir, fileName] = locate(folder, name);
    // completeBaseName keeps all but the last suffix, so table "a.b.db" matches companions such as
    // "a.b.px" but not "a.px".
    const QString base = QFileInfo(fileName).completeBaseName();
    QDir qdir(dir);
    const QStringList entries = qdir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        const QFileInfo info(entry);
        if (info.completeBaseName().compare(base, Qt::CaseInsensitive) != 0 || !isCompanionSuffix(info.suffix()))
            continue;
        if (!withTableFile && entry.compare(fileName, Qt::CaseInsensitive) == 0)
            continue;
        // The first file that cannot be removed stops the loop with DbError; files removed before
        // it stay removed.
        if (!qdir.remove(entry))
            throw DbError(QStringLiteral("Cannot delete table file %1").arg(qdir.filePath(entry)));
    }
}

} // namespace

QString findTableFile(const QString &folder, const QString &name)
{
    // An empty folder or name finds nothing, so neither is resolved against the current directory.
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const auto [dir, fileName] = locate(folder, name);
    const QDir qdir(dir);
    if (QFileInfo(qdir.filePath(fileName)).isFile())
        return qdir.filePath(fileName);
    // This is reached only when the exact spelling is absent. Entries come in name order, so when
    // several spellings exist the first by name wins.
    const QStringList entries = qdir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return qdir.filePath(entry);
    return {};
}

QString tableFilePath(const QString &folder, const QString &name)
{
    const QString existing = findTableFile(folder, name);
    if (!existing.isEmpty())
        return existing;
    const auto [dir, fileName] = locate(folder, name);
    return QDir(dir).filePath(fileName);
}

void deleteTableFiles(const QString &folder, const QString &name) { deleteFiles(folder, name, true); }

void deleteCompanionFiles(const QString &folder, const QString &name) { deleteFiles(folder, name, false); }

QString indexFilePath(const QString &tablePath)
{
    const QFileInfo info(tablePath);
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + indexSuffix);
}

} // namespace db

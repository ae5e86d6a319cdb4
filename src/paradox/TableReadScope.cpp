/*
 * Implements the per-thread read cache. One thread_local pointer marks the outermost live scope,
 * and sharedRawTable consults it. Cached raw tables and decoded columns are keyed by absolute path
 * and reused only while the file's current stamp equals the stamp taken when it was read.
 */
#include "paradox/TableReadScope.h"

#include <QFileInfo>

namespace db {

namespace {
thread_local TableReadScope *activeScope = nullptr;

QString keyOf(const QString &path) { return QFileInfo(path).absoluteFilePath(); }
QString fileNameKey(const QString &path) { return QFileInfo(path).fileName().toLower(); }
} // namespace

TableReadScope::TableReadScope(const ColumnWants &wanted) : m_outermost(activeScope == nullptr)
{
    // An inner scope neither registers itself nor records its wants, so its destructor leaves the
    // outer scope active.
    if (!m_outermost)
        return;
    activeScope = this;
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        m_wanted[it.key().toLower()] += it.value();
}

TableReadScope::~TableReadScope()
{
    if (m_outermost)
        activeScope = nullptr;
}

TableReadScope *TableReadScope::active() { return activeScope; }

void TableReadScope::releaseTables()
{
    m_tables.clear();
    m_decoded.clear();
}

QVector<TableColumns::Want> TableReadScope::wantedColumns(const QString &path) const
{
    return m_wanted.value(fileNameKey(path));
}

std::shared_ptr<const TableColumns> TableReadScope::decodedColumns(const QString &path) const
{
    const QString key = keyOf(path);
    const auto found = m_decoded.constFind(key);
    return found != m_decoded.constEnd() && found->stamp == FileStamp::of(key) ? found->columns : nullptr;
}

void TableReadScope::keepDecodedColumns(const QString &path, const FileStamp &stamp,
                                        std::shared_ptr<const TableColumns> columns)
{
    m_decoded.insert(keyOf(path), {stamp, std::move(columns)});
}

RawTable sharedRawTable(const QString &path)
{
    if (!activeScope)
        return readRawParadoxTable(path);
    const QString key = keyOf(path);
    const auto found = activeScope->m_tables.constFind(key);
    // An entry whose stamp no longer matches is read again. Unless the table has wanted columns,
    // the fresh read replaces the stale entry.
    if (found != activeScope->m_tables.constEnd() && found->stamp == FileStamp::of(key))
        return *found;
    RawTable raw = readRawParadoxTable(path);
    if (!activeScope->m_wanted.contains(fileNameKey(path)))
        activeScope->m_tables.insert(key, raw);
    return raw;
}

} // namespace db

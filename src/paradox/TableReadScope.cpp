#include "paradox/TableReadScope.h"

#include <QFileInfo>

namespace db {

namespace {
thread_local TableReadScope *activeScope = nullptr;
}

TableReadScope::TableReadScope() : m_outermost(activeScope == nullptr)
{
    if (m_outermost)
        activeScope = this;
}

TableReadScope::~TableReadScope()
{
    if (m_outermost)
        activeScope = nullptr;
}

RawTable sharedRawTable(const QString &path)
{
    if (!activeScope)
        return readRawParadoxTable(path, RawBytes::ReadOnly);
    const QString key = QFileInfo(path).absoluteFilePath();
    const auto found = activeScope->m_tables.constFind(key);
    if (found != activeScope->m_tables.constEnd() && found->stamp == FileStamp::of(key))
        return *found;
    RawTable raw = readRawParadoxTable(path, RawBytes::ReadOnly);
    activeScope->m_tables.insert(key, raw);
    return raw;
}

} // namespace db

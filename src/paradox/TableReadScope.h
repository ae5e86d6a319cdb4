#pragma once

#include "paradox/ParadoxFile.h"

#include <QHash>
#include <QString>

namespace db {

// One piece of work's reads of table files. While a scope lives on a thread, each table file
// read there through sharedRawTable is read from disk once and kept until the scope ends, so
// that readers of different columns of one table (a project's phase list, its line-item grid,
// an export's grouping) pay for one read. A file whose size, times or inode changed since is
// read again. An inner scope adds nothing: the outermost holds the tables.
class TableReadScope {
public:
    TableReadScope();
    ~TableReadScope();
    TableReadScope(const TableReadScope &) = delete;
    TableReadScope &operator=(const TableReadScope &) = delete;

private:
    friend RawTable sharedRawTable(const QString &path);
    bool m_outermost = false;
    QHash<QString, RawTable> m_tables; // by absolute path
};

// The table file at path read and checked, as readRawParadoxTable does with ReadOnly bytes, but
// taken from the thread's scope when it holds the file, and kept by the scope when one lives.
// Throws DbError. Writers read with readRawParadoxTable, never through a scope.
RawTable sharedRawTable(const QString &path);

} // namespace db

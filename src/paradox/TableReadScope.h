#pragma once

#include "paradox/ParadoxFile.h"
#include "paradox/TableColumns.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

namespace db {

// One piece of work's reads of table files. While a scope lives on a thread, each table file
// read there is read from disk once, so that readers of different columns of one table (a
// project's phase list, its line-item grid, an export's grouping) pay for one read. The scope
// keeps the file's bytes until it ends, unless it was told which columns its readers will want
// of that table: then the first read decodes all of them, and the scope keeps those columns
// instead of the bytes. A file whose size, times or inode changed since is read again. An inner
// scope adds nothing: the outermost holds the tables.
class TableReadScope {
public:
    // The columns readers will want, by table file name (any case).
    using ColumnWants = QHash<QString, QVector<TableColumns::Want>>;

    explicit TableReadScope(const ColumnWants &wanted = {});
    ~TableReadScope();
    TableReadScope(const TableReadScope &) = delete;
    TableReadScope &operator=(const TableReadScope &) = delete;

    // The thread's scope, null when none lives.
    static TableReadScope *active();

    // The columns the scope was told readers will want of the table file at path.
    QVector<TableColumns::Want> wantedColumns(const QString &path) const;
    // The columns decoded so far of the file, null when none or the file changed since.
    std::shared_ptr<const TableColumns> decodedColumns(const QString &path) const;
    void keepDecodedColumns(const QString &path, const FileStamp &stamp, std::shared_ptr<const TableColumns> columns);
    // Lets go of the files and columns kept, once their last reader has them: their memory
    // goes to what follows. A later read in the scope reads the file again.
    void releaseTables();

private:
    friend RawTable sharedRawTable(const QString &path);
    struct Decoded {
        FileStamp stamp;
        std::shared_ptr<const TableColumns> columns;
    };
    bool m_outermost = false;
    QHash<QString, QVector<TableColumns::Want>> m_wanted; // by lower-case file name
    QHash<QString, RawTable> m_tables;                    // by absolute path
    QHash<QString, Decoded> m_decoded;                    // by absolute path
};

// The table file at path read and checked, as readRawParadoxTable does, but
// taken from the thread's scope when it holds the file, and kept by the scope when one lives
// (unless it was told the columns of that table). Throws DbError. Writers read with
// readRawParadoxTable, never through a scope.
RawTable sharedRawTable(const QString &path);

} // namespace db

#pragma once

#include <QString>

#include <memory>

namespace db {

// Why another program holds the table file tablePath, or empty when none
// does. quarvex (its database engine, under Wine or from Windows over a shared
// folder) marks a table in use with lock files beside it: "<table>.LCK" with
// entries, or an entry naming the table in the folder's PARADOX.LCK; under Wine
// its byte-range locks on the table or its lock file show as POSIX locks.
QString foreignTableHolder(const QString &tablePath);
// The same, testing for POSIX locks through tableFd, an open descriptor of the table file.
QString foreignTableHolder(const QString &tablePath, int tableFd);

// Held while this program writes one table: an advisory lock (flock) on the
// table file, so two copies of the program never write one table at once. It
// is taken only when no other program holds the table; otherwise the
// constructor throws DbError naming the table and the holder. Reading takes no
// lock.
class TableWriteLock {
public:
    explicit TableWriteLock(const QString &tablePath);
    ~TableWriteLock();
    TableWriteLock(const TableWriteLock &) = delete;
    TableWriteLock &operator=(const TableWriteLock &) = delete;

    // Throws DbError when another program has taken the table since.
    void recheck() const;

private:
    QString m_path;
    int m_fd = -1;
};

// Takes the table's write lock into lock when it holds none yet, else checks it again: either
// throws DbError while another program holds the table.
void holdWriteLock(std::unique_ptr<TableWriteLock> &lock, const QString &tablePath);

} // namespace db

#pragma once

#include "paradox/FieldType.h"
#include "paradox/ParadoxFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace db {

struct RawTable;

namespace sqlite {
class Connection;
}

// A table as it sits in the SQL database.
struct LoadedTable {
    QString sqlName;
    FieldList fields;
    int codePage = 1252;
};

// Which fields of its tables a statement may use: those it names as words, or every field
// when it selects "*" (COUNT(*) aside) or joins NATURAL. A field whose name is not a plain
// word counts as used.
class ColumnUse {
public:
    ColumnUse() = default; // every field
    explicit ColumnUse(const QString &statement);
    bool uses(const QString &field) const;

private:
    bool m_all = true;
    QSet<QString> m_words; // lower case
};

// Paradox tables loaded into one in-memory SQL database for queries. A file
// is read again when its size, inode, or modification or change time (to the
// nanosecond) differ from when it was loaded, or after forget(). Only the
// columns a statement uses are filled (the others hold null until a later
// statement needs them, which loads the table again), straight from the
// record bytes. Every filled Link_* column gets an index so that joins on
// them stay fast.
class TableCache {
public:
    TableCache();
    ~TableCache();

    // Throws DbError for a missing or bad file.
    LoadedTable table(const QString &path, const ColumnUse &use = ColumnUse());
    // The next query of this table file reads it again.
    void forget(const QString &path);
    // Writes the updates (see ParadoxFile::updateRecords) and forgets the file, written or not:
    // a rewrite within the file system's clock tick may leave the file's times as they were.
    void updateRecords(ParadoxFile &file, const ParadoxFile::RecordUpdates &updates);
    void clear();
    bool isEmpty() const { return m_entries.isEmpty(); }

    sqlite::Connection &connection();

    // The SQL column type that carries a field's Paradox type and size, and back.
    static QString declaredType(const FieldDef &field);
    static bool fieldFromDeclaredType(const QString &declared, FieldDef &field);

private:
    struct Entry {
        LoadedTable table;
        FileStamp stamp;
        QVector<bool> filled; // per field
    };
    // Stores the filled columns of a table under a key, replacing what the key held before.
    // The table's bytes are let go of as its rows go into SQLite, unless another holder shares them.
    LoadedTable store(const QString &key, RawTable raw, const QVector<bool> &filled);

    std::unique_ptr<sqlite::Connection> m_connection;
    QHash<QString, Entry> m_entries;
    int m_serial = 0;
};

} // namespace db

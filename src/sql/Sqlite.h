#pragma once

#include "paradox/DbError.h"

#include <QString>
#include <QVariant>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

namespace db::sqlite {

class Statement;

// A failure of SQLite, with its primary result code (SQLITE_NOTADB, SQLITE_BUSY, ...).
class SqliteError : public DbError {
public:
    SqliteError(const QString &message, int code) : DbError(message), m_code(code) {}
    int code() const { return m_code; }
    // The file is not a database or its pages are damaged.
    bool unreadableFile() const;

private:
    int m_code;
};

// An SQLite database, closed in the destructor: in memory, or a file opened
// (and created when missing) read-write. Errors are thrown as SqliteError
// carrying the statement text and SQLite's own message.
class Connection {
public:
    Connection();
    explicit Connection(const QString &fileName);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(const QString &sql);
    // Compiles one statement; text after it other than blanks and ";" is an error.
    // Errors show the statement as shownAs when it is given (the text the user wrote).
    Statement prepare(const QString &sql, const QString &shownAs = QString());
    // How long a statement waits for another connection's lock before it fails as busy.
    void setBusyTimeout(int milliseconds);
    qint64 lastInsertRowId() const;

private:
    void open(const QString &name, int flags);

    sqlite3 *m_db = nullptr;
};

// BEGIN IMMEDIATE in the constructor; rolled back in the destructor unless committed.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_open = true;
};

// A compiled statement, finalized in the destructor.
class Statement {
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    int parameterCount() const;
    QString parameterName(int index) const; // 1-based, as written (":name"); empty for "?"
    // Binds null, bool, integers, double, text; dates and times as ISO text.
    void bind(int index, const QVariant &value);
    void bindNull(int index);
    void bindInteger(int index, qint64 value);
    void bindReal(int index, double value);
    void bindText(int index, const char *utf8, int length); // copied
    // Text as UTF-8, through a buffer the statement keeps for the parameter: binding the texts
    // of many rows in turn allocates nothing once the buffers are large enough.
    void bindText(int index, QStringView text);
    // Bytes as a blob, not copied: they must stay as they are until the statement is stepped.
    void bindBlob(int index, const QByteArray &bytes);
    void reset();

    bool step(); // true while a row is ready
    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclType(int column) const; // empty for an expression
    // The stored value: null, qlonglong, double or QString.
    QVariant columnValue(int column) const;
    // The stored value's bytes, as a blob holds them.
    QByteArray columnBytes(int column) const;

private:
    friend class Connection;
    Statement(sqlite3 *db, sqlite3_stmt *stmt, const QString &sql);
    [[noreturn]] void fail(const char *action) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    QString m_sql;
    QVector<QByteArray> m_textBuffers; // by parameter index less one; bound without a copy
};

} // namespace db::sqlite

/*
 * Wraps the SQLite C API in three owning types: Connection holds a database handle, Transaction
 * runs BEGIN IMMEDIATE and rolls back unless committed, and Statement holds one compiled statement
 * and finalizes it. Every failure becomes a SqliteError carrying the statement text, SQLite's
 * message and its primary result code. Connection::prepare builds a Statement that keeps the
 * connection's raw handle for its error messages. A Statement is filled through its bind methods,
 * then step reads rows through columnValue or columnBytes.
 */
#include "sql/Sqlite.h"

#include "paradox/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QStringEncoder>
#include <QTime>

#include <sqlite3.h>

namespace db::sqlite {

namespace {

QString errorText(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

} // namespace

// These two codes mean the file itself cannot be read, as opposed to a lock or busy failure.
bool SqliteError::unreadableFile() const { return m_code == SQLITE_NOTADB || m_code == SQLITE_CORRUPT; }

Connection::Connection() { open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

Connection::Connection(const QString &fileName) { open(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

void Connection::open(const QString &name, int flags)
{
    // SQLite usually hands back a handle even when opening fails; it leaves m_db null only when it
    // cannot allocate one, hence the fallback reason.
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = m_db ? errorText(m_db) : QStringLiteral("out of memory");
        // The handle is closed here because a throwing constructor never reaches ~Connection.
        // sqlite3_close accepts null.
        sqlite3_close(m_db);
        throw SqliteError(QStringLiteral("Cannot open the SQL database %1: %2").arg(name, reason), rc);
    }
}

Connection::~Connection() { sqlite3_close(m_db); }

void Connection::exec(const QString &sql)
{
    char *message = nullptr;
    // sqlite3_exec runs every statement in the text, unlike prepare, which allows one.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message may be null, so SQLite's last error is used instead. sqlite3_free accepts
        // null.
        const QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        // The low byte is the primary result code, so code() can be compared with SQLITE_BUSY and
        // the like.
        throw SqliteError(QStringLiteral("SQL \"%1\" failed: %2").arg(sql, reason), rc & 0xff);
    }
}

void Connection::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(m_db, milliseconds); }

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    // IMMEDIATE takes the write lock at once, so a clash with another writer fails here rather
    // than at the first write.
    m_connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        // A destructor must not throw, so a failing ROLLBACK is swallowed.
        m_connection.exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
        // SQLite has already rolled the transaction back when it failed on its own.
    }
}

void Transaction::commit()
{
    m_connection.exec(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeds, so after a failed commit the destructor still rolls
    // back.
    m_open = false;
}

Statement Connection::prepare(const QString &sql, const QString &shownAs)
{
    const QString shown = shownAs.isEmpty() ? sql : shownAs;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // The byte length spares SQLite a scan for the terminator; tail is set just past the first
    // statement.
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        throw SqliteError(QStringLiteral("SQL \"%1\" failed: %2").arg(shown, errorText(m_db)), rc & 0xff);
    // Wrapped before the checks below so the compiled handle is finalized if they throw. Text
    // holding only blanks or comments compiles to a null handle.
    Statement statement(m_db, stmt, shown);
    if (!stmt)
        throw DbError(QStringLiteral("SQL \"%1\" failed: no statement").arg(shown));
    // Anything after the first statement other than ";" or whitespace is refused: "SELECT 1;; "
    // passes, "SELECT 1; SELECT 2" throws.
    for (; tail && *tail; ++tail)
        if (*tail != ';' && !QChar::isSpace(uchar(*tail)))
            throw DbError(QStringLiteral("SQL \"%1\" failed: more than one statement").arg(shown));
    return statement;
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *stmt, const QString &sql) : m_db(db), m_stmt(stmt), m_sql(sql) {}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_sql(other.m_sql), m_textBuffers(std::move(other.m_textBuffers))
{
    // Only the new owner finalizes; sqlite3_finalize on null does nothing.
    other.m_stmt = nullptr;
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::fail(const char *action) const
{
    // Reads the connection's latest error, so it must be called straight after the failing call.
    throw SqliteError(
        QStringLiteral("SQL \"%1\" failed while %2: %3").arg(m_sql, QLatin1String(action), errorText(m_db)),
        sqlite3_errcode(m_db) & 0xff);
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

QString Statement::parameterName(int index) const
{
    return QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index));
}

void Statement::bind(int index, const QVariant &value)
{
    // A null QVariant binds NULL whatever its type, for example a null QString.
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType: bindNull(index); break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    // A bool binds as 0 or 1.
    case QMetaType::Short: bindInteger(index, value.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: bindReal(index, value.toDouble()); break;
    // Dates bind as "yyyy-MM-dd" and times with milliseconds, for example 9:05 as "09:05:00.000";
    // other types go through toString.
    default: {
        QString text;
        if (value.typeId() == QMetaType::QDate)
            text = value.toDate().toString(Qt::ISODate);
        else if (value.typeId() == QMetaType::QTime)
            text = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        else if (value.typeId() == QMetaType::QDateTime)
            text = value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        else
            text = value.toString();
        const QByteArray utf8 = text.toUtf8();
        // The UTF-8 array is local, so the copying overload is used.
        bindText(index, utf8.constData(), int(utf8.size()));
    }
    }
}

void Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail("binding a value");
}

void Statement::bindInteger(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail("binding a value");
}

void Statement::bindReal(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        fail("binding a value");
}

void Statement::bindText(int index, const char *utf8, int length)
{
    // SQLITE_TRANSIENT makes SQLite copy the text before returning.
    if (sqlite3_bind_text(m_stmt, index, utf8, length, SQLITE_TRANSIENT) != SQLITE_OK)
        fail("binding a value");
}

void Statement::bindBlob(int index, const QByteArray &bytes)
{
    // SQLITE_STATIC means no copy: SQLite reads the caller's bytes directly.
    if (sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
        fail("binding a value");
}

void Statement::bindText(int index, QStringView text)
{
    // For an index out of range no buffer is grown; the copying bind fails with SQLite's own range
    // error.
    if (index < 1 || index > parameterCount()) {
        bindText(index, "", 0); // SQLite names the error
        return;
    }
    // One buffer per parameter, so rebinding one parameter never moves another's bytes.
    if (m_textBuffers.size() < index)
        m_textBuffers.resize(index);
    QByteArray &buffer = m_textBuffers[index - 1];
    QStringEncoder utf8(QStringEncoder::Utf8);
    // requiredSpace is the worst case; the real length comes from the end pointer that
    // appendToBuffer returns.
    buffer.resize(utf8.requiredSpace(text.size()));
    const char *const end = utf8.appendToBuffer(buffer.data(), text);
    // The buffer stays as it is until this parameter is bound again.
    if (sqlite3_bind_text(m_stmt, index, buffer.constData(), int(end - buffer.constData()), SQLITE_STATIC) != SQLITE_OK)
        fail("binding a value");
}

// sqlite3_reset keeps the current bindings, so only the changed parameters need binding again.
void Statement::reset() { sqlite3_reset(m_stmt); }

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Any result other than a row or the end, SQLITE_BUSY included, is thrown.
    if (rc != SQLITE_DONE)
        fail("running");
    return false;
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }

QString Statement::columnDeclType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

QVariant Statement::columnValue(int column) const
{
    // Follows the value's stored type in this row, not the column's declared type; blobs come back
    // as text.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    default: return QVariant();
    }
}

QByteArray Statement::columnBytes(int column) const
{
    const void *bytes = sqlite3_column_blob(m_stmt, column);
    // The pointer is null for a NULL value or an empty blob, and both give an empty array.
    return QByteArray(static_cast<const char *>(bytes), bytes ? sqlite3_column_bytes(m_stmt, column) : 0);
}

} // namespace db::sqlite

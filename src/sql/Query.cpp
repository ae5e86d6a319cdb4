/*
 * Runs a SELECT over the Paradox tables of one folder through SQLite and serves the result as a
 * dataset. open() checks the statement and the folder, then run() translates the statement, binds
 * the parameters, reads every row, settles each column's field type and converts the raw values to
 * it. checkRequiredFields() and applyFilter() come after that. The rows stay in m_rows, and
 * m_visible lists the indexes the filter accepts. Navigation (m_current, recNo, eof) counts only
 * visible rows.
 */
#include "sql/Query.h"

#include "paradox/DbError.h"
#include "paradox/TableFiles.h"
#include "sql/SqlDialect.h"
#include "sql/Sqlite.h"
#include "sql/TableCache.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>

namespace db {

namespace {

// Turns a value from SQLite into the field type's variant. A null stays null. Integer fields round
// a double, so 2.6 becomes 3. Logical fields are true for any nonzero number. Date and time fields
// parse ISO text. Other types keep text.
QVariant convertValue(const QVariant &raw, FieldType type)
{
    if (raw.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        return int(raw.typeId() == QMetaType::Double ? qRound64(raw.toDouble()) : raw.toLongLong());
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::BCD: return raw.toDouble();
    case FieldType::Logical: return raw.toLongLong() != 0;
    case FieldType::Date: return QDate::fromString(raw.toString(), Qt::ISODate);
    case FieldType::Time: return QTime::fromString(raw.toString(), Qt::ISODateWithMs);
    case FieldType::Timestamp: return QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
    default: {
        const QString text = raw.toString();
        // Empty text is read as null, so a blank alpha value looks the same as a missing one.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
}

// The type of a column the statement does not tell: from the values it holds.
FieldDef typeFromValues(const QVector<QVector<QVariant>> &rows, int column)
{
    // Starts as alpha of size 1. Any string widens it to the longest length seen, capped at 255.
    FieldDef def{QString(), FieldType::Alpha, 1};
    bool number = false, integer = false;
    for (const QVector<QVariant> &row : rows) {
        const QVariant &v = row[column];
        if (v.typeId() == QMetaType::QString)
            def.size = qMin(255, qMax(def.size, int(v.toString().size())));
        else if (v.typeId() == QMetaType::Double)
            number = true;
        else if (v.typeId() == QMetaType::LongLong)
            integer = true;
    }
    // A string wider than one character keeps the column alpha, and so does a column holding only
    // nulls. Otherwise a double anywhere makes it Number of size 8, and integers alone make it
    // Long of size 4. Example: values 3 and 4.5 give Number.
    if (def.size > 1 || (!number && !integer))
        return def;
    return number ? FieldDef{QString(), FieldType::Number, 8} : FieldDef{QString(), FieldType::Long, 4};
}

// Names as SQLite gives them; a repeated name gets "_1", "_2", ... so every column can be found by name.
// Result column names made unique without case: a repeated name gets "_1",
// "_2", ... Each base name remembers the next number to try, so many columns of
// one name take linear time.
class UniqueNames {
public:
    // Example: taking "Name", "NAME" and "name" gives "Name", "NAME_1" and "name_2". The loop also
    // steps past a suffixed name that is already taken, such as a real column called "Name_1".
    QString take(const QString &name)
    {
        QString result = name;
        if (m_taken.contains(name.toCaseFolded())) {
            int &next = m_nextSuffix[name.toCaseFolded()];
            do
                result = name + QStringLiteral("_%1").arg(++next);
            while (m_taken.contains(result.toCaseFolded()));
        }
        m_taken.insert(result.toCaseFolded());
        return result;
    }

private:
    // Case-folded forms of every name handed out so far.
    QSet<QString> m_taken;
    // For each case-folded base name, the last suffix number used.
    QHash<QString, int> m_nextSuffix;
};

// Text for the type mismatch message. Alpha fields show their size, as in "alpha 20"; other types
// show only their name.
QString describe(const FieldDef &f)
{
    return f.type == FieldType::Alpha ? QStringLiteral("alpha %1").arg(f.size) : fieldTypeName(f.type);
}

} // namespace

Query::Query(Session &session) : m_session(session) {}

// close() does nothing on a closed query. On an open one it drops the rows and unregisters from
// the session, which otherwise would keep the pointer.
Query::~Query() { close(); }

void Query::setDatabaseName(const QString &folder)
{
    // Closing first keeps the rows held from belonging to any folder other than m_folder.
    close();
    m_folder = folder;
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
}

// A leading ':' is stripped and names match without case, so ":ID" and "id" set the same entry. A
// name not found yet is appended.
void Query::setParameter(const QString &name, const QVariant &value)
{
    const QString bare = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (auto &parameter : m_parameters)
        if (parameter.first.compare(bare, Qt::CaseInsensitive) == 0) {
            parameter.second = value;
            return;
        }
    m_parameters.append({bare, value});
}

void Query::setFilter(const QString &text)
{
    m_filterText = text;
    // Only an open query has rows to filter. A closed one takes the text when it next opens.
    if (m_open) {
        RowsChange change(*this);
        applyFilter();
    }
}

void Query::setFiltered(bool on)
{
    m_filtered = on;
    if (m_open) {
        RowsChange change(*this);
        applyFilter();
    }
}

void Query::fail(const QString &reason) const
{
    // Every error names the whole statement and the folder, as in SQL "SELECT ..." in "data": no
    // statement.
    throw DbError(QStringLiteral("SQL \"%1\" in \"%2\": %3").arg(statement(), m_folder, reason));
}

void Query::open()
{
    // Opening an open query does nothing. The statement and the folder are checked before run(),
    // so those failures come with their own reason.
    if (m_open)
        return;
    RowsChange change(*this);
    if (statement().trimmed().isEmpty())
        fail(QStringLiteral("no statement"));
    if (!QFileInfo(m_folder).isDir())
        fail(QStringLiteral("the database folder does not exist"));
    run();
    checkRequiredFields();
    // m_open is set before the filter is parsed. That way close() in the catch, which returns at
    // once on a closed query, really drops the rows and fields when the filter text fails.
    m_open = true;
    try {
        applyFilter();
    } catch (const DbError &) {
        close();
        throw;
    }
    // Registered only after everything succeeded, so Session::close() only reaches queries that
    // opened fully.
    m_session.memberOpened(this);
}

void Query::run()
{
    TableCache &cache = m_session.tableCache();
    const ColumnUse use(statement());
    bool firstTable = true;
    // translateSql calls this for each table named. The table is loaded or reused in the cache.
    const TableResolver resolve = [&](const QString &name) {
        const QString path = findTableFile(m_folder, name);
        if (path.isEmpty())
            fail(QStringLiteral("table \"%1\" not found").arg(name));
        const LoadedTable table = cache.table(path, use);
        // Only the first table named sets the query's code page.
        if (firstTable)
            m_codePage = table.codePage;
        firstTable = false;
        return ResolvedTable{table.sqlName, table.fields};
    };
    const TranslatedSql translated = translateSql(statement(), resolve);
    sqlite::Statement stmt = cache.connection().prepare(translated.text, statement());
    // SQLite numbers parameters from 1 and reports their names with the prefix character. mid(1)
    // strips it so the name compares with the stored names, which have none.
    for (int i = 1; i <= stmt.parameterCount(); ++i) {
        const QString name = stmt.parameterName(i).mid(1);
        auto found = std::find_if(m_parameters.cbegin(), m_parameters.cend(),
                                  [&name](const auto &p) { return p.first.compare(name, Qt::CaseInsensitive) == 0; });
        // Every parameter in the statement needs a value; stored values the statement does not use
        // are ignored.
        if (found == m_parameters.cend())
            fail(QStringLiteral("parameter \"%1\" has no value").arg(stmt.parameterName(i)));
        stmt.bind(i, found->second);
    }
    const int columns = stmt.columnCount();
    QVector<QVector<QVariant>> raw;
    // All rows are read before the field types are settled, since typeFromValues needs them.
    while (stmt.step()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = stmt.columnValue(c);
        raw.append(row);
    }
    m_fields.clear();
    UniqueNames names;
    for (int c = 0; c < columns; ++c) {
        FieldDef def;
        // The type comes first from SQLite's declared column type. Next comes the translator's
        // inference, used only when its column list has exactly one entry per result column. Last,
        // it comes from the values themselves.
        if (!TableCache::fieldFromDeclaredType(stmt.columnDeclType(c), def)) {
            const bool inferred = translated.columns.size() == columns && translated.columns[c].known;
            def = inferred ? translated.columns[c].def : typeFromValues(raw, c);
        }
        // Example: two "ID" columns from a join become "ID" and "ID_1", so fieldIndex can reach
        // each of them by name.
        def.name = names.take(stmt.columnName(c));
        m_fields.append(def);
    }
    // Second pass: each raw value is converted to its column's settled type.
    m_rows.resize(raw.size());
    for (int r = 0; r < raw.size(); ++r) {
        m_rows[r].resize(columns);
        for (int c = 0; c < columns; ++c)
            m_rows[r][c] = convertValue(raw[r][c], m_fields[c].type);
    }
}

void Query::checkRequiredFields() const
{
    for (const FieldDef &want : m_required) {
        const int index = fieldIndex(want.name);
        if (index < 0)
            fail(QStringLiteral("column \"%1\" is missing").arg(want.name));
        const FieldDef &have = m_fields[index];
        // Alpha fields must match in size exactly; for other types only the type is compared.
        if (have.type != want.type || (want.type == FieldType::Alpha && have.size != want.size))
            fail(QStringLiteral("column \"%1\" is %2, expected %3").arg(want.name, describe(have), describe(want)));
    }
}

// Resets the cursor to the first visible row. The filter text is parsed against the current fields
// only while filtering is on; otherwise a default-built filter is used.
void Query::applyFilter()
{
    m_visible.clear();
    m_current = 0;
    const ClientFilter filter = m_filtered ? ClientFilter::parse(m_filterText, m_fields) : ClientFilter();
    for (int r = 0; r < m_rows.size(); ++r)
        if (filter.accepts(m_rows[r]))
            m_visible.append(r);
}

// Drops the rows and fields but keeps the folder, statement, parameters and filter, so open() can
// run the same query again.
void Query::close()
{
    if (!m_open)
        return;
    RowsChange change(*this);
    m_open = false;
    m_rows.clear();
    m_visible.clear();
    m_fields.clear();
    m_current = 0;
    m_session.memberClosed(this);
}

void Query::next()
{
    // Stops one past the last visible row, where eof() turns true.
    if (m_current < m_visible.size())
        ++m_current;
}

// Clamped to the range 0 to the visible count; the count itself is the eof position. Example: with
// 3 visible rows, moveTo(7) leaves recNo at 3.
void Query::moveTo(int row) { m_current = qBound(0, row, int(m_visible.size())); }

QVariant Query::valueAt(int row, int field) const
{
    // A row out of range or a bad field gives a null variant, so value() at eof is null.
    if (row < 0 || row >= m_visible.size() || field < 0 || field >= m_fields.size())
        return QVariant();
    return m_rows[m_visible[row]][field];
}

QVariant Query::value(const QString &field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        fail(QStringLiteral("no column \"%1\"").arg(field));
    return value(index);
}

bool Query::locate(const QString &field, const QVariant &value, Qt::CaseSensitivity cs)
{
    const int index = fieldIndex(field);
    if (index < 0)
        fail(QStringLiteral("no column \"%1\"").arg(field));
    for (int row = 0; row < m_visible.size(); ++row) {
        const QVariant have = valueAt(row, index);
        // Strings compare as text under the given case rule, with the sought value converted to
        // text. Other values need equal non-null variants, so a null field never matches.
        const bool equal = have.typeId() == QMetaType::QString ? have.toString().compare(value.toString(), cs) == 0
                                                               : !have.isNull() && have == value;
        if (equal) {
            m_current = row;
            return true;
        }
    }
    return false;
}

} // namespace db

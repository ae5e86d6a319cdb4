/*
 * Gives a cursor over one Paradox table file loaded into memory. setDatabaseName and setTableName
 * pick the file; open loads it and builds m_visible, the record numbers the filter accepts in the
 * chosen order. m_current indexes m_visible and runs from 0 to m_visible.size(), the latter lying
 * past the last row. Changing the filter or order rebuilds m_visible under a RowsChange and puts
 * the cursor on the first row. Edits gather in m_changes between edit and post; writes go through
 * a TableWriteLock, and the session's table cache forgets or takes the rewritten file.
 */
#include "sql/Table.h"

#include "paradox/DbError.h"
#include "paradox/ParadoxValue.h"
#include "paradox/TableFiles.h"
#include "sql/TableCache.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

namespace db {

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

Table::Table(Session &session) : m_session(session) {}

Table::~Table() { close(); }

void Table::setDatabaseName(const QString &folder)
{
    // Closed first so a loaded file never belongs to another folder; the index definitions are
    // cleared with it.
    close();
    m_folder = folder;
    m_indexDefs.clear();
}

void Table::setTableName(const QString &name)
{
    close();
    m_name = name;
    m_indexDefs.clear();
}

void Table::setFilter(const QString &text)
{
    m_filterText = text;
    // A closed table picks up the filter when it is opened.
    if (isOpen()) {
        RowsChange change(*this);
        applyFilter();
    }
}

void Table::setFiltered(bool on)
{
    m_filtered = on;
    if (isOpen()) {
        RowsChange change(*this);
        applyFilter();
    }
}

// Choosing an index clears the field names, and setIndexFieldNames below clears the index name.
void Table::setIndexName(const QString &name) { setOrder(name, QString()); }

void Table::setIndexFieldNames(const QString &fields) { setOrder(QString(), fields); }

void Table::setOrder(const QString &indexName, const QString &fieldNames)
{
    // The old values are kept because applyFilter sets m_visible only at its end, so after a throw
    // the old rows and the old order still match.
    const QString oldName = std::exchange(m_indexName, indexName);
    const QString oldFields = std::exchange(m_indexFieldNames, fieldNames);
    if (!isOpen())
        return;
    RowsChange change(*this);
    try {
        applyFilter();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        throw;
    }
}

// Empty when no file exists, which exists and existingFilePath rely on.
QString Table::filePath() const { return findTableFile(m_folder, m_name); }

QString Table::existingFilePath() const
{
    const QString path = filePath();
    if (path.isEmpty())
        fail(QStringLiteral("the table does not exist"));
    return path;
}

// An open table answers from its loaded copy; a closed one loads from disk and throws when there
// is no file.
ParadoxFile Table::currentFile() const { return isOpen() ? *m_file : ParadoxFile::load(existingFilePath()); }

QString Table::shownName() const { return QDir(m_folder).filePath(m_name); }

void Table::fail(const QString &reason) const
{
    throw DbError(QStringLiteral("Table %1: %2").arg(shownName(), reason));
}

bool Table::exists() const { return !filePath().isEmpty(); }

void Table::create(const FieldList &fields, int keyFieldCount, bool replaceExisting)
{
    close();
    if (exists() && !replaceExisting)
        fail(QStringLiteral("the table already exists"));
    // The lock is taken only when an old file is there to replace.
    std::optional<TableWriteLock> lock;
    if (exists())
        lock.emplace(filePath());
    // The new file replaces the old one whole, or not at all; then the old one's
    // indexes and other companions go.
    writeParadoxTable(tableFilePath(m_folder, m_name), TableData{fields, keyFieldCount, 1252, {}});
    deleteCompanionFiles(m_folder, m_name);
    m_indexDefs.clear();
}

void Table::deleteTable()
{
    close();
    std::optional<TableWriteLock> lock;
    if (exists())
        lock.emplace(filePath());
    deleteTableFiles(m_folder, m_name);
}

void Table::open(Access access)
{
    // One RowsChange covers both closing the old file and loading the new one.
    RowsChange change(*this);
    close();
    const QString path = existingFilePath();
    // Checked up front so a read-only file fails before anything is loaded.
    if (access == Access::ReadWrite && !QFileInfo(path).isWritable())
        fail(QStringLiteral("the file is read-only, it cannot be opened for update"));
    m_file = ParadoxFile::load(path);
    // The number index was built from the previous data.
    m_numberIndex.reset();
    try {
        refreshIndexDefs();
        applyFilter();
    } catch (...) {
        // Without this the table would look open with no rows built; the session is told only
        // after success.
        m_file.reset();
        throw;
    }
    m_session.memberOpened(this);
}

void Table::close()
{
    if (!isOpen())
        return;
    RowsChange change(*this);
    m_file.reset();
    // The write lock goes with the file, and pending edits are dropped by cancel.
    m_numberIndex.reset();
    m_writeLock.reset();
    m_visible.clear();
    m_current = 0;
    cancel();
    m_session.memberClosed(this);
}

const ParadoxFile &Table::file() const
{
    if (!m_file)
        fail(QStringLiteral("the table is not open"));
    return *m_file;
}

const FieldList &Table::fields() const { return file().data().fields; }

int Table::codePage() const { return file().data().codePage; }

// Index field names win over an index name. Names are matched only among secondary indexes, since
// findIndex skips the primary one; with neither set, the Order is empty.
Table::Order Table::order() const
{
    if (!m_indexFieldNames.isEmpty())
        return {requireFields(fields(), m_indexFieldNames, QStringLiteral("index fields ") + m_indexFieldNames), {}};
    if (m_indexName.isEmpty())
        return {};
    const IndexDef *index = findIndex(m_indexName);
    if (!index)
        fail(QStringLiteral("no index %1").arg(m_indexName));
    return {requireFields(fields(), index->fields, QStringLiteral("index ") + index->name), index->options};
}

void Table::applyFilter()
{
    const TableData &data = file().data();
    // Blank filter text counts as no filter even when filtering is on.
    const bool useFilter = m_filtered && !m_filterText.trimmed().isEmpty();
    const ClientFilter filter = useFilter ? ClientFilter::parse(m_filterText, data.fields) : ClientFilter();
    const Order recordOrder = order();
    QVector<int> rows;
    if (useFilter) {
        // The filter names at most one field for a number index; a negative field gives null.
        rows = filter.acceptedRows(data.records, numberIndex(filter.numberSetField()));
    } else {
        rows.resize(data.records.size());
        // Without a filter every record is visible in file order: three records give 0, 1, 2.
        std::iota(rows.begin(), rows.end(), 0);
    }
    sortRows(rows, data.records, recordOrder.fields, recordOrder.options);
    m_visible = rows;
    m_current = 0;
}

// Made for a field on the first filter it answers, and again once values of the field have changed.
const ClientFilter::NumberIndex *Table::numberIndex(int field)
{
    if (field < 0)
        return nullptr;
    // The cached index is rebuilt when another field is asked for or the field's change count has
    // moved since it was built.
    const quint64 changes = file().fieldChangeCount(field);
    if (!m_numberIndex || m_numberIndex->field() != field || m_numberIndexChanges != changes) {
        m_numberIndex = std::make_unique<ClientFilter::NumberIndex>(file().data().records, field);
        m_numberIndexChanges = changes;
    }
    return m_numberIndex.get();
}

void Table::refreshIndexDefs() { loadIndexDefs(currentFile()); }

void Table::loadIndexDefs(const ParadoxFile &table)
{
    IndexDefs defs;
    // The primary index, built from the key fields, always comes first.
    if (const auto primary = primaryIndex(table.data().fields, table.data().keyFieldCount))
        defs.append(*primary);
    m_indexDefs = defs + readIndexFile(indexFilePath(table.path()));
}

const IndexDef *Table::findIndex(const QString &name) const
{
    for (const IndexDef &index : m_indexDefs)
        if (!index.options.testFlag(IndexOption::Primary) && sameName(index.name, name))
            return &index;
    return nullptr;
}

IndexDefs Table::secondaryIndexes() const
{
    IndexDefs secondary;
    std::copy_if(m_indexDefs.cbegin(), m_indexDefs.cend(), std::back_inserter(secondary),
                 [](const IndexDef &index) { return !index.options.testFlag(IndexOption::Primary); });
    return secondary;
}

void Table::writeIndexes(const ParadoxFile &table, const IndexDefs &secondary)
{
    // m_indexDefs is changed only after writeIndexFile returns.
    writeIndexFile(indexFilePath(table.path()), secondary);
    m_indexDefs.removeIf([](const IndexDef &index) { return !index.options.testFlag(IndexOption::Primary); });
    m_indexDefs += secondary;
}

void Table::addIndex(const QString &name, const QString &fields, IndexOptions options)
{
    const ParadoxFile table = currentFile();
    // Definitions are reread from disk first, so the check and the rewrite see the index file as
    // it now is, whether or not the table is open.
    loadIndexDefs(table);
    const QString what = QStringLiteral("index ") + name;
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("an index needs a name"));
    if (findIndex(name))
        fail(what + QStringLiteral(" already exists"));
    if (options.testFlag(IndexOption::Primary))
        fail(what + QStringLiteral(": the primary index is made of the key fields"));
    const FieldList &tableFields = table.data().fields;
    QStringList names;
    // Names are stored in the table's own spelling and joined by ";": "projname ; phase" becomes
    // "Projname;Phase" for fields named so.
    for (int field : requireFields(tableFields, fields, what))
        names << tableFields.at(field).name;
    IndexDefs secondary = secondaryIndexes();
    secondary.append({name, names.join(QLatin1Char(';')), options});
    writeIndexes(table, secondary);
}

void Table::deleteIndex(const QString &name)
{
    const ParadoxFile table = currentFile();
    loadIndexDefs(table);
    if (!findIndex(name))
        fail(QStringLiteral("no index %1").arg(name));
    // An index in use is dropped from the order first, which rebuilds the rows while the table is
    // open.
    if (sameName(m_indexName, name))
        setIndexName(QString());
    IndexDefs secondary = secondaryIndexes();
    secondary.removeIf([&](const IndexDef &index) { return sameName(index.name, name); });
    writeIndexes(table, secondary);
}

void Table::first()
{
    // Any cursor move drops pending edits.
    cancel();
    m_current = 0;
}

void Table::next()
{
    cancel();
    // Stops at m_visible.size(), the position past the last row.
    if (m_current < m_visible.size())
        ++m_current;
}

int Table::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        fail(QStringLiteral("no field %1").arg(name));
    return index;
}

QVector<int> Table::requireFields(const FieldList &fields, const QString &names, const QString &what) const
{
    QVector<int> numbers;
    // Empty parts are skipped and names trimmed: "A;;B " gives A and B, and text naming no field
    // fails.
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        const auto field =
            std::find_if(fields.cbegin(), fields.cend(), [&](const FieldDef &f) { return sameName(f.name, name); });
        if (field == fields.cend())
            fail(QStringLiteral("%1: no field %2").arg(what, name));
        numbers.append(int(field - fields.cbegin()));
    }
    if (numbers.isEmpty())
        fail(what + QStringLiteral(": no fields"));
    return numbers;
}

QVariant Table::value(int field) const
{
    if (eof())
        return {};
    // Pending edits are seen before post.
    if (m_editing && m_changes.contains(field))
        return m_changes.value(field);
    return file().data().records.at(m_visible.at(m_current)).at(field);
}

QVariant Table::valueAt(int row, int field) const
{
    // Checked before fields(), so a closed table, having no visible rows, returns null instead of
    // throwing.
    if (row < 0 || row >= m_visible.size() || field < 0 || field >= fields().size())
        return {};
    if (row == m_current && m_editing && m_changes.contains(field))
        return m_changes.value(field);
    return file().data().records.at(m_visible.at(row)).at(field);
}

void Table::moveTo(int row)
{
    cancel();
    // Clamped: moveTo(-5) gives 0, and moveTo(100) on ten rows gives 10, past the last.
    m_current = qBound(0, row, int(m_visible.size()));
}

QVariant Table::value(const QString &field) const { return value(requireField(field)); }

bool Table::moveToFirst(const std::function<bool(const QVector<QVariant> &)> &matches)
{
    const TableData &data = file().data();
    for (int i = 0; i < m_visible.size(); ++i) {
        // Scans in visible order and stops at the first match; without one the cursor stays where
        // it was.
        if (matches(data.records.at(m_visible.at(i)))) {
            cancel();
            m_current = i;
            return true;
        }
    }
    return false;
}

bool Table::locate(const QString &field, const QVariant &value)
{
    const int index = requireField(field);
    return moveToFirst([&](const QVector<QVariant> &record) { return record.at(index) == value; });
}

bool Table::findKey(const QVariantList &values)
{
    const TableData &data = file().data();
    if (data.keyFieldCount == 0)
        fail(QStringLiteral("the table has no primary key"));
    // A partial key of one to keyFieldCount values matches on the leading key fields only.
    if (values.isEmpty() || values.size() > data.keyFieldCount)
        fail(QStringLiteral("a key search takes 1 to %1 values, not %2").arg(data.keyFieldCount).arg(values.size()));
    QVector<QVariant> key;
    // Each value is converted for the field at the same position, as the comparison below starts
    // at the record's first field.
    for (int i = 0; i < values.size(); ++i)
        key.append(convertValue(data.fields.at(i), values.at(i), shownName()));
    return moveToFirst(
        [&](const QVector<QVariant> &record) { return std::equal(key.cbegin(), key.cend(), record.cbegin()); });
}

void Table::edit()
{
    if (eof())
        fail(QStringLiteral("there is no current record to edit"));
    // Taken at the first edit and kept until close.
    if (!m_writeLock)
        m_writeLock = std::make_unique<TableWriteLock>(m_file->path());
    m_editing = true;
    m_changes.clear();
}

void Table::setValue(const QString &field, const QVariant &value)
{
    if (!m_editing)
        fail(QStringLiteral("field %1 set outside edit mode").arg(field));
    m_changes.insert(requireField(field), value);
}

void Table::post()
{
    if (!m_editing)
        fail(QStringLiteral("post without edit"));
    m_writeLock->recheck();
    // The cursor's row maps to its record through m_visible. Rows are not refiltered or resorted
    // after the write.
    m_file->updateRecord(m_visible.at(m_current), m_changes);
    // A rewrite within the file system's clock tick may leave the file's times as they were.
    m_session.tableCache().forget(m_file->path());
    cancel();
}

void Table::postRows(const QVector<RowChange> &changes)
{
    cancel();
    // Called only to throw when the table is not open.
    file();
    if (changes.isEmpty())
        return;
    holdWriteLock(m_writeLock, m_file->path());
    ParadoxFile::RecordUpdates updates;
    QString problem;
    // A bad change stops the loop, yet the changes before it are still written below before the
    // error is thrown; row numbers in messages count from 1.
    for (const RowChange &change : changes) {
        const int field = fieldIndex(change.field);
        if (field < 0)
            problem = QStringLiteral("no field %1").arg(change.field);
        else if (change.row < 0 || change.row >= m_visible.size())
            problem = QStringLiteral("there is no record %1 to post").arg(change.row + 1);
        if (!problem.isEmpty())
            break;
        updates.addRecord(m_visible.at(change.row));
        updates.set(updates.addValue(field, change.value));
    }
    // Written through the session's table cache rather than straight to m_file.
    m_session.tableCache().updateRecords(*m_file, updates);
    if (!problem.isEmpty())
        fail(problem);
}

void Table::cancel()
{
    m_editing = false;
    m_changes.clear();
}

} // namespace db

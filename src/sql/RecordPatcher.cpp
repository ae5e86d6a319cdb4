/*
 * Opens one Paradox table for in-place updates and writes batches of field changes to it. open()
 * finds the file, refuses a read-only one, loads it undecoded and registers with the session.
 * close() drops the file, the write lock and the number index, then unregisters. recordsHolding()
 * keeps a map from number to records for one field at a time. Changes gathers values and (record,
 * value) pairs, which write() turns into ParadoxFile::RecordUpdates and hands to the session's
 * table cache.
 */
#include "sql/RecordPatcher.h"

#include "paradox/DbError.h"
#include "paradox/TableFiles.h"
#include "sql/TableCache.h"

#include <QDir>
#include <QFileInfo>

namespace db {

RecordPatcher::RecordPatcher(const QString &folder, const QString &name, Session &session)
    : m_session(session), m_folder(folder), m_name(name)
{
}

RecordPatcher::~RecordPatcher() { close(); }

QString RecordPatcher::shownName() const { return QDir(m_folder).filePath(m_name); }

void RecordPatcher::fail(const QString &reason) const
{
    throw DbError(QStringLiteral("Table %1: %2").arg(shownName(), reason));
}

void RecordPatcher::open()
{
    // Reopening closes first, dropping the lock and the index of the earlier load.
    close();
    const QString path = findTableFile(m_folder, m_name);
    if (path.isEmpty())
        fail(QStringLiteral("the table does not exist"));
    if (!QFileInfo(path).isWritable())
        fail(QStringLiteral("the file is read-only, it cannot be opened for update"));
    m_file = ParadoxFile::loadUndecoded(path);
    m_session.memberOpened(this);
}

void RecordPatcher::close()
{
    if (!isOpen())
        return;
    m_file.reset();
    m_writeLock.reset();
    m_numberField = -1;
    m_recordsByNumber.clear();
    m_session.memberClosed(this);
}

int RecordPatcher::fieldIndex(const QString &name) const
{
    // Fails on a closed table instead of returning -1, so callers never read fields of a missing
    // file.
    if (!m_file)
        fail(QStringLiteral("the table is not open"));
    const FieldList &fields = m_file->data().fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RecordPatcher::requireField(const QString &name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        fail(QStringLiteral("no field %1").arg(name));
    return field;
}

QVector<int> RecordPatcher::recordsHolding(const QString &field, qint64 number)
{
    const int f = requireField(field);
    // The map answers for one field only, and asking for another rebuilds it. Example: calls for
    // "Id", "Id", "Ref" build it twice.
    if (f != m_numberField) {
        m_recordsByNumber = m_file->recordsByNumber(f);
        m_numberField = f;
    }
    return m_recordsByNumber.value(number);
}

int RecordPatcher::Changes::addValue(const QString &field, const QVariant &value)
{
    // The returned index is how set() refers to the value, so one value can serve many records.
    m_values.append({field, value});
    return int(m_values.size()) - 1;
}

void RecordPatcher::Changes::set(int record, int value) { m_sets.append({record, value}); }

RecordPatcher::Changes RecordPatcher::Changes::joined(const QVector<const Changes *> &parts)
{
    // Counts every part first, so that both lists are reserved once before the parts are appended
    // in turn.
    qsizetype values = 0, sets = 0;
    for (const Changes *part : parts) {
        values += part->m_values.size();
        sets += part->m_sets.size();
    }
    Changes all;
    all.m_values.reserve(values);
    all.m_sets.reserve(sets);
    for (const Changes *part : parts)
        all.append(*part);
    return all;
}

void RecordPatcher::Changes::append(const Changes &more)
{
    // Value numbers in more count from its own list, so each is shifted by the number of values
    // already here. Example: with 3 values here, more's value 0 becomes 3.
    const int firstValue = int(m_values.size());
    m_values += more.m_values;
    for (const Set &set : more.m_sets)
        m_sets.append({set.record, firstValue + set.value});
}

void RecordPatcher::write(const Changes &changes)
{
    // With nothing to set, no lock is taken and the file is untouched.
    if (changes.m_sets.isEmpty())
        return;
    if (!m_file)
        fail(QStringLiteral("the table is not open"));
    holdWriteLock(m_writeLock, m_file->path());
    ParadoxFile::RecordUpdates updates;
    updates.reserve(int(changes.m_sets.size()), int(changes.m_sets.size()));
    QVector<int> valueInUpdates(changes.m_values.size(), -1); // its number there, once its field is found
    QString problem;
    int lastRecord = -1;
    for (const Changes::Set &set : changes.m_sets) {
        // Each value is added to updates once, on its first use. Example: value 2 set on records 5
        // and 9 is converted only at record 5.
        int &value = valueInUpdates[set.value];
        if (value < 0) {
            const Changes::Value &given = changes.m_values.at(set.value);
            const int field = fieldIndex(given.field);
            if (field < 0) {
                problem = QStringLiteral("no field %1").arg(given.field);
                break;
            }
            // Writing the indexed field makes the number map stale, so the next recordsHolding()
            // rebuilds it.
            if (field == m_numberField)
                m_numberField = -1;
            value = updates.addValue(field, given.value);
        }
        // Records are 0-based here but reported 1-based: a bad record 10 reads "there is no record
        // 11 to post".
        if (set.record < 0 || set.record >= m_file->recordCount()) {
            problem = QStringLiteral("there is no record %1 to post").arg(set.record + 1);
            break;
        }
        // Consecutive sets on one record form one update; the same record appearing again later
        // starts a new one.
        if (set.record != lastRecord)
            updates.addRecord(set.record);
        lastRecord = set.record;
        updates.set(value);
    }
    // The updates gathered before a problem are still written, and only then is the problem
    // thrown.
    m_session.tableCache().updateRecords(*m_file, updates);
    if (!problem.isEmpty())
        fail(problem);
}

} // namespace db

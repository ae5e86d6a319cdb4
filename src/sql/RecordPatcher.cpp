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
    if (f != m_numberField) {
        m_recordsByNumber = m_file->recordsByNumber(f);
        m_numberField = f;
    }
    return m_recordsByNumber.value(number);
}

void RecordPatcher::write(const QVector<Change> &changes)
{
    if (!m_file)
        fail(QStringLiteral("the table is not open"));
    if (changes.isEmpty())
        return;
    holdWriteLock(m_writeLock, m_file->path());
    QVector<ParadoxFile::RecordUpdate> updates;
    QString problem;
    QString lastName;
    int lastField = -1;
    for (const Change &change : changes) {
        if (change.field != lastName || lastField < 0) {
            lastName = change.field;
            lastField = fieldIndex(change.field);
        }
        if (lastField == m_numberField)
            m_numberField = -1;
        if (lastField < 0)
            problem = QStringLiteral("no field %1").arg(change.field);
        else if (change.record < 0 || change.record >= m_file->recordCount())
            problem = QStringLiteral("there is no record %1 to post").arg(change.record + 1);
        if (!problem.isEmpty())
            break;
        // Changes of one record in a row become one update: the same bytes, one pass over the record.
        if (updates.isEmpty() || updates.last().row != change.record)
            updates.append(ParadoxFile::RecordUpdate{change.record, {}});
        updates.last().changes.insert(lastField, change.value);
    }
    m_session.tableCache().updateRecords(*m_file, updates);
    if (!problem.isEmpty())
        fail(problem);
}

} // namespace db

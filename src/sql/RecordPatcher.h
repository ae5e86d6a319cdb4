#pragma once

#include "paradox/ParadoxFile.h"
#include "paradox/TableLock.h"
#include "sql/Session.h"

#include <memory>
#include <optional>

namespace db {

// One Paradox table of a folder, read once for setting fields of chosen records: the records
// stay undecoded bytes, and each write patches the changed records in place (see
// ParadoxFile::updateRecords). The first write takes the table's write lock (TableWriteLock),
// held until close; every write checks it again, so none goes through while quarvex holds the table.
class RecordPatcher : public SessionMember {
public:
    RecordPatcher(const QString &folder, const QString &name, Session &session = Session::defaultSession());
    ~RecordPatcher() override;
    RecordPatcher(const RecordPatcher &) = delete;
    RecordPatcher &operator=(const RecordPatcher &) = delete;

    // Throws DbError naming the table: missing, damaged, or not writable.
    void open();
    void close() override;
    bool isOpen() const { return m_file.has_value(); }

    // The records, in file order, whose field holds the number; DbError for an unknown field.
    // The field's records are sorted by number once, and again after a write changes the field.
    QVector<int> recordsHolding(const QString &field, qint64 number);

    // Fields of records (by their place in the file) set to values, in order; a value is
    // converted once, however many records take it.
    class Changes {
    public:
        int addValue(const QString &field, const QVariant &value); // its number, for set()
        void set(int record, int value);
        void append(const Changes &more); // more's changes after these
        // The changes of parts one after another, in lists sized for them all at once.
        static Changes joined(const QVector<const Changes *> &parts);

    private:
        friend class RecordPatcher;
        struct Value {
            QString field;
            QVariant value;
        };
        struct Set {
            int record;
            int value;
        };
        QVector<Value> m_values;
        QVector<Set> m_sets;
    };
    // Writes the changes in order, as Table::postRows does, those of one record in a row as one
    // update: throws DbError for an unknown field or record, or a change that cannot be
    // written, after writing the changes before it.
    void write(const Changes &changes);

private:
    QString shownName() const;
    [[noreturn]] void fail(const QString &reason) const;
    int fieldIndex(const QString &name) const; // -1 when the table has no such field
    int requireField(const QString &name) const;

    Session &m_session;
    QString m_folder;
    QString m_name;
    std::optional<ParadoxFile> m_file;
    std::unique_ptr<TableWriteLock> m_writeLock;
    int m_numberField = -1; // the field m_recordsByNumber answers for, -1 before the first call
    QHash<qint64, QVector<int>> m_recordsByNumber;
};

} // namespace db

#pragma once

#include "paradox/FieldType.h"
#include "platform/SafeFile.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QVector>

#include <memory>

class QFile;

namespace db {

struct TableData {
    FieldList fields;
    int keyFieldCount = 0; // leading fields that form the primary key
    int codePage = 1252;
    QVector<QVector<QVariant>> records;
};

TableData readParadoxTable(const QString &path); // throws DbError

// What tells one state of a file from another.
struct FileStamp {
    qint64 size = -1;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp &o) const
    {
        return size == o.size && inode == o.inode && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
    static FileStamp of(const QString &path); // size -1 when the file cannot be reached
    static FileStamp ofOpenFile(int fd);
};

// A table file read and checked, with its values left undecoded in the bytes: for readers
// that take what they need straight from each record (see rawValue).
struct RawTable {
    TableData layout; // fields, key count and code page; no records
    int recordSize = 0;
    QVector<int> fieldOffsets;
    QVector<qint64> recordOffsets; // one per record, in the table's order
    QByteArray bytes;              // the whole file, a view of storage: read only, write through writableBytes
    FileStamp stamp;               // the file's state when it was opened for this read
    std::shared_ptr<char> storage; // the memory of bytes (see allocateLargeBuffer), shared by copies
    const char *field(int row, int f) const { return bytes.constData() + recordOffsets[row] + fieldOffsets[f]; }
    // The bytes for writing, first copied for this table alone when a copy of it shares them.
    char *writableBytes();
};
RawTable readRawParadoxTable(const QString &path); // throws DbError

// A table file's records read a window of the file at a time, in the order of the block chain,
// for readers that go through them once: the memory of the window, not of the file. The checks
// are readRawParadoxTable's, each made when its block is reached; throws DbError.
class RawRecordScan {
public:
    explicit RawRecordScan(const QString &path); // opens the file and reads its header
    ~RawRecordScan();
    RawRecordScan(const RawRecordScan &) = delete;
    RawRecordScan &operator=(const RawRecordScan &) = delete;

    const TableData &layout() const { return m_layout; } // fields, key count and code page; no records
    int recordSize() const { return m_recordSize; }
    const QVector<int> &fieldOffsets() const { return m_fieldOffsets; }
    int recordCount() const; // as the header says: no block gives more, and the chain's end checks it
    int recordsPerBlock() const { return m_recordsPerBlock; }
    const FileStamp &stamp() const { return m_stamp; } // the file's state when it was opened
    // The next block's records: count of them from records on, recordSize() bytes apart, valid
    // until the next call. False after the last block.
    bool next(const char *&records, int &count);

private:
    // Small enough that the bytes read are decoded while the processor still caches them.
    static constexpr qint64 WindowBytes = qint64(256) << 10;
    struct State;
    void fillWindow(qint64 start, qint64 end);

    QString m_path;
    std::unique_ptr<QFile> m_file;
    FileStamp m_stamp;
    TableData m_layout;
    int m_recordSize = 0;
    int m_recordsPerBlock = 0;
    QVector<int> m_fieldOffsets;
    std::unique_ptr<State> m_state;
};

// Lets go of a table's bytes behind a reader that goes through its records once, in file order,
// when nothing else holds them (no copy of the table, records lying in file order): passed(row)
// gives the whole huge pages before that record back. The bytes must not be read there again.
class RawBytesRelease {
public:
    explicit RawBytesRelease(RawTable &raw);
    void passed(int row);

private:
    RawTable &m_raw;
    bool m_on;
};

// Creates or replaces the table file, whole; throws DbError. A scratch table need not be forced
// to disk (SafeFile::Sync::Nothing).
void writeParadoxTable(const QString &path, const TableData &data, SafeFile::Sync sync = SafeFile::Sync::FileAndFolder);

// A Paradox table file as read, with where each record sits so that one record can be
// rewritten in place.
class ParadoxFile {
public:
    static ParadoxFile load(const QString &path); // throws DbError
    // The same with the records left as bytes: data() has no records, and updates keep raw() alone in step.
    static ParadoxFile loadUndecoded(const QString &path); // throws DbError

    // The records by the whole number their field holds, each list in file order; nulls, texts
    // and fractions are left out.
    QHash<qint64, QVector<int>> recordsByNumber(int field) const;

    const QString &path() const { return m_path; }
    const TableData &data() const { return m_data; }
    int recordCount() const { return int(m_raw.recordOffsets.size()); }
    // One record's changes: field number to value.
    struct RecordUpdate {
        int row = 0;
        QHash<int, QVariant> changes;
    };
    // Updates of records in order, each setting fields of one record; a value is converted
    // once, however many records take it.
    class RecordUpdates {
    public:
        int addValue(int field, const QVariant &value); // its number, for set()
        void addRecord(int row);                        // starts the next update
        void set(int value);                            // in the record added last
        void reserve(int records, int sets);            // room for so many, added without moving

    private:
        friend class ParadoxFile;
        struct Value {
            int field;
            QVariant value;
        };
        struct Update {
            int row;
            int firstSet; // its values run up to the next update's first
        };
        QVector<Value> m_values;
        QVector<Update> m_updates;
        QVector<int> m_sets; // values by number, update after update
    };
    // Rewrites only the bytes of the records changed, in place, with one open of the file and
    // one sync: the updates apply in order (a record may come more than once), and the records
    // that lie together in the file are checked and written with one read and one write, in
    // file order. Every value is converted first: one that does not fit its field, or a
    // missing record, throws after the updates before it were written. A record that another
    // program changed since it was read throws, and none of the updates is written.
    void updateRecords(const RecordUpdates &updates); // throws DbError
    // The same with every change a value of its own.
    void updateRecords(const QVector<RecordUpdate> &updates);
    void updateRecord(int row, const QHash<int, QVariant> &changes) { updateRecords({{row, changes}}); }
    // Goes up with every call that may have changed values of the field.
    quint64 fieldChangeCount(int field) const { return m_fieldChangeCounts.value(field); }

private:
    class Updater;

    QString m_path;
    TableData m_data;
    bool m_decoded = false; // m_data holds the records' values
    RawTable m_raw;         // the file as read, kept in step with our updates
    QHash<int, quint64> m_fieldChangeCounts;
};

} // namespace db

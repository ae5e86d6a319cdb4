#pragma once

// A few columns of a table decoded straight from its record bytes, for readers that go
// through many records but need few fields: join keys, numbers, texts and one-letter tags.

#include "paradox/FieldType.h"
#include "platform/LargeBuffer.h"

#include <QHashFunctions>
#include <QString>
#include <QVector>

#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>

namespace db {

class TableColumns {
public:
    // How a column is decoded: a join key (short, long or autoincrement; a blank one is
    // NullKey and joins nothing), a number or money value (a blank one, like a NaN, is NaN:
    // null, as SQLite holds it), a text (alpha; a null string for blank), or a one-letter tag
    // (alpha; the letter, 0 for any other value).
    enum class Kind { Key, Number, Text, Letter };
    struct Want {
        const char *name;
        Kind kind;
    };
    static constexpr qint32 NullKey = std::numeric_limits<qint32>::min(); // no stored key: blank is all zeros

    // One decoded column; only the vector of its kind is filled.
    struct Column {
        FieldDef def;
        Kind kind = Kind::Key;
        LargeArray<qint32> keys;
        LargeArray<double> numbers;
        QVector<QString> texts;
        LargeArray<char> letters;
    };

    // The wanted columns of the table file at path, in the order asked for; null when a
    // field is missing or of a type its kind does not take. Throws DbError when the file
    // cannot be read, as for a table with two fields of one name.
    static std::shared_ptr<const TableColumns> read(const QString &path, const QVector<Want> &wants);
    // The same for the table of the name in folder; null also when there is none or it cannot
    // be read, for readers that leave such tables to a path that reports why.
    static std::shared_ptr<const TableColumns> readIfUsable(const QString &folder, const QString &name,
                                                            const QVector<Want> &wants);

    // The wanted columns of the table file at path decoded a chunk of rows at a time, each chunk
    // handed to visit; the file is read a window at a time and nothing is kept, for readers that
    // go through a large table once. Gives the columns without rows (their fields), or null as
    // read() does; a DbError thrown part way leaves visit with the chunks before it.
    static std::shared_ptr<const TableColumns> scan(const QString &path, const QVector<Want> &wants,
                                                    const std::function<void(const TableColumns &)> &visit);
    static std::shared_ptr<const TableColumns> scanIfUsable(const QString &folder, const QString &name,
                                                            const QVector<Want> &wants,
                                                            const std::function<void(const TableColumns &)> &visit);

    int codePage = 0;
    int rowCount = 0;
    QVector<Column> columns;
};

// The rows of a key column by value, each value's rows in table order. Keys that lie
// close together, as numbered ids do, are found in a table; others through a hash. Where no
// key is there twice, as with a table's ids, each has its row alone and no chain is kept.
class KeyIndex {
public:
    explicit KeyIndex(const LargeArray<qint32> &keys);

    template <class Visit> void forEach(qint64 key, Visit visit) const
    {
        for (int row = first(key); row >= 0; row = m_next.isEmpty() ? -1 : m_next[row])
            visit(row);
    }

private:
    int first(qint64 key) const
    {
        if (key == TableColumns::NullKey)
            return -1;
        if (m_dense)
            return key < m_low || key - m_low >= m_firstByKey.size() ? -1 : m_firstByKey[key - m_low];
        const auto it = m_first.find(key);
        return it == m_first.end() ? -1 : it->second;
    }

    bool m_dense = false;
    qint64 m_low = 0;
    QVector<int> m_firstByKey; // dense: the first row of key m_low + i, -1 for none
    std::unordered_map<qint64, int> m_first;
    QVector<int> m_next; // the next row of the same key, -1 after the last; empty when keys are unique
};

// A text as SQLite compares it with its binary collation: null first, then by UTF-8 bytes,
// which is the order of the characters' code points.
struct SortText {
    QString text;
    explicit SortText(const QString &t = QString()) : text(t) {}
    int compare(const SortText &o) const;
    // The same text, null or not, as GROUP BY takes it.
    bool operator==(const SortText &o) const { return text.isNull() == o.text.isNull() && text == o.text; }
};
inline size_t qHash(const SortText &t, size_t seed = 0) { return qHash(t.text, seed); }

} // namespace db

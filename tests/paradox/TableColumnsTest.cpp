/*
 * Tests the column decoder for Paradox tables and the lookups built on its output. Tables are
 * written with writeParadoxTable, then chosen fields are read as keys, numbers, texts or single
 * letters. They are read either whole through TableColumns::read or chunk by chunk through scan.
 * The checks cover the decoded values, blank fields and the requests that must be refused.
 * KeyIndex lookups are checked against a plain scan, and SortText ordering against UTF-8 byte
 * order. The large-table test repeats its reads under TableReadScope objects and expects the same
 * columns with or without them.
 */
#include "paradox/TableColumns.h"
#include "paradox/ParadoxFile.h"
#include "paradox/TableReadScope.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using db::FieldType;
using db::KeyIndex;
using db::TableColumns;

namespace {

// The key a blank key field decodes to; the scan below never counts it as a match, so the index
// must yield no rows for it either.
constexpr qint32 Null = TableColumns::NullKey;

// The array is sized before the copy because std::copy writes through data() and needs room for
// every value.
template <class T> LargeArray<T> largeArray(const QVector<T> &values)
{
    LargeArray<T> array(values.size());
    std::copy(values.begin(), values.end(), array.data());
    return array;
}

// Turns a LargeArray back into a QVector so that EXPECT_EQ can compare and print it.
template <class T> QVector<T> vector(const LargeArray<T> &array) { return QVector<T>(array.begin(), array.end()); }

// Every key's rows, found by the index, are the rows a scan finds, in table order; keys
// close together take the index's table, keys far apart its hash; unique keys keep no chain,
// and a key met again late has the rows before it chained too.
TEST(KeyIndex, FindsEachKeysRowsInTableOrder)
{
    // The sets mix keys close together with keys a billion apart, nulls, an all-null set, an empty
    // set, and sets like {1, 2, 3, 4, 2} whose only repeat comes last.
    const QVector<QVector<qint32>> keySets = {
        {3, 1, 3, Null, 2, 3},
        {1000000000, -5, 1000000000, Null, 7, -5},
        {5, 2, Null, 9, 4},
        {1000000000, -5, Null, 7},
        {1, 2, 3, 4, 2},
        {1000000000, -5, 7, 8, -5},
        {Null, Null},
        {},
        {-2147483647, 2147483647, -2147483647}, // the extremes a long field holds
    };
    for (const QVector<qint32> &keys : keySets) {
        const KeyIndex index(largeArray(keys));
        // Probes are every key of the set plus values absent from most sets and Null itself, so
        // misses are checked as well as hits.
        QVector<qint64> probes(keys.begin(), keys.end());
        probes << 0 << 4 << -6 << 1000000001 << Null;
        for (qint64 key : probes) {
            QVector<int> found, scanned;
            index.forEach(key, [&](int row) { found << row; });
            // The expected rows are each row whose key equals the probe, in ascending order; with
            // keys {3, 1, 3, Null, 2, 3} and probe 3 that is rows 0, 2, 5.
            for (int row = 0; row < keys.size(); ++row)
                if (key != Null && keys[row] == key)
                    scanned << row;
            EXPECT_EQ(found, scanned) << "key " << key;
        }
    }
}

TEST(TableColumns, DecodesBlanksAsNullAndRefusesFieldsItCannotTake)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    // The first record fills every field but When; the second leaves all blank except Kind, which
    // holds the two letters "LL".
    db::writeParadoxTable(path, {{{"Id", FieldType::Long, 4},
                                  {"Small", FieldType::Short, 2},
                                  {"Qty", FieldType::Number, 8},
                                  {"Cost", FieldType::Money, 8},
                                  {"Name", FieldType::Alpha, 10},
                                  {"Kind", FieldType::Alpha, 2},
                                  {"When", FieldType::Date, 4}},
                                 0,
                                 1252,
                                 {{7, -3, 2.5, -0.5, QStringLiteral("Zoë"), QStringLiteral("L")},
                                  {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("LL")}}});
    using Kind = TableColumns::Kind;
    // The wants are matched to fields regardless of case ("id", "SMALL"), and both Long and Short
    // fields can be read as keys.
    const auto columns = TableColumns::read(path, {{"id", Kind::Key},
                                                   {"SMALL", Kind::Key},
                                                   {"Qty", Kind::Number},
                                                   {"Cost", Kind::Number},
                                                   {"Name", Kind::Text},
                                                   {"Kind", Kind::Letter}});
    // read gives a null pointer when it refuses a request, so everything below depends on this.
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->rowCount, 2);
    EXPECT_EQ(vector(columns->columns[0].keys), (QVector<qint32>{7, Null}));
    EXPECT_EQ(vector(columns->columns[1].keys), (QVector<qint32>{-3, Null}));
    EXPECT_EQ(columns->columns[2].numbers[0], 2.5);
    // A blank Number decodes as NaN rather than 0.
    EXPECT_TRUE(std::isnan(columns->columns[2].numbers[1]));
    EXPECT_EQ(columns->columns[3].numbers[0], -0.5);
    EXPECT_EQ(columns->columns[4].texts, (QVector<QString>{QStringLiteral("Zoë"), QString()}));
    // A blank Alpha decodes to a null QString, not merely an empty one.
    EXPECT_TRUE(columns->columns[4].texts[1].isNull());
    // A Letter column holds one character per row; "LL" does not fit that and is expected as 0,
    // just like a blank.
    EXPECT_EQ(vector(columns->columns[5].letters), (QVector<char>{'L', 0}));

    // Each request is refused on its own: a Number read as a key, a Long read as text, a Date read
    // as a number, and a field that does not exist.
    for (const TableColumns::Want &want :
         {TableColumns::Want{"Qty", Kind::Key}, TableColumns::Want{"Id", Kind::Text},
          TableColumns::Want{"When", Kind::Number}, TableColumns::Want{"Missing", Kind::Key}})
        EXPECT_FALSE(TableColumns::read(path, {want})) << want.name;
}

} // namespace

namespace {

// Texts order as their UTF-8 bytes do, null first; characters beyond the BMP (surrogate
// pairs in a QString) after every other, as in UTF-8.
TEST(SortText, OrdersAsUtf8Bytes)
{
    const QStringList texts = {QString(),
                               QStringLiteral("a"),
                               QStringLiteral("ab"),
                               QStringLiteral("B"),
                               QStringLiteral("é"),
                               QStringLiteral("Zoë"),
                               QString(QChar(0xE000)),
                               QString(QChar(0xFFFD)),
                               QStringLiteral("\U0001F600"),
                               QStringLiteral("\U0001F600x"),
                               QStringLiteral("x\U00010000"),
                               QStringLiteral("x\uFFFF")};
    for (const QString &a : texts)
        for (const QString &b : texts) {
            // The expected sign puts null before any other text and treats two nulls as equal;
            // otherwise it compares UTF-8 bytes. For a null against "a" it gives 0 - 1 = -1.
            const int bytes = a.isNull() || b.isNull() ? int(b.isNull()) - int(a.isNull())
                                                       : (a.toUtf8() < b.toUtf8() ? -1 : (b.toUtf8() < a.toUtf8()));
            const int order = db::SortText(a).compare(db::SortText(b));
            EXPECT_EQ((order > 0) - (order < 0), bytes) << a.toStdString() << " vs " << b.toStdString();
        }
}

} // namespace

// A table of megabytes is decoded a chunk of rows at a time, the bytes behind each chunk let go
// of when nothing else holds them: every column of every row arrives, with or without a scope
// that keeps the bytes or that decodes the columns its readers will want.
TEST(TableColumns, ALargeTableArrivesWholeWhileItsBytesAreLetGoOf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.db");
    // A record is 4 + 8 + 1 + 51 = 64 bytes, so 60000 rows make 3,840,000 bytes.
    constexpr int rows = 60000; // 64-byte records: about 4 MB
    db::TableData table{{{"Id", FieldType::Long, 4},
                         {"Qty", FieldType::Number, 8},
                         {"Kind", FieldType::Alpha, 1},
                         {"Name", FieldType::Alpha, 51}},
                        0,
                        1252,
                        {}};
    for (int id = 1; id <= rows; ++id)
        table.records.append(QVector<QVariant>{id, id / 4.0, id % 2 ? "L" : "C", QStringLiteral("Item %1").arg(id)});
    db::writeParadoxTable(path, table);
    using Kind = TableColumns::Kind;
    const QVector<TableColumns::Want> all = {
        {"Id", Kind::Key}, {"Qty", Kind::Number}, {"Kind", Kind::Letter}, {"Name", Kind::Text}};
    const auto check = [&](const std::shared_ptr<const TableColumns> &read) {
        ASSERT_TRUE(read);
        ASSERT_EQ(read->rowCount, rows);
        qint64 ids = 0;
        double quantities = 0;
        int labour = 0, named = 0;
        for (int row = 0; row < rows; ++row) {
            ids += read->columns[0].keys[row];
            quantities += read->columns[1].numbers[row];
            labour += read->columns[2].letters[row] == 'L';
            named += read->columns[3].texts[row] == QStringLiteral("Item %1").arg(row + 1);
        }
        // 60000 * 60001 / 2 = 1,800,030,000, which is summed in qint64. The quantities sum to
        // 450,007,500, and the 30000 odd ids are the "L" rows.
        EXPECT_EQ(ids, qint64(rows) * (rows + 1) / 2);
        EXPECT_EQ(quantities, double(rows) * (rows + 1) / 8);
        EXPECT_EQ(labour, rows / 2);
        EXPECT_EQ(named, rows);
    };
    check(TableColumns::read(path, all));
    {
        const db::TableReadScope keepsBytes;
        // If the first, narrower read fails, nullptr is passed on and check's ASSERT_TRUE fails.
        check(TableColumns::read(path, all.mid(0, 2)) ? TableColumns::read(path, all) : nullptr);
    }
    {
        // The scope names only the file and announces every column but Id. A read asking for Id
        // alone still gets exactly one column, not the announced ones.
        const db::TableReadScope decodesAhead({{"big.db", all.mid(1)}});
        EXPECT_EQ(TableColumns::read(path, all.mid(0, 1))->columns.size(), 1);
        check(TableColumns::read(path, all));
    }
    // Read through in chunks, nothing kept: the chunks put together are the table.
    auto joined = std::make_shared<TableColumns>();
    // The callback receives each chunk in table order. The result of scan describes the columns
    // but holds no rows.
    const auto shape = TableColumns::scan(path, all, [&](const TableColumns &chunk) {
        EXPECT_LE(chunk.rowCount, 4096);
        // On the first chunk each joined column gets full-length key, number and letter arrays
        // whatever its kind, so the copies below can write at the running row count.
        if (joined->columns.isEmpty())
            for (const auto &column : chunk.columns)
                joined->columns.append({column.def,
                                        column.kind,
                                        LargeArray<qint32>(rows),
                                        LargeArray<double>(rows),
                                        {},
                                        LargeArray<char>(rows)});
        // joined->rowCount advances with every copied row, so it is the next free position across
        // chunks.
        for (int row = 0; row < chunk.rowCount; ++row, ++joined->rowCount) {
            joined->columns[0].keys[joined->rowCount] = chunk.columns[0].keys[row];
            joined->columns[1].numbers[joined->rowCount] = chunk.columns[1].numbers[row];
            joined->columns[2].letters[joined->rowCount] = chunk.columns[2].letters[row];
            joined->columns[3].texts.append(chunk.columns[3].texts[row]);
        }
    });
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->rowCount, 0);
    EXPECT_EQ(shape->columns[3].def.name, QStringLiteral("Name"));
    check(joined);
    // As with read, a field that does not exist makes scan return null.
    EXPECT_FALSE(TableColumns::scan(path, {{"Missing", Kind::Key}}, [](const TableColumns &) {}));
}

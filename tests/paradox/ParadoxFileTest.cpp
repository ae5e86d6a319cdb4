/*
 * Tests the Paradox table code (writeParadoxTable, readParadoxTable, readRawParadoxTable,
 * RawRecordScan and ParadoxFile) against the pxlib::Document fixture in both directions. They
 * cover code page conversion, updates made in place, and failures that must leave the old file
 * byte for byte. Helpers build an eleven-field table, read raw file bytes, gather records block by
 * block, and turn a file's block chain around, so readers must follow the links rather than the
 * file order. Several tests patch bytes of a known three-block file and expect either a correct
 * read or a DbError naming the file and the reason.
 */
#include "paradox/ParadoxFile.h"
#include "fixtures/Pxlib.h"
#include "paradox/CodePage.h"
#include "paradox/DbError.h"
#include "support/FaultFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace db;

// Placed in the global namespace, where lookup for QString and QVariant finds it, so failures
// print readable text instead of raw bytes.
void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// The type name is printed as well, so an int 7 and a string "7" show up as different.
void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << value.typeName() << '(' << value.toString().toStdString() << ')';
}

namespace {

// Day count of the file format: 0001-01-01 is day 1.
qint64 fileDays(const QDate &date) { return date.toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1; }

// demolition1252 holds the bytes that the first CodePagesConvertBothWays case expects for
// demolition under code page 1252.
const QString demolition = QStringLiteral("Démolition");
const QByteArray demolition1252 = QByteArray("D\xe9molition");

// Three records: ordinary values, edge values (zeros, day one, a leap day, small negative
// fractions), and a record of nothing but null values. The BCD field is declared with size 2, but
// pxlib reports it as length 17 with 2 decimals.
TableData everyTypeTable()
{
    TableData data;
    data.fields = {{"Name", FieldType::Alpha, 20},  {"Count", FieldType::Short, 2}, {"Big", FieldType::Long, 4},
                   {"Seq", FieldType::AutoInc, 4},  {"Qty", FieldType::Number, 8},  {"Cost", FieldType::Money, 8},
                   {"Day", FieldType::Date, 4},     {"At", FieldType::Time, 4},     {"Stamp", FieldType::Timestamp, 8},
                   {"Done", FieldType::Logical, 1}, {"Exact", FieldType::BCD, 2}};
    data.keyFieldCount = 1;
    data.records = {
        {demolition, -12, 2000000000, 1, 12.5, -1234.25, QDate(2024, 3, 5), QTime(14, 7, 30, 250),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), true, 123.45},
        {QStringLiteral("Zero"), 0, -7, 2, -0.001, 0.0, QDate(1, 1, 1), QTime(0, 0),
         QDateTime(QDate(2024, 2, 29), QTime(0, 0)), false, -0.5},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant()},
    };
    return data;
}

bool isBlank(const QByteArray &record, int offset, int size)
{
    // True when the size bytes at offset are all zero, which is how the writer stores a null
    // value.
    return record.mid(offset, size) == QByteArray(size, '\0');
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // if open fails, readAll gives an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Every record of the table file, in table order, as RawRecordScan gives them.
QByteArray scanRecords(const QString &path)
{
    RawRecordScan scan(path);
    QByteArray records;
    const char *block = nullptr;
    int count = 0;
    // Each call gives a pointer to one block's records and their count, so count times recordSize
    // bytes are copied; it ends when next returns false.
    while (scan.next(block, count))
        records.append(block, qsizetype(count) * scan.recordSize());
    return records;
}

// A table's bytes with its block chain turned around: the last block first, the first last.
QByteArray chainReversed(QByteArray bytes)
{
    const int headerSize = qFromLittleEndian<quint16>(bytes.constData() + 2);
    const int blockSize = static_cast<quint8>(bytes[5]) * 1024;
    const int blocks = qFromLittleEndian<quint16>(bytes.constData() + 0x0c);
    // Blocks are numbered from 1; block b is found at headerSize + (b-1)*blockSize.
    for (int block = 1; block <= blocks; ++block) {
        char *header = bytes.data() + headerSize + (block - 1) * blockSize;
        // Block b's next becomes b-1, so block 1 gets 0 and ends the chain; its previous becomes
        // b+1, or 0 for the last block. With three blocks the chain runs 3, 2, 1.
        qToLittleEndian<quint16>(quint16(block - 1), header);                           // next
        qToLittleEndian<quint16>(quint16(block == blocks ? 0 : block + 1), header + 2); // previous
    }
    // The header's first and last block are swapped to match the reversed links.
    qToLittleEndian<quint16>(quint16(blocks), bytes.data() + 0x0e); // first block
    qToLittleEndian<quint16>(1, bytes.data() + 0x10);               // last block
    return bytes;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure ASSERT returns from this void function; Truncate keeps a shorter array from
    // leaving the old file's tail behind it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ParadoxFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, so file names do not clash between tests.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(ParadoxFileTest, PxlibReadsEveryTypeWeWrite)
{
    const QString file = path("every.db");
    writeParadoxTable(file, everyTypeTable());

    pxlib::Document px(file);
    ASSERT_EQ(px.recordCount(), 3);
    EXPECT_EQ(px.codePage(), 1252);
    EXPECT_EQ(px.keyFieldCount(), 1);
    const QVector<pxlib::Field> fields = px.fields();
    // The type codes and lengths pxlib reports for the eleven fields, in table order.
    const QVector<int> types = {0x01, 0x03, 0x04, 0x16, 0x06, 0x05, 0x02, 0x14, 0x15, 0x09, 0x17};
    const QVector<int> lengths = {20, 2, 4, 4, 8, 8, 4, 4, 8, 1, 17};
    ASSERT_EQ(fields.size(), types.size());
    for (int f = 0; f < fields.size(); ++f) {
        EXPECT_EQ(fields[f].type, types[f]) << f;
        EXPECT_EQ(fields[f].length, lengths[f]) << f;
        EXPECT_EQ(QString::fromLatin1(fields[f].name), everyTypeTable().fields[f].name);
    }
    EXPECT_EQ(fields[10].decimals, 2);

    const QByteArray r0 = px.record(0);
    EXPECT_EQ(px.alpha(r0, 0), demolition1252);
    EXPECT_EQ(px.shortValue(r0, 1), -12);
    EXPECT_EQ(px.longValue(r0, 2), 2000000000);
    EXPECT_EQ(px.longValue(r0, 3), 1);
    EXPECT_EQ(px.doubleValue(r0, 4), 12.5);
    EXPECT_EQ(px.doubleValue(r0, 5), -1234.25);
    EXPECT_EQ(px.longValue(r0, 6), fileDays(QDate(2024, 3, 5)));
    // A time is read as milliseconds since midnight: 14:07:30.250 gives (50400+420+30)*1000+250 =
    // 50850250.
    EXPECT_EQ(px.longValue(r0, 7), (14 * 3600 + 7 * 60 + 30) * 1000 + 250);
    // A timestamp is read as milliseconds: days times 86400 seconds, plus 86399 for 23:59:59,
    // times 1000.
    EXPECT_EQ(px.doubleValue(r0, 8), (fileDays(QDate(1999, 12, 31)) * 86400.0 + 86399) * 1000);
    EXPECT_EQ(px.byteValue(r0, 9), char(1));
    EXPECT_EQ(px.bcd(r0, 10), QByteArray("123.45"));

    const QByteArray r1 = px.record(1);
    EXPECT_EQ(px.shortValue(r1, 1), 0);
    EXPECT_EQ(px.longValue(r1, 2), -7);
    EXPECT_EQ(px.doubleValue(r1, 4), -0.001);
    EXPECT_EQ(px.doubleValue(r1, 5), 0.0);
    // Offset 38 is the Cost field: 20+2+4+4+8 bytes of the fields before it.
    EXPECT_FALSE(isBlank(r1, 38, 8)) << "zero money is a value, not blank";
    // QDate(1,1,1) is stored as day 1, as fileDays defines.
    EXPECT_EQ(px.longValue(r1, 6), 1);
    EXPECT_EQ(px.byteValue(r1, 9), char(0));
    // With 2 decimals, -0.5 reads back as "-0.50".
    EXPECT_EQ(px.bcd(r1, 10), QByteArray("-0.50"));

    EXPECT_EQ(px.record(2), px.blankRecord()) << "blank values are all zero bytes";
}

TEST_F(ParadoxFileTest, ReadsEveryTypePxlibWrites)
{
    const QString file = path("PXLIB.DB");
    {
        // Includes two field types that everyTypeTable lacks; one key field, code page 1252.
        pxlib::Document px(file,
                           {{"Name", 0x01, 12},
                            {"Notes", 0x0c, 20},
                            {"Count", 0x03, 2},
                            {"Big", 0x04, 4},
                            {"Seq", 0x16, 4},
                            {"Qty", 0x06, 8},
                            {"Cost", 0x05, 8},
                            {"Day", 0x02, 4},
                            {"At", 0x14, 4},
                            {"Stamp", 0x15, 8},
                            {"Done", 0x09, 1},
                            {"Raw", 0x18, 3}},
                           1, 1252);
        QByteArray r = px.blankRecord();
        px.putAlpha(r, 0, demolition1252);
        px.putShort(r, 2, -300);
        px.putLong(r, 3, -2000000000);
        px.putLong(r, 4, 42);
        px.putDouble(r, 5, -0.25);
        px.putDouble(r, 6, 99.99);
        px.putLong(r, 7, static_cast<int>(fileDays(QDate(1970, 1, 1))));
        // 3600000+5 ms must read back as QTime(1,0,0,5), and the 50400 seconds in the next line as
        // 14:00.
        px.putLong(r, 8, 3600 * 1000 + 5);
        px.putDouble(r, 9, (fileDays(QDate(2024, 3, 5)) * 86400.0 + 50400) * 1000);
        px.putByte(r, 10, 0);
        px.append(r);
        px.append(px.blankRecord());
    }
    const TableData data = readParadoxTable(file);
    ASSERT_EQ(data.fields.size(), 12);
    // These two pxlib types are read as Memo and Bytes, and the expected record holds null for
    // both.
    EXPECT_EQ(data.fields[1].type, FieldType::Memo);
    EXPECT_EQ(data.fields[11].type, FieldType::Bytes);
    EXPECT_EQ(data.fields[0], (FieldDef{"Name", FieldType::Alpha, 12}));
    EXPECT_EQ(data.keyFieldCount, 1);
    ASSERT_EQ(data.records.size(), 2);
    const QVector<QVariant> expected = {demolition,
                                        QVariant(),
                                        -300,
                                        -2000000000,
                                        42,
                                        -0.25,
                                        99.99,
                                        QDate(1970, 1, 1),
                                        QTime(1, 0, 0, 5),
                                        QDateTime(QDate(2024, 3, 5), QTime(14, 0)),
                                        false,
                                        QVariant()};
    EXPECT_EQ(data.records[0], expected);
    // The blank record pxlib appended must read back with each value null.
    for (const QVariant &v : data.records[1])
        EXPECT_TRUE(v.isNull());
}

TEST_F(ParadoxFileTest, RoundTripKeepsValuesAcrossManyBlocks)
{
    TableData data = everyTypeTable();
    // 700 more records reach across many blocks; i % 32000 keeps the short field in range, and the
    // BCD field is left null.
    for (int i = 0; i < 700; ++i)
        data.records.append({QStringLiteral("row %1").arg(i), i % 32000, i * 1000, i + 3, i / 4.0, i * -0.5,
                             QDate(2020, 1, 1).addDays(i), QTime(0, 0).addSecs(i),
                             QDateTime(QDate(2021, 6, 1), QTime(8, 0)).addSecs(i * 60), i % 2 == 0, QVariant()});
    const QString file = path("many.db");
    writeParadoxTable(file, data);
    const TableData back = readParadoxTable(file);
    EXPECT_EQ(back.fields, data.fields);
    ASSERT_EQ(back.records.size(), data.records.size());
    for (int i = 0; i < data.records.size(); ++i)
        EXPECT_EQ(back.records[i], data.records[i]) << i;
    EXPECT_EQ(pxlib::Document(file).recordCount(), data.records.size());
}

TEST_F(ParadoxFileTest, CodePagesConvertBothWays)
{
    struct Case {
        int codePage;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {1252, demolition, demolition1252},
        {1252, QStringLiteral("a√b€"), QByteArray("a?b\x80")},
        {850, QStringLiteral("é"), QByteArray("\x82")},
        {437, QStringLiteral("Ω≥€"), QByteArray("\xea\xf2?")},
        {1250, QStringLiteral("Łódź"), QByteArray("\xa3\xf3\x64\x9f")},
        {37, QStringLiteral("Az0"), QByteArray("\xc1\xa9\xf0")}, // a code page that moves ASCII
        {437, QStringLiteral("Plain 1/2\""), QByteArray("Plain 1/2\"")},
        {1252, QStringLiteral("a\U0001F600b"), QByteArray("a?b")}, // two units, one byte
    };
    for (const Case &c : cases) {
        // '?' in the expected bytes stands for a character the code page has no byte for.
        EXPECT_EQ(encodeText(c.text, c.codePage), c.bytes) << c.codePage;
        // Into a field one byte too short: cut, and the byte after it left alone.
        QByteArray field(c.bytes.size(), '#');
        // The field is one byte shorter than the full encoding, so the text is cut to fit and the
        // '#' after the field is left alone.
        CodePageText(c.codePage).encodeTo(c.text, field.data(), int(field.size()) - 1);
        EXPECT_EQ(field, c.bytes.left(c.bytes.size() - 1) + '#') << c.codePage;
        // Into a longer field: zeros after the bytes, up to the field's end.
        QByteArray longer(c.bytes.size() + 4, '#');
        // Four bytes longer and a size of one less: the encoding, then 3 zero bytes up to the
        // field's end, and the guard '#' untouched.
        CodePageText(c.codePage).encodeTo(c.text, longer.data(), int(longer.size()) - 1);
        EXPECT_EQ(longer, c.bytes + QByteArray(3, '\0') + '#') << c.codePage;
        // Only cases without '?' can round trip, since a replaced character cannot be decoded
        // back.
        if (!c.bytes.contains('?')) {
            EXPECT_EQ(decodeText(c.bytes, c.codePage), c.text) << c.codePage;
        }
    }

    const QString file = path("cp850.db");
    TableData data;
    data.codePage = 850;
    data.fields = {{"Name", FieldType::Alpha, 4}};
    // Five characters into a 4-byte field: the read-back "été?" shows the √ replaced by '?' and
    // the x cut off.
    data.records = {{QStringLiteral("été√x")}};
    writeParadoxTable(file, data);
    pxlib::Document px(file);
    EXPECT_EQ(px.codePage(), 850);
    EXPECT_EQ(px.alpha(px.record(0), 0), QByteArray("\x82t\x82?")) << "cut to the field's four bytes";
    EXPECT_EQ(readParadoxTable(file).records[0][0], QStringLiteral("été?"));
}

TEST_F(ParadoxFileTest, UpdateRewritesOnlyThatRecord)
{
    const QString file = path("update.db");
    TableData data = everyTypeTable();
    for (int i = 0; i < 200; ++i)
        data.records.append(data.records[i % 2]);
    writeParadoxTable(file, data);
    const QByteArray before = fileBytes(file);

    ParadoxFile table = ParadoxFile::load(file);
    // Each change pairs a field index with a new value; field 0 gets text longer than its 20
    // characters.
    table.updateRecord(150, {{1, 7}, {0, QStringLiteral("Crewmint: March 5, 2024 - 14:07")}});
    const QByteArray after = fileBytes(file);
    ASSERT_EQ(after.size(), before.size());
    QVector<int> changed;
    for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.append(i);
    ASSERT_FALSE(changed.isEmpty());
    // The record size, 80 bytes, with the BCD field counted at the 17 bytes pxlib reports.
    const int recordSize = 20 + 2 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 1 + 17;
    // Every changed byte lies inside one record's span, so no other record, block or header byte
    // was rewritten.
    EXPECT_LT(changed.last() - changed.first(), recordSize);

    const TableData back = readParadoxTable(file);
    EXPECT_EQ(back.records[150][0], QStringLiteral("Crewmint: March 5, 2")) << "cut to 20 characters";
    EXPECT_EQ(back.records[150][1], 7);
    EXPECT_EQ(back.records[150][2], data.records[150][2]);
    // The loaded table's own copy of the record must match what is now on disk.
    EXPECT_EQ(table.data().records[150], back.records[150]);
    EXPECT_EQ(back.records[149], data.records[149]);
    EXPECT_EQ(back.records[151], data.records[151]);
}

// Copies of a table read share its bytes until one is written, as copies of a value do.
TEST_F(ParadoxFileTest, WritingACopyOfTheBytesLeavesTheOtherAsRead)
{
    const QString file = path("copies.db");
    writeParadoxTable(file, everyTypeTable());
    const QByteArray onDisk = fileBytes(file);
    const RawTable original = readRawParadoxTable(file);
    RawTable copy = original;
    // The byte offset of the last record, inside the shared bytes.
    const qint64 at = copy.recordOffsets.constLast();
    // Flipping every bit makes sure the byte differs; writableBytes must detach copy from original
    // first.
    copy.writableBytes()[at] = char(~onDisk[at]);
    EXPECT_EQ(original.bytes, onDisk);
    EXPECT_EQ(std::as_const(copy.bytes)[at], char(~onDisk[at]));
    EXPECT_EQ(copy.bytes.mid(0, at), onDisk.mid(0, at));
    // A second call on the now unshared bytes must return the same buffer that constData shows.
    char *again = copy.writableBytes(); // its own now: no second copy
    EXPECT_EQ(again, copy.bytes.constData());
}

TEST_F(ParadoxFileTest, FailedUpdateLeavesEveryByte)
{
    const QString file = path("update.db");
    writeParadoxTable(file, everyTypeTable());
    const QByteArray before = fileBytes(file);
    ParadoxFile table = ParadoxFile::load(file);
    try {
        // Field 0 is valid and field 1 is not; the unchanged file checked below shows that the
        // valid change is not written either.
        table.updateRecord(0, {{0, QStringLiteral("fine")}, {1, QStringLiteral("abc")}});
        FAIL() << "a text that is no number must not go into a short field";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("update.db")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Count")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("abc")));
    }
    // 40000 is past the range of the 2-byte Count field.
    EXPECT_THROW(table.updateRecord(0, {{1, 40000}}), DbError);
    EXPECT_EQ(fileBytes(file), before);

    // A record changed behind our back is not overwritten.
    ParadoxFile other = ParadoxFile::load(file);
    other.updateRecord(1, {{2, 5}});
    const QByteArray changed = fileBytes(file);
    // table's loaded copy of record 1 is now stale, so its update must be refused and the other
    // program's bytes kept.
    EXPECT_THROW(table.updateRecord(1, {{2, 6}}), DbError);
    EXPECT_EQ(fileBytes(file), changed);
}

TEST_F(ParadoxFileTest, ReplacingKeepsTheOldTableWhenTheNewOneCannotBeMade)
{
    const QString file = path("keep.db");
    writeParadoxTable(file, everyTypeTable());
    const QByteArray before = fileBytes(file);
    TableData bad = everyTypeTable();
    // A second field named "Name" makes the table invalid.
    bad.fields.append({"Name", FieldType::Alpha, 3});
    EXPECT_THROW(writeParadoxTable(file, bad), DbError);
    // Values that do not fit their field, held as text or as numbers of the field's own kind.
    const std::pair<int, QVariant> misfits[] = {{2, QStringLiteral("not a number")},
                                                {1, 32768},
                                                {2, std::numeric_limits<int>::min()},
                                                {4, std::numeric_limits<double>::infinity()},
                                                {5, std::nan("")}};
    for (const auto &[field, value] : misfits) {
        TableData misfit = everyTypeTable();
        misfit.records[1][field] = value;
        EXPECT_THROW(writeParadoxTable(file, misfit), DbError) << field;
    }
    EXPECT_EQ(fileBytes(file), before);
    // Only the old table is left in the folder, so a failed write leaves no other file there.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.db")});
}

TEST_F(ParadoxFileTest, ATableThatCannotBeWrittenWholeKeepsTheOldOne)
{
    const QString file = path("tmpCrew.db");
    writeParadoxTable(file, everyTypeTable());
    const QByteArray before = fileBytes(file);
    TableData larger = everyTypeTable();
    for (int i = 0; i < 200; ++i)
        larger.records.append(larger.records.at(0));
    try {
        // Caps file writes at the old file's size while limit is in scope, so the 203-record table
        // cannot be written in full.
        const FileSizeLimit limit(before.size());
        writeParadoxTable(file, larger);
        FAIL() << "a table cut short must not count as written";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot write table %1: File too large").arg(file));
    }
    EXPECT_EQ(fileBytes(file), before);
    // Hidden files are listed too, so a leftover hidden file would also fail this check.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tmpCrew.db")});
}

// A valid file of three blocks (2 KB blocks of 100-byte records: 20 records each).
QByteArray threeBlockFile(const QString &path)
{
    TableData data;
    data.fields = {{"Id", FieldType::Long, 4}, {"Text", FieldType::Alpha, 96}};
    // Id (4) plus Text (96) makes 100-byte records; 50 records fill blocks of 20, 20 and 10.
    for (int i = 0; i < 50; ++i)
        data.records.append({i, QStringLiteral("text %1").arg(i)});
    writeParadoxTable(path, data);
    return fileBytes(path);
}

TEST_F(ParadoxFileTest, MalformedFilesGiveErrorsNamingFileAndReason)
{
    const QString file = path("bad.db");
    const QByteArray good = threeBlockFile(file);
    // 0x800 bytes of header come before the first block, as the file size checked in a later test
    // confirms.
    const int header = 0x800;
    // Both helpers take the array by value and return a patched copy, so good stays whole for the
    // next case.
    auto setWord = [](QByteArray bytes, int offset, int value) {
        qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data() + offset);
        return bytes;
    };
    auto setByte = [](QByteArray bytes, int offset, int value) {
        bytes[offset] = char(value);
        return bytes;
    };
    QByteArray noNameEnd = good;
    // From 0x100 to the end of the header every byte becomes 'x', leaving no zero byte in that
    // span.
    noNameEnd.replace(0x100, header - 0x100, QByteArray(header - 0x100, 'x'));
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    // Truncated ends one byte before the last record's end: header, two blocks, the third block's
    // 6-byte header and 10 records, less one. Cycle points the third block's next link back at
    // block 1; chain leaves points the first block at block 9 of 3. Huge record count joins 0xFFFF
    // and 0x7FFF into 0x7FFFFFFF = 2147483647, the number the reason quotes.
    const Case cases[] = {
        {"empty", QByteArray(), "too short"},
        {"text file", QByteArray("LongName,ShortName\nHill Street Offices,HILL\n").repeated(4), "not a Paradox"},
        {"truncated", good.left(header + 2 * 2048 + 6 + 10 * 100 - 1), "file size"},
        {"no block header", good.left(header + 2 * 2048 + 5), "file size"},
        {"block size", setByte(good, 5, 5), "block size"},
        {"version", setByte(good, 0x39, 0x20), "version"},
        {"record size", setWord(good, 0, 101), "record size"},
        {"field type", setByte(good, 0x78, 0x07), "unknown type"},
        {"alpha size", setByte(good, 0x7b, 0), "invalid size"},
        {"short size", setByte(setByte(good, 0x78, 0x03), 0x79, 4), "invalid size"},
        {"names", noNameEnd, "field names"},
        {"cycle", setWord(good, header + 2 * 2048, 1), "cycle"},
        {"chain leaves", setWord(good, header, 9), "leaves the file"},
        {"block count", setWord(good, header + 4, 2040), "impossible record count"},
        {"odd offset", setWord(good, header + 4, 150), "impossible record count"},
        {"record count", setWord(good, 6, 49), "header"},
        {"huge record count", setWord(setWord(good, 6, 0xFFFF), 8, 0x7FFF),
         "record count 2147483647 is more than its 3 blocks"},
        {"key count", setWord(good, 0x23, 3), "key field count"},
        {"encrypted", setWord(good, 0x5c, 0x1234), "password"},
    };
    // The whole file read at once, and a window at a time block by block, find the same fault.
    const std::function<void()> readers[] = {[&] { readParadoxTable(file); }, [&] { scanRecords(file); }};
    for (const Case &c : cases) {
        writeBytes(file, c.bytes);
        // Both the whole read and the block scan must throw for the same case, each time with the
        // file name and the reason.
        for (const auto &read : readers)
            try {
                read();
                ADD_FAILURE() << c.what << ": read without error";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(file)) << c.what << ": " << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(c.reason)))
                    << c.what << ": " << e.message().toStdString();
            }
    }
}

// A table of megabytes whose block chain runs backwards through the file, as tables edited
// for long may: a window at a time, the records come in the chain's order, as the whole read
// gives them.
TEST_F(ParadoxFileTest, AWindowReadFollowsTheChainWhereverItLeads)
{
    const QString file = path("backwards.db");
    TableData data;
    data.fields = {{"Id", FieldType::Long, 4}, {"Text", FieldType::Alpha, 96}};
    // At 20 records a block this gives 2000 blocks, which the next line checks against the header.
    for (int i = 0; i < 40000; ++i) // 2,000 blocks of 2 KB: 4 MB, twice the window
        data.records.append({i, QStringLiteral("text %1").arg(i)});
    writeParadoxTable(file, data);
    ASSERT_EQ(qFromLittleEndian<quint16>(fileBytes(file).constData() + 0x0c), 2000); // blocks
    writeBytes(file, chainReversed(fileBytes(file)));

    const RawTable raw = readRawParadoxTable(file);
    ASSERT_EQ(raw.recordOffsets.size(), 40000);
    // The Long field is stored big-endian with its top bit flipped; undoing that gives 39980 =
    // 1999*20, the first Id of block 2000, which the reversed chain now puts first.
    EXPECT_EQ(qFromBigEndian<quint32>(raw.field(0, 0)) ^ 0x80000000u, 39980u); // the last block's first
    QByteArray whole;
    for (int row = 0; row < raw.recordOffsets.size(); ++row)
        whole.append(raw.field(row, 0), raw.recordSize);
    // Compared with == inside EXPECT_TRUE, so a failure does not print the megabytes of both
    // arrays.
    EXPECT_TRUE(scanRecords(file) == whole);
}

TEST_F(ParadoxFileTest, EveryDamagedHeaderByteReadsOrFailsCleanly)
{
    const QString file = path("flip.db");
    const QByteArray good = threeBlockFile(file);
    // Each of the first 0x200 bytes takes four values in turn; a read may work or throw DbError,
    // but any other exception or a crash fails the test.
    for (int offset = 0; offset < 0x200; ++offset)
        for (const char value : {'\x00', '\x01', '\x7f', '\xff'}) {
            QByteArray bytes = good;
            bytes[offset] = value;
            writeBytes(file, bytes);
            try {
                const TableData data = readParadoxTable(file);
                EXPECT_LE(data.records.size(), 50);
            } catch (const DbError &) {
            }
        }
}

TEST_F(ParadoxFileTest, EmptyBlockInTheChainIsNoError)
{
    const QString file = path("empty-block.db");
    QByteArray bytes = threeBlockFile(file);
    // Block 2 emptied: its last-record offset becomes minus one record, and the header
    // count drops by its 20 records.
    qToLittleEndian<quint16>(static_cast<quint16>(-100), bytes.data() + 0x800 + 2048 + 4);
    qToLittleEndian<quint32>(30, bytes.data() + 6);
    writeBytes(file, bytes);
    const TableData data = readParadoxTable(file);
    ASSERT_EQ(data.records.size(), 30);
    EXPECT_EQ(data.records[19][0], 19);
    // Record 19 is the last of block 1; record 20 is Id 40, the first of block 3, so block 2 added
    // nothing.
    EXPECT_EQ(data.records[20][0], 40);
}

// The last block of threeBlockFile holds 10 records: its header and records end
// 6 + 1000 bytes into it. A file cut after that still holds every record.
TEST_F(ParadoxFileTest, AFileEndingInsideItsLastBlockIsReadUpToItsLastRecord)
{
    const QString file = path("cut.db");
    const QByteArray good = threeBlockFile(file);
    // 0x800 + 4096 + 6 + 1000 = 7150, while the full file is 8192 bytes.
    const int lastRecordEnd = 0x800 + 2 * 2048 + 6 + 10 * 100;
    ASSERT_EQ(good.size(), 0x800 + 3 * 2048);

    writeBytes(file, good.left(lastRecordEnd));
    const TableData data = readParadoxTable(file);
    ASSERT_EQ(data.records.size(), 50);
    EXPECT_EQ(data.records[49][0], 49);
    EXPECT_EQ(data.records[49][1], QStringLiteral("text 49"));
    pxlib::Document px(file);
    ASSERT_EQ(px.recordCount(), 50);
    EXPECT_EQ(px.longValue(px.record(49), 0), 49L);
    EXPECT_EQ(px.alpha(px.record(49), 1), QByteArray("text 49"));

    // One byte short of the last record: the error must name the file and block 3.
    writeBytes(file, good.left(lastRecordEnd - 1));
    try {
        readParadoxTable(file);
        FAIL() << "a file that ends inside its last record must not be read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("block 3"))) << e.message().toStdString();
    }
}

TEST_F(ParadoxFileTest, EncryptedTableIsRefusedByName)
{
    const QString file = path("secret.db");
    {
        // pxlib writes this table with a password; readParadoxTable must refuse it with a message
        // naming the file.
        pxlib::Document px(file, {{"Name", 0x01, 10}}, 0, 1252, "letmein");
        QByteArray r = px.blankRecord();
        px.putAlpha(r, 0, "hidden");
        px.append(r);
    }
    try {
        readParadoxTable(file);
        FAIL() << "an encrypted table must not be read";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(file));
        EXPECT_TRUE(e.message().contains(QStringLiteral("password-protected")));
    }
}

} // namespace

// Updates written together leave the file exactly as the same updates one by one, also when
// one of them fails part way: a value that does not fit or a missing record. A record that
// another program changed meanwhile leaves the file as that program left it: none of the
// updates written together with it is written.
TEST_F(ParadoxFileTest, UpdatesTogetherLeaveTheBytesOfUpdatesOneByOne)
{
    TableData data = everyTypeTable();
    for (int i = 0; i < 600; ++i)
        data.records.append(data.records[i % 2]);
    using Updates = QVector<ParadoxFile::RecordUpdate>;
    Updates spread;
    // Rows 0, 7, 14 and so on up to 595, each seen once and spread across the blocks.
    for (int row = 0; row < 600; row += 7)
        spread.append({row, {{1, row % 100}}});
    Updates scrambled; // rows out of file order, every third changed again by the update two before its own
    for (int i = 0; i < 600; ++i) {
        // 37 and 600 share no factor, so i*37 % 600 visits every row once, out of order.
        scrambled.append({i * 37 % 600, {{1, i % 100}}});
        if (i % 3 == 0)
            scrambled.append({(i + 2) * 37 % 600, {{2, i}, {0, QStringLiteral("again %1").arg(i)}}});
    }
    Updates shuffled; // every row once, out of file order
    for (int i = 0; i < 600; ++i)
        shuffled.append({i * 37 % 600, {{1, i % 100}}});
    Updates thereAndBack; // spans full of rows, each row again after all the others
    for (int row = 0; row < 600; ++row)
        thereAndBack.append({row, {{1, row % 100}}});
    for (int row = 599; row >= 0; --row)
        thereAndBack.append({row, {{2, row}}});
    const struct {
        const char *what;
        Updates updates;
        int changedBehind;      // a record another program rewrites after the load, or -1
        bool backwards = false; // the table's block chain runs from the file's end to its start
    } cases[] = {
        {"rows out of order, each once", shuffled, -1},
        {"rows of a table whose blocks run backwards", shuffled, -1, true},
        {"rows across many blocks", spread, -1},
        {"rows out of order, some twice", scrambled, -1},
        {"every row, then every row backwards", thereAndBack, -1},
        {"back and forth, a row twice",
         {{598, {{0, QStringLiteral("Été")}}}, {3, {{1, 9}}}, {598, {{1, 8}}}, {300, {{0, QString()}, {1, 1}}}},
         -1},
        {"a value that does not fit", {{10, {{1, 5}}}, {20, {{1, QStringLiteral("abc")}}}, {30, {{1, 6}}}}, -1},
        {"a missing record", {{5, {{1, 1}}}, {9999, {{1, 1}}}}, -1},
        {"a record changed meanwhile", {{100, {{1, 2}}}, {110, {{1, 3}}}, {500, {{1, 4}}}}, 110},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Twins of one name in two folders: the header holds the table's name.
        QDir(m_dir.path()).mkpath("one");
        QDir(m_dir.path()).mkpath("many");
        const QString one = path("one/items.db"), many = path("many/items.db");
        writeParadoxTable(one, data);
        writeParadoxTable(many, data);
        if (c.backwards)
            for (const QString &file : {one, many})
                writeBytes(file, chainReversed(fileBytes(file)));
        ParadoxFile oneByOne = ParadoxFile::load(one);
        ParadoxFile together = ParadoxFile::load(many);
        if (c.changedBehind >= 0) {
            // Both files get the same change after load, so the two loaded copies are stale for
            // that row.
            ParadoxFile::load(one).updateRecord(c.changedBehind, {{2, 77}});
            ParadoxFile::load(many).updateRecord(c.changedBehind, {{2, 77}});
        }
        const QByteArray before = fileBytes(many);
        bool failed = false;
        // Stops at the first failure, as updateRecords must leave the file at that point.
        for (const auto &update : c.updates) {
            try {
                oneByOne.updateRecord(update.row, update.changes);
            } catch (const DbError &) {
                failed = true;
                break;
            }
        }
        if (failed) {
            EXPECT_THROW(together.updateRecords(c.updates), DbError);
        } else {
            EXPECT_NO_THROW(together.updateRecords(c.updates));
        }
        // With a stale row, one may already hold the updates made before the failure, so many must
        // instead match its bytes from before the call.
        EXPECT_EQ(fileBytes(many), c.changedBehind >= 0 ? before : fileBytes(one));
        if (c.changedBehind < 0) {
            // The table in memory must match what was written, also when updateRecords threw part
            // way.
            EXPECT_EQ(together.data().records, readParadoxTable(many).records);
        }
    }
}

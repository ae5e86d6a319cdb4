/*
 * Checks the worksheet writer byte for byte and through the external xls reader. It covers the
 * full file for the example record, an empty table, which record each cell value becomes, number
 * cells that follow their rounded text, text cut to 255 bytes in the table's code page, dates and
 * times as day numbers, and the format's row limit. Expected bytes come from the xls helpers, with
 * some records spelled out in hex.
 */
#include "WriterTestSupport.h"
#include "XlsBytes.h"

#include "platform/FloatFormat.h"
#include "support/ScriptedUi.h"
#include "writers/XlsWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace xls;

class XlsWriterTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("export.xls")) const { return dir.filePath(name); }

    RunStatus run(db::Dataset &dataSet, const QString &fileName)
    {
        configureAsProgram(writer, dataSet, fileName);
        writer.setProgress(&progress);
        return writer.execute();
    }

    QTemporaryDir dir;
    ScriptedUi ui;
    RecordingProgress progress;
    XlsWriter writer;
};

TEST_F(XlsWriterTest, ExampleRecordGivesTheExactFile)
{
    MemoryDataset table(exportFields(), {exampleRecord()});
    ASSERT_EQ(run(table, path()), RunStatus::Done);

    // The title and one record give a row bound of 2.
    QByteArray expected = exportTableHead(2);
    // Data cells carry attributes 0x46, with text alignment 1 and number alignment 3. QTY is
    // spelled out as a NUMBER record ("03 00") and phaseID 7 as an INTEGER record ("02 00").
    expected += label(1, 0, 0x46, 1, "J-1001") + label(1, 1, 0x46, 1, "Hill Street Offices") +
                label(1, 2, 0x46, 1, "01 Framing") + label(1, 3, 0x46, 1, "Wall framing") +
                label(1, 4, 0x46, 1, "LAB-FR") + hex("03 00 0F 00 01 00 05 00 00 46 03 00 00 00 00 00 00 29 40") +
                label(1, 6, 0x46, 1, "A") + number(1, 7, 0x46, 3, 431.25) + label(1, 8, 0x46, 1, "Framing labour") +
                hex("02 00 09 00 01 00 09 00 00 46 03 07 00");
    // With data rows, both fonts and then EOF follow the cells.
    expected += boldFont() + plainFont() + eof();
    const QByteArray bytes = fileBytes(path());
    // Comparing the hex texts makes a failure show where the bytes diverge.
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(bytes.contains(hex("04 00 0B 00 00 00 00 00 00 00 01 03") + "JOB"));
    // The first column's width: 40 times 256 is 10240, written 00 28.
    EXPECT_TRUE(bytes.contains(hex("24 00 04 00 00 00 00 28")));
    EXPECT_TRUE(bytes.contains(hex("00 02 0A 00 00 00 02 00 00 00 0B 00 00 00"))); // DIMENSIONS: rows 0-2, columns 0-11
    EXPECT_TRUE(writer.messages().isEmpty()) << shownTexts(writer.messages()).join('\n').toStdString();

    // The reader sees the title row and the record; phaseID 7 reads back as the number 7.
    const QJsonArray expectedRows = QJsonDocument::fromJson(R"([
        [[1,"JOB"],[1,"JOB_DESC"],[1,"PHASE"],[1,"PHASE_DESC"],[1,"CODE"],
         [1,"QTY"],[1,"TYPE"],[1,"cost"],[1,"codeName"],[1,"phaseID"]],
        [[1,"J-1001"],[1,"Hill Street Offices"],[1,"01 Framing"],[1,"Wall framing"],[1,"LAB-FR"],
         [2,12.5],[1,"A"],[2,431.25],[1,"Framing labour"],[2,7]]])")
                                        .array();
    EXPECT_EQ(readXls(path()), expectedRows);
}

TEST_F(XlsWriterTest, EmptyTableHasTitlesAndOnlyTheTitleFont)
{
    MemoryDataset table(exportFields());
    ASSERT_EQ(run(table, path()), RunStatus::Done);
    // With no records, the row bound is 1 and only the bold title font comes before EOF.
    EXPECT_EQ(fileBytes(path()).toHex(' '), (exportTableHead(1) + boldFont() + eof()).toHex(' '));

    const QJsonArray rows = readXls(path());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toArray().size(), 10);
    EXPECT_EQ(rows[0].toArray()[9].toArray()[1].toString(), QStringLiteral("phaseID"));
}

TEST_F(XlsWriterTest, IntegersNumbersAndBlanksAsTheirRecords)
{
    using db::FieldType;
    // Long, Number, Money and Alpha columns. The first record is null everywhere except the 255.
    MemoryDataset table({{"n", FieldType::Long, 4},
                         {"q", FieldType::Number, 8},
                         {"c", FieldType::Money, 8},
                         {"t", FieldType::Alpha, 10}},
                        {{255, QVariant(), QVariant(), QVariant()},
                         {256, 0.1 + 0.2, -12.5, "x"},
                         {-1, 1e-6, 3.0, ""},
                         {0, 1234567.891, 2.675, "y"}});
    ASSERT_EQ(run(table, path()), RunStatus::Done);

    const QByteArray bytes = fileBytes(path());
    // 255 is written as an INTEGER record, while 256 and -1 are written as NUMBER records.
    EXPECT_TRUE(bytes.contains(hex("02 00 09 00 01 00 00 00 00 46 03 FF 00"))); // 255: INTEGER
    EXPECT_TRUE(bytes.contains(number(2, 0, 0x46, 3, 256.0)));                  // 256: NUMBER
    EXPECT_TRUE(bytes.contains(number(3, 0, 0x46, 3, -1.0)));                   // -1: NUMBER
    EXPECT_TRUE(bytes.contains(hex("01 00 07 00 01 00 01 00 00 46 03")));       // null number: BLANK
    EXPECT_TRUE(bytes.contains(hex("01 00 07 00 01 00 02 00 00 44 03")));       // null money: BLANK
    EXPECT_TRUE(bytes.contains(number(2, 1, 0x46, 3, 0.3)));                    // through its text "0.3"
    EXPECT_TRUE(bytes.contains(number(2, 2, 0x44, 3, -12.5)));                  // money: format 4
    EXPECT_TRUE(bytes.contains(hex("01 00 07 00 03 00 03 00 00 46 01")));       // empty text: BLANK

    // Each cell as a reader of the format sees it: [type, value], 2 number, 1 text, 6 blank.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [[1,"n"],[1,"q"],[1,"c"],[1,"t"]],
        [[2,255],[6,""],[6,""],[6,""]],
        [[2,256],[2,0.3],[2,-12.5],[1,"x"]],
        [[2,-1],[2,1e-6],[2,3],[6,""]],
        [[2,0],[2,1234567.891],[2,2.675],[1,"y"]]])")
                                    .array();
    // On failure, prints the reader's rows in compact JSON.
    EXPECT_EQ(readXls(path()), expected) << QJsonDocument(readXls(path())).toJson(QJsonDocument::Compact).toStdString();
}

// A number cell holds what its written text reads as: the text rounds to 15 digits, a zero has
// no sign, and a text that reads as no number (beyond the range of doubles) gives 0.
TEST_F(XlsWriterTest, NumbersAreTheValuesOfTheirRoundedTexts)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The values cover 15-digit rounding, the ends of the double range, subnormals, signed zero,
    // NaN and both infinities.
    const QVector<double> values = {1.0 / 3,
                                    0.1 + 0.2,
                                    123456789012345.0,
                                    1234567890123456.0,
                                    9007199254740993.0,
                                    -0.00001,
                                    1.5e20,
                                    1.5e-7,
                                    123456789.123456789,
                                    9.99999999999999e22,
                                    4637725878904225.0, // halfway between two 15-digit numbers
                                    651837027508700.5,
                                    1e-300,
                                    5e-324,
                                    2.2e-308,
                                    1.7976931348623157e308,
                                    -0.0,
                                    std::nan(""),
                                    infinity,
                                    -infinity};
    QVector<QVector<QVariant>> rows;
    for (const double value : values)
        rows.append(QVector<QVariant>{value});
    MemoryDataset table({{"q", db::FieldType::Number, 8}}, rows);
    ASSERT_EQ(run(table, path()), RunStatus::Done);

    const QByteArray bytes = fileBytes(path());
    for (int i = 0; i < values.size(); ++i) {
        bool ok = false;
        // The expected cell is the writer's own text read back as a number: 1.0 / 3 becomes
        // 0.333333333333333, a different double. A text that does not parse (ok false) means the
        // cell must hold 0.
        const double read = generalFloatText(values.at(i)).toDouble(&ok);
        // Row i + 1, since row 0 holds the titles.
        EXPECT_TRUE(bytes.contains(number(i + 1, 0, 0x46, 3, ok ? read : 0.0))) << values.at(i);
    }
}

TEST_F(XlsWriterTest, TextIsCutTo255BytesInTheTablesCodePage)
{
    // 299 'a' then a 'b', so a cut at 255 bytes also drops the 'b'.
    const QString longText = QString(299, QLatin1Char('a')) + QStringLiteral("b");
    MemoryDataset table({{"t", db::FieldType::Alpha, 255}}, {{longText}, {QStringLiteral("Łódź ąę")}}, 1250);
    ASSERT_EQ(run(table, path()), RunStatus::Done);

    const QByteArray bytes = fileBytes(path());
    // The record length is 7 head bytes, 1 length byte and 255 text bytes, or 263, written 07 01.
    // The next record's number follows at once, so nothing past byte 255 is written.
    EXPECT_TRUE(bytes.contains(hex("04 00 07 01 01 00 00 00 00 46 01 FF") + QByteArray(255, 'a') + hex("04 00")));
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("a3f3649f") + " " + QByteArray::fromHex("b9ea"))); // cp1250
    const QJsonArray rows = readXls(path(), QStringLiteral("cp1250"));
    // The title plus two records.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].toArray()[0].toArray()[1].toString(), QString(255, QLatin1Char('a')));
    EXPECT_EQ(rows[2].toArray()[0].toArray()[1].toString(), QStringLiteral("Łódź ąę"));
}

TEST_F(XlsWriterTest, DatesAndTimesAsDayNumbers)
{
    using db::FieldType;
    const QDate day(2026, 12, 11);
    MemoryDataset table({{"d", FieldType::Date, 4}, {"t", FieldType::Time, 4}, {"s", FieldType::Timestamp, 8}},
                        {{day, QTime(18, 0), QDateTime(day, QTime(6, 0))}});
    ASSERT_EQ(run(table, path()), RunStatus::Done);

    // Day numbers count from 1899-12-30. 18:00 is 0.75 of a day, and the timestamp adds 0.25 for
    // 06:00.
    const double dayNumber = QDate(1899, 12, 30).daysTo(day);
    const QByteArray bytes = fileBytes(path());
    // The date is a whole day number and is written as an INTEGER record; the time and the
    // timestamp are NUMBER records.
    EXPECT_TRUE(bytes.contains(hex("02 00 09 00 01 00 00 00 00 41 01") + u16(int(dayNumber)))); // format 1
    EXPECT_TRUE(bytes.contains(number(1, 1, 0x42, 1, 0.75)));                                   // format 2
    EXPECT_TRUE(bytes.contains(number(1, 2, 0x43, 1, dayNumber + 0.25)));                       // format 3
    const QJsonArray cells = readXls(path())[1].toArray();
    EXPECT_EQ(cells[0].toArray()[0].toInt(), 3); // xlrd's date type: the formats read as date patterns
    EXPECT_EQ(cells[0].toArray()[1].toDouble(), dayNumber);
    EXPECT_EQ(cells[2].toArray()[1].toDouble(), dayNumber + 0.25);
}

TEST_F(XlsWriterTest, MoreRowsThanTheFormatHoldsFailWithoutTouchingTheOldFile)
{
    const int rowLimit = 16384; // what readers of these worksheets accept, title row included
    MemoryDataset small({{"n", db::FieldType::Long, 4}}, {{1}});
    // A first good run leaves a known file to compare against after the failure.
    ASSERT_EQ(run(small, path()), RunStatus::Done);
    const QByteArray before = fileBytes(path());

    // 16384 records plus the title make 16385 rows, one more than the limit.
    MemoryDataset large({{"n", db::FieldType::Long, 4}}, QVector<QVector<QVariant>>(rowLimit, {7}));
    EXPECT_EQ(run(large, path()), RunStatus::Failed);
    EXPECT_TRUE(writer.errorText().contains(path())) << writer.errorText().toStdString();
    EXPECT_EQ(shownTexts(writer.messages()), QStringList{QStringLiteral("error: ") + writer.errorText()});
    EXPECT_EQ(fileBytes(path()), before);
    // Only the older file remains in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.xls")});

    // One record fewer fits: the last row index is 16383.
    MemoryDataset largest({{"n", db::FieldType::Long, 4}}, QVector<QVector<QVariant>>(rowLimit - 1, {7}));
    ASSERT_EQ(run(largest, path()), RunStatus::Done);
    EXPECT_TRUE(
        fileBytes(path()).endsWith(hex("02 00 09 00 FF 3F 00 00 00 46 03 07 00") + boldFont() + plainFont() + eof()));
    const QStringList column = readTextColumn(path(), 0);
    // The title plus 16383 records give 16384 texts; every one except the title reads "7".
    EXPECT_EQ(column.size(), rowLimit);
    EXPECT_EQ(column.count(QStringLiteral("7")), rowLimit - 1);
}

} // namespace

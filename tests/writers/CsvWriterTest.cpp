/*
 * Checks the exact bytes the CSV writer produces: the title line, CRLF line ends, number texts
 * under a changed decimal separator, the rules for quoting a value, an empty table and the
 * replacement of an existing file. Each test configures the writer as the export run does, sets
 * the separator, runs it and compares the file's bytes. One test also reads the file back through
 * the external CSV reader.
 */
#include "WriterTestSupport.h"

#include "support/ScriptedUi.h"
#include "writers/CsvWriter.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// The field names of exportFields in order, joined by commas and ended by CRLF; every expected
// file here begins with it.
const QByteArray titleLine = "JOB,JOB_DESC,PHASE,PHASE_DESC,CODE,QTY,TYPE,cost,codeName,phaseID\r\n";

class CsvWriterTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("export.csv")); }

    RunStatus run(db::Dataset &dataSet)
    {
        configureAsProgram(writer, dataSet, path());
        // The comma is set after the export settings are applied, so every run of this fixture
        // uses it.
        writer.setSeparator(QLatin1Char(','));
        return writer.execute();
    }

    QTemporaryDir dir;
    ScriptedUi ui;
    CsvWriter writer;
};

TEST_F(CsvWriterTest, ExampleRecordGivesTheExactFile)
{
    MemoryDataset table(exportFields(), {exampleRecord()});
    ASSERT_EQ(run(table), RunStatus::Done);
    // Numbers appear in their shortest text (12.5, 431.25), and the Long phaseID as plain 7.
    EXPECT_EQ(fileBytes(path()), titleLine + "J-1001,Hill Street Offices,01 Framing,Wall framing,LAB-FR,12.5,A,"
                                             "431.25,Framing labour,7\r\n");
}

// Numbers take the data formats' decimal separator, quoted where it also separates the fields.
TEST_F(CsvWriterTest, ADecimalCommaIsQuotedOnlyWhereItSeparatesTheFields)
{
    // With ',' as separator, a decimal comma would split the field, so "12,5" is quoted; with ';'
    // the same text stays bare.
    const struct {
        char separator;
        QByteArray line;
    } cases[] = {
        {',', "J-1001,Hill Street Offices,01 Framing,Wall framing,LAB-FR,\"12,5\",A,\"431,25\",Framing labour,7\r\n"},
        {';', "J-1001;Hill Street Offices;01 Framing;Wall framing;LAB-FR;12,5;A;431,25;Framing labour;7\r\n"},
    };
    for (const auto &c : cases) {
        MemoryDataset table(exportFields(), {exampleRecord()});
        configureAsProgram(writer, table, path());
        writer.setSeparator(QLatin1Char(c.separator));
        // Copies the formats, changes only the decimal separator and sets the copy back, so the
        // run uses the comma.
        WriterDataFormats formats = writer.dataFormats();
        formats.DecimalSeparator = QLatin1Char(',');
        writer.setDataFormats(formats);
        ASSERT_EQ(writer.execute(), RunStatus::Done);
        // split('\n') at index 1 is the record line without its '\n' (the '\r' stays), so the '\n'
        // is added back before comparing.
        EXPECT_EQ(fileBytes(path()).split('\n').value(1) + '\n', c.line) << c.separator;
    }
}

TEST_F(CsvWriterTest, EmptyTableGivesTheTitleLineOnly)
{
    MemoryDataset table(exportFields());
    ASSERT_EQ(run(table), RunStatus::Done);
    // No records: the file is the title line alone.
    EXPECT_EQ(fileBytes(path()), titleLine);
}

TEST_F(CsvWriterTest, ValuesAreWrittenAsTheyAreUnlessTheyWouldSplitTheirField)
{
    struct Case {
        QVariant phaseDesc, qty, cost, codeName;
        QByteArray line; // PHASE_DESC to codeName
    };
    // The cases trace the quoting rule: a value is quoted when it holds the separator, a CR or LF,
    // or begins with a quote, and quotes inside a quoted value are doubled. Numbers take their
    // shortest text: 3.0 gives "3", 1e-6 gives "1E-6" and 0.1 + 0.2 gives "0.3". A null value
    // gives an empty field.
    const Case cases[] = {
        {"Wall framing", 3.0, 0.25, QVariant(), "Wall framing,LAB-FR,3,A,0.25,"},
        {"Walls, exterior", -12.5, 1e-6, "Trim", "\"Walls, exterior\",LAB-FR,-12.5,A,1E-6,Trim"},
        // A quote inside a plain value stays as it is; one at the start, or with a separator, is quoted.
        {"1/2\" PVC conduit", 100.0, 0.1 + 0.2, "say \"x\"", "1/2\" PVC conduit,LAB-FR,100,A,0.3,say \"x\""},
        {"\"Quoted\" start", 1.0, 2.0, "\"", "\"\"\"Quoted\"\" start\",LAB-FR,1,A,2,\"\"\"\""},
        {"12\" x 24\", pine", 1.0, 2.0, "6\"", "\"12\"\" x 24\"\", pine\",LAB-FR,1,A,2,6\""},
        {"line\r\nbreak", 2.675, 1234567.891, "a\nb", "\"line\r\nbreak\",LAB-FR,2.675,A,1234567.891,\"a\nb\""},
        {"Café", QVariant(), QVariant(), "x;y 'z'", "Caf\xe9,LAB-FR,,A,,x;y 'z'"},
        {"cr\ronly", 1.0, 0.0, "end", "\"cr\ronly\",LAB-FR,1,A,0,end"},
        // Null numbers of their type are empty too; text beyond ASCII is quoted as any other.
        {"Café, bar", QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<double>()), "-",
         "\"Caf\xe9, bar\",LAB-FR,,A,,-"},
    };
    MemoryDataset table(exportFields());
    QByteArray expected = titleLine;
    for (const Case &c : cases) {
        // Only PHASE_DESC, QTY, cost and codeName vary, so each expected line wraps c.line with
        // the fixed values.
        table.appendRow({"J-1", "Job", "01", c.phaseDesc, "LAB-FR", c.qty, "A", c.cost, c.codeName, 7});
        expected += "J-1,Job,01," + c.line + ",7\r\n";
    }
    ASSERT_EQ(run(table), RunStatus::Done);
    EXPECT_EQ(fileBytes(path()), expected);

    // A standard reader gets the title row's field count and the values back.
    const QJsonArray rows = readCsv(path());
    // One row per case plus the title: line breaks inside quoted values do not start new rows for
    // the reader.
    ASSERT_EQ(rows.size(), 1 + int(std::size(cases)));
    for (int r = 1; r < rows.size(); ++r) {
        const QJsonArray fields = rows[r].toArray();
        ASSERT_EQ(fields.size(), 10) << r;
        // Quoting and doubling are undone exactly. A null codeName's toString is empty, matching
        // its empty field.
        EXPECT_EQ(fields[3].toString(), cases[r - 1].phaseDesc.toString());
        EXPECT_EQ(fields[8].toString(), cases[r - 1].codeName.toString());
    }
}

TEST_F(CsvWriterTest, AnExistingFileIsReplaced)
{
    {
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 5000 bytes, far more than the new file, so any old bytes left past the title line would
        // show.
        old.write(QByteArray(5000, 'x'));
    }
    MemoryDataset table(exportFields());
    ASSERT_EQ(run(table), RunStatus::Done);
    EXPECT_EQ(fileBytes(path()), titleLine);
}

} // namespace

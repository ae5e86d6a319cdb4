/*
 * Shared helpers for the writer tests. They provide a dataset that calls a hook after each move, a
 * progress that records its texts and cancels at a set position, the export table's fields and
 * example record, and writer setup as the program does it. Reader helpers run an external Python
 * script and return its JSON rows. WriterKind values pair each writer's factory with its extension
 * and the bytes a completed file ends with.
 */
#include "WriterTestSupport.h"

#include "writers/CsvWriter.h"
#include "writers/XlsWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

void MemoryDataset::next()
{
    // The base move runs first, so onNext sees the new position; an exception thrown by onNext
    // leaves next as a failing table's would.
    db::MemoryDataset::next();
    if (onNext)
        onNext(position());
}

void RecordingProgress::begin(const QString &text, const QString &status, int max)
{
    ++begun;
    caption = text;
    maximum = max;
    statuses << status;
}

void RecordingProgress::step(int position, const QString &status)
{
    statuses << status;
    // Cancels at the first step whose position reaches cancelAt; the default -1 never cancels, and
    // once set the flag stays set.
    if (cancelAt >= 0 && position >= cancelAt)
        m_cancelled = true;
}

void RecordingProgress::end(const QString &closingText)
{
    ++ended;
    statuses << closingText;
}

// Ten fields; the xls helpers build the expected title row from this list, so this order is the
// column order of every expected file.
db::FieldList exportFields()
{
    using db::FieldType;
    return {{"JOB", FieldType::Alpha, 40},      {"JOB_DESC", FieldType::Alpha, 40},
            {"PHASE", FieldType::Alpha, 20},    {"PHASE_DESC", FieldType::Alpha, 40},
            {"CODE", FieldType::Alpha, 20},     {"QTY", FieldType::Number, 8},
            {"TYPE", FieldType::Alpha, 1},      {"cost", FieldType::Number, 8},
            {"codeName", FieldType::Alpha, 40}, {"phaseID", FieldType::Long, 4}};
}

// One value per field of exportFields, in the same order.
QVector<QVariant> exampleRecord()
{
    return {
        "J-1001", "Hill Street Offices", "01 Framing", "Wall framing", "LAB-FR", 12.5, "A", 431.25, "Framing labour",
        7};
}

void configureAsProgram(RowWriter &writer, db::Dataset &dataSet, const QString &fileName)
{
    // The export settings come first, then the dataset and the file name.
    useExportSettings(writer);
    writer.setDataSet(&dataSet);
    writer.setFileName(fileName);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, so a missing file records a failure and the function returns the
    // empty bytes readAll gives.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

namespace {

QJsonArray runReader(const QStringList &arguments)
{
    QProcess reader;
    // The script path comes from an environment variable; if it is unset the path starts at
    // /tests.
    const QString script =
        qEnvironmentVariable("TOCREWMINT_SOURCE_DIR") + QStringLiteral("/tests/writers/read_export.py");
    reader.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    // Waits up to 60 seconds. A nonzero exit prints the script's stderr, and output that is not a
    // JSON array gives an empty array.
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

} // namespace

QJsonArray readXls(const QString &path, const QString &encoding)
{
    return runReader({QStringLiteral("xls"), path, encoding});
}

QJsonArray readCsv(const QString &path, const QString &encoding)
{
    return runReader({QStringLiteral("csv"), path, encoding});
}

QStringList readTextColumn(const QString &path, int column, const QString &encoding)
{
    // The format is chosen by extension. Each xls cell is a [type, value] pair, so the value is at
    // index 1; csv cells are plain values.
    const bool xls = path.endsWith(QStringLiteral(".xls"));
    QStringList texts;
    for (const QJsonValue &row : xls ? readXls(path, encoding) : readCsv(path, encoding)) {
        const QJsonValue cell = row.toArray().at(column);
        const QJsonValue value = xls ? cell.toArray().at(1) : cell;
        // Numbers are printed with up to 15 significant digits: 12.5 gives "12.5", 7 gives "7" and
        // 1234567.891 stays as it is.
        texts << (value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString());
    }
    return texts;
}

const WriterKind &xlsWriter()
{
    // The file end is the same four bytes that xls::eof gives.
    static const WriterKind kind{"xls", QStringLiteral(".xls"), QByteArray::fromHex("0A000000"),
                                 [] { return std::make_unique<XlsWriter>(); }};
    return kind;
}

const WriterKind &csvWriter()
{
    static const WriterKind kind{"csv", QStringLiteral(".csv"), "\r\n", [] {
                                     auto writer = std::make_unique<CsvWriter>();
                                     // The csv kind is made with the comma separator that the
                                     // export run gives it.
                                     writer->setSeparator(QLatin1Char(','));
                                     return writer;
                                 }};
    return kind;
}

std::unique_ptr<CellFileWriter> configuredWriter(const WriterKind &kind, db::Dataset &dataSet, const QString &fileName)
{
    // Makes the writer with the kind's factory, then configures it as the export run does.
    std::unique_ptr<CellFileWriter> writer = kind.make();
    configureAsProgram(*writer, dataSet, fileName);
    return writer;
}

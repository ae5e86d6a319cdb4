/*
 * Checks, under a system locale with a decimal comma, that a writer writes numbers with a point
 * only while execute runs, and gives the locale's text again before and after the run. A progress
 * subclass samples the writer's number text from inside the run, because step is called only while
 * execute is under way.
 */
#include "WriterTestSupport.h"

#include "platform/LocaleFormat.h"
#include "support/ScriptedUi.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// One Number field used both in the table and for every getFieldText call.
const db::FieldDef qty{"QTY", db::FieldType::Number, 8};

// Records the writer's text of a number while its run is under way.
class ObservingProgress : public RecordingProgress {
public:
    void step(int position, const QString &status) override
    {
        RecordingProgress::step(position, status);
        // Called from inside execute, so this samples the formats in force during the run; the
        // value from the last step is what remains.
        duringRun = writer->getFieldText(qty, 2.5);
    }

    const CellFileWriter *writer = nullptr;
    QString duringRun;
};

// The program runs under a locale with a decimal comma (this test program's environment).
class CommaLocaleTest : public ::testing::TestWithParam<const WriterKind *> {
protected:
    // Fails each test on a system without a comma decimal point, since every expectation below
    // assumes one.
    void SetUp() override { ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(",")); }

    QTemporaryDir dir;
    ScriptedUi ui;
};

TEST_P(CommaLocaleTest, DataFormatsHoldOnlyDuringTheRun)
{
    std::unique_ptr<CellFileWriter> writer = GetParam()->make();
    EXPECT_EQ(writer->dataFormats().DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(writer->getFieldText(qty, 2.5), QStringLiteral("2,5"));

    const QString path = dir.filePath(QStringLiteral("export") + GetParam()->extension);
    MemoryDataset table({{"name", db::FieldType::Alpha, 10}, qty}, {{"a", 12.5}, {"b", 1234567.891}});
    configureAsProgram(*writer, table, path);
    ObservingProgress progress;
    progress.writer = writer.get();
    writer->setProgress(&progress);
    ASSERT_EQ(writer->execute(), RunStatus::Done);

    // "2.5" during the run and "2,5" after it. sumText still gives "2,50", and the file's numbers
    // use a point.
    EXPECT_EQ(progress.duringRun, QStringLiteral("2.5"));
    EXPECT_EQ(writer->getFieldText(qty, 2.5), QStringLiteral("2,5"));
    EXPECT_EQ(sumText(2.5), QStringLiteral("2,50"));
    EXPECT_EQ(readTextColumn(path, 1), QStringList({"QTY", "12.5", "1234567.891"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, CommaLocaleTest, ::testing::Values(&xlsWriter(), &csvWriter()),
                         [](const auto &info) { return std::string(info.param->name); });

} // namespace

/*
 * Runs the same scenarios once for each writer kind, xls and csv, through a value-parameterized
 * fixture. Each test builds an in-memory table and points a configured writer at a file in a fresh
 * temporary folder. It runs the writer with a recording progress, then checks the returned status,
 * the progress texts, the writer's messages and the file as an external reader sees it. Failure
 * cases first plant an older file, or force a failure through the dataset's onNext hook, a missing
 * folder or a file size limit. They then check that the older file and the folder's listing stay
 * as they were.
 */
#include "WriterTestSupport.h"

#include "paradox/DbError.h"
#include "support/FaultFiles.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// What both writers do the same way in a run: progress, cancel, failures, flushing.
class WriterRunTest : public ::testing::TestWithParam<const WriterKind *> {
protected:
    // The kind's extension is appended, so the default name becomes export.xls or export.csv
    // inside the temporary folder, and each test works on the file its writer kind produces.
    QString path(const QString &name = QStringLiteral("export")) const
    {
        return dir.filePath(name + GetParam()->extension);
    }

    // Replaces any previous writer, so the member always holds the writer of the last run. Tests
    // read closingText, messages and errorText from it after execute returns.
    RunStatus run(db::Dataset &dataSet, const QString &fileName)
    {
        writer = configuredWriter(*GetParam(), dataSet, fileName);
        // The progress is attached before execute, so the run's begin, step and end texts are
        // recorded and its cancelled() flag is the one consulted.
        writer->setProgress(&progress);
        return writer->execute();
    }

    // Hidden files are listed too, so a hidden file left beside the target also fails the checks
    // that the folder holds only the expected file.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // The folder and everything written into it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    ScriptedUi ui;
    RecordingProgress progress;
    // Owned by the fixture, so its messages and texts stay readable after run returns.
    std::unique_ptr<CellFileWriter> writer;
};

// A table of named rows: "name" holds "row 0", "row 1", ...
MemoryDataset namedRows(int count)
{
    // Column 0 holds the texts the tests read back; "n" holds the row index as a Long.
    MemoryDataset table({{"name", db::FieldType::Alpha, 10}, {"n", db::FieldType::Long, 4}});
    for (int i = 0; i < count; ++i)
        table.appendRow({QStringLiteral("row %1").arg(i), i});
    return table;
}

// The expected column 0 as a reader sees it: namesWithTitle(2) gives "name", "row 0", "row 1".
QStringList namesWithTitle(int count)
{
    QStringList names{QStringLiteral("name")};
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("row %1").arg(i);
    return names;
}

TEST_P(WriterRunTest, ProgressShowsEachRecordAndTheClosingText)
{
    MemoryDataset table = namedRows(2);
    ASSERT_EQ(run(table, path()), RunStatus::Done);

    EXPECT_EQ(progress.caption, QStringLiteral("quarvex Crewmint Export"));
    EXPECT_EQ(progress.maximum, 2);
    const QString done = QStringLiteral("The %1 file was successfully generated with exported data.").arg(path());
    // Two records give four entries: the begin status, one per announced position (0/2, 1/2), and
    // a final entry carrying the closing text with the 2/2 count.
    EXPECT_EQ(progress.statuses, QStringList({"Exporting...", "Exporting... (0/2)", "Exporting... (1/2)",
                                              done + QStringLiteral(" (2/2)")}));
    EXPECT_EQ(writer->closingText(), done);
    EXPECT_TRUE(writer->messages().isEmpty()) << shownTexts(writer->messages()).join('\n').toStdString();
    EXPECT_EQ(readTextColumn(path(), 0), namesWithTitle(2));
}

TEST_P(WriterRunTest, CancelKeepsTheRowsWrittenSoFarInAValidFile)
{
    MemoryDataset table = namedRows(10);
    progress.cancelAt = 3; // noticed while the fourth record is announced, which is still written
    ASSERT_EQ(run(table, path()), RunStatus::Cancelled);

    EXPECT_EQ(writer->closingText(), QStringLiteral("Data export was canceled by user."));
    // The last status still reads 10/10, although only four records reached the file.
    EXPECT_EQ(progress.statuses.last(), QStringLiteral("Data export was canceled by user. (10/10)"));
    EXPECT_TRUE(writer->messages().isEmpty()) << shownTexts(writer->messages()).join('\n').toStdString();
    // fileEnd is the kind's closing bytes, so the file cut short by the cancel still ends as a
    // completed file of its format.
    EXPECT_TRUE(fileBytes(path()).endsWith(GetParam()->fileEnd));
    // The title plus rows 0 to 3: the step at position 3 sets the cancel, and that record is still
    // written.
    EXPECT_EQ(readTextColumn(path(), 0), namesWithTitle(4));
    // Only the target file remains, with nothing else left beside it.
    EXPECT_EQ(filesInDir(), QStringList{QFileInfo(path()).fileName()});
}

TEST_P(WriterRunTest, AFolderThatDoesNotExistFailsAndCreatesNothing)
{
    struct Case {
        bool animated;
        QString shownPrefix;
    };
    // Each case pairs the animated-status setting with the prefix its message must show: "error: "
    // when animated, an inform message with the export-error prefix when not.
    const Case cases[] = {{true, QStringLiteral("error: ")},
                          {false, QStringLiteral("inform: Error of data export.: ")}};
    for (const Case &c : cases) {
        // Cleared for each case, so a message shown during the first case cannot pass the second
        // case's emptiness check.
        ui.shown.clear();
        const QString fileName = dir.filePath(QStringLiteral("missing/export") + GetParam()->extension);
        MemoryDataset table = namedRows(2);
        writer = configuredWriter(*GetParam(), table, fileName);
        writer->setAnimatedStatus(c.animated);
        ASSERT_EQ(writer->execute(), RunStatus::Failed) << c.animated;

        // The path appears in native separators, as QDir::toNativeSeparators gives it.
        EXPECT_TRUE(writer->errorText().contains(QDir::toNativeSeparators(fileName)))
            << writer->errorText().toStdString();
        EXPECT_EQ(shownTexts(writer->messages()), QStringList{c.shownPrefix + writer->errorText()});
        EXPECT_TRUE(ui.shown.isEmpty()) << "a writer tells, it does not show";
        EXPECT_EQ(writer->closingText(), QStringLiteral("Error of data export.: ") + writer->errorText());
        // The writer must not create the missing folder on its way to failing.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
        EXPECT_TRUE(filesInDir().isEmpty()) << filesInDir().join(' ').toStdString();
    }
}

TEST_P(WriterRunTest, AReadErrorMidwayLeavesTheOlderFileUntouched)
{
    {
        // The block closes the older file before the run, so the writer meets a finished file with
        // known bytes.
        QFile old(path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    MemoryDataset table = namedRows(5);
    // Throws on the move to position 3, after earlier records have already been handed to the
    // writer.
    table.onNext = [](int position) {
        if (position == 3)
            throw db::DbError(QStringLiteral("Table \"tmpCrew.db\": block 2 is damaged."));
    };
    ASSERT_EQ(run(table, path()), RunStatus::Failed);

    EXPECT_EQ(writer->errorText(), QStringLiteral("Table \"tmpCrew.db\": block 2 is damaged."));
    EXPECT_EQ(shownTexts(writer->messages()),
              QStringList{QStringLiteral("error: Table \"tmpCrew.db\": block 2 is damaged.")});
    // The older bytes must survive and no other file may remain, so nothing written before the
    // throw may end up at this name or in the folder.
    EXPECT_EQ(fileBytes(path()), QByteArray("older export"));
    EXPECT_EQ(filesInDir(), QStringList{QFileInfo(path()).fileName()});
}

// Cut short midway, at the last flush or at the first byte: the run fails with the system's
// reason and an older file of the name stays as it was.
TEST_P(WriterRunTest, AFileThatCannotGrowFailsTheRunAndKeepsTheOlderFile)
{
    // 3000 rows make the output far larger than the largest limit, so each limit stops the file
    // before it is complete.
    for (const rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(20000)}) {
        // Labels any failure below with the limit in effect.
        SCOPED_TRACE(limit);
        {
            QFile old(path());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("older export");
        }
        ui.shown.clear();
        MemoryDataset table = namedRows(3000);
        RunStatus status = RunStatus::Running;
        {
            // The limit held by cut applies only inside this block, so it is lifted before the
            // next case rewrites the older file, which a limit of 0 would stop.
            const FileSizeLimit cut(limit);
            status = run(table, path());
        }
        ASSERT_EQ(status, RunStatus::Failed);
        // The system's reason, "File too large", follows the path message; the path is in native
        // separators.
        EXPECT_EQ(writer->errorText(),
                  QStringLiteral("Cannot write file \"%1\". File too large").arg(QDir::toNativeSeparators(path())));
        EXPECT_EQ(shownTexts(writer->messages()), QStringList{"error: " + writer->errorText()});
        EXPECT_EQ(fileBytes(path()), QByteArray("older export"));
        EXPECT_EQ(filesInDir(), QStringList{QFileInfo(path()).fileName()});
    }
}

TEST_P(WriterRunTest, WithoutADatasetNothingIsWritten)
{
    // Made without configureAsProgram, so no dataset is ever set.
    writer = GetParam()->make();
    writer->setFileName(path());
    ASSERT_EQ(writer->execute(), RunStatus::Failed);
    // A missing dataset is reported as an inform message, not an error, and nothing reaches the
    // folder.
    EXPECT_EQ(shownTexts(writer->messages()),
              QStringList{QStringLiteral("inform: Error of data export.: Property Dataset is not specified.")});
    EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_P(WriterRunTest, FlushesAfterEvery1025thEndedRowTitleIncluded)
{
    MemoryDataset table = namedRows(3000);
    ASSERT_EQ(run(table, path()), RunStatus::Done);
    // 3000 records plus the title give 3001 ended rows: flushes fall at 1025 and 2050, and 3075 is
    // never reached.
    EXPECT_EQ(writer->flushedRows(), QVector<int>({1025, 2050}));
    EXPECT_EQ(readTextColumn(path(), 0), namesWithTitle(3000));

    // The count starts again with each file.
    MemoryDataset small = namedRows(1024);
    // The same writer runs again. 1024 records plus the title are exactly 1025 ended rows, so one
    // flush is expected; a count carried over from the first file would shift it.
    configureAsProgram(*writer, small, path());
    ASSERT_EQ(writer->execute(), RunStatus::Done);
    EXPECT_EQ(writer->flushedRows(), QVector<int>({1025}));
}

TEST_P(WriterRunTest, EachRunTakesTheTablesCurrentFields)
{
    // One writer runs two tables with different fields, to show the fields are taken afresh on
    // each run.
    writer = GetParam()->make();
    MemoryDataset first = namedRows(1);
    configureAsProgram(*writer, first, path(QStringLiteral("first")));
    ASSERT_EQ(writer->execute(), RunStatus::Done);
    // After the run the writer holds no columns, so nothing of the first table's fields is carried
    // into the next run.
    EXPECT_TRUE(writer->columns().isEmpty());

    MemoryDataset second({{"code", db::FieldType::Alpha, 8}}, {{QStringLiteral("LAB-FR")}});
    configureAsProgram(*writer, second, path(QStringLiteral("second")));
    ASSERT_EQ(writer->execute(), RunStatus::Done);
    // The second file's title is "code", not the first table's "name".
    EXPECT_EQ(readTextColumn(path(QStringLiteral("second")), 0), QStringList({"code", "LAB-FR"}));
}

TEST_P(WriterRunTest, TextIsWrittenInTheTablesCodePage)
{
    const QString text = QStringLiteral("Łódź ąę");
    // The third argument sets the table's code page to 1250. The file must hold the text's bytes
    // in that code page, and reading it as cp1250 must give the text back.
    MemoryDataset table({{"t", db::FieldType::Alpha, 20}}, {{text}}, 1250);
    ASSERT_EQ(run(table, path()), RunStatus::Done);
    EXPECT_TRUE(fileBytes(path()).contains(QByteArray::fromHex("a3f3649f20b9ea")));
    EXPECT_EQ(readTextColumn(path(), 0, QStringLiteral("cp1250")), QStringList({"t", text}));
}

// Each test runs once per kind, and the kind's name becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Writers, WriterRunTest, ::testing::Values(&xlsWriter(), &csvWriter()),
                         [](const auto &info) { return std::string(info.param->name); });

} // namespace

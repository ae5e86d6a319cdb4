// A large preview sorted by a click on a title and closed with Escape, as a person does it.
// The test program has a short time-out: a preview that hangs on closing fails it.

#include "gui/ExportPreviewFrm.h"
#include "gui/ValueGrid.h"
#include "support/GuiApp.h"
#include "writers/XlsWriter.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives a Done result with rowCount rows that differ only in their code "T<i>" and name "Task
// <i>". Zero gives a result with no rows.
ExportResult doneRun(int rowCount)
{
    ExportResult run;
    run.status = ExportStatus::Done;
    for (int i = 0; i < rowCount; ++i)
        run.rows.append({1, QStringLiteral("Phase 1"), QStringLiteral("A"), QStringLiteral("T%1").arg(i),
                         QStringLiteral("Task %1").arg(i), 1.0, 2.0});
    return run;
}

// Rows past what a spreadsheet holds: the count says so and how to have fewer.
TEST(PreviewTest, TooManyRowsSuggestGroupingByCategoryOrLibrary)
{
    guiApp();
    const QString hint = "Group tasks or materials by category or library in Preferences, or tick fewer phases.";
    // The title row counts toward the limit, as the preview's "5 rows (title row included)" for 4
    // rows shows. So MaxRows - 1 rows exactly fill a spreadsheet, and MaxRows rows are one too
    // many and must end with the hint.
    for (const int rows : {XlsWriter::MaxRows - 1, XlsWriter::MaxRows}) {
        TExportPreviewFrm preview;
        preview.showPreview(doneRun(rows), ChangeReport());
        EXPECT_EQ(preview.countLabel()->text().endsWith(hint), rows == XlsWriter::MaxRows)
            << preview.countLabel()->text().toStdString();
    }
}

TEST(PreviewTest, TwentyThousandRowsSortedByCostThenClosedWithEscape)
{
    guiApp();
    ExportResult rows;
    rows.status = ExportStatus::Done;
    // The cost column is (i * 7919 mod 20011) / 4, so rows arrive out of cost order. Row 0 has
    // cost 0, the smallest value, which is why "0" must come first after sorting.
    for (int i = 0; i < 20000; ++i)
        rows.rows.append({i % 200 + 1, QStringLiteral("Phase %1").arg(i % 200 + 1), QStringLiteral("A"),
                          QStringLiteral("T%1").arg(i), QStringLiteral("Task %1").arg(i), double(i % 97),
                          double((i * 7919) % 20011) / 4});
    auto *preview = new TExportPreviewFrm;
    // Escape then closes and queues the deletion. The QPointer below shows whether that deletion
    // happened.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->showPreview(rows, ChangeReport());
    preview->show();
    TValueGrid &grid = *preview->grid();
    const int cost = 6;
    QHeaderView *titles = grid.horizontalHeader();
    // The middle of the cost column's title, in the header viewport's coordinates, where the click
    // is delivered.
    const QPoint costTitle(titles->sectionViewportPosition(cost) + titles->sectionSize(cost) / 2, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, costTitle);
    ASSERT_EQ(grid.rowCount(), 20000);
    bool ordered = true;
    // Compares as numbers, since as text "10" would sort before "9". The loop stops at the first
    // pair out of order.
    for (int row = 1; row < grid.rowCount() && ordered; ++row)
        ordered = grid.text(row - 1, cost).toDouble() <= grid.text(row, cost).toDouble();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(grid.text(0, cost), "0");

    QPointer<TExportPreviewFrm> closing(preview);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : preview, Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
    // No event loop runs in the test, so queued deleteLater events only run when flushed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

} // namespace

/*
 * Checks WriterProgressWindow against a CSV writer run over a ten-record in-memory table, and
 * checks that an error box opened during a run sits above the window. The fixture builds a fresh
 * writer for each run, hands it the window through setProgress and executes it. The table's onNext
 * hook is where a test looks at the window or presses cancel while records are being written.
 * ScriptedUi collects any message texts shown, and each test expects that list to be empty.
 */
#include "writers/WriterTestSupport.h"

#include "gui/PaintPace.h"
#include "gui/WidgetUi.h"
#include "gui/WriterProgressWindow.h"
#include "support/GuiApp.h"
#include "support/ScriptedUi.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the window shows at one moment of a run.
struct Seen {
    // Filled by seen(): modal is true only while the window is QApplication's active modal widget,
    // and position and maximum come from the progress bar.
    bool visible;
    bool modal;
    QString caption;
    QString status;
    int position;
    int maximum;

    bool operator==(const Seen &o) const
    {
        return visible == o.visible && modal == o.modal && caption == o.caption && status == o.status &&
               position == o.position && maximum == o.maximum;
    }
};

// gtest finds this by argument lookup beside Seen, so a failed comparison prints the fields as:
// visible modal "caption" "status" position/maximum.
void PrintTo(const Seen &s, std::ostream *os)
{
    *os << s.visible << ' ' << s.modal << " \"" << s.caption.toStdString() << "\" \"" << s.status.toStdString() << "\" "
        << s.position << '/' << s.maximum;
}

// A table of ten records read by the text writer into a file of the temporary folder.
class ProgressWindowTest : public ::testing::Test {
protected:
    // A new writer replaces the previous one on each call, so one test can run several times
    // against the same window and table; setProgress has to come before execute for the window to
    // follow the run.
    RunStatus run()
    {
        writer = configuredWriter(csvWriter(), table, path());
        writer->setProgress(&window);
        return writer->execute();
    }

    // Every run writes the same file, so a later run overwrites an earlier export.
    QString path() const { return dir.filePath(QStringLiteral("export.csv")); }

    Seen seen() const
    {
        return {window.isVisible(),          QApplication::activeModalWidget() == &window,
                window.windowTitle(),        window.lblStatus->text(),
                window.ProgressBar->value(), window.ProgressBar->maximum()};
    }

    // Members are built in the order they are declared, so app must stay above window.
    QApplication &app = guiApp(); // before the window
    QTemporaryDir dir;
    ScriptedUi ui;
    WriterProgressWindow window;
    // One Alpha field "name" of size 10 and ten rows, each holding "x".
    MemoryDataset table{{{"name", db::FieldType::Alpha, 10}}, QVector<QVector<QVariant>>(10, {QStringLiteral("x")})};
    std::unique_ptr<CellFileWriter> writer;
};

TEST_F(ProgressWindowTest, ShowsEachRecordModallyAndHidesAtTheEnd)
{
    EXPECT_EQ(window.size(), QSize(442, 87));
    EXPECT_EQ(window.btnCancel->text(), QStringLiteral("&Cancel"));

    QVector<Seen> during;
    // Samples the window only for positions up to 2; the expected list holds two samples, the
    // first showing 0/10 and the second 1/10.
    table.onNext = [&](int position) {
        if (position <= 2)
            during << seen();
        if (position == 1) // the next record comes after the interval between paints, so it is shown
            QThread::msleep(PaintPace().interval() + 5);
    };
    ASSERT_EQ(run(), RunStatus::Done);

    const QString caption = QStringLiteral("quarvex Crewmint Export");
    EXPECT_EQ(during, QVector<Seen>({{true, true, caption, QStringLiteral("Exporting... (0/10)"), 0, 10},
                                     {true, true, caption, QStringLiteral("Exporting... (1/10)"), 1, 10}}));
    const QString done =
        QStringLiteral("The %1 file was successfully generated with exported data. (10/10)").arg(path());
    // After the run the window is hidden and no longer modal, and the status shows (10/10), while
    // the bar is left at 9 of 10.
    EXPECT_EQ(seen(), (Seen{false, false, caption, done, 9, 10}));
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join('\n').toStdString();
}

TEST_F(ProgressWindowTest, CancelButtonEscapeAndClosingStopTheRun)
{
    struct Case {
        const char *name;
        std::function<void(WriterProgressWindow &)> press; // posted: it takes effect when the window handles events
    };
    const Case cases[] = {
        {"button",
         [](WriterProgressWindow &w) {
             // Queued, so the click happens inside the run when the window next processes events,
             // not right away inside onNext.
             QMetaObject::invokeMethod(w.btnCancel, &QPushButton::click, Qt::QueuedConnection);
         }},
        {"Escape",
         [](WriterProgressWindow &w) {
             QCoreApplication::postEvent(w.btnCancel, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         }},
        {"close", [](WriterProgressWindow &w) { QCoreApplication::postEvent(&w, new QCloseEvent); }},
    };
    for (const Case &c : cases) {
        // Each case presses at position 2, and the same window and table carry over from the case
        // before.
        table.onNext = [&](int position) {
            if (position == 2)
                c.press(window);
        };
        ASSERT_EQ(run(), RunStatus::Cancelled) << c.name;
        // Noticed while the third record is announced, which is still written.
        EXPECT_EQ(readTextColumn(path(), 0), QStringList({"name", "x", "x", "x"})) << c.name;
        // The status reports the cancel with (10/10) even though only three records were written.
        EXPECT_EQ(window.lblStatus->text(), QStringLiteral("Data export was canceled by user. (10/10)")) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;

        // The next run starts uncancelled.
        table.onNext = nullptr;
        // With onNext cleared the run must reach Done, which shows the cancel was reset between
        // runs.
        EXPECT_EQ(run(), RunStatus::Done) << c.name;
    }
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join('\n').toStdString();
}

} // namespace

namespace {

// A message box during a run (a file that cannot be written) must not hide under the progress
// window, which stays above the other windows.
TEST(ProgressWindowAndBoxes, AnErrorBoxComesAboveTheProgressWindow)
{
    guiApp();
    WriterProgressWindow window;
    // Shows the window with maximum 10; the flag checked next is the precondition for the box
    // having to come above it.
    window.begin(QStringLiteral("Export"), QStringLiteral("Exporting..."), 10);
    ASSERT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QWidget *parent = nullptr;
    bool onTop = false;
    // Fires once error's message box is running its event loop: it records the box's parent and
    // stays-on-top flag, then accepts the box so error returns. If no box is active it returns
    // early, parent stays null and the check below fails.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        parent = box->parentWidget();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->accept();
    });
    WidgetUi().error(QStringLiteral("Cannot write the file"));
    EXPECT_EQ(parent, &window);
    EXPECT_TRUE(onTop);
    // An empty text ends the run so the window closes before the test ends.
    window.end(QString());
}

} // namespace

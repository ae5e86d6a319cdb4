/*
 * Drives a shown TInboxFilesPanel over a temporary inbox with the mouse, keys and context-menu
 * actions. It checks that only the two export files are listed, with whole names, and that a
 * double-click opens a file while only F2 renames it. It also checks that a rename to a name in
 * use is refused with a warning and that delete asks first. File URLs the desktop would open are
 * diverted to a UrlCatcher. ScriptedUi records the messages shown and supplies the queued answers.
 */
#include "gui/InboxFilesPanel.h"
#include "support/GuiApp.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// "rows".
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls the handler method by its name with the URL, so this has to be a slot
    // named "open"; the moc include at the end of the file provides it.
    void open(const QUrl &url) { opened << url; }
};

// An inbox with two export files and a file of another kind, listed in a shown panel.
class InboxFilesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The long name lets a test check that column 0 is wide enough, and the .txt file is a
        // kind the panel must not list.
        for (const QString &name : {longName + ".csv", longName + ".xls", QString("notes.txt")}) {
            QFile file(m_inbox.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("rows");
        }
        // Every file URL the panel asks the desktop to open lands in m_catcher until TearDown
        // removes the handler.
        QDesktopServices::setUrlHandler("file", &m_catcher, "open");
        m_panel.resize(600, 300);
        // QFileSystemModel loads in the background, so the spy is created before showFolder to
        // make sure the signal is not missed.
        QSignalSpy loaded(m_panel.files(), &QFileSystemModel::directoryLoaded);
        m_panel.showFolder(m_inbox.path());
        m_panel.show();
        ASSERT_TRUE(loaded.wait(60000));
        // directoryLoaded can arrive before the rows are inserted, so this waits for insertions
        // until both export files are listed.
        QSignalSpy inserted(m_panel.files(), &QAbstractItemModel::rowsInserted);
        while (m_panel.files()->rowCount(m_panel.rootIndex()) < 2)
            ASSERT_TRUE(inserted.wait(60000));
        QCoreApplication::processEvents(); // the list lays its rows out
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    // The model finds a row by its absolute path, so the name is joined to the inbox folder first.
    QModelIndex row(const QString &name) const { return m_panel.files()->index(m_inbox.filePath(name)); }
    QPoint centreOf(const QString &name) const { return m_panel.visualRect(row(name)).center(); }
    // An editor for a name is open in the list.
    bool renaming() const
    {
        // The name editor is a child of the viewport, and a hidden editor does not count as
        // renaming.
        const auto *editor = m_panel.viewport()->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    }
    QAction *entry(const QString &text) const
    {
        // The texts compared include the & mnemonic markers; a null result means no action has
        // that text.
        for (QAction *action : m_panel.contextMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    const QString longName = "HILLSIDE_RESIDENTIAL_EXTENSION_J-2026-0001";
    QApplication &m_app = guiApp(); // before the panel, when this test runs first
    // Members are destroyed in reverse order, so the panel goes before the temporary inbox folder
    // it shows is removed.
    QTemporaryDir m_inbox;
    ScriptedUi m_ui;
    UrlCatcher m_catcher;
    TInboxFilesPanel m_panel;
};

TEST_F(InboxFilesPanelTest, ADoubleClickOpensTheFileAndOnlyF2Renames)
{
    const QString csv = longName + ".csv";
    // The single click selects the row first, so the double-click lands on a row that is already
    // selected and still must not start a rename.
    QTest::mouseClick(m_panel.viewport(), Qt::LeftButton, {}, centreOf(csv));
    QTest::mouseDClick(m_panel.viewport(), Qt::LeftButton, {}, centreOf(csv));
    // Exactly one URL, the CSV file's, means the double-click opened the file once.
    EXPECT_EQ(m_catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_inbox.filePath(csv))});
    EXPECT_FALSE(renaming());

    m_panel.setCurrentIndex(row(csv));
    QTest::keyClick(&m_panel, Qt::Key_F2);
    EXPECT_TRUE(renaming());
}

// F2, the name of the other file typed and Enter: the folder refuses it, and the user is told why.
TEST_F(InboxFilesPanelTest, ARenameToANameInUseIsRefusedWithAWordNamingIt)
{
    const QString csv = longName + ".csv", xls = longName + ".xls";
    m_panel.activateWindow();
    // Key presses go to the focus widget, which only takes focus once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_panel));
    m_panel.setFocus();
    m_panel.setCurrentIndex(row(csv));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(renaming());
    // Ctrl+A selects the whole name in the editor, so the typed text replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), xls);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents(); // the editor hands its text on once the key is handled
    // The refusal is the only message shown, and it names both the file and the name it was
    // refused.
    EXPECT_EQ(m_ui.shown, QStringList{"warn: " + csv + " cannot be renamed to \"" + xls +
                                      "\": a file of that name is already there. It keeps its name."});
    // Both files still hold "rows", so neither was overwritten or moved.
    EXPECT_EQ(bytesOf(m_inbox.filePath(csv)), "rows");
    EXPECT_EQ(bytesOf(m_inbox.filePath(xls)), "rows");
}

TEST_F(InboxFilesPanelTest, TheListShowsExportFilesWithWholeNames)
{
    EXPECT_EQ(m_panel.files()->rowCount(m_panel.rootIndex()), 2); // notes.txt is not listed
    // The first column must be at least as wide as the pixel advance of the whole long name.
    EXPECT_GE(m_panel.columnWidth(0), m_panel.fontMetrics().horizontalAdvance(longName + ".csv"));
}

TEST_F(InboxFilesPanelTest, TheContextMenuOpensTheFileOrFolderAndDeletesAfterAsking)
{
    QStringList entries;
    for (const QAction *action : m_panel.contextMenu()->actions())
        if (!action->isSeparator())
            entries << action->text();
    EXPECT_EQ(entries, (QStringList{"&Open", "Open &folder", "&Delete"}));

    const QString xls = longName + ".xls";
    m_panel.setCurrentIndex(row(xls));
    // The actions work on the current index: Open opens the file, and Open folder opens the inbox
    // folder.
    entry("&Open")->trigger();
    entry("Open &folder")->trigger();
    EXPECT_EQ(m_catcher.opened,
              (QList<QUrl>{QUrl::fromLocalFile(m_inbox.filePath(xls)), QUrl::fromLocalFile(m_inbox.path())}));

    // The answer is queued before the action fires; with No, the file stays.
    m_ui.answers.enqueue(Ui::Answer::No);
    entry("&Delete")->trigger();
    EXPECT_TRUE(QFile::exists(m_inbox.filePath(xls)));
    m_ui.answers.enqueue(Ui::Answer::Yes);
    entry("&Delete")->trigger();
    EXPECT_FALSE(QFile::exists(m_inbox.filePath(xls)));
    EXPECT_TRUE(QFile::exists(m_inbox.filePath(longName + ".csv")));
    // Each trigger asks once with the file's full path, so the same question appears twice.
    EXPECT_EQ(m_ui.shown, (QStringList(2, "confirm: Delete " + m_inbox.filePath(xls) + "?")));
}

} // namespace

#include "InboxFilesPanelTest.moc"

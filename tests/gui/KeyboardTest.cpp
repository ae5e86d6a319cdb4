// Questions and dialogs answered from the keyboard, with the keys sent to the widget that has
// the focus, as a person presses them.

#include "env/QuarvexContext.h"
#include "fixtures/QuarvexFixture.h"
#include "gui/Login.h"
#include "gui/MemoLines.h"
#include "gui/MySortGrid.h"
#include "gui/OpenProject.h"
#include "gui/WidgetUi.h"
#include "support/GuiApp.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Presses Enter in the message box that comes up, once it is up.
void pressEnterInTheBox()
{
    QTimer::singleShot(0, [] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
}

TEST(KeyboardTest, EnterAnswersNoToADestructiveQuestionAndYesToAnother)
{
    guiApp();
    WidgetUi ui;
    const struct {
        const char *name;
        std::function<Ui::Answer()> ask;
        Ui::Answer enter;
    } cases[] = {
        {"destructive", [&] { return ui.confirmDestructive("Delete the file?"); }, Ui::Answer::No},
        {"other", [&] { return ui.confirm("Write logging?"); }, Ui::Answer::Yes},
    };
    for (const auto &c : cases) {
        pressEnterInTheBox();
        EXPECT_EQ(c.ask(), c.enter) << c.name;
    }
}

TEST(KeyboardTest, TabLeavesTheOpenDialogsGridForItsButtons)
{
    guiApp();
    QuarvexFixture fixture;
    fixture.standardProject().write();
    QuarvexContext context;
    context.dataPath = fixture.dataPath();
    TOpenProjectFrm dialog(context);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.dbGridProjects->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.btnOk);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.btnCancel);
    dialog.reject();
}

// Sorted by "Folder" descending, cancelled with Escape and opened again: the rows are in the
// catalogue's order again, and so is the title row (no arrow; a click sorts ascending first).
TEST(KeyboardTest, TheOpenDialogShowsNoSortArrowWhenItOpensAgainInCatalogueOrder)
{
    guiApp();
    QuarvexFixture fixture;
    fixture.standardProject().project("Zenith Tower", "ZEN").project("Alder Court", "ALD").write();
    QuarvexContext context;
    context.dataPath = fixture.dataPath();
    TOpenProjectFrm dialog(context);
    const auto folders = [&] {
        QStringList shown;
        const QAbstractItemModel *rows = dialog.dbGridProjects->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            shown << rows->index(row, 1).data().toString();
        return shown;
    };
    const auto clickFolderTitle = [&] {
        QHeaderView *titles = dialog.dbGridProjects->horizontalHeader();
        const QPoint at(titles->sectionViewportPosition(1) + 4, titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
    };
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const QStringList catalogueOrder = folders();
    clickFolderTitle();
    clickFolderTitle();
    ASSERT_EQ(folders(), (QStringList{"ZEN", "HILL", "ALD"}));
    ASSERT_TRUE(dialog.dbGridProjects->sortedDescending());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(dialog.isVisible());
    dialog.show();
    EXPECT_EQ(folders(), catalogueOrder);
    EXPECT_EQ(dialog.dbGridProjects->sortedColumn(), -1);
    clickFolderTitle();
    EXPECT_EQ(folders(), (QStringList{"ALD", "HILL", "ZEN"}));
    EXPECT_EQ(dialog.dbGridProjects->sortedColumn(), 1);
    EXPECT_FALSE(dialog.dbGridProjects->sortedDescending());
    dialog.reject();
}

// The proposed user is not selected when the dialog comes up: typing adds to it.
TEST(KeyboardTest, TheLoginsNameIsNotSelectedOnEntry)
{
    guiApp();
    TLoginFrm login;
    login.setUserName("ANN");
    login.show();
    login.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    ASSERT_EQ(QApplication::focusWidget(), login.edtUserName);
    EXPECT_FALSE(login.edtUserName->hasSelectedText());
    QTest::keyClicks(QApplication::focusWidget(), "E");
    EXPECT_EQ(login.edtUserName->text(), "ANNE");
    login.reject();
}

// The export's memo: arrows move through its lines, Shift widens the selection, the copy key
// copies the selected lines in their order.
TEST(KeyboardTest, TheMemoCopiesTheLinesSelectedByKeys)
{
    guiApp();
    MemoLines memo;
    memo.setLines({"JOB,CODE", "J-1,A", "J-1,B", "J-1,C"});
    memo.show();
    memo.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    QApplication::clipboard()->clear();
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClick(&memo, Qt::Key_Down);
    QTest::keyClick(&memo, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "J-1,A\nJ-1,B");
    EXPECT_EQ(memo.text(), "JOB,CODE\nJ-1,A\nJ-1,B\nJ-1,C");
}

} // namespace

#include "env/QuarvexContext.h"
#include "gui/About.h"
#include "gui/Contrast.h"
#include "gui/ExportRunDialog.h"
#include "gui/Login.h"
#include "gui/MySortGrid.h"
#include "gui/OpenProject.h"
#include "gui/Preferences.h"
#include "settings/AboutMemo.h"
#include "settings/Settings.h"
#include "support/GuiApp.h"
#include "support/ScriptedUi.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

TEST(Contrast, RatiosFollowTheGuidelinesFormula)
{
    // Each pair is checked with a tolerance of 0.05. White and black give the top ratio of 21 in
    // either order, so argument order does not change the result, and a colour against itself
    // gives 1.0.
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::white, Qt::black, 21.0},
        {Qt::black, Qt::white, 21.0},
        {QColor("#777777"), Qt::white, 4.48},
        {QColor("#9F9F9F"), Qt::white, 2.6},
        {QColor("#B8B8B8"), QColor("#EFEFEF"), 1.7},
        {QColor("#123456"), QColor("#123456"), 1.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.05) << c.a.name().toStdString();
    // On its own, #9F9F9F gives only about 2.6 on white, so darkenedForText must bring it up to at
    // least readableContrast.
    EXPECT_GE(contrastRatio(darkenedForText(QColor("#9F9F9F"), Qt::white), Qt::white), readableContrast);
    // The first argument of readableOn is the background: the result is measured against #EFEFEF,
    // not against the #B8B8B8 it starts from.
    EXPECT_GE(contrastRatio(readableOn(QColor("#EFEFEF"), QColor("#B8B8B8")), QColor("#EFEFEF")), readableContrast);
    EXPECT_EQ(readableOn(Qt::white, Qt::black), QColor(Qt::black)); // already readable: unchanged
}

TEST(Contrast, TextTheProgramColoursItselfIsReadable)
{
    guiApp();
    ScriptedUi ui;
    const AppSettings settings;
    const QuarvexLabels labels;
    TPreferencesFrm preferences(settings, labels);
    TLoginFrm login;
    // Both colours come from the widget's own palette, so the check covers what the widget would
    // actually paint with.
    const auto textOn = [](const QWidget *widget, QPalette::ColorRole back, QPalette::ColorRole text) {
        return contrastRatio(widget->palette().color(back), widget->palette().color(text));
    };
    EXPECT_GE(textOn(preferences.pnlHeader, QPalette::Window, QPalette::WindowText), readableContrast);
    EXPECT_GE(textOn(login.pnlHeader, QPalette::Window, QPalette::WindowText), readableContrast);
    // Editable text areas draw with the Base and Text roles rather than Window and WindowText, so
    // memos are checked with those roles.
    for (const QPlainTextEdit *memo : {preferences.memoTasks, preferences.memoMaterials})
        EXPECT_GE(textOn(memo, QPalette::Base, QPalette::Text), readableContrast);
    // Every drawn pixel of both sort arrows against the white of a title.
    for (const bool descending : {false, true}) {
        const QImage glyph = TMySortGrid::sortGlyph(descending).toImage();
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                // Only fully opaque pixels are checked, so partly transparent edge pixels of the
                // arrow do not count.
                if (qAlpha(glyph.pixel(x, y)) == 255) {
                    EXPECT_GE(contrastRatio(QColor(glyph.pixel(x, y)), Qt::white), readableContrast) << x << "," << y;
                }
            }
        }
    }
}

TEST(DialogFrames, DialogsHaveTheSystemMenuButNoMinimiseOrMaximise)
{
    guiApp();
    ScriptedUi ui;
    const AppSettings settings;
    QuarvexContext context;
    TPreferencesFrm preferences(settings, context.labels);
    TAboutFrm about;
    TOpenProjectFrm open(context);
    ExportRunDialog exportDialog;
    // The explicit element type is needed because the four dialogs have different classes, and a
    // braced list of mixed pointer types would not deduce one type.
    for (const QDialog *dialog : std::initializer_list<const QDialog *>{&preferences, &about, &open, &exportDialog}) {
        const Qt::WindowFlags flags = dialog->windowFlags();
        // Qt only honours the individual title-bar button hints when CustomizeWindowHint is set,
        // so this flag comes first.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << dialog->objectName().toStdString();
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint)) << dialog->objectName().toStdString();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << dialog->objectName().toStdString();
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << dialog->objectName().toStdString();
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << dialog->objectName().toStdString();
    }
}

TEST(AboutBox, TheCopyrightIsSaidOnceAndTheSummaryValuesLineUp)
{
    EXPECT_EQ(copyrightLine("Copyright (c) 2026 Someone"), "Copyright (c) 2026 Someone");
    EXPECT_EQ(copyrightLine("(c) 2026 Someone"), "Copyright: (c) 2026 Someone");

    guiApp();
    ScriptedUi ui;
    TAboutFrm about;
    // The memo is built from default settings, an empty context and two empty strings.
    about.setMemo(aboutMemoLines(AppSettings(), QuarvexContext(), QString(), QString()));
    about.show();
    EXPECT_FALSE(about.lblCopyright->text().startsWith("Copyright: Copyright"));
    EXPECT_FALSE(about.lblComments->text().contains("Windows"));
    // Within a group the values start at one column: the x of the text after each line's last tab.
    const auto valueColumn = [&](const QString &name) {
        for (QTextBlock block = about.Memo1->document()->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            // A summary line is a tab, the name, a tab, then the value after the last tab on the
            // line.
            if (text.startsWith('\t' + name + '\t')) {
                QTextCursor cursor(block);
                // The cursor goes just past the line's last tab, and cursorRect turns that
                // position into the pixel x where the value starts.
                cursor.setPosition(block.position() + int(text.lastIndexOf('\t')) + 1);
                return about.Memo1->cursorRect(cursor).x();
            }
        }
        // A name that is never found fails the test and returns -1.
        ADD_FAILURE() << name.toStdString();
        return -1;
    };
    // Each name is compared with the first name of its own group, so the five groups may sit at
    // different columns.
    const QStringList groups[] = {{"Connect", "TEMP", "PRIV"},
                                  {"Data", "User"},
                                  {"Include Milestones", "Include Reference"},
                                  {"Show Headers", "Show Activity", "Show Materials"},
                                  {"Tasks by", "Materials by"}};
    for (const QStringList &group : groups)
        for (const QString &name : group)
            EXPECT_EQ(valueColumn(name), valueColumn(group.first())) << name.toStdString();
}

} // namespace

// What the document window draws after an edit, a selection or a scroll: only what changed or
// came into sight, yet the window shows exactly what a fresh drawing of it shows. A keystroke
// repaints its line, a scroll the strip that comes in, and a selection over a long document
// draws what the window shows.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/TessaryView.h"
#include "app/tests/ShellFixture.h"
#include "document/CompSequence.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"

#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>

using namespace shelltest;

namespace {

class ViewRepaintTest : public FocusedViewTest {
protected:
    // Prose paragraphs of several lines each, an equation with a fraction among them, doubled
    // by copy and paste until there are `count` paragraphs or more; the caret at the start.
    void Fill(int32_t count) {
        ASSERT_TRUE(Run(cmd::kParaTitle + ParaStyle::kParagraph));
        std::string prose;
        for (int i = 0; i < 12; ++i)
            prose += "words that wrap over lines ";
        QTest::keyClicks(view, QString::fromStdString(prose));
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        ASSERT_TRUE(Run(cmd::kElementFraction));
        QTest::keyClicks(view, "a+b\tc");
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(Run(cmd::kParaTitle + ParaStyle::kParagraph));
        QTest::keyClicks(view, QString::fromStdString(prose));
        while (Page().GetCount() < count) {
            ASSERT_TRUE(Run(cmd::kSelectAll));
            ASSERT_TRUE(Run(cmd::kEditCopy));
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_Return);
            ASSERT_TRUE(Run(cmd::kEditPaste));
        }
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    }
    QScrollBar& Bar() { return *view->verticalScrollBar(); }
};

// Each step draws only part of the window; the window must show what drawing it whole shows.
TEST_F(ViewRepaintTest, EveryStepLeavesTheWindowAsAFreshDrawingShowsIt) {
    Fill(40);
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"a character typed in a line",
         [&] {
             QTest::keyClick(view, Qt::Key_Down);
             QTest::keyClick(view, Qt::Key_End);
             QTest::keyClick(view, Qt::Key_Left);
             QTest::keyClicks(view, "x");
         }},
        {"a word that pushes words to the next lines", [&] { QTest::keyClicks(view, "lengthy "); }},
        {"the word taken back",
         [&] {
             for (int i = 0; i < 8; ++i)
                 QTest::keyClick(view, Qt::Key_Backspace);
         }},
        {"a paragraph split", [&] { QTest::keyClick(view, Qt::Key_Return); }},
        {"the paragraphs joined again", [&] { QTest::keyClick(view, Qt::Key_Backspace); }},
        {"undone", [&] { ASSERT_TRUE(Run(cmd::kEditUndo)); }},
        {"redone", [&] { ASSERT_TRUE(Run(cmd::kEditUndo)); }},
        {"a line step down the window",
         [&] { Bar().setValue(Bar().value() + Bar().singleStep()); }},
        {"a page down", [&] { Bar().setValue(Bar().value() + Bar().pageStep()); }},
        {"an odd step up", [&] { Bar().setValue(Bar().value() - 37); }},
        {"typed after scrolling", [&] { QTest::keyClicks(view, "yz"); }},
        {"Select All", [&] { ASSERT_TRUE(Run(cmd::kSelectAll)); }},
        {"a line down with the selection",
         [&] { Bar().setValue(Bar().value() + Bar().singleStep()); }},
        {"Ctrl+End", [&] { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); }},
        {"Shift+Ctrl+Home",
         [&] { QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Ctrl+Home", [&] { QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier); }},
        {"far down by the bar", [&] { Bar().setValue(Bar().maximum() / 2); }},
        {"back a little", [&] { Bar().setValue(Bar().value() - Bar().singleStep() * 3); }},
        {"Page Down key", [&] { QTest::keyClick(view, Qt::Key_PageDown); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        EXPECT_TRUE(ShowsAFreshDrawing(*view, s.name))
            << "the window differs from a fresh drawing of it";
    }
}

// A keystroke that keeps its paragraph's height repaints its line; a scroll repaints the strip
// that came into sight.
TEST_F(ViewRepaintTest, AKeystrokeRepaintsItsLineAndAScrollTheStripThatComesIn) {
    Fill(40);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QWidget* surface = view->viewport();
    const double window = double(surface->width()) * surface->height();
    ASSERT_GT(window, 0);
    Repaints repaints(*surface);
    const auto share = [&] {
        double pixels = 0;
        for (const QRect& rect : repaints.Take())
            pixels += double(rect.width()) * rect.height();
        return pixels / window;
    };
    const int32_t height = Page().GetExtent();
    QTest::keyClicks(view, "x");
    EXPECT_EQ(Page().GetExtent(), height);
    EXPECT_LT(share(), 0.1) << "a typed character";
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_LT(share(), 0.1) << "a character taken back";
    const int step = Bar().singleStep();
    Bar().setValue(Bar().value() + step);
    EXPECT_LT(share(), 2.0 * (step + 2) * surface->width() / window) << "a line scrolled";
}

} // namespace

// A calculation in the running editor with the stand-in kernel, done, undone and redone: after
// each step the window shows exactly what a fresh drawing of the same document shows. Undo takes
// the answer's paragraph away, and the window must not keep drawing it.

#include "app/CommandIds.h"
#include "app/tests/KernelAppFixture.h"
#include "document/CompSequence.h"
#include "document/ParaStyle.h"

#include <QTest>

#include <string>

namespace {

using namespace kernelapp;

class AnswerRepaintTest : public KernelDocumentTest {
protected:
    // Types `text` into a new paragraph of the style after what the document holds.
    void Paragraph(int32_t style, const char* text) {
        if (Page().GetCount() > 1 || Line(1).GetCount() > 0) {
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_Return);
        }
        ASSERT_TRUE(Run(cmd::kParaTitle + style));
        QTest::keyClicks(view, text);
    }
    // Selects paragraph `paragraph` from its end back to its start, as Shift+Home does, and
    // simplifies it with Ctrl+Return; then the window is compared after the calculation, its
    // undo and its redo.
    void CalculateUndoAndRedo(int32_t paragraph, const char* name) {
        DocPos end;
        end.SetAt(&Line(paragraph), Line(paragraph).GetCount() + 1);
        view->SelectPosition(end);
        QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
        ASSERT_NE(view->Popup(), nullptr) << Status().toStdString();
        const int32_t count = Page().GetCount();
        QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(Page().GetCount(), count + 1) << "the answer's paragraph";
        Expect(name, "calculated");
        ASSERT_TRUE(Run(cmd::kEditUndo));
        ASSERT_EQ(Page().GetCount(), count);
        Expect(name, "undone");
        ASSERT_TRUE(Run(cmd::kEditUndo));
        ASSERT_EQ(Page().GetCount(), count + 1);
        Expect(name, "redone");
    }
    void Expect(const char* name, const char* step) {
        EXPECT_TRUE(shelltest::ShowsAFreshDrawing(*view, std::string(name) + "-" + step))
            << name << ": once " << step << " the window differs from a fresh drawing of it";
    }
};

TEST_F(AnswerRepaintTest, AnAnswerAtTheEndComesAndGoesOnTheScreen) {
    StartWithDocument();
    Paragraph(ParaStyle::kPlainEquation, "5+5");
    CalculateUndoAndRedo(1, "answer-at-the-end");
    EXPECT_EQ(Text(2), "10");
}

TEST_F(AnswerRepaintTest, AnAnswerBetweenParagraphsComesAndGoesOnTheScreen) {
    StartWithDocument();
    Paragraph(ParaStyle::kParagraph, "Before the equation.");
    Paragraph(ParaStyle::kPlainEquation, "2+3");
    Paragraph(ParaStyle::kParagraph, "After the equation, which its answer pushes down.");
    Paragraph(ParaStyle::kParagraph, "And the last paragraph.");
    CalculateUndoAndRedo(2, "answer-between-paragraphs");
    EXPECT_EQ(Text(3), "5");
}

} // namespace

// Where the document window scrolls to, seen on the window itself: Ctrl+Home shows the whole top
// of a tall first paragraph, and every change that lays the document out afresh (a size, Larger
// Equations, Text Preferences, Page Numbering) leaves the caret where it stood in the window.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/TessaryView.h"
#include "app/tests/ShellFixture.h"
#include "document/CompSequence.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace shelltest;

namespace {

// The first row of the image that holds a dark pixel; the height when none does.
int FirstInkRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return y;
    return image.height();
}

class ViewScrollingTest : public FocusedViewTest {
protected:
    // The next modal dialog is confirmed, after `fill` had its way with it.
    void ConfirmNextDialog(std::function<void(QWidget*)> fill = nullptr) {
        WhenModalOpens(frame, [fill = std::move(fill)](QWidget* dialog) {
            if (fill) fill(dialog);
            dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
    }
    // The split definition of the report, typed into an equation: 1 if x>0, 0 if x<=0.
    void TypeSplitDefinition() {
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        ConfirmNextDialog();
        ASSERT_TRUE(Run(cmd::kElementFraction + 15)) << "Split Definition";
        QTest::keyClicks(view, "1\tx>0\t0\tx<=0");
        QTest::keyClick(view, Qt::Key_Right);
    }
    // Lines of text after what is there, doubled by copy and paste until there are `count`
    // paragraphs or more.
    void FillWithLines(int32_t count) {
        QTest::keyClick(view, Qt::Key_Return);
        if (Page().GetAt(Page().GetCount())->GetStyle().GetKind() != ParaStyle::kParagraph)
            ASSERT_TRUE(Run(cmd::kParaTitle + ParaStyle::kParagraph));
        QTest::keyClicks(view, "A line of text to scroll past.");
        QTest::keyClick(view, Qt::Key_Return);
        while (Page().GetCount() < count) {
            ASSERT_TRUE(Run(cmd::kSelectAll));
            ASSERT_TRUE(Run(cmd::kEditCopy));
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            ASSERT_TRUE(Run(cmd::kEditPaste));
        }
    }
    // The selection's top, counted from the window's top edge.
    int32_t CaretFromWindowTop() {
        return view->GetSelection().GetBounds().top - view->ScrollOffset().y;
    }
    bool CaretInWindow() {
        const Rect caret = view->GetSelection().GetBounds();
        const Rect window = view->GetVisibleRect();
        return caret.top >= window.top && caret.bottom <= window.bottom;
    }
};

TEST_F(ViewScrollingTest, CtrlHomeShowsTheWholeTopOfATallFirstParagraph) {
    TypeSplitDefinition();
    FillWithLines(80);
    struct Case {
        const char* name;
        const char* picture;
        std::function<void()> display;
    };
    const Case cases[] = {
        {"14 Point", "ctrl-home-split-definition.png", [] {}},
        {"18 Point with Larger Equations", "ctrl-home-split-definition-18.png",
         [&] {
             ASSERT_TRUE(Run(cmd::kSize18));
             ASSERT_TRUE(Run(cmd::kLargerEquations));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.display();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        ASSERT_GT(view->ScrollOffset().y, 0) << "the end lies below the first screen";

        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        const Rect first = Page().GetAt(1)->GetFrame();
        EXPECT_LE(view->ScrollOffset().y, first.top) << "the space before the paragraph shows";
        const QImage shown = OnScreen(*view->viewport());
        shown.save(OutputPath(QString::fromLatin1(c.picture)));
        // The brace's top stands below the window's edge, with the white of the space before
        // above it; cut off, its ink would begin on the edge.
        const int ink = FirstInkRow(shown);
        EXPECT_GT(ink, 0);
        EXPECT_LT(ink, first.Height()) << "the split definition is drawn";
        // What scrolling brought back is drawn whole, as a fresh drawing of the window draws it.
        view->Redraw();
        EXPECT_EQ(OnScreen(*view->viewport()), shown);

        // With Shift the selection runs from the top, and the top shows as well.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_LE(view->ScrollOffset().y, first.top);
    }
}

// Ctrl+Home brings back the window the document opened with, whatever the window's height and
// wherever it stood: a window shorter than the split definition shows the brace's top, not the
// line's bottom, and the page's margin above the first paragraph shows too.
TEST_F(ViewScrollingTest, CtrlHomeShowsTheDocumentsTopInAWindowOfAnyHeight) {
    ASSERT_TRUE(Run(cmd::kSize18));
    ASSERT_TRUE(Run(cmd::kLargerEquations));
    TypeSplitDefinition();
    FillWithLines(100);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    const int32_t line = view->GetSelection().GetBounds().Height();
    QScrollBar& bar = *view->verticalScrollBar();

    struct Route {
        const char* name;
        std::function<void()> before; // where the window stands when Ctrl+Home is pressed
        Qt::KeyboardModifiers modifiers;
    };
    const Route routes[] = {
        {"from the end", [&] { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); },
         Qt::ControlModifier},
        {"at the top already", [] {}, Qt::ControlModifier},
        {"after the scroll bar moved a little", [&] { bar.setValue(line / 2); },
         Qt::ControlModifier},
        {"after the scroll bar moved far", [&] { bar.setValue(bar.maximum() / 2); },
         Qt::ControlModifier},
        {"with Shift from the end",
         [&] { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); },
         Qt::ControlModifier | Qt::ShiftModifier},
    };
    // The window as it was, and one shorter than the split definition's line.
    for (const int viewportHeight : {view->viewport()->height(), line * 2 / 3}) {
        SCOPED_TRACE(viewportHeight);
        frame->resize(frame->width(),
                      frame->height() - view->viewport()->height() + viewportHeight);
        QCoreApplication::processEvents();
        ASSERT_EQ(view->viewport()->height(), viewportHeight);
        // The document's top as it opened, the caret at its start.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        bar.setValue(0);
        const QImage top = OnScreen(*view->viewport());
        top.save(OutputPath(QStringLiteral("ctrl-home-top-%1.png").arg(viewportHeight)));
        ASSERT_GT(FirstInkRow(top), 0) << "the margin above the brace is white";

        for (const Route& r : routes) {
            SCOPED_TRACE(r.name);
            r.before();
            QTest::keyClick(view, Qt::Key_Home, r.modifiers);
            EXPECT_EQ(view->ScrollOffset().y, 0);
            const QImage shown = OnScreen(*view->viewport());
            shown.save(OutputPath(
                QStringLiteral("ctrl-home-%1-%2.png")
                    .arg(viewportHeight)
                    .arg(QString::fromLatin1(r.name).replace(QLatin1Char(' '), QLatin1Char('-')))));
            // The selection's highlight differs with Shift; the brace's top stands where it did.
            if (r.modifiers & Qt::ShiftModifier)
                EXPECT_EQ(FirstInkRow(shown), FirstInkRow(top));
            else
                EXPECT_TRUE(shown == top) << "the window shows the document's top as it opened";
        }
    }
}

TEST_F(ViewScrollingTest, AChangeThatLaysTheDocumentOutAgainKeepsTheCaretInItsPlace) {
    TypeSplitDefinition();
    FillWithLines(250);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // Far enough up that no end of the document holds the window where it is, and some lines
    // below the window's top.
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(view, Qt::Key_Up);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    ASSERT_GT(CaretFromWindowTop(), 100);
    ASSERT_TRUE(CaretInWindow());
    ASSERT_GT(view->ScrollOffset().y, 0);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"18 Point", [&] { ASSERT_TRUE(Run(cmd::kSize18)); }},
        {"Larger Equations", [&] { ASSERT_TRUE(Run(cmd::kLargerEquations)); }},
        {"10 Point", [&] { ASSERT_TRUE(Run(cmd::kSize10)); }},
        {"Larger Equations again", [&] { ASSERT_TRUE(Run(cmd::kLargerEquations)); }},
        {"Text Preferences",
         [&] {
             ConfirmNextDialog();
             ASSERT_TRUE(Run(cmd::kTextPreferences));
         }},
        {"Page Numbering",
         [&] {
             ConfirmNextDialog([](QWidget* dialog) {
                 dialog->findChild<QCheckBox*>(QStringLiteral("1002"))->toggle();
             });
             ASSERT_TRUE(Run(cmd::kPageNumbering));
         }},
        {"14 Point", [&] { ASSERT_TRUE(Run(cmd::kSize14)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = CaretFromWindowTop();
        const int32_t scrolled = view->ScrollOffset().y;
        c.change();
        QCoreApplication::processEvents();
        EXPECT_TRUE(CaretInWindow());
        EXPECT_EQ(CaretFromWindowTop(), before);
        if (QString(c.name).endsWith(QStringLiteral("Point")))
            EXPECT_NE(view->ScrollOffset().y, scrolled) << "the document moved under the window";
    }
    // The caret's line, as the window shows it after the last change.
    const Rect caret = view->GetSelection().GetBounds();
    const QImage shown = OnScreen(*view->viewport());
    shown.save(OutputPath(QStringLiteral("relayout-keeps-caret.png")));
    const QImage line =
        shown.copy(0, caret.top - view->ScrollOffset().y, shown.width(), caret.Height());
    EXPECT_LT(FirstInkRow(line), line.height()) << "the caret's line is drawn where it stands";
}

} // namespace

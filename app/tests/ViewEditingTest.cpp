// Editing in a document window through real key and mouse events: typing and its undo texts,
// the document's modified mark after undo and redo, selection by keys and by dragging, the
// highlight's look with and without the focus, the Format commands and typing from the Symbols
// bar; and a picture of the editor with every paragraph style and a selection.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/ElementBuilders.h"
#include "app/TessaryView.h"
#include "app/WindowHost.h"
#include "app/tests/ShellFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/LinkComp.h"
#include "document/MetaPictComp.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "document/TessaryDoc.h"
#include "mathbox/DerivativeBoxes.h"
#include "mathbox/MatrixBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace shelltest;

namespace {

// Helpers that turn what the focused view holds (paragraph text, the Undo label, the selection as
// gap indices, caret points on the viewport, dark pixels under the highlight) into plain values,
// so each test can check the result of real Qt key and mouse events.
class ViewEditingTest : public FocusedViewTest {
protected:
    // File > New, with the new document's view focused.
    void NewDocument() {
        Router().Run(cmd::kFileNew);
        // The helpers below (Doc, Selected, CaretPoint, DarkPixelsInSelection) all read through
        // `view`, so it must point at the new window's view, or the checks would go on looking at
        // the previous document.
        view = frame->ActiveChild()->View();
        view->setFocus();
        // Lets the focus change be delivered before the test sends its first keys to the view.
        QCoreApplication::processEvents();
    }
    CTessaryDoc& Doc() { return view->Document(); }
    // A paragraph's characters; '?' for anything else.
    std::string Text(int32_t paragraph = 1) {
        // Paragraphs and lists count from 1: GetAt(1) is the first paragraph, and its list 1 holds
        // the characters that the tests type.
        return LineText(*Page().GetAt(paragraph)->GetList(1));
    }
    QString UndoText() {
        // The update pass runs first, so the action's text matches the current undo state; the
        // tests expect texts such as "Undo typing", "Redo typing" after an undo, or "Can't undo".
        Router().UpdateAll();
        return Action(cmd::kEditUndo)->text();
    }
    // The selection as gap indices in its list.
    std::pair<int32_t, int32_t> Selected() {
        const DocRange range = view->GetSelection();
        // Gaps count from 1 before the first character: in "abcd", {1, 5} is all four letters and
        // {3, 3} is a caret between b and c.
        return {range.start.index, range.end.index};
    }
    // Where the caret stands before character `index` of the first paragraph, in the viewport.
    QPoint CaretPoint(int32_t index) {
        DocPos pos;
        pos.SetAt(Page().GetAt(1)->GetList(1), index);
        // The caret rectangle is in document coordinates; subtracting the scroll offset moves it
        // onto the viewport. For a caret with top 10 and bottom 30 and no scroll, the point's y is
        // 20.
        const Rect caret = pos.CaretRect();
        const Point scroll = view->ScrollOffset();
        return QPoint(caret.left - scroll.x, (caret.top + caret.bottom) / 2 - scroll.y);
    }
    // Dark pixels of the view's image inside the selection's box.
    int DarkPixelsInSelection() {
        // The selection's bounds are in document coordinates, so each pixel is read from the
        // backing image shifted back by the scroll offset. A gray level under 96 counts as dark.
        const Rect box = view->GetSelection().GetBounds();
        const Point scroll = view->ScrollOffset();
        const QImage image = view->BackingImage();
        int dark = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (qGray(image.pixel(x - scroll.x, y - scroll.y)) < 96) ++dark;
        return dark;
    }
};

TEST_F(ViewEditingTest, TypingIsOneUndoStepAndUndoAndRedoMarkTheDocumentModified) {
    // A new document has nothing to undo yet.
    EXPECT_FALSE(Action(cmd::kEditUndo)->isEnabled());
    QTest::keyClicks(view, "abc");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(UndoText(), QStringLiteral("Undo typing"));
    EXPECT_TRUE(Doc().IsModified());

    // Saved, then undone: the document differs from the file again.
    Doc().SetModifiedFlag(false);
    // Clearing the flag acts as a save. The undo must then set it again, because the document no
    // longer matches what was saved.
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Text(), "");
    // After an undo the same action offers Redo, so running kEditUndo a second time redoes the
    // typing, as the next block checks.
    EXPECT_EQ(UndoText(), QStringLiteral("Redo typing"));
    EXPECT_TRUE(Doc().IsModified());

    // Cleared again, so the next check sees only the redo's own effect on the flag.
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(UndoText(), QStringLiteral("Undo typing"));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(Action(cmd::kEditUndo)->isEnabled());
}

TEST_F(ViewEditingTest, AnArrowKeyEndsTheTypingRun) {
    QTest::keyClicks(view, "ab");
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClicks(view, "xy");
    EXPECT_EQ(Text(), "axyb");
    // The Left arrow split the typing into two runs: "ab", then "xy" put in at gap 2. Undo takes
    // back only "xy" and leaves the caret at gap 2, between a and b.
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Text(), "ab") << "only the run after the arrow is undone";
    EXPECT_EQ(Selected(), std::make_pair(2, 2));
}

// A selection that a command moves ends the typing run as a mouse selection does: the next
// characters replace what is selected, in one undoable step, where the user now looks.
TEST_F(ViewEditingTest, TypingAfterACommandMovedTheSelectionReplacesIt) {
    struct Case {
        const char* name;
        std::function<void()> select;
        std::string typed;
        // Select All over "abc" covers gaps 1 to 4. A caret that the document sets at gap 2 comes
        // back as {2, 2}.
        std::pair<int32_t, int32_t> undone; // the selection Undo gives back
    };
    const Case cases[] = {
        {"Select All by its key",
         [&] { QTest::keyClick(frame, Qt::Key_A, Qt::ControlModifier); },
         "z",
         {1, 4}},
        {"Select All from the menu", [&] { Router().Run(cmd::kSelectAll); }, "z", {1, 4}},
        {"the caret placed by the document",
         [&] {
             // Gap 2 of the first paragraph, between a and b. It is set through the window's host,
             // not by a key or a click, so the move comes from the command side.
             DocPos at;
             at.SetAt(Page().GetAt(1)->GetList(1), 2);
             frame->ActiveChild()->Host().SelectPosition(at);
         },
         "azbc",
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so the undo history holds only "abc" and the run that
        // replaces or extends it.
        NewDocument();
        QTest::keyClicks(view, "abc");
        c.select();
        QTest::keyClicks(view, "z");
        // After Select All, "z" replaces all three letters and gives "z". At a caret on gap 2 it
        // is inserted and gives "azbc".
        EXPECT_EQ(Text(), c.typed);
        EXPECT_EQ(UndoText(), QStringLiteral("Undo typing"));
        ASSERT_TRUE(Router().Run(cmd::kEditUndo));
        EXPECT_EQ(Text(), "abc") << "only the replacing run is undone";
        EXPECT_EQ(Selected(), c.undone);
    }
}

TEST_F(ViewEditingTest, BackspaceDeleteAndReturnEditAndUndo) {
    QTest::keyClicks(view, "abcd");
    // Backspace at the end removes d and has its own undo text, "Undo delete".
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(UndoText(), QStringLiteral("Undo delete"));
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Text(), "abcd");

    // After the undo the caret is at the end, gap 5. Two Lefts bring it to gap 3, so Return splits
    // the line into "ab" and "cd".
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Text(1), "ab");
    EXPECT_EQ(Text(2), "cd");
    EXPECT_EQ(UndoText(), QStringLiteral("Undo new paragraph"));
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Page().GetCount(), 1);
    EXPECT_EQ(Text(), "abcd");
}

// A sequence of keys pressed from the end of "abcd", and the selection it must leave, as gap
// indices from 1 (before a) to 5 (after d).
struct KeySelectionCase {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    std::pair<int32_t, int32_t> selected; // gap indices in "abcd"
};

TEST_F(ViewEditingTest, ShiftWithTheMovementKeysSelects) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Worked cases: two Shift+Lefts from gap 5 give {3, 5}, that is c and d. Home and Right reach
    // gap 2, Shift+Right selects {2, 3}, and Shift+Left then gives {1, 3}. Home and two
    // Shift+Rights select {1, 3}, and a plain Right then leaves {4, 4}.
    const KeySelectionCase cases[] = {
        {"Shift+Left twice from the end", {{Qt::Key_Left, shift}, {Qt::Key_Left, shift}}, {3, 5}},
        {"Shift+Home selects to the line's start", {{Qt::Key_Home, shift}}, {1, 5}},
        {"Home, then Shift+Right", {{Qt::Key_Home, none}, {Qt::Key_Right, shift}}, {1, 2}},
        {"Home, then Shift+End", {{Qt::Key_Home, none}, {Qt::Key_End, shift}}, {1, 5}},
        {"Ctrl+Shift+Home selects to the document's start",
         {{Qt::Key_Home, shift | Qt::ControlModifier}},
         {1, 5}},
        {"Shift+Right, then Shift+Left grows the other end",
         {{Qt::Key_Home, none},
          {Qt::Key_Right, none},
          {Qt::Key_Right, shift},
          {Qt::Key_Left, shift}},
         {1, 3}},
        {"Right after a selection leaves the caret after it",
         {{Qt::Key_Home, none},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, none}},
         {4, 4}},
        {"Ctrl+Home moves without selecting", {{Qt::Key_Home, Qt::ControlModifier}}, {1, 1}},
    };
    QTest::keyClicks(view, "abcd");
    for (const KeySelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Ctrl+End before each case drops any selection and puts the caret at gap 5, so no case
        // depends on the one before it.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        for (const auto& [key, mods] : c.keys)
            QTest::keyClick(view, key, mods);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Text(), "abcd") << "moving never edits";
    }
    // Typing replaces a selection, and one undo brings it back.
    QTest::keyClick(view, Qt::Key_End);
    // End and two Shift+Lefts select c and d ({3, 5}). X then replaces both and gives "abX".
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(view, "X");
    EXPECT_EQ(Text(), "abX");
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Text(), "abcd");
}

TEST_F(ViewEditingTest, DraggingTheMouseSelectsAndAClickPlacesTheCaret) {
    QTest::keyClicks(view, "hello world");
    QWidget* surface = view->viewport();
    // The extra pixel lands the press just right of the gap's caret line. The selection is checked
    // while the button is still down, so it must follow each move, not only the release.
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(2) + QPoint(1, 0));
    QTest::mouseMove(surface, CaretPoint(5) + QPoint(1, 0));
    EXPECT_EQ(Selected(), std::make_pair(2, 5)) << "the selection follows the drag";
    QTest::mouseMove(surface, CaretPoint(8) + QPoint(1, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(8) + QPoint(1, 0));
    EXPECT_EQ(Selected(), std::make_pair(2, 8));

    // Dragging leftwards from the anchor selects the same way round.
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(9) + QPoint(1, 0));
    QTest::mouseMove(surface, CaretPoint(4) + QPoint(1, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(4) + QPoint(1, 0));
    EXPECT_EQ(Selected(), std::make_pair(4, 9));

    // A plain click collapses the selection to gap 3, so Z goes between "he" and "llo".
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(3) + QPoint(1, 0));
    EXPECT_EQ(Selected(), std::make_pair(3, 3));
    QTest::keyClicks(view, "Z");
    EXPECT_EQ(Text(), "heZllo world") << "typing goes where the click put the caret";
}

TEST_F(ViewEditingTest, ADoubleClickSelectsTheWord) {
    QTest::keyClicks(view, "hello world");
    // In "hello world" the space is character 6 and "world" spans gaps 7 to 12. Gap 9 lies inside
    // "world". The bounds allow the word with or without the space beside it, but `from` > 5 rules
    // out a selection from the line's start.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       CaretPoint(9) + QPoint(1, 0));
    const auto [from, to] = Selected();
    EXPECT_LE(from, 7);
    EXPECT_GE(to, 12);
    EXPECT_GT(from, 5) << "the word, not the line";
}

TEST_F(ViewEditingTest, DraggingBelowTheWindowScrollsALinePerMove) {
    // Sixty lines give the view a scroll range, which is asserted before the drag.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClicks(view, "line");
        QTest::keyClick(view, Qt::Key_Return);
    }
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    QWidget* surface = view->viewport();
    // The pointer is 20 pixels below the viewport. Each move out there must scroll by exactly one
    // singleStep, so two moves give 2 * singleStep, however far below the pointer is.
    const QPoint below(40, surface->height() + 20);
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QTest::mouseMove(surface, below);
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::mouseMove(surface, below + QPoint(0, 1));
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, below + QPoint(0, 1));
    EXPECT_TRUE(view->GetSelection().HasExtent());
    // The drag scrolled down, so the selection must reach past the first paragraph.
    EXPECT_FALSE(view->GetSelection().InOneParagraph()) << "the drag reached down the page";
}

TEST_F(ViewEditingTest, TheHighlightIsInvertedWithTheFocusAndFramedWithout) {
    // "mmmm" gives dense glyphs, so the dark-pixel counts of the two highlight looks differ
    // clearly.
    Router().Run(cmd::kParaTitle + 3); // Paragraph: plain text, clear glyphs
    QTest::keyClicks(view, "mmmm");
    // From the end of the line, Shift+Home selects all four letters.
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->Highlight().GetMode(), SelHighlight::kActive);
    const int active = DarkPixelsInSelection();
    EXPECT_TRUE(view->BackingImage()
                    .copy(0, 0, 300, 80)
                    .save(OutputPath(QStringLiteral("selection-active.png"))));

    // A line edit in the frame takes the focus away from the view. It is deleted at the end of the
    // test.
    auto* elsewhere = new QLineEdit(frame);
    elsewhere->show();
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Highlight().GetMode(), SelHighlight::kInactive);
    const int inactive = DarkPixelsInSelection();
    EXPECT_TRUE(view->BackingImage()
                    .copy(0, 0, 300, 80)
                    .save(OutputPath(QStringLiteral("selection-inactive.png"))));
    // Inverted, the box is mostly dark; framed, only the glyphs are.
    EXPECT_GT(active, 2 * inactive);
    // Framed, the glyphs themselves still count as dark, so the inactive count is above zero.
    EXPECT_GT(inactive, 0);

    view->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Highlight().GetMode(), SelHighlight::kActive);
    // With the focus back, the count must match the first one exactly: the active look is drawn
    // again pixel for pixel.
    EXPECT_EQ(DarkPixelsInSelection(), active);
    delete elsewhere;
}

// In a long document, a moved caret, a selection grown by a key and each move of a selecting
// drag repaint where the highlight changed, not the whole window; a button held still repaints
// nothing.
TEST_F(ViewEditingTest, MovingTheSelectionRepaintsOnlyWhereItChanged) {
    // Sixty lines fill the window, so a full repaint would show up as one large rectangle.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClicks(view, "a line of text");
        QTest::keyClick(view, Qt::Key_Return);
    }
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QWidget* surface = view->viewport();
    // Each repainted rectangle must stay under a twentieth of the viewport's area. For an 800 by
    // 600 viewport that is 24000 square pixels.
    const int window = surface->width() * surface->height();
    ASSERT_GT(window, 0);
    // The rectangles are read with Take after each step, so each step is judged by its own
    // repaints.
    Repaints repaints(*surface);
    const auto expectSmall = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::vector<QRect> painted = repaints.Take();
        // An empty list also fails, so a step that repaints nothing cannot pass as a small
        // repaint.
        EXPECT_FALSE(painted.empty()) << "the change is not on the screen";
        for (const QRect& rect : painted)
            EXPECT_LT(rect.width() * rect.height(), window / 20)
                << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    };
    QTest::keyClick(view, Qt::Key_Right);
    expectSmall("a caret moved");
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    expectSmall("a selection grown");
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(2) + QPoint(1, 0));
    expectSmall("a press");
    QTest::mouseMove(surface, CaretPoint(6) + QPoint(1, 0));
    expectSmall("a drag's move");
    // With the button held down and no move, the wait must bring no repaint at all.
    QTest::qWait(350);
    EXPECT_TRUE(repaints.Take().empty()) << "the button held still";
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, CaretPoint(6) + QPoint(1, 0));
    EXPECT_EQ(Selected(), std::make_pair(2, 6));
}

// Selecting "a" of "a+b" inverts "a" alone on the screen, in a line of text and in a box's list
// alike, and only "a" is the selection that a press would drag.
TEST_F(ViewEditingTest, TheHighlightCoversExactlyTheSelectedComponents) {
    const struct {
        const char* name;
        bool inFraction;
    } cases[] = {{"a line of text", false}, {"a fraction's numerator", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDocument();
        Router().Run(cmd::kParaTitle + 3); // Paragraph
        // In the fraction case, "a+b" is typed into the fraction's first list rather than the
        // line.
        if (c.inFraction) ASSERT_TRUE(Router().Run(cmd::kElementFraction));
        QTest::keyClicks(view, "a+b");
        // Typing leaves the caret at gap 4. Two Lefts reach gap 2, and Shift+Left selects gap 1 to
        // 2, the "a" alone.
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        const DocRange selection = view->GetSelection();
        ASSERT_EQ(selection.end.index, selection.start.index + 1);
        CompList& list = *selection.start.GetList();
        // The selection's list holds exactly a, + and b, whichever case this is.
        ASSERT_EQ(list.GetCount(), 3);

        const QImage screen = view->viewport()->grab().toImage();
        EXPECT_TRUE(
            screen.copy(0, 0, 400, 120)
                .save(OutputPath(QStringLiteral("highlight-%1.png").arg(c.inFraction ? 2 : 1))));
        // The caret rectangles below are in document coordinates, so pixels of the grab are read
        // shifted back by the scroll offset.
        const Point scroll = view->ScrollOffset();
        // The share of dark pixels inside character i's rectangle: inverted, most of it.
        auto darkShare = [&](int32_t i) {
            // GetCaretRect(i) serves as character i's rectangle. A gray level under 128 counts as
            // dark. An empty rectangle gives -1.0, which fails the check for a.
            const Rect r = list.GetCaretRect(i);
            int dark = 0, all = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x, ++all)
                    if (qGray(screen.pixel(x - scroll.x, y - scroll.y)) < 128) ++dark;
            return all > 0 ? double(dark) / all : -1.0;
        };
        EXPECT_GT(darkShare(1), 0.6) << "a";
        EXPECT_LT(darkShare(2), 0.4) << "+";
        EXPECT_LT(darkShare(3), 0.4) << "b";
        auto middle = [&](int32_t i) {
            const Rect r = list.GetCaretRect(i);
            return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        // Only the point at the middle of a is inside the selection, so a press there would start
        // a drag and a press on + would not.
        EXPECT_TRUE(selection.ContainsPoint(middle(1)));
        EXPECT_FALSE(selection.ContainsPoint(middle(2))) << "a press on + is no drag";
    }
}

// A blank typed right after a link or a picture goes on in the face of the text around it: plain
// in a paragraph of text, so that the paragraph still exports as text; math in an equation.
TEST_F(ViewEditingTest, TypingAfterALinkOrAPictureContinuesTheText) {
    // The smallest picture the builder needs: an empty 10 by 10 SVG.
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
    const struct {
        const char* name;
        int32_t paraStyle;
        bool picture;
        // 0 is the plain face and 3 the math face, as the Format test below also finds for
        // characters typed into an equation.
        int32_t face; // of the blank typed after it
    } cases[] = {
        {"a link in text", ParaStyle::kParagraph, false, 0},
        {"a picture in text", ParaStyle::kParagraph, true, 0},
        {"a link in an equation", ParaStyle::kPlainEquation, false, 3},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDocument();
        ASSERT_TRUE(Router().Run(cmd::kParaTitle + c.paraStyle));
        QTest::keyClicks(view, "see");
        {
            // In through the Link command, with what its dialog (or a paste) would give.
            auto given = ElementBuilders::Instance().Register(cmd::kElementLink, [&](BaseView&) {
                if (c.picture)
                    return OwnedComponent(new MetaPictComp(PictureBytes(svg.begin(), svg.end())));
                return OwnedComponent(new LinkComp(Str255("a.tsy"), Str255("a"), true));
            });
            ASSERT_TRUE(Router().Run(cmd::kElementLink));
        }
        QTest::keyClick(view, Qt::Key_Space);
        const CompList& line = *Page().GetAt(1)->GetList(1);
        // s, e and e, then the link or picture, then the blank: five components, with the blank
        // fifth.
        ASSERT_EQ(line.GetCount(), 5);
        ASSERT_EQ(line.GetAt(5)->GetCharCode(), ' ');
        EXPECT_EQ(line.GetAt(5)->GetStyleId(), c.face);
        // Only paragraphs of text must still export. The equation case stops after its face check.
        if (c.face != 0) continue;

        // Exported as XHTML, as the File menu does it.
        const std::string path = folder.filePath(QStringLiteral("typed.xml")).toStdString();
        // The file is removed first, so `exists` proves that this export wrote it.
        QFile::remove(QString::fromStdString(path));
        frame->ActiveChild()->Host().askSaveFileName = [&](const std::string&) { return path; };
        messages.clear();
        Router().Run(cmd::kExportMathMl);
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    }
}

TEST_F(ViewEditingTest, FormatCommandsStyleParagraphsAndText) {
    QTest::keyClicks(view, "ab");
    Doc().SetModifiedFlag(false);
    // kParaTitle + 1 is Section, and the paragraph's style kind becomes 1.
    ASSERT_TRUE(Router().Run(cmd::kParaTitle + 1)); // Section
    EXPECT_EQ(Page().GetAt(1)->GetStyle().GetKind(), 1);
    EXPECT_TRUE(Doc().IsModified());
    Router().UpdateAll();
    EXPECT_TRUE(Action(cmd::kParaTitle + 1)->isChecked());
    EXPECT_FALSE(Action(cmd::kParaPlainEquation)->isChecked());
    // After the style change, Undo reads "Can't undo" and is disabled, although typing "ab" came
    // before it.
    EXPECT_EQ(UndoText(), QStringLiteral("Can't undo"));
    EXPECT_FALSE(Action(cmd::kEditUndo)->isEnabled());

    // Bold at the caret: what is typed next is bold, and Bold shows checked meanwhile.
    ASSERT_TRUE(Router().Run(cmd::kTextPlain + 2));
    Router().UpdateAll();
    EXPECT_TRUE(Action(cmd::kTextPlain + 2)->isChecked());
    QTest::keyClicks(view, "c");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Page().GetAt(1)->GetList(1)->GetAt(3)->GetStyleId(), 2);
    // Typed while the paragraph was the new document's equation: math, and left so.
    EXPECT_EQ(Page().GetAt(1)->GetList(1)->GetAt(1)->GetStyleId(), 3);
}

// A paragraph of text, Return, an equation style from the Format menu, then x+x: typed into
// either kind of equation it is mathematics, in the math face on the screen and as mathematics
// in the LaTeX export, never text in an \mbox.
TEST_F(ViewEditingTest, TypingIntoAnEmptyEquationTypesMathematics) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const struct {
        const char* name;
        int32_t style;
        const char* latex;
    } cases[] = {
        {"numbered equation", ParaStyle::kNumberedEquation,
         "\\begin{equation}x+x\\label{0.1} \\end{equation}\n"},
        {"plain equation", ParaStyle::kPlainEquation, "\\[x+x\\]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDocument();
        // The text paragraph comes first, so the equation under test is paragraph 2.
        ASSERT_TRUE(Router().Run(cmd::kParaTitle + ParaStyle::kParagraph));
        QTest::keyClicks(view, "Text");
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(Router().Run(cmd::kParaTitle + c.style));
        QTest::keyClicks(view, "x+x");
        ASSERT_EQ(Page().GetCount(), 2);
        EXPECT_EQ(Page().GetAt(2)->GetStyle().GetKind(), c.style);
        EXPECT_EQ(Text(2), "x+x");
        const CompList& typed = *Page().GetAt(2)->GetList(1);
        // Every character of "x+x" must carry the math face, 3.
        for (int32_t i = 1; i <= typed.GetCount(); ++i)
            EXPECT_EQ(typed.GetAt(i)->GetStyleId(), 3) << "character " << i;

        const std::string path = out.filePath(QString::fromLatin1(c.name)).toStdString() + ".tex";
        // This answers the save dialog, so the export runs without a person.
        frame->ActiveChild()->Host().askSaveFileName = [&](const std::string&) {
            return std::optional<std::string>(path);
        };
        ASSERT_TRUE(Router().Run(cmd::kExportLatex));
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string latex = file.readAll().toStdString();
        EXPECT_NE(latex.find(c.latex), std::string::npos) << latex;
        // No \mbox anywhere, so none of x+x went out as text.
        EXPECT_EQ(latex.find("\\mbox"), std::string::npos) << latex;
    }
}

TEST_F(ViewEditingTest, SymbolsTypeMathCharactersAsOneTypingStep) {
    // The first two entries of the Symbols bar's order, each run as a command.
    const int32_t first = SymbolsBarOrder()[0];
    const int32_t second = SymbolsBarOrder()[1];
    ASSERT_TRUE(Router().Run(first));
    ASSERT_TRUE(Router().Run(second));
    const CompList& list = *Page().GetAt(1)->GetList(1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(1)->GetCharCode(), SymbolCode(first));
    EXPECT_EQ(list.GetAt(2)->GetCharCode(), SymbolCode(second));
    EXPECT_EQ(UndoText(), QStringLiteral("Undo typing"));
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    // One undo empties the line, so the two symbol commands joined one typing run.
    EXPECT_EQ(list.GetCount(), 0) << "both symbols were one step";
}

TEST_F(ViewEditingTest, AnElementCommandInsertsItsBoxAsOneUndoableStep) {
    QTest::keyClicks(view, "x");
    // Cleared, so that only the fraction's insertion can set the flag again.
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Router().Run(cmd::kElementFraction));
    const CompList& list = *Page().GetAt(1)->GetList(1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(2)->GetTypeTag(), tags::Fraction);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(UndoText(), QStringLiteral("Undo create object"));
    // The empty fraction's width, kept so that growth after typing proves the box was laid out
    // again.
    const int32_t emptyWidth = list.GetAt(2)->GetBounds().Width();
    QTest::keyClicks(view, "12345");
    // The line still holds x and the fraction. The five digits went into the fraction's first
    // list.
    EXPECT_EQ(list.GetCount(), 2) << "typing goes into the new box";
    ASSERT_EQ(list.GetAt(2)->GetList(1)->GetCount(), 5);
    EXPECT_EQ(list.GetAt(2)->GetList(1)->GetAt(1)->GetCharCode(), '1');
    EXPECT_GT(list.GetAt(2)->GetBounds().Width(), emptyWidth) << "the box is laid out again";
}

// Insert Row, Insert Column and Insert Derivative are offered only where the box around the
// caret takes them, and each grows that box as one undoable step.
TEST_F(ViewEditingTest, InsertCommandsGrowTheGridOrDerivativeAtTheCaret) {
    // A 2 by 2 grid and a partial derivative are appended straight to the line, outside the undo
    // history. The view is laid out again before any position on them is selected.
    auto* grid = new MatrixBox(2, 2);
    auto* derivative = new PartialDerivativeBox();
    CompList& line = *Page().GetAt(1)->GetList(1);
    line.Append(grid);
    line.Append(derivative);
    view->Relayout();
    // Written as columns x rows, then the count of differentials. The start is "2x2 1".
    auto shape = [&] {
        return std::to_string(grid->GetColumnCount()) + "x" + std::to_string(grid->GetRowCount()) +
               " " + std::to_string(derivative->GetDifferentialCount());
    };
    const struct {
        const char* name;
        std::function<void(DocPos&)> place;
        int32_t command;
        const char* grown;
        const char* undoText;
    } cases[] = {
        {"a row boundary", [&](DocPos& p) { p.SetOnGrid(grid, 3, false); }, cmd::kInsertRow,
         "2x3 1", "Undo insert row"},
        {"a column boundary", [&](DocPos& p) { p.SetOnGrid(grid, 2, true); }, cmd::kInsertColumn,
         "3x2 1", "Undo insert column"},
        {"a variable of the derivative", [&](DocPos& p) { p.SetInComponent(derivative, 1); },
         cmd::kInsertDerivative, "2x2 2", "Undo insert derivative"},
    };
    const int32_t commands[] = {cmd::kInsertRow, cmd::kInsertColumn, cmd::kInsertDerivative};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocPos at;
        c.place(at);
        view->SelectPosition(at);
        for (int32_t command : commands)
            EXPECT_EQ(State(command).enabled, command == c.command) << command;
        ASSERT_TRUE(Router().Run(c.command));
        EXPECT_EQ(shape(), c.grown);
        EXPECT_EQ(UndoText(), QString::fromLatin1(c.undoText));
        ASSERT_TRUE(Router().Run(cmd::kEditUndo));
        // Undo brings back "2x2 1", so each case starts from the same shape.
        EXPECT_EQ(shape(), "2x2 1");
    }
    // In plain text none of them is offered.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End puts the caret after both boxes, in the line itself.
    for (int32_t command : commands)
        EXPECT_FALSE(State(command).enabled) << command;
}

TEST_F(ViewEditingTest, NothingIsTypedOrDraggedWhileACalculationRuns) {
    // Setting the session's connected and busy fields puts the view in the calculating state with
    // no kernel running.
    session->connected = true;
    session->busy = true;
    QTest::keyClicks(view, "ab");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    // Cleared before the checks, so that the second typing shows the view takes input again.
    session->busy = false;
    EXPECT_EQ(Text(), "");
    // The click did not mark the document either.
    EXPECT_FALSE(Doc().IsModified());
    QTest::keyClicks(view, "ab");
    EXPECT_EQ(Text(), "ab");
}

TEST_F(ViewEditingTest, EditorWithEveryParagraphStyleIsGrabbedForALook) {
    // One text per paragraph style, indexed by the style number 0 to 7.
    const char* texts[] = {"A Title",      "A Section", "A Heading", "A paragraph of text",
                           "A list entry", "x+y=z",     "a*b = b*a", "f(x) := x^2"};
    for (int32_t style = 0; style < 8; ++style) {
        // Return comes before every style except the first, so paragraph style + 1 has that style.
        if (style > 0) QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(Router().Run(cmd::kParaTitle + style));
        QTest::keyClicks(view, texts[style]);
        // Style 5 is the plain equation. The fraction gives the picture a box.
        if (style == 5) {
            // A fraction in the plain equation, so that the picture shows a box too.
            QTest::keyClicks(view, "+");
            ASSERT_TRUE(Router().Run(cmd::kElementFraction));
            QTest::keyClicks(view, "1");
            // Down leaves the fraction's first list for the one below it. Ctrl+End then returns to
            // the document's end, ready for the next Return.
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClicks(view, "n");
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        }
    }
    ASSERT_EQ(Page().GetCount(), 8);
    // Three Ups from the last line, then Home and Shift+End, select a whole line higher up, so the
    // picture shows a selection.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(view->GetSelection().HasExtent());
    QCoreApplication::processEvents();
    // The whole frame is grabbed, not only the viewport, so the picture shows the window around
    // the document too.
    const QImage image = frame->grab().toImage();
    EXPECT_TRUE(image.save(OutputPath(QStringLiteral("editor-styles.png"))));
}

} // namespace

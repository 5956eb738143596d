// Every kind of edit in the document window, done, undone and redone as a person does it (keys,
// menu commands, the Find dialog, the plot's dialog): after each step the window, which draws only
// what the step changed, shows exactly what a fresh drawing of the same document shows. A step
// that shrinks the document (an undone paste, a cut, a join) must erase what it vacates, and one
// that grows it must draw all it adds, at the document's end as in its middle.

#include "app/CommandIds.h"
#include "app/FindDialog.h"
#include "app/TessaryView.h"
#include "app/tests/ShellFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/DocPos.h"
#include "document/DocRange.h"
#include "document/Finder.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "mathbox/DerivativeBoxes.h"
#include "mathbox/MatrixBox.h"
#include "plot/Plot2DComp.h"
#include "testing/CaseName.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace shelltest;

namespace {

class ActionRepaintTest;

// What an action does to the document, and whether Undo takes it back.
enum class Kind {
    Edit,      // changes it, undoably
    Style,     // changes it for good: style changes and the plot's parameters have no undo
    Copy,      // changes the clipboard only, undoably
    Selection, // changes nothing but the selection
};

struct ActionCase {
    const char* name;
    // Puts the selection where the action happens (and anything on the clipboard it needs).
    std::function<void(ActionRepaintTest&)> prepare;
    // The action, as the person does it.
    std::function<void(ActionRepaintTest&)> act;
    Kind kind = Kind::Edit;
};

void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << c.name;
}

// The document every case starts from, all in the window: a paragraph of prose over several
// lines, an equation with a fraction, a matrix and a partial derivative, a short line and an
// equation at the end. The plot's cases add a 2-D plot after it.
class ActionRepaintTest : public FocusedViewTest, public ::testing::WithParamInterface<ActionCase> {
public:
    static constexpr int32_t kProse = 1, kFraction = 2, kShort = 3, kLast = 4;

    void SetUp() override {
        FocusedViewTest::SetUp();
        std::string prose;
        for (int i = 0; i < 10; ++i)
            prose += "words that wrap over lines ";
        Style(ParaStyle::kParagraph);
        Type(prose.c_str());
        Key(Qt::Key_Return);
        Style(ParaStyle::kPlainEquation);
        Type("x+");
        ASSERT_TRUE(Run(cmd::kElementFraction));
        Type("a+b\tc");
        Key(Qt::Key_Right);
        Type("+y");
        Confirm();
        ASSERT_TRUE(Run(cmd::kFirstElement + 12)); // a 2 by 2 matrix
        Key(Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(Run(cmd::kElementPartialDerivative));
        Key(Qt::Key_End, Qt::ControlModifier);
        Key(Qt::Key_Return);
        Style(ParaStyle::kParagraph);
        Type("a short line");
        Key(Qt::Key_Return);
        Style(ParaStyle::kPlainEquation);
        Type("5+5");
        ASSERT_EQ(Page().GetCount(), kLast);
    }
    void TearDown() override {
        dialog.reset();
        finder.reset();
        FocusedViewTest::TearDown();
    }

    using FocusedViewTest::Run;
    // Answers the next dialog with OK as it stands.
    void Confirm() {
        WhenModalOpens(frame, [](QWidget* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
    }
    void Type(const char* text) { QTest::keyClicks(view, QString::fromUtf8(text)); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view, key, modifiers);
    }
    void Style(int32_t style) { ASSERT_TRUE(Run(cmd::kParaTitle + style)); }
    CompList& Line(int32_t paragraph) { return *Page().GetAt(paragraph)->GetList(1); }
    // The caret before character `index` of a paragraph (past its end for a large index).
    void CaretIn(int32_t paragraph, int32_t index) {
        DocPos pos;
        pos.SetAt(&Line(paragraph), std::min(index, Line(paragraph).GetCount() + 1));
        view->SelectPosition(pos);
    }
    // Characters `from` to `to` (gaps) of a paragraph, or to another paragraph's gap.
    void Select(int32_t paragraph, int32_t from, int32_t toParagraph, int32_t to) {
        DocPos start;
        DocPos end;
        start.SetAt(&Line(paragraph), from);
        end.SetAt(&Line(toParagraph), std::min(to, Line(toParagraph).GetCount() + 1));
        DocRange range;
        range.Assign(start, end);
        view->SelectRange(range);
    }
    void SelectParagraphs(int32_t first, int32_t last) { Select(first, 1, last, INT32_MAX); }
    // Copies what `Select` selects and leaves the caret at the document's end.
    void Copy(int32_t paragraph, int32_t from, int32_t toParagraph, int32_t to) {
        Select(paragraph, from, toParagraph, to);
        ASSERT_TRUE(Run(cmd::kEditCopy));
        Key(Qt::Key_End, Qt::ControlModifier);
    }
    void CopyParagraphs(int32_t first, int32_t last) { Copy(first, 1, last, INT32_MAX); }
    // Replace All of `pattern` by `replacement` through the Find dialog, from the document's
    // start.
    void ReplaceAll(const char* pattern, const char* replacement) {
        Key(Qt::Key_Home, Qt::ControlModifier);
        finder = FinderAtSelection(*view);
        ASSERT_NE(finder, nullptr);
        dialog = std::make_unique<FindDialog>(*view, *finder);
        dialog->show();
        dialog->FindEdit()->setText(QString::fromLatin1(pattern));
        dialog->ReplaceEdit()->setText(QString::fromLatin1(replacement));
        QTest::mouseClick(dialog->Button(FindDialog::kReplaceAll), Qt::LeftButton);
        dialog->hide();
        view->setFocus();
    }
    // The plot's parameter dialog, confirmed with a wider horizontal range.
    void WidenPlot() {
        WhenModalOpens(frame, [](QWidget* window) {
            window->findChild<QLineEdit*>(QStringLiteral("1056"))->setText(QStringLiteral("7"));
            window->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        ASSERT_TRUE(Run(cmd::kPlotParameters));
    }
    // A 2-D plot of x*x in a paragraph after the last, selected alone.
    void AddPlot() {
        CaretIn(kLast, 99);
        Key(Qt::Key_Return);
        Confirm();
        ASSERT_TRUE(Run(cmd::kElementPlot2D));
        Type("x*x");
        TextComp* plot = FirstOfKind<Plot2DComp>(Line(kLast + 1));
        ASSERT_NE(plot, nullptr);
        DocRange range;
        range.SelectComponent(plot);
        view->SelectRange(range);
    }
    // The caret on a row (or, with `columns`, a column) boundary of the matrix.
    void OnMatrix(int32_t index, bool columns) {
        DocPos pos;
        pos.SetOnGrid(FirstOfKind<MatrixBox>(Line(kFraction)), index, columns);
        view->SelectPosition(pos);
    }
    // The caret on the first variable of the partial derivative.
    void OnDerivative() {
        DocPos pos;
        pos.SetInComponent(FirstOfKind<PartialDerivativeBox>(Line(kFraction)), 1);
        view->SelectPosition(pos);
    }
    // Whether the window shows what a fresh drawing shows after `step` of the case.
    void ExpectFresh(const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(ShowsAFreshDrawing(*view, CaseName(GetParam().name) + "-" + step))
            << "after " << step << " the window differs from a fresh drawing of it";
    }

    std::unique_ptr<Finder> finder;
    std::unique_ptr<FindDialog> dialog;
};

using T = ActionRepaintTest;

// The action of many cases.
void Backspace(T& t) {
    t.Key(Qt::Key_Backspace);
}
void Return(T& t) {
    t.Key(Qt::Key_Return);
}
void Paste(T& t) {
    ASSERT_TRUE(t.Run(cmd::kEditPaste));
}

const ActionCase kCases[] = {
    {"typing in a line", [](T& t) { t.CaretIn(T::kProse, 30); }, [](T& t) { t.Type("q"); }},
    {"typing that wraps words to the next lines", [](T& t) { t.CaretIn(T::kProse, 3); },
     [](T& t) { t.Type("lengthy additional words "); }},
    {"typing at the document's end", [](T& t) { t.CaretIn(T::kLast, 99); },
     [](T& t) { t.Type("+1"); }},
    {"Backspace over a character", [](T& t) { t.CaretIn(T::kShort, 4); }, Backspace},
    {"Backspace over the document's last character", [](T& t) { t.CaretIn(T::kLast, 99); },
     Backspace},
    {"Backspace over words that unwrap the lines",
     [](T& t) { t.Select(T::kProse, 1, T::kProse, 60); }, Backspace},
    {"Backspace over paragraphs", [](T& t) { t.Select(T::kProse, 20, T::kShort, 3); }, Backspace},
    {"Backspace over the document's last paragraphs",
     [](T& t) { t.Select(T::kShort, 3, T::kLast, 99); }, Backspace},
    {"Backspace over a last line wider than the column",
     [](T& t) {
         t.CaretIn(T::kLast, 99);
         t.Key(Qt::Key_Return);
         t.Style(ParaStyle::kParagraph);
         t.Type(std::string(120, 'w').c_str());
         t.Select(T::kLast, 99, T::kLast + 1, 999);
     },
     Backspace},
    {"Backspace joining a paragraph to the one before", [](T& t) { t.CaretIn(T::kShort, 1); },
     Backspace},
    {"Backspace joining the last paragraph to the one before", [](T& t) { t.CaretIn(T::kLast, 1); },
     Backspace},
    {"Backspace joining a last equation to the equation before",
     [](T& t) {
         t.CaretIn(T::kLast, 99);
         t.Key(Qt::Key_Return);
         t.Type("2");
         t.CaretIn(T::kLast + 1, 1);
     },
     Backspace},
    {"Backspace reducing a fraction to its parts",
     [](T& t) {
         t.CaretIn(T::kFraction, 4);
         t.Key(Qt::Key_Left, Qt::ShiftModifier);
     },
     Backspace},
    {"Return splitting a paragraph", [](T& t) { t.CaretIn(T::kProse, 40); }, Return},
    {"Return splitting the last paragraph", [](T& t) { t.CaretIn(T::kLast, 3); }, Return},
    {"Return after a numbered equation at the document's end",
     [](T& t) {
         t.CaretIn(T::kLast, 99);
         t.Style(ParaStyle::kNumberedEquation);
     },
     Return},
    {"Return at the document's end", [](T& t) { t.CaretIn(T::kLast, 99); }, Return},
    {"Insert Row in a matrix", [](T& t) { t.OnMatrix(3, false); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kInsertRow)); }},
    {"Insert Column in a matrix", [](T& t) { t.OnMatrix(2, true); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kInsertColumn)); }},
    {"Backspace over a matrix row",
     [](T& t) {
         t.OnMatrix(1, false);
         t.Key(Qt::Key_Down, Qt::ShiftModifier);
     },
     Backspace},
    {"Insert Derivative", [](T& t) { t.OnDerivative(); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kInsertDerivative)); }},
    {"Return replacing a selection", [](T& t) { t.Select(T::kProse, 5, T::kShort, 4); }, Return},
    {"a fraction made around a selection", [](T& t) { t.Select(T::kLast, 1, T::kLast, 2); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kElementFraction)); }},
    {"a plot function added", [](T& t) { t.AddPlot(); },
     [](T& t) {
         t.Key(Qt::Key_Right);
         t.Key(Qt::Key_Return, Qt::ControlModifier);
     }},
    {"pasting a line into a line",
     [](T& t) {
         t.Copy(T::kShort, 1, T::kShort, 99);
         t.CaretIn(T::kProse, 10);
     },
     Paste},
    {"pasting two paragraphs at the document's end",
     [](T& t) { t.CopyParagraphs(T::kFraction, T::kShort); }, Paste},
    {"pasting a break and a paragraph at the document's end",
     [](T& t) { t.Copy(T::kFraction, 99, T::kShort, 99); }, Paste},
    {"pasting two paragraphs and their break at the document's end",
     [](T& t) { t.Copy(T::kFraction, 1, T::kLast, 1); }, Paste},
    {"pasting two paragraphs in the middle",
     [](T& t) {
         t.CopyParagraphs(T::kFraction, T::kShort);
         t.CaretIn(T::kProse, 50);
     },
     Paste},
    {"pasting over a selection of paragraphs",
     [](T& t) {
         t.CopyParagraphs(T::kLast, T::kLast);
         t.Select(T::kProse, 5, T::kLast, 1);
     },
     Paste},
    {"cutting within a line", [](T& t) { t.Select(T::kProse, 10, T::kProse, 40); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kEditCut)); }},
    {"cutting the document's last paragraphs", [](T& t) { t.Select(T::kShort, 1, T::kLast, 99); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kEditCut)); }},
    {"copying", [](T& t) { t.SelectParagraphs(T::kFraction, T::kShort); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kEditCopy)); }, Kind::Copy},
    {"Replace All with something longer", [](T&) {},
     [](T& t) { t.ReplaceAll("over", "across and over"); }},
    {"Replace All with something shorter", [](T&) {}, [](T& t) { t.ReplaceAll("words ", ""); }},
    {"a paragraph's style", [](T& t) { t.CaretIn(T::kProse, 3); },
     [](T& t) { t.Style(ParaStyle::kSection); }, Kind::Style},
    {"the last paragraph's style", [](T& t) { t.CaretIn(T::kLast, 1); },
     [](T& t) { t.Style(ParaStyle::kParagraph); }, Kind::Style},
    {"a text style over a selection", [](T& t) { t.Select(T::kProse, 10, T::kShort, 3); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kTextPlain + 2)); }, Kind::Style},
    {"the plot's parameters", [](T& t) { t.AddPlot(); }, [](T& t) { t.WidenPlot(); }, Kind::Style},
    {"Select All", [](T& t) { t.CaretIn(T::kProse, 3); },
     [](T& t) { ASSERT_TRUE(t.Run(cmd::kSelectAll)); }, Kind::Selection},
};

// The saved bytes show that each step did what it says: the action changed the document (or left
// it), undo gave back the document before it and redo the one after.
TEST_P(ActionRepaintTest, DoUndoAndRedoLeaveTheWindowAsAFreshDrawingShowsIt) {
    const ActionCase& c = GetParam();
    c.prepare(*this);
    ExpectFresh("before");
    const streambytes::Bytes before = SavedPage(Page());
    c.act(*this);
    ExpectFresh("do");
    const streambytes::Bytes done = SavedPage(Page());
    EXPECT_EQ(done != before, c.kind == Kind::Edit || c.kind == Kind::Style);
    if (c.kind == Kind::Style || c.kind == Kind::Selection) return;
    ASSERT_TRUE(Run(cmd::kEditUndo));
    ExpectFresh("undo");
    EXPECT_TRUE(SavedPage(Page()) == before);
    ASSERT_TRUE(Run(cmd::kEditUndo));
    ExpectFresh("redo");
    EXPECT_TRUE(SavedPage(Page()) == done);
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionRepaintTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) {
                             return CaseName(info.param.name);
                         });

} // namespace

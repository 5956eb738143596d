// Calculations in the running editor against the kernel program: typed math is selected, the
// kernel's offers arrive in the view's popup, the chosen one runs and its answer comes back as
// boxes in a new paragraph, one undoable step. Escape, a dead kernel and the code command too.

#include "ServerFixture.h"
#include "app/TessaryView.h"
#include "app/tests/KernelAppFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "document/TessaryDoc.h"
#include "kernel/ServerWire.h"
#include "mathbox/MathBoxes.h"
#include "plot/PlotComp.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <csignal>
#include <cstring>
#include <functional>

namespace {

using namespace kernelapp;

class EvaluateInPlaceTest : public KernelDocumentTest {
protected:
    // x^2 + 2x + 1 in a plain equation, the exponent a raised box, then the whole line selected.
    void TypeSquareAndSelectIt() {
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        QTest::keyClicks(view, "x");
        ASSERT_TRUE(Run(cmd::kElementFraction + 1));
        QTest::keyClicks(view, "2");
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, "+2x+1");
        ASSERT_EQ(Line(1).GetCount(), 7);
        // The x typed first into the new equation is math, like the x of 2x (drawn italic).
        EXPECT_EQ(Line(1).GetAt(1)->GetStyleId(), 3);
        EXPECT_EQ(Line(1).GetAt(5)->GetStyleId(), 3);
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        ASSERT_TRUE(view->GetSelection().HasExtent());
    }
    // Chooses Factor on the typed square through `run`: the document comes out as it was, and
    // the editor goes on.
    void FactorLeavesTheDocument(const std::function<void(int32_t)>& run) {
        TypeSquareAndSelectIt();
        const int32_t factor = ChoiceId("Factor");
        ASSERT_NE(factor, 0);
        const auto before = Saved();
        run(factor);
        EXPECT_EQ(Saved(), before);
        EXPECT_FALSE(session->IsBusy());
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClicks(view, "+y");
        EXPECT_EQ(Line(1).GetCount(), 9);
    }
};

TEST_F(EvaluateInPlaceTest, FactorComesBackAsBoxesInOneUndoableStep) {
    StartWithDocument();
    TypeSquareAndSelectIt();
    ASSERT_NE(view->Popup(), nullptr) << "the kernel's offers for the selection";
    const std::vector<ChoiceItem>& items = view->Popup()->Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(Status(), QString::fromLatin1(items[0].text.ToCString()) + QStringLiteral("..."));
    const int32_t factor = ChoiceId("Factor");
    ASSERT_NE(factor, 0);
    const auto before = Saved();
    Picture("evaluate-before.png");

    ASSERT_TRUE(Run(factor));
    EXPECT_EQ(view->Popup(), nullptr) << "a caret after the answer is offered nothing";
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Page().GetAt(2)->GetStyle().GetKind(), ParaStyle::kPlainEquation);
    const CompList& answer = Line(2);
    ASSERT_EQ(answer.GetCount(), 2) << "(x + 1)^2";
    const auto* paren = dynamic_cast<const ParenComp*>(answer.GetAt(1));
    ASSERT_NE(paren, nullptr);
    EXPECT_NE(dynamic_cast<const ExpoComp*>(answer.GetAt(2)), nullptr);
    EXPECT_EQ(paren->GetList(1)->GetCount(), 5) << "x + 1";
    EXPECT_TRUE(child->Document().IsModified());
    frame->Router().UpdateAll();
    EXPECT_EQ(Action(cmd::kEditUndo)->text(), QStringLiteral("Undo calculation"));
    Picture("evaluate-after.png");
    const auto after = Saved();

    ASSERT_TRUE(Run(cmd::kEditUndo));
    EXPECT_EQ(Saved(), before);
    ASSERT_TRUE(Run(cmd::kEditUndo));
    EXPECT_EQ(Saved(), after);
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

TEST_F(EvaluateInPlaceTest, ARightClickOnTheSelectionShowsTheOffers) {
    StartWithDocument();
    TypeSquareAndSelectIt();
    ASSERT_NE(view->Popup(), nullptr);
    QStringList shown;
    ChoicePopup::MenuRunnerScope runner([&](QMenu& menu, QPoint) -> QAction* {
        QAction* expand = nullptr;
        for (QAction* entry : menu.actions()) {
            shown << entry->text();
            if (entry->text() == QStringLiteral("Expand")) expand = entry;
        }
        return expand;
    });
    auto rightClick = [&](QPoint client) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, client,
                                view->viewport()->mapToGlobal(client));
        QApplication::sendEvent(view->viewport(), &event);
    };
    const Rect box = view->GetSelection().GetBounds();
    const Point scroll = view->ScrollOffset();
    rightClick(QPoint(box.right + 40 - scroll.x, box.bottom + 200 - scroll.y));
    EXPECT_TRUE(shown.isEmpty()) << "away from the selection";
    rightClick(
        QPoint((box.left + box.right) / 2 - scroll.x, (box.top + box.bottom) / 2 - scroll.y));
    EXPECT_TRUE(shown.contains(QStringLiteral("Factor")));
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Text(2), "x? + 2 x + 1") << "expanded, a raised 2 again";
}

// Without a mouse: the context-menu key and Shift+F10 show the offers at the caret, under the
// selection, and the arrow keys and Return choose one there.
TEST_F(EvaluateInPlaceTest, TheKeyboardShowsTheOffersAtTheCaret) {
    StartWithDocument();
    TypeSquareAndSelectIt();
    ASSERT_NE(view->Popup(), nullptr);
    const Rect caret = view->GetSelection().end.CaretRect();
    const QPoint under = view->viewport()->mapToGlobal(
        shelltest::InViewport(*view, Point(caret.left, caret.bottom)));
    std::vector<QPoint> centres; // where each menu showed, the point it is centred on
    {
        ChoicePopup::MenuRunnerScope runner([&](QMenu& menu, QPoint global) -> QAction* {
            EXPECT_GE(menu.actions().size(), 2);
            centres.push_back(global + QPoint(menu.sizeHint().width() / 2, 0));
            return nullptr;
        });
        QTest::keyClick(view, Qt::Key_Menu);
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        // The window system may make a context menu of the key itself.
        QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                  view->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(view, &fromKey);
    }
    EXPECT_EQ(centres, std::vector<QPoint>(3, under));
    ASSERT_NE(view->Popup(), nullptr) << "closed without a choice, the offers stay";

    // The real menu: Down to Expand, and Return.
    const int32_t expand = ChoiceId("Expand");
    ASSERT_NE(expand, 0);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        if (menu == nullptr) return;
        poll.stop();
        for (int32_t k = cmd::kFirstChoice; k <= expand; ++k)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start();
    QTest::keyClick(view, Qt::Key_Menu);
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Text(2), "x? + 2 x + 1") << "expanded, a raised 2 again";
}

TEST_F(EvaluateInPlaceTest, DeclaringALetterConstantChecksItsBox) {
    StartWithDocument();
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "x+a");
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    const int32_t declare = ChoiceId("Declare constant");
    ASSERT_NE(declare, 0);
    ASSERT_NE(frame->Constants(), nullptr);
    EXPECT_FALSE(frame->Constants()->IsLetterChecked('a'));
    const auto before = Saved();
    ASSERT_TRUE(Run(declare));
    EXPECT_TRUE(frame->Constants()->IsLetterChecked('a'));
    EXPECT_EQ(Saved(), before) << "the answer goes to the palette only";
    // The kernel knows: selected again, the letter is offered the opposite.
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NE(ChoiceId("Not a constant"), 0);
}

// The palette's checks are what the kernel computes with: i, checked from the start, is the
// imaginary unit; its box cleared, a letter of its own; another letter checked, a constant.
TEST_F(EvaluateInPlaceTest, TheConstantsPaletteSaysWhatALetterMeans) {
    StartWithDocument();
    ConstantsPalette* palette = frame->Constants();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->IsLetterChecked('i'));
    auto click = [&](char letter) {
        QCheckBox* box = palette->Box(ConstantsPalette::IdOfLetter(letter));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton);
    };
    // i squared, the exponent a raised box, simplified with Ctrl+Return: the answer goes in a
    // new paragraph after it.
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "i");
    ASSERT_TRUE(Run(cmd::kElementFraction + 1));
    QTest::keyClicks(view, "2");
    auto simplifyFirstLine = [&] {
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        ASSERT_NE(view->Popup(), nullptr);
        QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    };
    simplifyFirstLine();
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Text(2), "-1");

    click('i');
    EXPECT_FALSE(palette->IsLetterChecked('i'));
    simplifyFirstLine();
    ASSERT_EQ(Page().GetCount(), 3);
    EXPECT_EQ(Text(2), "i?") << "i squared, a letter like any other";

    click('k');
    EXPECT_TRUE(palette->IsLetterChecked('k'));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "k");
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NE(ChoiceId("Not a constant"), 0) << "the kernel holds k constant";
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

TEST_F(EvaluateInPlaceTest, APartOfASumIsCalculatedInItsPlace) {
    StartWithDocument();
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "x+x+1");
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    const int32_t simplify = ChoiceId("Simplify");
    ASSERT_NE(simplify, 0);
    ASSERT_TRUE(Run(simplify));
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Text(1), "x+x+1");
    EXPECT_EQ(Text(2), "2 x + 1") << "x + x became 2x, the rest of the line stays";
}

// Element > Total Derivative and Partial Derivative, from the menu and from the toolbar button:
// the box goes in as one undoable step with the caret in its first variable, and the kernel
// differentiates what was typed into it.
TEST_F(EvaluateInPlaceTest, DerivativesFromTheElementsAreDifferentiated) {
    const struct {
        const char* name;
        int32_t command;
        bool button; // clicked on the toolbar rather than chosen from the menu
        TypeTag tag;
        const char* after; // typed into the function after x^2
        const char* answer;
    } cases[] = {
        {"total, from the menu", cmd::kElementTotalDerivative, false, tags::TotalDerivative, "",
         "2 x"},
        {"total, from its button", cmd::kElementTotalDerivative, true, tags::TotalDerivative, "",
         "2 x"},
        {"partial, from the menu", cmd::kElementPartialDerivative, false, tags::PartialDerivative,
         "y", "2 x y"},
        {"partial, from its button", cmd::kElementPartialDerivative, true, tags::PartialDerivative,
         "y", "2 x y"},
    };
    StartWithDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDocument();
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        const int32_t button = c.command - cmd::kToolbarToMenu;
        ASSERT_TRUE(Enabled(c.command));
        ASSERT_TRUE(Enabled(button)) << "the button follows its menu command";
        const auto empty = Saved();
        if (c.button) {
            QWidget* pressed = frame->MainToolBar()->widgetForAction(Action(button));
            ASSERT_NE(pressed, nullptr);
            QTest::mouseClick(pressed, Qt::LeftButton);
        } else {
            Choose(c.command);
        }
        ASSERT_EQ(Line(1).GetCount(), 1);
        TextComp* box = Line(1).GetAt(1);
        ASSERT_EQ(box->GetTypeTag(), c.tag);
        frame->Router().UpdateAll();
        EXPECT_EQ(Action(cmd::kEditUndo)->text(), QStringLiteral("Undo create object"));
        const auto inserted = Saved();
        ASSERT_TRUE(Run(cmd::kEditUndo));
        EXPECT_EQ(Saved(), empty);
        ASSERT_TRUE(Run(cmd::kEditUndo));
        EXPECT_EQ(Saved(), inserted);
        EXPECT_EQ(view->GetSelection().start.GetList(), box->GetList(1))
            << "the caret stands in the variable";

        // d/dx x^2, or the partial of x^2 y in x: the variable, past its order to the function.
        QTest::keyClicks(view, "x");
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, "x");
        ASSERT_TRUE(Run(cmd::kElementFraction + 1));
        QTest::keyClicks(view, "2");
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, c.after);
        const CompList& function = *box->GetList(box->GetListCount());
        EXPECT_EQ(function.GetCount(), 2 + static_cast<int32_t>(std::strlen(c.after)));
        EXPECT_EQ(box->GetList(1)->GetCount(), 1) << "x in the variable";
        Picture((std::string("derivative-") +
                 (c.tag == tags::TotalDerivative ? "total" : "partial") + ".png")
                    .c_str());

        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        const int32_t differentiate = ChoiceId("Differentiate");
        ASSERT_NE(differentiate, 0) << "offered for a derivative";
        ASSERT_TRUE(Run(differentiate));
        ASSERT_EQ(Page().GetCount(), 2);
        EXPECT_EQ(Text(2), c.answer);
    }
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

TEST_F(EvaluateInPlaceTest, MathThatDoesNotParseIsOfferedNothing) {
    StartWithDocument();
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, "x+");
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view->Popup(), nullptr);
    EXPECT_EQ(Status(), QStringLiteral("Syntax Error"));
}

TEST_F(EvaluateInPlaceTest, ReturnKeysGoToThePendingOffersFirst) {
    StartWithDocument();
    TypeSquareAndSelectIt();
    ASSERT_NE(view->Popup(), nullptr);
    // Ctrl+Return simplifies: one result paragraph after the line.
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Line(1).GetCount(), 7) << "the typed line stays";
    EXPECT_EQ(Page().GetAt(2)->GetStyle().GetKind(), ParaStyle::kPlainEquation);

    // Shift+Return runs the first offer on the line selected again.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_NE(view->Popup(), nullptr);
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(Page().GetCount(), 3);
    frame->Router().UpdateAll();
    EXPECT_EQ(Action(cmd::kEditUndo)->text(), QStringLiteral("Undo calculation"));

    // Plain Return is no choice: it ends the paragraph as always.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_NE(view->Popup(), nullptr);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(Page().GetCount(), 4);
    frame->Router().UpdateAll();
    EXPECT_NE(Action(cmd::kEditUndo)->text(), QStringLiteral("Undo calculation"));
}

TEST_F(EvaluateInPlaceTest, AChoicePastTheOffersChangesNothing) {
    StartWithDocument();
    TypeSquareAndSelectIt();
    ASSERT_NE(view->Popup(), nullptr);
    const auto before = Saved();
    const int32_t past = cmd::kFirstChoice + static_cast<int32_t>(view->Popup()->Items().size());
    Run(past);
    EXPECT_EQ(Saved(), before);
    EXPECT_NE(view->Popup(), nullptr) << "the offers stay pending";
}

TEST_F(EvaluateInPlaceTest, EscapeDuringASlowCalculationLeavesTheDocument) {
    StartWithDocument("on TYEvaluate slow 120\n");
    FactorLeavesTheDocument([&](int32_t factor) {
        EscapeWhileBusy([&] { Run(factor); });
        // Said when Escape was pressed, and still there once the calculation has ended.
        EXPECT_EQ(Status(), QStringLiteral("Aborted"));
    });
    EXPECT_TRUE(session->IsConnected());
}

// The kernel ignores the interrupt and answers a second later: the person was told "Aborted",
// so the late answer changes nothing.
TEST_F(EvaluateInPlaceTest, EscapeLeavesTheDocumentAlsoWhenTheKernelAnswersLate) {
    StartWithDocument("on TYEvaluate stuck 1\n");
    FactorLeavesTheDocument([&](int32_t factor) {
        EscapeWhileBusy([&] { Run(factor); });
        EXPECT_EQ(Status(), QStringLiteral("Aborted"));
    });
    EXPECT_TRUE(session->IsConnected());
}

TEST_F(EvaluateInPlaceTest, AKernelThatDiesMidCalculationLeavesTheDocument) {
    StartWithDocument("on TYEvaluate die-mid-evaluation\n");
    FactorLeavesTheDocument([&](int32_t factor) { Run(factor); });
    EXPECT_FALSE(messages.empty()) << "the lost link is reported";
}

// A kernel that dies while its offers wait: the editor learns of it at the next request, and
// then neither the offers nor their word in the status bar stay behind, in this document or
// another.
TEST_F(EvaluateInPlaceTest, AKernelThatDiesTakesItsOffersAndTheirStatusWithIt) {
    struct Case {
        const char* name;
        std::function<void()> next; // what the person does after the kernel died
    };
    const Case cases[] = {
        {"another selection asks the kernel",
         [&] { QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier); }},
        {"the first offer is chosen",
         [&] { QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithDocument();
        TessaryView* other = view;
        TypeSquareAndSelectIt();
        child = app->NewDocument();
        view = child->View();
        view->setFocus();
        TypeSquareAndSelectIt();
        ASSERT_NE(other->Popup(), nullptr);
        ASSERT_NE(view->Popup(), nullptr);
        ASSERT_TRUE(Status().endsWith(QStringLiteral("..."))) << Status().toStdString();
        const pid_t kernel = session->KernelProcess();
        ASSERT_GT(kernel, 0);
        ::kill(kernel, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(RunningKernels().empty(), 60000);

        messages.clear();
        c.next();
        EXPECT_FALSE(session->IsConnected());
        EXPECT_FALSE(messages.empty()) << "the lost link is reported";
        EXPECT_EQ(view->Popup(), nullptr);
        EXPECT_EQ(other->Popup(), nullptr);
        EXPECT_FALSE(Status().endsWith(QStringLiteral("..."))) << Status().toStdString();
    }
}

// The kernel's process ends while the person works: the next thing that reaches for the kernel,
// by whichever route, says that the link closed, once, and changes nothing in the document.
// The kernel is gone then: a second Ctrl+Return splits the paragraph, as Return with Ctrl does
// without a kernel.
TEST_F(EvaluateInPlaceTest, EveryRouteToADeadKernelSaysSoOnceAndChangesNothing) {
    const QString closed =
        QStringLiteral("Corvinet returned an error message:the other side closed the link, "
                       "you may still get undelivered data");
    // 6*6 typed in an equation and selected, so that the kernel's offers wait.
    const auto typeAndSelect = [&] {
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        QTest::keyClicks(view, "6*6");
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        ASSERT_NE(view->Popup(), nullptr);
    };
    struct Case {
        const char* name;
        std::function<void()> prepare; // while the kernel runs
        std::function<void()> route;   // once it has died
    };
    // A plot with its parameters confirmed, `function` typed into it; from the toolbar's button
    // or from the Element menu. Inserting it asks the kernel nothing; its "Plot" label does.
    const auto insertPlot = [&](int32_t command, bool button, const char* function) {
        shelltest::WhenModalOpens(frame, [](QWidget* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        if (button) {
            QWidget* pressed =
                frame->MainToolBar()->widgetForAction(Action(command - cmd::kToolbarToMenu));
            ASSERT_NE(pressed, nullptr);
            QTest::mouseClick(pressed, Qt::LeftButton);
        } else {
            ASSERT_TRUE(Run(command));
        }
        ASSERT_NE(shelltest::FirstOfKind<PlotComp>(Line(1)), nullptr);
        QTest::keyClicks(view, function);
    };
    const auto pressPlot = [&] {
        const Rect plot = shelltest::FirstOfKind<PlotComp>(Line(1))->GetFrame();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          shelltest::InViewport(*view, Point(plot.right - 4, plot.top + 4)));
    };
    const Case cases[] = {
        {"Ctrl+Return", typeAndSelect,
         [&] { QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier); }},
        {"Shift+Return", typeAndSelect,
         [&] { QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier); }},
        {"a choice of the right-click menu", typeAndSelect,
         [&] { EXPECT_TRUE(Run(ChoiceId("Simplify"))); }},
        // The press starts a drag of the selection, which offers nothing where it ends.
        {"Ctrl+Return after a click inside the selection", typeAndSelect,
         [&] {
             DocPos inside;
             inside.SetAt(&Line(1), 2);
             const Rect caret = inside.CaretRect();
             const Point scroll = view->ScrollOffset();
             QTest::mouseClick(
                 view->viewport(), Qt::LeftButton, Qt::NoModifier,
                 QPoint(caret.left + 2 - scroll.x, (caret.top + caret.bottom) / 2 - scroll.y));
             ASSERT_TRUE(view->GetSelection().HasExtent());
             QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
         }},
        {"another selection", typeAndSelect,
         [&] { QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier); }},
        {"Evaluate Oskaria Code",
         [&] {
             QTest::keyClicks(view, "6*6");
             ASSERT_TRUE(Run(cmd::kParaTitle + ParaStyle::kSourceCode));
             ASSERT_TRUE(Run(cmd::kSelectAll));
         },
         [&] { EXPECT_TRUE(Run(cmd::kEvaluateCode)); }},
        {"Plot on a 2-D plot from the toolbar",
         [&] { insertPlot(cmd::kElementPlot2D, true, "x*x"); }, pressPlot},
        {"Plot on a 3-D plot from the Element menu",
         [&] { insertPlot(cmd::kElementPlot3D, false, "x*y"); }, pressPlot},
        // The Kernel menu's options: Calculation Options sends what its dialog set; Term
        // Ordering asks for the ordering first, and has nothing to show once the link closed.
        {"Calculation Options", [] {},
         [&] {
             Profiled().runDialog = [](QDialog&) { return int(QDialog::Accepted); };
             Choose(cmd::kCalculationOptions);
         }},
        {"Term Ordering", [] {},
         [&] {
             int dialogs = 0;
             Profiled().runDialog = [&dialogs](QDialog&) {
                 ++dialogs;
                 return int(QDialog::Accepted);
             };
             Choose(cmd::kTermOrdering);
             EXPECT_EQ(dialogs, 0) << "no ordering to edit";
         }},
        {"a letter of the Constants palette", [] {},
         [&] {
             ASSERT_NE(frame->Constants(), nullptr);
             QTest::mouseClick(frame->Constants()->Box(ConstantsPalette::IdOfLetter('c')),
                               Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWithDocument();
        c.prepare();
        const auto before = Saved();
        const pid_t kernel = session->KernelProcess();
        ASSERT_GT(kernel, 0);
        ::kill(kernel, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(RunningKernels().empty(), 60000);
        messages.clear();

        c.route();
        EXPECT_EQ(messages, std::vector<QString>{closed});
        EXPECT_EQ(Saved(), before);
        EXPECT_FALSE(session->IsConnected());
        EXPECT_TRUE(Enabled(cmd::kStartKernel));
        EXPECT_EQ(view->Popup(), nullptr);

        messages.clear();
        if (QString::fromLatin1(c.name).startsWith(QStringLiteral("Ctrl+Return"))) {
            QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
            EXPECT_EQ(Page().GetCount(), 2) << "split over the selection";
            EXPECT_TRUE(messages.empty());
        }
    }
}

// A kernel of the calculation server that the server ends while the person works (another
// client's logout for the session, or the account's time spent): the next calculation says once
// that the link closed, changes nothing, and the session is logged out of the server.
TEST_F(EvaluateInPlaceTest, AServerKernelTheServerEndedIsReportedByTheNextCalculation) {
    const QString closed =
        QStringLiteral("Corvinet returned an error message:the other side closed the link, "
                       "you may still get undelivered data");
    struct Case {
        const char* name;
        std::function<void(kerneltest::CalcServerFixture&)> end;
    };
    const Case cases[] = {
        {"a logout by another client",
         [](kerneltest::CalcServerFixture& server) {
             kernel::ServerSocket socket(nullptr, 10000);
             ASSERT_TRUE(socket.Connect("127.0.0.1", server.server->kernelPort()));
             ASSERT_TRUE(socket.Send(kernel::WireMessage().Byte(3).Byte(1).String("ann")));
             uint8_t reply = 9;
             ASSERT_TRUE(socket.ReadByte(reply));
             EXPECT_EQ(reply, 0);
         }},
        {"the account's time spent",
         [](kerneltest::CalcServerFixture& server) { server.seconds += 30 * 60; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kerneltest::CalcServerFixture server(standin::calc::kernelCommand(KernelBesideTheEditor()),
                                             "");
        ASSERT_TRUE(server.started);
        ChooseServer(server.server->loginPort(), "secret");
        ASSERT_TRUE(StartFromMenu()) << (messages.empty() ? "" : messages[0].toStdString());
        if (child == nullptr) OpenDocument();
        ASSERT_TRUE(Run(cmd::kParaPlainEquation));
        QTest::keyClicks(view, "3+4");
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        ASSERT_NE(view->Popup(), nullptr);
        const auto before = Saved();
        const pid_t kernel = server.server->kernelProcess(1);
        ASSERT_GT(kernel, 0);

        c.end(server);
        QTRY_VERIFY_WITH_TIMEOUT(server.server->kernelProcess(1) == 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(kernel, 0) != 0, 60000);
        messages.clear();
        QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(messages, std::vector<QString>{closed});
        EXPECT_EQ(Saved(), before);
        EXPECT_FALSE(session->IsConnected());
        EXPECT_TRUE(Enabled(cmd::kStartKernel));
        // The session's server connection logs out, which ends the server's record of the
        // session, and says nothing more.
        const auto status = [&] {
            kernel::ServerSocket socket(nullptr, 10000);
            uint8_t reply = 9;
            if (socket.Connect("127.0.0.1", server.server->kernelPort()))
                socket.Send(kernel::WireMessage().Byte(2).Byte(1)) && socket.ReadByte(reply);
            return reply;
        };
        QTRY_COMPARE_WITH_TIMEOUT(status(), uint8_t{2}, 60000);
        QTest::qWait(300);
        EXPECT_EQ(messages, std::vector<QString>{closed});
    }
}

TEST_F(EvaluateInPlaceTest, TheCodeCommandEvaluatesSourceCodeParagraphs) {
    StartWithDocument();
    QTest::keyClicks(view, "2+3");
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_FALSE(Run(cmd::kEvaluateCode)) << "a plain paragraph is no code";
    ASSERT_TRUE(Run(cmd::kParaTitle + ParaStyle::kSourceCode));
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(Run(cmd::kEvaluateCode));
    ASSERT_EQ(Page().GetCount(), 2);
    EXPECT_EQ(Page().GetAt(2)->GetStyle().GetKind(), ParaStyle::kPlainEquation);
    EXPECT_EQ(Text(2), "5");
}

} // namespace

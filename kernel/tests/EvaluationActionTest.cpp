// The calculations placed in the document: each placement where it belongs, undo and redo
// putting back the very bytes, and the answers that place nothing.

#include "EvaluationFixture.h"

namespace kerneltest {
namespace {

using kernel::EvaluateAction;
using kernel::StringEvaluateAction;
namespace placement = kernel::placement;

// The answer y + 2.
PipeKernel::Reply SumAnswer() {
    // The served kernel writes Plus[y, 2]. The document strings below show it placed as "y + 2".
    return ReturnExpr([](QKLINK link) {
        QKPutFunction(link, "Plus", 2);
        QKPutSymbol(link, "y");
        QKPutInteger(link, 2);
    });
}

// Calculations on the whole second line, "x+1".
class LineCalculationTest : public EvaluationTest {
protected:
    // Runs calculation `kind` with `placement`, the kernel answering `reply`; the caret ends
    // where the action put it.
    bool CalculateLine(PipeKernel::Reply reply, int32_t kind, int32_t placement) {
        // Indices 1 to 4 cover all three characters of "x+1", the end index being one past the
        // last.
        const DocRange selection = Range(List(2), 1, 4);
        view.selection = selection;
        ExprHolder tree = TreeOf(List(2));
        ExprNode* input = tree.Get();
        // The reply is queued before DoAction, because the action sends its request and reads the
        // answer inside DoAction.
        kernel->Serve({std::move(reply)});
        const bool done = slot.DoAction(MakeAction<EvaluateAction>(
            view, session, selection, kind, placement, std::move(tree), input));
        // Reading the requests drains them, so the next call sees only its own.
        NewRequests();
        return done;
    }
};

// In the document strings, paragraphs are joined by " | " and each is written as its style kind, a
// colon and its text. The starting document is "3:ab | 5:x+1 | 3:cd".
TEST_F(EvaluationTest, EachPlacementPutsTheAnswerWhereItBelongs) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t placement;
        bool resultsAtEnd;
        bool wholeLine; // the input is the whole line, else only its "x"
        const char* request;
        const char* document;
    };
    // Kind 0 is sent as TYSimplify and any other kind as TYEvaluate with the kind first. With only
    // "x" selected, the answer takes the place of the "x", giving "y + 2 + 1". kReplaceParagraph
    // stays in place even with resultsAtEnd set. kWholeAnswer puts the whole answer in a new
    // paragraph.
    const Case cases[] = {
        {"kind 0 simplifies, result after the source", 0, placement::kNewParagraphAfter, false,
         true, "EvaluatePacket[TYSimplify[TYPlus[x, 1]]]", "3:ab | 5:x+1 | 5:y + 2 | 3:cd"},
        {"answer in place of the selected part", 7, placement::kNewParagraphAfter, false, false,
         "EvaluatePacket[TYEvaluate[7, x]]", "3:ab | 5:x+1 | 5:y + 2 + 1 | 3:cd"},
        {"results at end go after the last paragraph", 7, placement::kNewParagraphAfter, true, true,
         "EvaluatePacket[TYEvaluate[7, TYPlus[x, 1]]]", "3:ab | 5:x+1 | 3:cd | 5:y + 2"},
        {"replace the source paragraph", 3, placement::kReplaceParagraph, true, true,
         "EvaluatePacket[TYEvaluate[3, TYPlus[x, 1]]]", "3:ab | 5:y + 2 | 3:cd"},
        {"whole answer alone, not in the line", 7, placement::kWholeAnswer, false, false,
         "EvaluatePacket[TYEvaluate[7, x]]", "3:ab | 5:x+1 | 5:y + 2 | 3:cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences are read back before one field changes, so the other fields keep their
        // values.
        kernel::SessionPrefs prefs = session.Prefs();
        prefs.resultsAtEnd = c.resultsAtEnd;
        session.SetPrefs(prefs);
        const auto before = Saved();
        const std::string beforeText = Doc();
        const DocRange selection = c.wholeLine ? Range(List(2), 1, 4) : Range(List(2), 1, 2);
        view.selection = selection;
        ExprHolder tree = TreeOf(List(2));
        // With only "x" selected, the input is the first child of the line's tree rather than its
        // root.
        ExprNode* input =
            c.wholeLine ? tree.Get() : static_cast<CompositeNode*>(tree.Get())->FirstChild();
        kernel->Serve({SumAnswer()});
        ASSERT_TRUE(slot.DoAction(MakeAction<EvaluateAction>(view, session, selection, c.kind,
                                                             c.placement, std::move(tree), input)));
        EXPECT_EQ(NewRequests(), std::vector<std::string>{c.request});
        EXPECT_EQ(Doc(), c.document);
        EXPECT_EQ(view.status, "");
        const auto done = Saved();
        // The caret ends behind the result.
        const auto* action = static_cast<EvaluateAction*>(slot.GetLastAction());
        EXPECT_TRUE(action->CanUndo());
        const ParaComp* result = view.selection.end.paragraph;
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetStyle().GetKind(), kernel::kResultParagraphStyle);
        // An index of count + 1 means the caret stands just past the last box in the result
        // paragraph's list.
        EXPECT_EQ(view.selection.end.index, result->GetList(1)->GetCount() + 1);
        EXPECT_FALSE(view.selection.HasExtent());

        // Undo gives back the saved bytes and also the original selection.
        slot.UndoCommand();
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(Doc(), beforeText);
        EXPECT_EQ(view.selection.start.index, selection.start.index);
        EXPECT_EQ(view.selection.end.index, selection.end.index);
        // Redo places the kept answer again without asking the kernel.
        slot.UndoCommand();
        EXPECT_EQ(Saved(), done);
        EXPECT_TRUE(NewRequests().empty());
        // The next case starts from the first document.
        slot.UndoCommand();
        // The slot is emptied so that the next case's undo calls reach only its own action.
        slot.Clear();
        ASSERT_EQ(Doc(), beforeText);
    }
}

TEST_F(LineCalculationTest, AnswersThatPlaceNothingLeaveTheDocumentAndCannotBeUndone) {
    struct Case {
        const char* name;
        PipeKernel::Reply reply;
        int32_t placement;
    };
    // Each case leaves the bytes as they were, and its action cannot be undone.
    const Case cases[] = {
        {"cancelled", ReturnSymbol("$Canceled"), placement::kNewParagraphAfter},
        {"cancelled, where it would replace the line", ReturnSymbol("$Canceled"),
         placement::kReplaceParagraph},
        // The kernel could not do it, and has said why in its message.
        {"failed", ReturnSymbol("$Failed"), placement::kNewParagraphAfter},
        {"failed, where it would replace the line", ReturnSymbol("$Failed"),
         placement::kReplaceParagraph},
        {"placement nothing", SumAnswer(), placement::kNothing},
        {"constant letter with no palette", SumAnswer(), placement::kDeclareConstant},
        // Last, since the kernel is gone after it: the request answers the error tree.
        {"the kernel went away", GoAway(), placement::kWholeAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Saved();
        // Kind 7 asks for TYEvaluate in each case, and only the reply and the placement vary.
        CalculateLine(c.reply, 7, c.placement);
        EXPECT_EQ(Saved(), before);
        const auto* action = static_cast<EvaluateAction*>(slot.GetLastAction());
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->CanUndo());
        // Placements kNothing and kDeclareConstant read back as given, and every other placement
        // reads back as kNothing. For example, a cancelled kReplaceParagraph becomes kNothing.
        EXPECT_EQ(action->GetPlacement(),
                  placement::kNothing == c.placement || c.placement == placement::kDeclareConstant
                      ? c.placement
                      : placement::kNothing);
        // The selection collapses to its end.
        EXPECT_FALSE(view.selection.HasExtent());
        // Index 4 is the end of the 1 to 4 selection on "x+1".
        EXPECT_EQ(view.selection.start.index, 4);
        EXPECT_EQ(view.status, "");
        slot.Clear();
    }
}

TEST_F(EvaluationTest, ConstantAndPlotAnswersOnlyTouchTheirReceivers) {
    // A fourth paragraph, "[", is added for the bracket case, and the paragraphs are placed again
    // after the append.
    seq.Append(actiontest::Para("[", ParaStyle::kPlainEquation));
    seq.PlaceAll(false);
    struct Case {
        const char* name;
        int32_t paragraph, from, to;
        int32_t placement;
        std::vector<std::string> checks; // the palette's boxes, "a+" checked, "a-" cleared
    };
    // Only a selection of one letter checks or clears a palette box. A digit, a bracket or two
    // letters record nothing.
    const Case cases[] = {
        {"a letter declared", 1, 1, 2, placement::kDeclareConstant, {"a+"}},
        {"a letter no longer constant", 2, 1, 2, placement::kClearConstant, {"x-"}},
        {"a digit", 2, 3, 4, placement::kDeclareConstant, {}},
        {"a bracket", 4, 1, 2, placement::kDeclareConstant, {}},
        {"two letters", 1, 1, 3, placement::kClearConstant, {}},
        // No component takes a plot's answer yet: it goes, wherever the selection stands.
        {"into a plot", 2, 1, 4, placement::kIntoPlot, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.constantChecks.clear();
        const auto before = Saved();
        // The selection decides the receiver, while the calculated tree is always paragraph 2.
        const DocRange selection = Range(List(c.paragraph), c.from, c.to);
        view.selection = selection;
        ExprHolder tree = TreeOf(List(2));
        ExprNode* input = tree.Get();
        kernel->Serve({SumAnswer()});
        slot.DoAction(MakeAction<EvaluateAction>(view, session, selection, 7, c.placement,
                                                 std::move(tree), input));
        // The calculation is the only request: the kernel already knows about its constant.
        EXPECT_EQ(NewRequests().size(), 1u);
        EXPECT_EQ(host.constantChecks, c.checks);
        EXPECT_EQ(Saved(), before);
        EXPECT_FALSE(slot.GetLastAction()->ModifiesDocument());
        EXPECT_FALSE(slot.GetLastAction()->CanUndo());
        EXPECT_FALSE(view.selection.HasExtent());
        // The selection collapses to the end of the range the case selected.
        EXPECT_EQ(view.selection.start.index, c.to);
        slot.Clear();
    }
}

TEST_F(EvaluationTest, AChoiceSetBeforeTheRunDecidesTheCalculation) {
    const DocRange selection = Range(List(2), 1, 4);
    view.selection = selection;
    ExprHolder tree = TreeOf(List(2));
    ExprNode* input = tree.Get();
    auto action = MakeAction<EvaluateAction>(view, session, selection, 0,
                                             placement::kNewParagraphAfter, std::move(tree), input);
    // The choice made before the run replaces kind 0 and its placement, so the request goes out as
    // TYEvaluate with kind 3 and not as TYSimplify.
    action->SetChoice(3, placement::kReplaceParagraph);
    EvaluateAction* pending = action.get();
    kernel->Serve({SumAnswer()});
    ASSERT_TRUE(slot.DoAction(std::move(action)));
    EXPECT_EQ(NewRequests(),
              std::vector<std::string>{"EvaluatePacket[TYEvaluate[3, TYPlus[x, 1]]]"});
    EXPECT_EQ(Doc(), "3:ab | 5:y + 2 | 3:cd");
    // Once computed, the action stays what it computed.
    pending->SetChoice(7, placement::kNothing);
    EXPECT_EQ(pending->GetKind(), 3);
    EXPECT_EQ(pending->GetPlacement(), placement::kReplaceParagraph);
    slot.UndoCommand();
    // Undo brings back the "x+1" line with the choice that was computed, not the later SetChoice.
    EXPECT_EQ(Doc(), "3:ab | 5:x+1 | 3:cd");
}

TEST_F(LineCalculationTest, AReplacedParagraphIsFreedOnlyWhileTheActionIsDone) {
    // Done and dropped, the action frees the old paragraph; undone and dropped, the new one.
    // Under the address sanitizer a wrong choice is a leak or a use after free.
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone" : "done");
        const std::string beforeText = Doc();
        // Kind 3 with kReplaceParagraph swaps paragraph 2 for the answer, so the action holds two
        // paragraphs and owns exactly one of them at any time.
        CalculateLine(SumAnswer(), 3, placement::kReplaceParagraph);
        EXPECT_EQ(Doc(), "3:ab | 5:y + 2 | 3:cd");
        if (undone) slot.UndoCommand();
        slot.Clear();
        EXPECT_EQ(Doc(), undone ? beforeText : "3:ab | 5:y + 2 | 3:cd");
        if (!undone) {
            // After a done run the line stays replaced, so a fresh "x+1" paragraph is put back at
            // 2. This lets the undone pass start from the same document.
            seq.RemoveAt(2);
            seq.InsertAt(actiontest::Para("x+1", ParaStyle::kPlainEquation), 2);
            seq.PlaceAll(false);
        }
    }
}

TEST_F(EvaluationTest, CodeCommandSendsEachSelectedParagraphAndPlacesAfterTheLast) {
    const auto before = Saved();
    // The selection runs from position 2 in paragraph 1 to position 2 in paragraph 2, so it
    // touches both paragraphs.
    view.selection.Assign(actiontest::ListPos(List(1), 2), actiontest::ListPos(List(2), 2));
    kernel->Serve({SumAnswer()});
    ASSERT_TRUE(slot.DoAction(MakeAction<StringEvaluateAction>(view, session)));
    // Both paragraphs' trees go in one List, with "ab" sent as the symbol ab, and the answer goes
    // after the last of them.
    EXPECT_EQ(NewRequests(),
              std::vector<std::string>{"EvaluatePacket[TYStringEvaluate[List[ab, TYPlus[x, 1]]]]"});
    EXPECT_EQ(Doc(), "3:ab | 5:x+1 | 5:y + 2 | 3:cd");
    const auto done = Saved();
    slot.UndoCommand();
    EXPECT_EQ(Saved(), before);
    slot.UndoCommand();
    EXPECT_EQ(Saved(), done);
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(EvaluationTest, CodeCommandPlacesNothingForACancelOrAFailure) {
    for (const char* answer : {"$Canceled", "$Failed"}) {
        SCOPED_TRACE(answer);
        const auto before = Saved();
        // Indices 1 to 3 select "cd" in paragraph 3. After either answer the caret ends at 3, the
        // selection's end.
        view.selection = Range(List(3), 1, 3);
        kernel->Serve({ReturnSymbol(answer)});
        slot.DoAction(MakeAction<StringEvaluateAction>(view, session));
        // The request is drained only to keep the next pass's requests apart, and it is not
        // checked.
        NewRequests();
        EXPECT_EQ(Saved(), before);
        EXPECT_FALSE(slot.GetLastAction()->CanUndo());
        EXPECT_EQ(view.selection.start.index, 3);
        slot.Clear();
    }
}

} // namespace
} // namespace kerneltest

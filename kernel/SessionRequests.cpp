// The kernel package protocol: one "EvaluatePacket" around one of the package's functions per
// request, with the heads, argument counts and argument order the kernel package expects.

#include "corvinet/corvinet.h"
#include "corvinet/qkwire.h"
#include "expr/LeafNodes.h"
#include "expr/LinkString.h"
#include "kernel/KernelSession.h"

namespace kernel {

// Every request is an EvaluatePacket holding exactly one call. The count given here must equal the
// number of arguments the caller writes next, or the kernel misreads the packet.
void KernelSession::PutRequestHead(const char* head, int32_t count) {
    QKPutFunction(m_link, "EvaluatePacket", 1);
    QKPutFunction(m_link, head, count);
}

void KernelSession::PutSymbol(const char* name) {
    QKPutSymbol(m_link, name);
}

void KernelSession::EndRequest() {
    QKEndPacket(m_link);
}

// This is the shared path of the requests that answer a tree. It holds a RequestScope for the
// whole exchange, writes the head and then the arguments through the callback, ends the packet and
// reads the answer. waitCursor is passed on to the scope.
NodePtr KernelSession::TreeRequest(const char* head, int32_t count, bool waitCursor,
                                   const std::function<void()>& arguments) {
    // When sending is not possible, nothing is written and the error tree stands in for the
    // answer.
    if (!CanSend()) return ErrorResult();
    RequestScope scope(*this, waitCursor);
    PutRequestHead(head, count);
    arguments();
    EndRequest();
    return ReadResult();
}

// This works like TreeRequest, but the answer is read as candidate records into `records`, and the
// count comes from ReadRecordList.
int32_t KernelSession::RecordRequest(const char* head, int32_t count, bool evaluable,
                                     const std::function<void()>& arguments,
                                     CandidateRecords& records) {
    // When the input is not evaluable or the link cannot send, no request goes out. Every record
    // is reset to its default and the count is 1, so callers still see one entry.
    if (!evaluable || !CanSend()) {
        records.fill(CandidateRecord{});
        return 1;
    }
    RequestScope scope(*this, false);
    PutRequestHead(head, count);
    arguments();
    EndRequest();
    return ReadRecordList(records);
}

NodePtr KernelSession::StringEvaluate(const ExprNode& node) {
    return TreeRequest("TYStringEvaluate", 1, true, [&] { node.PutToLink(m_link, kNoMarkers); });
}

NodePtr KernelSession::ComputePlot(const ExprNode& node) {
    NodePtr answer =
        TreeRequest("TYComputePlot", 1, true, [&] { node.PutToLink(m_link, kNoMarkers); });
    // A "$Canceled" answer becomes null so the caller places nothing. Any other answer, the error
    // tree included, is returned as it came.
    return IsSymbolNamed(*answer, "$Canceled") ? nullptr : std::move(answer);
}

// The arguments go in a fixed order: the default variable, the transform variable and the
// precision, then `last` as a fourth argument when one is given. `count` must be 3 without `last`
// and 4 with it.
void KernelSession::PreferenceRequest(int32_t count, const std::function<void()>& last) {
    if (!CanSend()) return;
    try {
        RequestScope scope(*this, false);
        PutRequestHead("TYSetSessionPrefs", count);
        SymbolNode(NodeSource(), m_prefs.defaultVariable.ToCString()).PutToLink(m_link, kNoMarkers);
        SymbolNode(NodeSource(), m_prefs.transformVariable.ToCString())
            .PutToLink(m_link, kNoMarkers);
        IntegerNode(std::to_string(m_prefs.precision)).PutToLink(m_link, kNoMarkers);
        if (last) last();
        EndRequest();
        // The answer is read even though it is not used, so that it cannot be taken as the answer
        // to the next request.
        ReadAndDropAnswer();
    } catch (...) {
        // The preferences are a courtesy to the kernel: a failure here must not end the
        // command that sent them.
    }
}

void KernelSession::SetSessionPrefs() {
    PreferenceRequest(3, nullptr);
}

void KernelSession::SetSessionPrefsWithOrdering() {
    // With no saved ordering, constants go to the back and the fourth argument is the default
    // priorities symbol. Otherwise the saved flag and the saved ordering are sent.
    SetConstantsToBack(m_savedOrdering ? m_savedConstantsToBack : true);
    PreferenceRequest(4, [this] {
        if (m_savedOrdering)
            m_savedOrdering->PutToLink(m_link, kNoMarkers);
        else
            PutSymbol("tyDefaultSortPriorities");
    });
}

NodePtr KernelSession::Shuffle(int16_t mode, const ExprNode& node) {
    return TreeRequest("TYShuffle", 2, true, [&] {
        QKPutShortInteger(m_link, mode);
        node.PutToLink(m_link, kTargetAndMover);
    });
}

NodePtr KernelSession::Drop(int16_t mode, const ExprNode& node, const ExprNode& target) {
    return TreeRequest("TYDrop", 3, true, [&] {
        QKPutShortInteger(m_link, mode);
        node.PutToLink(m_link, kNoMarkers);
        target.PutToLink(m_link, kNoMarkers);
    });
}

int32_t KernelSession::EvaluateShuffle(const ExprNode& node, CandidateRecords& records) {
    return RecordRequest(
        "TYEvaluateShuffle", 1, node.IsEvaluable(),
        [&] { node.PutToLink(m_link, kTargetAndMover); }, records);
}

int32_t KernelSession::EvaluateDrop(const ExprNode& node, const ExprNode& target,
                                    CandidateRecords& records) {
    return RecordRequest(
        "TYEvaluateDrop", 2, node.IsEvaluable() && target.IsEvaluable(),
        [&] {
            node.PutToLink(m_link, kNoMarkers);
            target.PutToLink(m_link, kNoMarkers);
        },
        records);
}

NodePtr KernelSession::Evaluate(int16_t kind, const ExprNode& node) {
    return TreeRequest("TYEvaluate", 2, true, [&] {
        QKPutShortInteger(m_link, kind);
        node.PutToLink(m_link, kNoMarkers);
    });
}

int32_t KernelSession::EvaluateEval(const ExprNode& node, CandidateRecords& records) {
    return RecordRequest(
        "TYEvaluateEval", 1, node.IsEvaluable(), [&] { node.PutToLink(m_link, kTargetAndMover); },
        records);
}

NodePtr KernelSession::Simplify(const ExprNode& node) {
    return TreeRequest("TYSimplify", 1, true, [&] { node.PutToLink(m_link, kNoMarkers); });
}

void KernelSession::SetSortPriorities(NodePtr list, bool constantsToBack) {
    SetConstantsToBack(constantsToBack);
    // The constants flag is set before this check, so it changes even when the list is null or the
    // link cannot send. In those cases no request goes out.
    if (!list || !CanSend()) return;
    RequestScope scope(*this, false);
    PutRequestHead("TYSetSortPriorities", 1);
    list->PutToLink(m_link, kNoMarkers);
    EndRequest();
    ReadAndDropAnswer();
}

// A true `defaults` also puts constants to the back before anything is asked.
NodePtr KernelSession::GetSortPriorities(bool defaults) {
    if (defaults) SetConstantsToBack(true);
    // Unlike the other requests this one once went out unguarded, which let it write to no
    // link or take another request's answer; it is guarded like the rest.
    if (!CanSend()) return ErrorResult();
    RequestScope scope(*this, false);
    // The packet holds a bare symbol rather than a call, so PutRequestHead is not used, and the
    // answer is the symbol's value.
    QKPutFunction(m_link, "EvaluatePacket", 1);
    PutSymbol(defaults ? "tyDefaultSortPriorities" : "tySortPriorities");
    EndRequest();
    return ReadResult();
}

void KernelSession::SetConstant(char letter, bool declare) {
    if (!CanSend()) return;
    RequestScope scope(*this, false);
    PutRequestHead(declare ? "SetAttributes" : "ClearAttributes", 2);
    // The single letter is converted to the link's symbol form before it is sent as the first
    // argument of SetAttributes or ClearAttributes.
    const std::string name = ConvertToLinkSymbol(std::string(1, letter));
    QKPutSymbol(m_link, name.c_str());
    PutSymbol("Constant");
    EndRequest();
    ReadAndDropAnswer();
}

NodePtr KernelSession::NextPriority(const ExprNode& list) {
    // With an empty list, or while m_busy is set, the answer is 1 without asking the kernel.
    if (list.ChildCount() == 0 || m_busy) return std::make_unique<IntegerNode>("1");
    // This sends Plus[Part[Sort[list, Greater], 1], 1], one more than the largest entry. For
    // example, {3, 7, 5} sorts to {7, 5, 3}, part 1 is 7, and the answer is 8.
    return TreeRequest("Plus", 2, false, [&] {
        QKPutFunction(m_link, "Part", 2);
        QKPutFunction(m_link, "Sort", 2);
        list.PutToLink(m_link, kNoMarkers);
        PutSymbol("Greater");
        QKPutLongInteger(m_link, 1);
        QKPutLongInteger(m_link, 1);
    });
}

std::string KernelSession::ToStandardFormText(const ExprNode& node) {
    if (!CanSend()) return "Error";
    bool unused = false;
    // The string flag is ignored here, so a non-string answer is still reshaped into text.
    return ReshapeStandardForm(RequestStandardForm(node, unused));
}

std::optional<std::string> KernelSession::StandardFormText(const ExprNode& node) {
    if (!CanSend()) return std::nullopt;
    bool wasString = false;
    std::string text = RequestStandardForm(node, wasString);
    // A non-string answer gives no text at all rather than reshaped garbage.
    if (!wasString) return std::nullopt;
    return ReshapeStandardForm(std::move(text));
}

// The caller must check CanSend first, because this method sends without a guard. Hold keeps the
// kernel from evaluating the formula. This request carries no EvaluatePacket wrapper.
std::string KernelSession::RequestStandardForm(const ExprNode& node, bool& wasString) {
    RequestScope scope(*this, false);
    QKPutFunction(m_link, "ToString", 2);
    QKPutFunction(m_link, "Hold", 1);
    node.PutStandardToLink(m_link);
    PutSymbol("StandardForm");
    EndRequest();
    return ReadStringResult(&wasString);
}

std::string KernelSession::ReshapeStandardForm(std::string text) {
    // The kernel writes the held formula as \!\(Hold[...]\): the formula lies between.
    if (text.size() > 12) text = text.substr(9, text.size() - 12);
    const bool wrapped = text.size() >= 4 && text.compare(0, 2, "\\(") == 0 &&
                         text.compare(text.size() - 2, 2, "\\)") == 0;
    // Text already wrapped in \( and \) is returned unchanged, so the wrapping is never doubled.
    return wrapped ? text : "\\(" + text + "\\)";
}

} // namespace kernel

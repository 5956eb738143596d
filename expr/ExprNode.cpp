/*
 * Base behaviour for expression nodes: empty defaults for children, boxes, MathML, tree visits and
 * lookups, plus shared helpers that send markers and children over a QKLINK. Text is derived from
 * boxes: WriteText clones the node, builds its boxes at level 1, places them in one CompList and
 * writes that line's kernel input into a Str255 through a local ByteStream. The destructor
 * releases a sibling chain iteratively.
 */
#include "expr/ExprNode.h"

#include "document/ByteStream.h"
#include "document/CompList.h"
#include "document/DocRange.h"
#include "document/OutBuffer.h"
#include "expr/BoxFactory.h"

namespace {

// Collects plain text into a Str255; what does not fit is dropped.
class Str255Stream final : public ByteStream {
public:
    explicit Str255Stream(Str255& out) : m_out(out) {}
    // Always reports all count bytes as written, even when AppendChar drops those that no longer
    // fit.
    int32_t Write(const void* data, int32_t count) override {
        const auto* bytes = static_cast<const char*>(data);
        for (int32_t i = 0; i < count; ++i)
            m_out.AppendChar(bytes[i]);
        return count;
    }
    int32_t GetSize() override { return m_out.GetLength(); }

private:
    Str255& m_out;
};

} // namespace

ExprNode::~ExprNode() {
    // Unlink the chain one node at a time, so a long chain does not recurse.
    NodePtr next = std::move(m_next);
    while (next)
        next = std::move(next->m_next);
}

void ExprNode::AppendChild(NodePtr) {}

void ExprNode::BuildBoxes(BoxList&, int32_t) {}

void ExprNode::WriteMathML(MathMLWriter&) {}

// The output is cleared first, so a null clone gives empty text. Boxes are built from a clone
// because this method is const while BuildBoxes is not; the boxes then pass by release into the
// CompList, which owns them.
void ExprNode::WriteText(Str255& out) const {
    out = Str255();
    const NodePtr copy = Clone();
    if (!copy) return;
    BoxList boxes;
    copy->BuildBoxes(boxes, 1);
    // As one line, so that each box's text takes its operands along as a copied line does.
    CompList line;
    for (OwnedComponent& box : boxes.Release())
        line.Append(box.release());
    Str255Stream stream(out);
    OutBuffer buffer(stream);
    line.WriteKernelInput(buffer);
    buffer.Flush();
}

NodePtr ExprNode::ReplaceChild(ExprNode*, NodePtr) {
    return nullptr;
}

void ExprNode::VisitTree(ExprNode&) {}

intptr_t ExprNode::FindInTree() {
    return 0;
}

// The base node only flags itself as a mover and reports false.
bool ExprNode::SetMark(ExprNode*, ExprNode*) {
    m_mover = true;
    return false;
}

void ExprNode::VisitTreeNoArg() {}

DocRange ExprNode::GetSource() const {
    return m_source.ToDocRange();
}

ExprNode* ExprNode::FindMarker(const DocPos&) {
    return nullptr;
}

ExprNode* ExprNode::FindParentOf(const ExprNode*) {
    return nullptr;
}

// For kTargetAndMover, TYTarget wins over TYMover. For kMarkerOnly, only a mover gets TYMarker.
// Any other mode writes nothing. Each head takes one argument, so the caller must send the node's
// own expression next.
void ExprNode::PutMarkerHead(QKLINK link, MarkerMode mode) const {
    if (mode == kTargetAndMover) {
        if (m_target)
            QKPutFunction(link, "TYTarget", 1);
        else if (m_mover)
            QKPutFunction(link, "TYMover", 1);
    } else if (mode == kMarkerOnly && m_mover) {
        QKPutFunction(link, "TYMarker", 1);
    }
}

ExprNode* ExprNode::LastSibling() {
    ExprNode* node = this;
    while (node->m_next)
        node = node->m_next.get();
    return node;
}

void ExprNode::PutElements(QKLINK link, MarkerMode mode, bool standard) const {
    PutChildToLink(link, this, mode, standard);
}

// A null child still fills its argument place, sent as the symbol Null, so the argument counts
// callers declared stay correct.
void PutChildToLink(QKLINK link, const ExprNode* child, MarkerMode mode, bool standard) {
    if (!child)
        QKPutSymbol(link, "Null");
    else if (standard)
        child->PutStandardToLink(link);
    else
        child->PutToLink(link, mode);
}

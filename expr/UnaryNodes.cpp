/*
 * A one-operand node base that owns a single, possibly missing, operand and hands tree walks,
 * child replacement, marker search and fraction extraction to the fixed_children helpers over a
 * one-item list. Factorial, conjugate and direction nodes build on it: each sends itself to the
 * link under its own head and draws itself as boxes, MathML or text. The drawing and link methods
 * check for a missing operand before using it.
 */
#include "expr/UnaryNodes.h"

#include "expr/Fencing.h"
#include "expr/FixedChildren.h"
#include "expr/MathMLWriter.h"
#include "expr/NodeBoxes.h"

UnaryNode::UnaryNode(const NodeSource& source, NodePtr operand)
    : ExprNode(source), m_operand(std::move(operand)) {
    // Only the start is taken from the operand and the end stays as given, so for an operand
    // written before its sign, as in n!, the span runs from the operand to the sign.
    if (m_operand) MutableSource().start = m_operand->Source().start;
}

void UnaryNode::PutUnary(QKLINK link, MarkerMode mode, const char* head) const {
    PutMarkerHead(link, mode);
    // The argument count follows the operand: with none the head goes with zero arguments, so the
    // count sent always matches what follows it.
    QKPutFunction(link, head, m_operand ? 1 : 0);
    if (m_operand) m_operand->PutToLink(link, mode);
}

void UnaryNode::PutUnaryStandard(QKLINK link, const char* head) const {
    QKPutFunction(link, head, m_operand ? 1 : 0);
    if (m_operand) m_operand->PutStandardToLink(link);
}

// Fractions inside the operand are extracted in place through the helper, but the unary node
// itself never reports one, so its parent sees no fraction here.
std::optional<Fraction> UnaryNode::ExtractFraction() {
    fixed_children::ExtractFractions({&m_operand});
    return std::nullopt;
}

// The operand's slot goes by address so the helper can put the replacement into it.
NodePtr UnaryNode::ReplaceChild(ExprNode* old, NodePtr replacement) {
    return fixed_children::Replace({&m_operand}, old, replacement);
}

void UnaryNode::VisitTree(ExprNode& collector) {
    fixed_children::VisitTree({m_operand.get()}, collector);
}

intptr_t UnaryNode::FindInTree() {
    return fixed_children::FindInTree({m_operand.get()});
}

void UnaryNode::VisitTreeNoArg() {
    fixed_children::VisitTreeNoArg({m_operand.get()});
}

ExprNode* UnaryNode::FindMarker(const DocPos& position) {
    return fixed_children::FindMarker({m_operand.get()}, position);
}

ExprNode* UnaryNode::FindParentOf(const ExprNode* node) {
    return fixed_children::FindParentOf(*this, {m_operand.get()}, node);
}

// ---- FactorialNode -----------------------------------------------------------------------------

namespace {

// How tightly "!" binds its operand, in the boxes, the text and MathML alike: (a + b)! must
// not read as a + b!.
constexpr int32_t kFactorialOperandLevel = 9;

} // namespace

NodePtr FactorialNode::Clone() const {
    return WithSource(std::make_unique<FactorialNode>(CloneOperand()));
}

void FactorialNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutUnary(link, mode, "TYFactorial");
}

void FactorialNode::PutStandardToLink(QKLINK link) const {
    PutUnaryStandard(link, "Factorial");
}

// The flag passed to AppendOwn is set only at levels of 10 and above, one past the level the
// operand is drawn at.
void FactorialNode::BuildBoxes(BoxList& boxes, int32_t level) {
    BoxList own;
    if (Operand()) Operand()->BuildBoxes(own, kFactorialOperandLevel);
    own.AddGlyph('!');
    AppendOwn(boxes, std::move(own), level >= 10);
}

void FactorialNode::WriteMathML(MathMLWriter& writer) {
    writer.WriteStartTag("mrow");
    if (Operand()) WriteMathMLAt(writer, *Operand(), kFactorialOperandLevel);
    writer.WriteElement("mo", "!");
    writer.WriteEndTag("mrow");
}

// Cleared first so that with no operand the text is just "!".
void FactorialNode::WriteText(Str255& out) const {
    out = Str255();
    if (Operand()) out = TextAt(*Operand(), kFactorialOperandLevel);
    out.AppendChar('!');
}

// ---- ConjugateNode -----------------------------------------------------------------------------

NodePtr ConjugateNode::Clone() const {
    return WithSource(std::make_unique<ConjugateNode>(CloneOperand()));
}

void ConjugateNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutUnary(link, mode, "TYConjugate");
}

void ConjugateNode::PutStandardToLink(QKLINK link) const {
    PutUnaryStandard(link, "Conjugate");
}

// The requested level is ignored: the overbar composite is made the same way wherever the
// conjugate sits, with its operand drawn at level 6.
void ConjugateNode::BuildBoxes(BoxList& boxes, int32_t) {
    BoxList operand;
    if (Operand()) Operand()->BuildBoxes(operand, 6);
    AppendMade(boxes, [&](BoxFactory& f) { return f.OverComp(std::move(operand)); });
}

// The operand is written directly, not through WriteMathMLAt, so no fencing level applies to it
// under the bar.
void ConjugateNode::WriteMathML(MathMLWriter& writer) {
    writer.BeginStartTag("mover");
    writer.WriteAttribute("accent", "false");
    writer.CloseStartTag();
    if (Operand()) Operand()->WriteMathML(writer);
    writer.WriteStartTag("mo");
    writer.WriteEscapedChar(mathml::kOverBar);
    writer.WriteEndTag("mo");
    writer.WriteEndTag("mover");
}

// ---- DirectionNode -----------------------------------------------------------------------------

DirectionNode::DirectionNode(const NodeSource& source, bool below)
    : UnaryNode(source, nullptr), m_below(below) {}

NodePtr DirectionNode::Clone() const {
    return WithSource(std::make_unique<DirectionNode>(CloneOperand(), m_below));
}

// The marker head goes only in kMarkerOnly mode; the node is sent as Rule[Direction, 1] when below
// and Rule[Direction, -1] otherwise, and the operand is never sent.
void DirectionNode::PutToLink(QKLINK link, MarkerMode mode) const {
    if (mode == kMarkerOnly) PutMarkerHead(link, mode);
    QKPutFunction(link, "Rule", 2);
    QKPutSymbol(link, "Direction");
    QKPutLongInteger(link, m_below ? 1 : -1);
}

// The operand goes straight into the caller's list at level 10, then a minus (below) or plus
// (above) is attached after it as an exponent composite.
void DirectionNode::BuildBoxes(BoxList& boxes, int32_t) {
    if (Operand()) Operand()->BuildBoxes(boxes, 10);
    BoxList sign;
    sign.AddGlyph(m_below ? glyph::kMinus : glyph::kPlus);
    AppendMade(boxes, [&](BoxFactory& f) { return f.ExpoComp(std::move(sign)); });
}

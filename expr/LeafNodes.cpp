/*
 * Implements the leaf nodes of an expression: quoted text, 32-bit integers, doubles, numbers kept
 * as digit text, symbols and the error symbol. The nodes send themselves over the kernel link,
 * either after a marker head or in standard form. They also lay out glyph boxes for the screen and
 * write MathML. A symbol is either a row of the builtin table or a free name; FromName turns any
 * name the table knows into its row. StripNegative and Negate let a caller pull a leading minus
 * off a number and put it back.
 */
#include "expr/LeafNodes.h"

#include "expr/LinkString.h"
#include "expr/MathMLWriter.h"
#include "expr/NodeBoxes.h"
#include "expr/NumberText.h"
#include "expr/TimesNode.h"
#include "expr/symbols/BuiltinNames.h"
#include "expr/symbols/SymbolTable.h"
#include "mathbox/CharTable.h"

#include <cmath>
#include <limits>

namespace {

// A token carried as text (a string, or a number's digits), sent as it stands.
void PutTextToken(QKLINK link, int32_t token, const std::string& text) {
    // The token, then the byte count, then the bytes: the size goes first so the peer knows how
    // many bytes follow.
    QKPutNext(link, token);
    QKPutSize(link, static_cast<int32_t>(text.size()));
    QKPutData(link, text.data(), static_cast<int32_t>(text.size()));
}

} // namespace

// ---- TextNode ----------------------------------------------------------------------------------

NodePtr TextNode::Clone() const {
    return WithSource(std::make_unique<TextNode>(m_text));
}

void TextNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutMarkerHead(link, mode);
    // The text is converted before PutTextToken measures it, so the size sent matches the
    // converted bytes rather than m_text.
    PutTextToken(link, QKTOK_STRING, ConvertToLinkString(m_text));
}

void TextNode::BuildBoxes(BoxList& boxes, int32_t) {
    // The quotes are drawn in the text face on each side, so a string shows its quotes on screen
    // as it does in MathML below.
    boxes.AddGlyph(glyph::kQuote, kTextGlyphFace);
    boxes.AddGlyphs(m_text, kTextGlyphFace);
    boxes.AddGlyph(glyph::kQuote, kTextGlyphFace);
}

void TextNode::WriteMathML(MathMLWriter& writer) {
    writer.WriteStartTag("mtext");
    // The quotes go out raw; only m_text passes through escaping.
    writer.WriteRaw("\"");
    writer.WriteEscapedText(m_text);
    writer.WriteRaw("\"");
    writer.WriteEndTag("mtext");
}

// ---- MachineIntegerNode ------------------------------------------------------------------------

std::unique_ptr<MachineIntegerNode> MachineIntegerNode::FromText(std::string_view digits) {
    return std::make_unique<MachineIntegerNode>(ParseMachineInteger(digits));
}

NodePtr MachineIntegerNode::Clone() const {
    return WithSource(std::make_unique<MachineIntegerNode>(m_value));
}

void MachineIntegerNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutMarkerHead(link, mode);
    QKPutLongInteger(link, m_value);
}

void MachineIntegerNode::BuildBoxes(BoxList& boxes, int32_t level) {
    // The last argument tells AppendNumber the digits are an integer; the real and digit-text
    // overloads pass true or m_real.
    AppendNumber(FormatInteger(m_value), boxes, level, false);
}

void MachineIntegerNode::WriteMathML(MathMLWriter& writer) {
    writer.WriteStartTag("mn");
    writer.WriteLong(m_value);
    writer.WriteEndTag("mn");
}

void MachineIntegerNode::WriteText(Str255& out) const {
    out = FormatInteger(m_value);
}

SignCode MachineIntegerNode::StripNegative() {
    // The smallest value has no positive twin in 32 bits: it keeps its sign in its digits.
    if (m_value >= 0 || m_value == std::numeric_limits<int32_t>::min()) return kNoSign;
    // For example -5 becomes 5 and the caller gets kMinusSign to draw separately.
    m_value = -m_value;
    return kMinusSign;
}

void MachineIntegerNode::Negate() {
    // The minimum would overflow on negation, so that one value is left unchanged.
    if (m_value != std::numeric_limits<int32_t>::min()) m_value = -m_value;
}

// ---- MachineRealNode ---------------------------------------------------------------------------

std::unique_ptr<MachineRealNode> MachineRealNode::FromText(std::string_view text) {
    return std::make_unique<MachineRealNode>(ParseReal(text));
}

NodePtr MachineRealNode::Clone() const {
    return WithSource(std::make_unique<MachineRealNode>(m_value));
}

// Plot data keeps the points where a function is undefined as NaN, and a peer reads no number
// from NaN or infinity digits: such values go out as the kernel's own words for them.
NodePtr MachineRealNode::NonFiniteTree() const {
    // NaN must be tested first: it is not infinite either, so the isinf test below would return
    // null for it.
    if (std::isnan(m_value)) return SymbolNode::FromName("Indeterminate");
    if (!std::isinf(m_value)) return nullptr;
    if (m_value > 0) return std::make_unique<SymbolNode>(symbol_row::kInfinity);
    // Negative infinity has no symbol of its own and becomes the product -1 times Infinity.
    auto product = std::make_unique<TimesNode>(std::make_unique<MachineIntegerNode>(-1));
    product->AppendChild(std::make_unique<SymbolNode>(symbol_row::kInfinity));
    return product;
}

void MachineRealNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutMarkerHead(link, mode);
    // The replacement tree goes out without markers, because this node's marker head has already
    // been sent.
    if (const NodePtr word = NonFiniteTree())
        word->PutToLink(link, kNoMarkers);
    else
        QKPutDouble(link, m_value);
}

void MachineRealNode::PutStandardToLink(QKLINK link) const {
    if (const NodePtr word = NonFiniteTree())
        word->PutStandardToLink(link);
    else
        QKPutDouble(link, m_value);
}

void MachineRealNode::BuildBoxes(BoxList& boxes, int32_t level) {
    AppendNumber(FormatReal(m_value), boxes, level, true);
}

void MachineRealNode::WriteMathML(MathMLWriter& writer) {
    writer.WriteStartTag("mn");
    writer.WriteReal(m_value);
    writer.WriteEndTag("mn");
}

void MachineRealNode::WriteText(Str255& out) const {
    out = FormatReal(m_value);
}

SignCode MachineRealNode::StripNegative() {
    // NaN compares false and so reports no sign; -0.0 also compares false, so it keeps its sign
    // bit and reports kNoSign.
    if (!(m_value < 0)) return kNoSign;
    m_value = -m_value;
    return kMinusSign;
}

int32_t MachineRealNode::GetInteger() const {
    return RoundToInteger(m_value);
}

// ---- IntegerNode and RealNode ------------------------------------------------------------------

void NumberTextNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutMarkerHead(link, mode);
    // Digits go out as a text token tagged real or integer. A node with no text is sent as a zero
    // of its kind, matching the "0" that BuildBoxes and WriteMathML show.
    if (m_text)
        PutTextToken(link, m_real ? QKTOK_REAL : QKTOK_INTEGER, *m_text);
    else if (m_real)
        QKPutDouble(link, 0.0);
    else
        QKPutLongInteger(link, 0);
}

void NumberTextNode::BuildBoxes(BoxList& boxes, int32_t level) {
    AppendNumber(m_text.value_or("0"), boxes, level, m_real);
}

void NumberTextNode::WriteMathML(MathMLWriter& writer) {
    writer.WriteNumber(m_text.value_or("0"));
}

SignCode NumberTextNode::StripNegative() {
    // Only text starting with '-' counts, and Negate then erases that one character: "-12" becomes
    // "12".
    if (!m_text || m_text->empty() || (*m_text)[0] != '-') return kNoSign;
    Negate();
    return kMinusSign;
}

void NumberTextNode::Negate() {
    // A node without text is taken as "0", so negating it gives "-0" and a second negation gives
    // "0" again.
    if (!m_text) m_text = "0";
    if (!m_text->empty() && (*m_text)[0] == '-')
        m_text->erase(0, 1);
    else
        m_text->insert(0, 1, '-');
}

NodePtr IntegerNode::Clone() const {
    return WithSource(std::make_unique<IntegerNode>(Text()));
}

int32_t IntegerNode::GetInteger() const {
    return Text() ? ParseMachineInteger(*Text()) : 0;
}

double IntegerNode::GetReal() const {
    return Text() ? ParseReal(*Text()) : 0.0;
}

NodePtr RealNode::Clone() const {
    return WithSource(std::make_unique<RealNode>(Text()));
}

int32_t RealNode::GetInteger() const {
    return RoundToInteger(GetReal());
}

double RealNode::GetReal() const {
    return Text() ? ParseReal(*Text()) : 0.0;
}

// ---- SymbolNode --------------------------------------------------------------------------------

std::unique_ptr<SymbolNode> SymbolNode::FromName(std::string_view name) {
    const std::string text(name);
    // Builtin rows are positive. A result of zero or less means the name is not in the table, so
    // the symbol keeps its text with row 0.
    if (const int32_t row = LookupBuiltinName(text.c_str()); row > 0)
        return std::make_unique<SymbolNode>(row);
    return std::unique_ptr<SymbolNode>(new SymbolNode(text, 0));
}

std::unique_ptr<SymbolNode> SymbolNode::EmptySlot(const NodeSource& source) {
    // An empty slot is the Null row with a flag that makes WriteMathML draw nothing in place of
    // the symbol.
    auto symbol = std::make_unique<SymbolNode>(source, symbol_row::kNull);
    symbol->m_emptySlot = true;
    return symbol;
}

NodePtr SymbolNode::Clone() const {
    // The private constructor takes both name and row; the empty-slot flag is not one of its
    // arguments and is copied by hand.
    auto copy = std::unique_ptr<SymbolNode>(new SymbolNode(m_name, m_row));
    copy->m_emptySlot = m_emptySlot;
    return WithSource(std::move(copy));
}

std::string SymbolNode::LinkName() const {
    // A free name is converted for the link. A builtin uses its row's link name, and a row missing
    // from the table gives an empty name.
    if (m_name) return ConvertToLinkSymbol(*m_name);
    const SymbolRow* row = BuiltinSymbol(m_row);
    return row ? row->linkName : "";
}

std::string SymbolNode::StandardName() const {
    if (m_name) return ConvertToLinkSymbol(*m_name);
    const SymbolRow* row = BuiltinSymbol(m_row);
    // Unlike LinkName, the standard form uses the row's standardHead, converted from its internal
    // spelling.
    return row ? ConvertInternalToLinkSymbol(row->standardHead) : "";
}

void SymbolNode::PutToLink(QKLINK link, MarkerMode mode) const {
    PutMarkerHead(link, mode);
    QKPutSymbol(link, LinkName().c_str());
}

void SymbolNode::PutStandardToLink(QKLINK link) const {
    QKPutSymbol(link, StandardName().c_str());
}

void SymbolNode::PutHead(QKLINK link, int32_t count) const {
    QKPutFunction(link, LinkName().c_str(), count);
}

void SymbolNode::PutStandardHead(QKLINK link, int32_t count) const {
    QKPutFunction(link, StandardName().c_str(), count);
}

void SymbolNode::GetName(Str255& out) const {
    if (m_name) {
        out = *m_name;
        return;
    }
    const SymbolRow* row = BuiltinSymbol(m_row);
    // Builtins report their link name, so IsSymbolNamed compares a builtin against that spelling.
    out = row ? row->linkName : "";
}

void SymbolNode::BuildBoxes(BoxList& boxes, int32_t) {
    if (m_name) {
        // A name's letters beyond ASCII are the text font's; the math font's bytes of the same
        // numbers are other characters.
        for (const char c : *m_name) {
            const auto code = static_cast<uint8_t>(c);
            boxes.AddGlyph(code, IsTextFontLetter(code) ? kTextGlyphFace : kMathGlyphFace);
        }
        return;
    }
    if (const SymbolRow* row = BuiltinSymbol(m_row)) {
        for (const char* c = row->display; *c != '\0'; ++c)
            boxes.AddGlyph(MathDisplayCode(static_cast<uint8_t>(*c)));
    }
}

void SymbolNode::WriteMathMLContent(MathMLWriter& writer) const {
    if (m_name) {
        writer.WriteEscapedText(*m_name);
        return;
    }
    if (const SymbolRow* row = BuiltinSymbol(m_row)) writer.WriteRaw(row->mathml);
}

void SymbolNode::WriteMathML(MathMLWriter& writer) {
    if (m_emptySlot) {
        // The editor shows an empty slot as a placeholder and every other export shows
        // nothing there: so does the page, with an element that draws nothing.
        writer.BeginEmptyTag("mrow");
        writer.CloseStartTag();
        return;
    }
    writer.WriteStartTag("mi");
    WriteMathMLContent(writer);
    writer.WriteEndTag("mi");
}

int32_t SymbolNode::Precedence() const {
    // A free name, and a row missing from the table, both take kOwnTextPrecedence.
    if (m_name) return kOwnTextPrecedence;
    const SymbolRow* row = BuiltinSymbol(m_row);
    return row ? row->precedence : kOwnTextPrecedence;
}

bool IsSymbolNamed(const ExprNode& node, std::string_view name) {
    const auto* symbol = dynamic_cast<const SymbolNode*>(&node);
    if (symbol == nullptr) return false;
    Str255 text;
    symbol->GetName(text);
    // A node that is no symbol never matches, and neither does a symbol whose name is empty unless
    // the name asked for is empty too.
    return text.View() == name;
}

ErrorNode::ErrorNode() : SymbolNode(std::nullopt, symbol_row::kError) {}

ErrorNode::ErrorNode(const NodeSource& source) : SymbolNode(source, symbol_row::kError) {}

NodePtr ErrorNode::Clone() const {
    // The copy comes from the default constructor, which sets the error row; no other field of
    // this node is copied.
    return WithSource(std::make_unique<ErrorNode>());
}

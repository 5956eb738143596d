/*
 * Checks the leaf and one-child nodes: text, machine and digit-text integers and reals, symbols,
 * errors, factorial, conjugate, limit direction and plus-or-minus. The kLeaves rows are built by
 * Make or small lambdas and handed to Check, with the same five expected forms as the other node
 * tables. Further tests cover several things. They check the bracketing of negative numbers by
 * level and the marker heads under each marker mode. They check numeric queries and sign
 * stripping, and the digit limit taken from gExprSettings. They check how own names convert to the
 * link's character form, the faces of their boxes, and the precedences of symbols.
 */
#include "NodeCases.h"
#include "expr/ExprSettings.h"
#include "expr/LeafNodes.h"
#include "expr/PlusNode.h"
#include "expr/TimesNode.h"
#include "expr/UnaryNodes.h"
#include "expr/symbols/SymbolTable.h"

#include <limits>

namespace exprtest {
namespace {

template <typename Node, typename... Args>
std::function<NodePtr()> Make(Args... args) {
    return [=] { return NodePtr(std::make_unique<Node>(args...)); };
}

// Fifty digits, the length of one line of a long number's MathML. At exactly this length the
// number stays a single mn.
const std::string kFifty = "12345678901234567890123456789012345678901234567890";
const std::string kFiftyMathML = "<mn>" + kFifty + "</mn>";
// A minus sign, a hundred digits and two more: 103 characters, which need three rows.
const std::string kLong = "-" + kFifty + kFifty + "12";

std::string NumberRow(const std::string& digits) {
    // One left-aligned table row holding one slice of a long number's characters.
    return "<mtr><mtd style=\"text-align: left\"><mn>" + digits + "</mn></mtd></mtr>";
}
// Rows count characters, sign included. The first holds the sign and 49 digits. The second holds
// kFifty's 50th digit and 49 digits of the next copy. The third holds the last digit and 12. That
// makes 50, 50 and 3 characters.
const std::string kLongMathML = "<mtable columnalign=\"left\">" +
                                NumberRow("-" + kFifty.substr(0, 49)) +
                                NumberRow(kFifty.substr(49) + kFifty.substr(0, 49)) +
                                NumberRow(kFifty.substr(49) + "12") + "</mtable>";

// Notable rows follow. A machine integer from too many digits saturates at 2147483647. An integer
// without text writes 0, with empty text. Reals carry an R: prefix in the own form. A direction
// writes Rule[Direction, 1] when approached from below and -1 from above. A plus-or-minus alone
// shows nothing in MathML or boxes.
const NodeCase kLeaves[] = {
    {"text with quotes", Make<TextNode>(std::string("say \"hi\"")), R"("say "hi"")", nullptr,
     "<mtext>\"say &quot;hi&quot;\"</mtext>", "say \"hi\"", "\"say \"hi\"\""},
    {"machine integer", Make<MachineIntegerNode>(-5), "-5", "-5", "<mn>-5</mn>", "-5", "-5"},
    {"machine integer from long digits saturates",
     [] { return NodePtr(MachineIntegerNode::FromText("99999999999")); }, "2147483647", nullptr,
     "<mn>2147483647</mn>", "2147483647", nullptr},
    {"integer text", Make<IntegerNode>(std::optional<std::string>("123456789012")), "123456789012",
     "123456789012", "<mn>123456789012</mn>", "123456789012", "123456789012"},
    {"integer without text", Make<IntegerNode>(std::optional<std::string>()), "0", "0",
     "<mn>0</mn>", "", "0"},
    {"machine real", Make<MachineRealNode>(2.5), "R:2.5", "R:2.5", "<mn>2.5</mn>", "2.5", "2.5"},
    {"machine real in exponent form", Make<MachineRealNode>(1.5e10), nullptr, nullptr,
     "<mn>1.5e+10</mn>", "1.5e+10", "1.5 10Expo{10}"},
    {"machine real of more digits than its six shown", Make<MachineRealNode>(3.0605751), nullptr,
     nullptr, "<mn>3.0605751</mn>", nullptr, nullptr},
    {"machine real of small magnitude", Make<MachineRealNode>(1.2345679e-5), nullptr, nullptr,
     "<mn>1.2345679e-5</mn>", nullptr, nullptr},
    {"real text", Make<RealNode>(std::optional<std::string>("-3.25")), "R:-3.25", nullptr,
     "<mn>-3.25</mn>", "-3.25", "-3.25"},
    {"real text with exponent", Make<RealNode>(std::optional<std::string>("1.5e-7")), nullptr,
     nullptr, nullptr, nullptr, "1.5 10Expo{-7}"},
    // A number longer than a line goes in rows of 50 characters, the last shorter, in order.
    {"integer text of a line's length", Make<IntegerNode>(std::optional<std::string>(kFifty)),
     nullptr, nullptr, kFiftyMathML.c_str(), nullptr, nullptr},
    {"integer text longer than a line", Make<IntegerNode>(std::optional<std::string>(kLong)),
     nullptr, nullptr, kLongMathML.c_str(), nullptr, nullptr},
    {"own symbol", [] { return Sym("x"); }, "x", "x", "<mi>x</mi>", "x", "x"},
    {"Greek letter", [] { return Sym("alpha"); }, "alpha", "\\:03B1", "<mi>&#x03B1;</mi>", "alpha",
     "<xA8>"},
    {"kernel logarithm keeps its row", [] { return Sym("Log"); }, "TYLog", "Log", "<mi>log</mi>",
     "TYLog", "log"},
    {"error", Make<ErrorNode>(), "Error", "Error", "<mi>Error</mi>", "Error", "Error"},
    {"factorial", [] { return NodePtr(std::make_unique<FactorialNode>(Sym("x"))); },
     "TYFactorial[x]", "Factorial[x]", "<mrow><mi>x</mi><mo>!</mo></mrow>", "x!", "x!"},
    {"conjugate", [] { return NodePtr(std::make_unique<ConjugateNode>(Sym("z"))); },
     "TYConjugate[z]", "Conjugate[z]", "<mover accent=\"false\"><mi>z</mi><mo>&#175;</mo></mover>",
     nullptr, "Over{z}"},
    {"approach from below", [] { return NodePtr(std::make_unique<DirectionNode>(Sym("x"), true)); },
     "Rule[Direction, 1]", "Rule[Direction, 1]", "", nullptr, "xExpo{-}"},
    {"approach from above",
     [] { return NodePtr(std::make_unique<DirectionNode>(Sym("x"), false)); },
     "Rule[Direction, -1]", nullptr, nullptr, nullptr, "xExpo{+}"},
    {"plus-or-minus alone", Make<PlusMinusNode>(), "plusMinus", "plusMinus", "", nullptr, ""},
};

// The fixture comes from NodeTest, which supplies the link the name tests put to.
class LeafNodes : public NodeTest {};

TEST_F(LeafNodes, WriteEveryForm) {
    for (const NodeCase& row : kLeaves)
        Check(row);
}

// One number class for the bracketing test, named for SCOPED_TRACE.
struct NegativeNumber {
    const char* name;
    std::function<NodePtr()> make;
};

// A negative number inside a product or a power is bracketed; at looser levels it is not.
TEST_F(LeafNodes, NegativeNumbersAreBracketedFromLevelSeven) {
    // The same value, -2, in each of the four number classes, so all of them must agree on
    // bracketing.
    const NegativeNumber rows[] = {
        {"machine integer", Make<MachineIntegerNode>(-2)},
        {"integer text", Make<IntegerNode>(std::optional<std::string>("-2"))},
        {"machine real", Make<MachineRealNode>(-2.0)},
        {"real text", Make<RealNode>(std::optional<std::string>("-2"))},
    };
    for (const NegativeNumber& row : rows) {
        SCOPED_TRACE(row.name);
        // The second argument of BoxesOf is the level of the number's place: at 6 it shows bare,
        // and from 7 it is wrapped in Paren.
        EXPECT_EQ(BoxesOf(*row.make(), 6), "-2");
        EXPECT_EQ(BoxesOf(*row.make(), 7), "Paren{-2}");
    }
}

TEST_F(LeafNodes, MarkerHeadsFollowTheMode) {
    auto both = Sym("x");
    // One symbol marked as both target and mover, then written under each marker mode.
    both->SetTarget(true);
    both->SetMover(true);
    // When both marks are set and both markers are on, the target head wins over the mover.
    EXPECT_EQ(Own(*both, kTargetAndMover), "TYTarget[x]");
    EXPECT_EQ(Own(*both, kMarkerOnly), "TYMarker[x]");
    // With markers off, and in the standard form, the marks leave no trace.
    EXPECT_EQ(Own(*both, kNoMarkers), "x");
    EXPECT_EQ(Standard(*both), "x");
    auto mover = Sym("x");
    mover->SetMover(true);
    EXPECT_EQ(Own(*mover, kTargetAndMover), "TYMover[x]");
    auto target = Sym("x");
    target->SetTarget(true);
    // kMarkerOnly marks movers only, so a symbol that is only a target writes as plain x.
    EXPECT_EQ(Own(*target, kMarkerOnly), "x");
    // The direction of a limit carries a marker only in the second mode.
    DirectionNode direction(Sym("x"), true);
    direction.SetMover(true);
    // Under kTargetAndMover the direction's Rule takes no TYMover head, though a symbol with the
    // same mark would.
    EXPECT_EQ(Own(direction, kTargetAndMover), "Rule[Direction, 1]");
    EXPECT_EQ(Own(direction, kMarkerOnly), "TYMarker[Rule[Direction, 1]]");
}

TEST_F(LeafNodes, NumbersAnswerTheirValues) {
    // GetInteger rounds to nearest, with ties going to the smaller value: 2.5 gives 2, -2.5 gives
    // -3 and 2.6 gives 3. Beyond the int32 range it saturates at the maximum.
    EXPECT_EQ(MachineRealNode(2.5).GetInteger(), 2);
    EXPECT_EQ(MachineRealNode(2.6).GetInteger(), 3);
    EXPECT_EQ(MachineRealNode(-2.5).GetInteger(), -3);
    EXPECT_EQ(MachineRealNode(1e300).GetInteger(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RealNode(std::string("2.5")).GetInteger(), 2);
    // A RealNode written as 1. does not count as one, unlike machine 1.0 or the integer 1.
    EXPECT_FALSE(RealNode(std::string("1.")).IsOne());
    EXPECT_TRUE(MachineRealNode(1.0).IsOne());
    EXPECT_TRUE(MachineIntegerNode(1).IsOne());
    // GetReal on digit text beyond the int32 range still gives the full value.
    EXPECT_DOUBLE_EQ(IntegerNode(std::string("12345678901")).GetReal(), 12345678901.0);
    EXPECT_EQ(IntegerNode(std::string("-12")).GetInteger(), -12);
    // An integer with no text counts as 0.
    EXPECT_EQ(IntegerNode(std::nullopt).GetInteger(), 0);
}

TEST_F(LeafNodes, SignsComeOffAndGoOn) {
    IntegerNode digits(std::string("-5"));
    // StripNegative reports the sign it removed and leaves the digit text unsigned; Negate puts
    // the sign back.
    EXPECT_EQ(digits.StripNegative(), kMinusSign);
    EXPECT_EQ(*digits.Text(), "5");
    digits.Negate();
    EXPECT_EQ(*digits.Text(), "-5");
    MachineIntegerNode smallest(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(smallest.StripNegative(), kNoSign); // no positive twin in 32 bits
    // With the sign refused, the value is left as it was.
    EXPECT_EQ(smallest.GetInteger(), std::numeric_limits<int32_t>::min());
    MachineRealNode real(-0.5);
    EXPECT_EQ(real.StripNegative(), kMinusSign);
    // Stripping a machine real changes its stored value, so GetReal now answers 0.5.
    EXPECT_EQ(real.GetReal(), 0.5);
    // A machine integer reports that it cannot be negated in place, while a machine real can.
    EXPECT_FALSE(MachineIntegerNode(3).CanNegateInPlace());
    EXPECT_TRUE(MachineRealNode(3).CanNegateInPlace());
}

// One digit-limit row: the real's text, the precision installed for it (0 meaning the default
// sixteen digits) and the boxes expected.
struct DigitCase {
    const char* name;
    const char* text;
    int32_t precision;
    const char* boxes;
};

// A real shows as many significant digits as the limit, rounded at the last: zeros before the
// first digit count for nothing, and only fraction digits are dropped, so the integer part and
// the point of a large real show.
TEST_F(LeafNodes, DigitLimitRoundsOnlyFractionDigits) {
    // At four significant digits, 9.99996 carries into a new leading digit and shows as 10.00. At
    // sixteen, 123456789012345678901.75 keeps all 21 integer digits and rounds the dropped .75
    // into the last one, which ends the number in 902.
    const DigitCase rows[] = {
        {"default sixteen", "3.14159265358979323846", 0, "3.141592653589793"},
        {"session precision, rounded", "3.14159265358979323846", 4, "3.142"},
        {"large real", "123456789012345678901.25", 0, "123456789012345678901."},
        {"large real, rounded", "123456789012345678901.75", 0, "123456789012345678902."},
        {"exponent kept", "1.23456e+30", 3, "1.23 10Expo{30}"},
        {"zeros before the digits", "0.000123456", 3, "0.000123"},
        {"sixteen below one", "0.82682181043180591", 0, "0.8268218104318059"},
        {"thirty below one", "0.6666666666666666666666666666667", 30,
         "0.666666666666666666666666666667"},
        {"a carry into a new digit", "9.99996", 4, "10.00"},
        {"a carry past the point", "-0.99996", 4, "-1.000"},
        {"a carry past a leading point", ".996", 2, "1.0"},
        {"no more digits than the limit", "0.45", 30, "0.45"},
    };
    for (const DigitCase& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds its own settings and Installed object inside the loop, so its node is
        // written under that row's precision. constantsToBack is set false for every row.
        ExprSettings chosen;
        chosen.precision = row.precision;
        chosen.constantsToBack = false;
        Installed installed(gExprSettings, &chosen);
        RealNode node{std::string(row.text)};
        EXPECT_EQ(BoxesOf(node), row.boxes);
    }
    // Integers never lose digits.
    ExprSettings chosen;
    // The same limit of four that turns 3.14159... into 3.142 leaves all thirteen digits of an
    // integer.
    chosen.precision = 4;
    chosen.constantsToBack = false;
    Installed installed(gExprSettings, &chosen);
    IntegerNode integer{std::string("1234567890123")};
    EXPECT_EQ(BoxesOf(integer), "1234567890123");
}

// Names of their own go out in the link's character form, as the function head and as the
// symbol alike.
TEST_F(LeafNodes, OwnNamesAreConvertedInEveryForm) {
    // The name is built from bytes rather than looked up: a, then the byte the rows below give for
    // alpha as the link reader stores it.
    SymbolNode symbol(NodeSource(), std::string("a\xA8"));
    EXPECT_EQ(Own(symbol), "a\\:03B1");
    // PutHead and PutStandardHead each put the name as a function head with no arguments; ReadBack
    // shows what arrived on the link.
    symbol.PutHead(link, 0);
    EXPECT_EQ(ReadBack(), "a\\:03B1[]");
    symbol.PutStandardHead(link, 0);
    EXPECT_EQ(ReadBack(), "a\\:03B1[]");
    // A letter of the text face is itself, not the math face's character of the same byte.
    SymbolNode letter(NodeSource(), std::string("\xE9"));
    // A lone byte of a text-face letter goes out as an escape of the byte itself, not as a
    // four-hex-digit character code.
    EXPECT_EQ(Own(letter), "\\351");
}

// A name's letters beyond ASCII show in the text face that holds them; its other characters
// (a Greek letter the kernel named a symbol with) in the math face, as its ASCII letters.
TEST_F(LeafNodes, OwnNamesShowEachCharacterInTheFaceThatHoldsIt) {
    // Each row gives a name as bytes and the expected face of each of its boxes, one digit per
    // box.
    const struct {
        const char* name;
        std::string symbol;
        std::string faces;
    } rows[] = {
        {"ASCII", "x1", "33"},
        {"e-acute after ASCII letters", "caf\xE9", "3330"},
        {"u-diaeresis, sharp s, n-tilde", "\xFC\xDF\xF1", "000"},
        {"alpha, as the link reader stores it", "a\xA8", "33"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SymbolNode symbol(NodeSource(), row.symbol);
        BoxList shown;
        // The codes check below needs one box per byte of the name.
        symbol.BuildBoxes(shown, 1);
        std::string faces;
        std::string codes;
        for (int32_t i = 0; i < shown.Count(); ++i) {
            // Each box's style id becomes one digit character, so faces reads like the rows'
            // expected strings.
            faces += static_cast<char>('0' + shown.At(i)->GetStyleId());
            codes += static_cast<char>(shown.At(i)->GetCharCode());
        }
        EXPECT_EQ(faces, row.faces);
        // The codes must give back the name byte for byte: only the face changes, never the
        // character code.
        EXPECT_EQ(codes, row.symbol);
    }
}

TEST_F(LeafNodes, SymbolsTakeTheirPrecedenceFromTheTable) {
    // The table's precedences: 266 for Equal, 263 for Sin, 258 for an own name and 270 for a limit
    // direction.
    EXPECT_EQ(SymbolNode(symbol_row::kEqual).Precedence(), 266);
    EXPECT_EQ(Sym("Sin")->Precedence(), 263);
    EXPECT_EQ(Sym("myName")->Precedence(), 258);
    EXPECT_EQ(DirectionNode(NodeSource(), false).Precedence(), 270);
}

} // namespace
} // namespace exprtest

/*
 * Tests sums (PlusNode) and products (TimesNode): their output in each form, when a level makes
 * them take parentheses, and where keyed terms are placed under the session settings. Further
 * tests cover negation, gathering fractions, flattening nested sums, marking a run of terms and
 * numeric queries. Chain links a vector of nodes into a sibling list. Sum and Product wrap such a
 * chain, and Power and PlusMinusTimes build the other shapes the rows need. Table rows go through
 * Check; the other tests compare BoxesOf and Own output directly.
 */
#include "NodeCases.h"
#include "expr/ExprSettings.h"
#include "expr/LeafNodes.h"
#include "expr/PlusNode.h"
#include "expr/PowerNode.h"
#include "expr/TimesNode.h"

namespace exprtest {
namespace {

// Chains the nodes in order.
NodePtr Chain(std::vector<NodePtr> nodes) {
    // Walks the vector from its end, so each node takes the chain built so far as its next; {a, b,
    // c} becomes a→b→c with first at a, and an empty vector returns a null chain.
    NodePtr first;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->SetNext(std::move(first));
        first = std::move(*it);
    }
    return first;
}

// A fold over the comma operator moves each argument into the vector in argument order, so the
// chain keeps the order the caller wrote.
template <typename... Nodes>
NodePtr Sum(Nodes... terms) {
    std::vector<NodePtr> v;
    (v.push_back(std::move(terms)), ...);
    return std::make_unique<PlusNode>(Chain(std::move(v)));
}

// Returns the concrete TimesNode so tests can call Negate, PrependPlusMinus, ExtractFraction and
// Count without a cast.
template <typename... Nodes>
std::unique_ptr<TimesNode> Product(Nodes... factors) {
    std::vector<NodePtr> v;
    (v.push_back(std::move(factors)), ...);
    return std::make_unique<TimesNode>(Chain(std::move(v)));
}

// The exponent comes first: Power(Int(3), Int(2)) is 2 to the 3rd, as the prime powers row draws
// it.
NodePtr Power(NodePtr exponent, NodePtr base) {
    return std::make_unique<PowerNode>(std::move(exponent), std::move(base), true);
}

// A one-factor product with PrependPlusMinus added in front; the TY-prefixed form then reads
// TYTimes[plusMinus, x].
NodePtr PlusMinusTimes(NodePtr factor) {
    auto product = Product(std::move(factor));
    product->PrependPlusMinus(NodeSource());
    return product;
}

// A -1 factor in a term makes the sum draw a minus, so a + (-1)x is shown as a - x in MathML and
// boxes while the link forms keep the Times[-1, x].
const NodeCase kSumsAndProducts[] = {
    {"difference", [] { return Sum(Sym("a"), Product(Int(-1), Sym("x"))); },
     "TYPlus[a, TYTimes[-1, x]]", "Plus[a, Times[-1, x]]",
     "<mrow><mi>a</mi><mo>-</mo><mi>x</mi></mrow>", "a - x", "a - x"},
    {"leading minus", [] { return Sum(Int(-2), Sym("y")); }, "TYPlus[-2, y]", nullptr,
     "<mrow><mo>-</mo><mn>2</mn><mo>+</mo><mi>y</mi></mrow>", nullptr, "-2 + y"},
    {"plus-or-minus term", [] { return Sum(Sym("a"), PlusMinusTimes(Sym("x"))); },
     "TYPlus[a, TYTimes[plusMinus, x]]", "Plus[a, Times[plusMinus, x]]",
     "<mrow><mi>a</mi><mo>&#177;</mo><mi>x</mi></mrow>", nullptr, "a <xB1> x"},
    // Numbers first; two numbers side by side would read as one (2 3 as 23), so a centred dot
    // (glyph 0x81) stands between them, and a blank between a number and a letter.
    {"numbers first", [] { return Product(Int(2), Sym("x"), Int(3)); }, "TYTimes[2, x, 3]",
     "Times[2, x, 3]",
     "<mrow><mn>2</mn><mo>&#8290;</mo><mi>x</mi><mo>&#8290;</mo><mn>3</mn>"
     "</mrow>",
     nullptr, "2<x81>3 x"},
    {"the factors of 30", [] { return Product(Int(2), Int(3), Int(5)); }, "TYTimes[2, 3, 5]",
     "Times[2, 3, 5]",
     "<mrow><mn>2</mn><mo>&#8901;</mo><mn>3</mn><mo>&#8901;</mo><mn>5</mn></mrow>", nullptr,
     "2<x81>3<x81>5"},
    {"prime powers", [] { return Product(Power(Int(3), Int(2)), Power(Int(2), Int(3)), Int(5)); },
     nullptr, nullptr,
     "<mrow><msup><mn>2</mn><mn>3</mn></msup><mo>&#8901;</mo><msup><mn>3</mn><mn>2</mn></msup>"
     "<mo>&#8901;</mo><mn>5</mn></mrow>",
     nullptr, "2Expo{3}<x81>3Expo{2}<x81>5"},
    {"long numbers", [] { return Product(Int(1234567), Int(89)); }, nullptr, nullptr,
     "<mrow><mn>1234567</mn><mo>&#8901;</mo><mn>89</mn></mrow>", nullptr, "1234567<x81>89"},
    {"a number and letters keep their blanks", [] { return Product(Int(5), Sym("x"), Sym("y")); },
     nullptr, nullptr,
     "<mrow><mn>5</mn><mo>&#8290;</mo><mi>x</mi><mo>&#8290;</mo><mi>y</mi></mrow>", nullptr,
     "5 x y"},
    // MathML of a product writes its sign as a sign, as the boxes draw it.
    {"signed product", [] { return Product(Int(-1), Sym("x")); }, nullptr, nullptr,
     "<mrow><mo>-</mo><mi>x</mi></mrow>", nullptr, "-x"},
    {"negative number factor", [] { return Product(Int(-2), Sym("x")); }, nullptr, nullptr,
     "<mrow><mo>-</mo><mrow><mn>2</mn><mo>&#8290;</mo><mi>x</mi></mrow></mrow>", nullptr, "-2 x"},
    {"negated sum", [] { return Product(Int(-1), Sum(Sym("a"), Sym("b"))); }, nullptr, nullptr,
     "<mrow><mo>-</mo><mrow><mo>(</mo><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo>)</mo>"
     "</mrow></mrow>",
     nullptr, "-Paren{a + b}"},
    {"plus-or-minus product", [] { return PlusMinusTimes(Sym("x")); }, "TYTimes[plusMinus, x]",
     nullptr, "<mrow><mo>&#177;</mo><mi>x</mi></mrow>", nullptr, "<xB1>x"},
    {"lone factor", [] { return Product(Sum(Sym("a"), Sym("b"))); }, nullptr, nullptr, nullptr,
     nullptr, "a + b"},
};

class SumsAndProducts : public NodeTest {};

TEST_F(SumsAndProducts, WriteEveryForm) {
    for (const NodeCase& row : kSumsAndProducts)
        Check(row);
}

// One row for LevelsDecideParentheses: a factory, the level passed to BoxesOf as its second
// argument, and the boxes expected at that level.
struct LevelCase {
    const char* name;
    std::function<NodePtr()> make;
    int32_t level;
    const char* boxes;
};

// A sum after "-" or "±" keeps its parentheses in both forms: (a - (b + c))^2 must not read
// as (a - b + c)^2.
TEST_F(SumsAndProducts, LevelsDecideParentheses) {
    // A sum takes Paren at level 10 but not at 1, and a product at 9 but not at 8. A one-factor
    // product hands the caller's level to its factor, so the sum inside is wrapped at 7. A
    // negative number factor is drawn first, so x times -3 reads -3 x.
    const LevelCase rows[] = {
        {"sum in a power base", [] { return Sum(Sym("a"), Product(Int(-1), Sym("x"))); }, 10,
         "Paren{a - x}"},
        {"difference of a sum, wrapped",
         [] { return Sum(Sym("a"), Product(Int(-1), Sum(Sym("b"), Sym("c")))); }, 10,
         "Paren{a - Paren{b + c}}"},
        {"difference of a sum, straight",
         [] { return Sum(Sym("a"), Product(Int(-1), Sum(Sym("b"), Sym("c")))); }, 1,
         "a - Paren{b + c}"},
        {"sum of a sum", [] { return Sum(Sym("a"), Sum(Sym("b"), Sym("c"))); }, 1, "a + b + c"},
        {"product in a power base", [] { return Product(Int(2), Sym("x")); }, 9, "Paren{2 x}"},
        {"product in a product", [] { return Product(Int(2), Sym("x")); }, 8, "2 x"},
        {"lone factor keeps the caller's level", [] { return Product(Sum(Sym("a"), Sym("b"))); }, 7,
         "Paren{a + b}"},
        {"negative number factor", [] { return Product(Sym("x"), Int(-3)); }, 1, "-3 x"},
    };
    for (const LevelCase& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BoxesOf(*row.make(), row.level), row.boxes);
    }
    // As a power base the difference is wrapped as a whole, and the sum after its minus keeps its
    // own Paren too.
    auto power = std::make_unique<PowerNode>(
        Int(2), Sum(Sym("a"), Product(Int(-1), Sum(Sym("b"), Sym("c")))), true);
    EXPECT_EQ(BoxesOf(*power), "Paren{a - Paren{b + c}}Expo{2}");
}

// A term whose order key is above zero (an integration constant) is drawn after the others
// when the session asks for it; the chain keeps its order.
class Keyed final : public SymbolNode {
public:
    // A symbol whose order key is fixed at construction, standing for a term with that key.
    Keyed(const char* name, int32_t key)
        : SymbolNode(NodeSource(), std::string(name)), m_key(key) {}
    int32_t OrderValue() const override { return m_key; }

private:
    int32_t m_key;
};

// With default settings the sum is drawn in chain order. Installed sets gExprSettings to chosen,
// and with constantsToBack the keyed terms move behind z in rising key order (C1y with key 1, then
// C2x with key 2). The TY-prefixed form still keeps the chain order.
TEST_F(SumsAndProducts, ConstantsGoToTheBackWhenAsked) {
    auto make = [] {
        return Sum(std::make_unique<Keyed>("C2x", 2), std::make_unique<Keyed>("C1y", 1), Sym("z"));
    };
    EXPECT_EQ(BoxesOf(*make()), "C2x + C1y + z");
    ExprSettings chosen;
    chosen.precision = 0;
    chosen.constantsToBack = true;
    Installed installed(gExprSettings, &chosen);
    auto sum = make();
    EXPECT_EQ(BoxesOf(*sum), "z + C1y + C2x");
    EXPECT_EQ(Own(*sum), "TYPlus[C2x, C1y, z]");
}

// Negating a product whose first factor is the integer 3 adds a -1 factor in front, so Count goes
// from 2 to 3. Negating a product whose first factor is the real 1.5 instead flips that real to
// -1.5. PrependPlusMinus likewise adds one factor.
TEST_F(SumsAndProducts, NegatingAProduct) {
    auto machine = Product(Int(3), Sym("x"));
    machine->Negate(NodeSource());
    EXPECT_EQ(Own(*machine), "TYTimes[-1, 3, x]");
    EXPECT_EQ(machine->Count(), 3);
    auto real = Product(std::make_unique<MachineRealNode>(1.5), Sym("x"));
    real->Negate(NodeSource());
    EXPECT_EQ(Own(*real), "TYTimes[R:-1.5, x]");
    auto plusMinus = Product(Sym("x"));
    plusMinus->PrependPlusMinus(NodeSource());
    EXPECT_EQ(plusMinus->Count(), 2);
}

// The numerators 2, a and c are gathered into one TYTimes and the denominators b and d into
// another. This leaves the product with zero factors. A product with no DivideNode yields an empty
// optional and is unchanged. On a sum nothing is returned, but the term x·(1/y) is rewritten in
// place as TYDivide[x, y].
TEST_F(SumsAndProducts, ProductGathersItsFractions) {
    auto product = Product(Int(2), std::make_unique<DivideNode>(Sym("a"), Sym("b")),
                           std::make_unique<DivideNode>(Sym("c"), Sym("d")));
    std::optional<Fraction> fraction = product->ExtractFraction();
    ASSERT_TRUE(fraction);
    EXPECT_EQ(Own(*fraction->numerator), "TYTimes[2, a, c]");
    EXPECT_EQ(Own(*fraction->denominator), "TYTimes[b, d]");
    EXPECT_EQ(product->Count(), 0);

    auto plain = Product(Int(2), Sym("x"));
    EXPECT_FALSE(plain->ExtractFraction());
    EXPECT_EQ(Own(*plain), "TYTimes[2, x]");

    // A sum replaces each term that is a fraction by a quotient.
    NodePtr sum = Sum(Sym("a"), Product(Sym("x"), std::make_unique<DivideNode>(Int(1), Sym("y"))));
    EXPECT_FALSE(sum->ExtractFraction());
    EXPECT_EQ(Own(*sum), "TYPlus[a, TYDivide[x, y]]");
}

// Flattening splices the terms of nested sums into the parent at their place and drops empty sums,
// leaving four children a, b, c, d; nested products flatten the same way.
TEST_F(SumsAndProducts, FlatteningSplicesNestedSumsAndDropsEmptyOnes) {
    auto sum = Sum(std::make_unique<PlusNode>(), Sym("a"), Sum(Sym("b"), Sum(Sym("c"))),
                   std::make_unique<PlusNode>(), Sym("d"));
    sum->VisitTreeNoArg();
    EXPECT_EQ(Own(*sum), "TYPlus[a, b, c, d]");
    EXPECT_EQ(sum->ChildCount(), 4);
    auto product = Product(Product(Sym("x"), Sym("y")), Sym("z"));
    product->VisitTreeNoArg();
    EXPECT_EQ(Own(*product), "TYTimes[x, y, z]");
}

// Marking every child returns false and wraps the whole sum in one TYMover. Marking the inner run
// b..c returns true and replaces the run with a single TYMover child holding a new sum, so four
// children become three.
TEST_F(SumsAndProducts, MarkingARunOfTerms) {
    auto whole = Sum(Sym("a"), Sym("b"));
    auto* wholeSum = static_cast<PlusNode*>(whole.get());
    EXPECT_FALSE(wholeSum->SetMark(wholeSum->FirstChild(), wholeSum->LastChild()));
    EXPECT_EQ(Own(*whole, kTargetAndMover), "TYMover[TYPlus[a, b]]");

    auto four = Sum(Sym("a"), Sym("b"), Sym("c"), Sym("d"));
    auto* sum = static_cast<PlusNode*>(four.get());
    ExprNode* second = sum->FirstChild()->Next();
    EXPECT_TRUE(sum->SetMark(second, second->Next()));
    EXPECT_EQ(sum->ChildCount(), 3);
    EXPECT_EQ(Own(*four, kTargetAndMover), "TYPlus[a, TYMover[TYPlus[b, c]], d]");
    // A run whose end does not follow its start leaves the chain alone.
    EXPECT_FALSE(sum->SetMark(sum->LastChild(), sum->FirstChild()));
    EXPECT_EQ(sum->ChildCount(), 3);
}

// GetInteger multiplies the factors (2·-3 = -6) and GetReal does so with a machine real (2·0.25 =
// 0.5). A product of the single factor 1 is one, and a sum of one term counts as an atom while a
// sum of two does not.
TEST_F(SumsAndProducts, NumericQueries) {
    EXPECT_EQ(Product(Int(2), Int(-3))->GetInteger(), -6);
    EXPECT_DOUBLE_EQ(Product(Int(2), std::make_unique<MachineRealNode>(0.25))->GetReal(), 0.5);
    EXPECT_TRUE(Product(Int(1))->IsOne());
    EXPECT_TRUE(Sum(Sym("x"))->IsAtom());
    EXPECT_FALSE(Sum(Sym("x"), Sym("y"))->IsAtom());
    EXPECT_EQ(PlusMinusNode().StripNegative(), kPlusMinusSign);
}

} // namespace
} // namespace exprtest

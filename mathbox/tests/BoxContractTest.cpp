// The boxes' answers to the component contract beyond geometry: kernel text and LaTeX, caret
// paths between their lists, keys, stored records, and conversion to expression trees and back.

#include "document/ListParser.h"
#include "document/MemoryStream.h"
#include "document/OutBuffer.h"
#include "document/tests/StreamBytes.h"
#include "expr/CalculusNodes.h"
#include "expr/ExprNode.h"
#include "expr/LeafNodes.h"
#include "expr/PowerNode.h"
#include "expr/ScriptNodes.h"
#include "expr/UnaryNodes.h"
#include "mathbox/tests/BoxFixture.h"
#include "mathbox/tests/BoxText.h"
#include "mathbox/tests/StringLatex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using boxtest::BoxTest;
using boxtest::Make;
using boxtest::Math;
using boxtest::One;
using streambytes::Builder;
using streambytes::Bytes;

using boxtest::NameParser;
using boxtest::TextOf;

// Checks what the math boxes answer beyond geometry: the kernel text and LaTeX each box writes,
// the order a caret steps through its lists, where the caret lands after an insert or from a
// point, how keys pass out of nested boxes, the exact bytes of each stored record and their
// reload, clones, and conversion to expression trees and back. Most tests are tables whose rows
// build a fresh box through a Maker, and each row runs under SCOPED_TRACE so a failure names its
// row. The tree tests install a NameParser into gListParser for their own scope through Installed.
// Path and Moves walk a box's list-stepping methods through member-function pointers, and Chars,
// Empty and Join build expected record bodies byte by byte.
std::string LatexOf(TextComp& box) {
    boxtest::StringLatex writer(true);
    box.WriteLatex(writer);
    return writer.out;
}

using Maker = std::function<OwnedComponent()>;

// One row of KernelTextAndLatex: a name for the trace, a maker giving a fresh box, and the exact
// kernel text and LaTeX that box must write.
struct OutputCase {
    const char* name;
    Maker make;
    const char* text;
    const char* latex;
};

// Adds no members, so each test here runs with BoxTest's setup and uses its helpers, such as
// InPara.
class BoxContractTest : public BoxTest {};

// The text a box alone copies as: what the infix parser reads back as the same expression,
// with an empty operand where a script or an operator takes one from its line.
TEST_F(BoxContractTest, KernelTextAndLatex) {
    // The expected LaTeX strings show each list of a box inside angle brackets, as the StringLatex
    // writer built with true in LatexOf emits it. A root writes Sqrt[x] only when its index is
    // empty; with the index n+1 it writes x^(1/(n+1)). An integral with only an upper bound keeps
    // the bound in its LaTeX but drops it from its text, which stays Integrate[f, x].
    const OutputCase cases[] = {
        {"fraction", [] { return Make<FracComp>(Math("n+1"), Math("2")); }, "(n+1)/2",
         "\\frac<{n+1}><{2}>"},
        {"power", [] { return Make<ExpoComp>(Math("2")); }, "^2", "^<{2}>"},
        {"power of a sum", [] { return Make<ExpoComp>(Math("n+1")); }, "^(n+1)", "^<{n+1}>"},
        {"prime", [] { return Make<ExpoComp>(uint8_t{183}); }, "\xB7", "'"},
        {"double prime", [] { return Make<ExpoComp>(uint8_t{242}); }, "\xF2", "''"},
        {"subscript", [] { return Make<SubsComp>(Math("i-1")); }, "Subscript[, i-1]", "_<{i-1}>"},
        {"absolute value", [] { return Make<AbsVComp>(Math("x")); }, "Abs[x]",
         "\\left| <x>\\right| "},
        {"brackets", [] { return Make<BracketComp>(Math("x")); }, "[x]", "\\left[ <x>\\right] "},
        {"parentheses", [] { return Make<ParenComp>(Math("x")); }, "(x)", "\\left( <x>\\right) "},
        {"overbar", [] { return Make<OverComp>(Math("z")); }, "Conjugate[z]", "\\overline<{z}>"},
        {"placeholder", [] { return Make<MissComp>(); }, "missing", "\\bowtie "},
        {"square root", [] { return Make<SqrtComp>(Math("x"), Math("")); }, "Sqrt[x]",
         "\\sqrt<{x}>"},
        {"root with a sum index", [] { return Make<SqrtComp>(Math("x"), Math("n+1")); },
         "x^(1/(n+1))", "\\sqrt[<n+1>]<{x}>"},
        {"integral", [] { return Make<InteComp>(Math("f"), Math("x")); }, "Integrate[f, x]",
         "\\int <f> d <x>"},
        {"integral with only an upper bound",
         [] { return Make<InteComp>(Math("f"), Math("x"), Math("b"), Math("")); },
         "Integrate[f, x]", "\\int^<{b}> <f> d <x>"},
        {"definite integral",
         [] { return Make<InteComp>(Math("f"), Math("x"), Math("b"), Math("a")); },
         "Integrate[f, {x, a, b}]", "\\int_<{a}>^<{b}> <f> d <x>"},
        {"sum", [] { return Make<SumComp>(Math("n"), Math("i=1")); }, "Sum[, {i, 1, n}]",
         "\\sum_<{i=1}>^<{n}> "},
        {"product without upper", [] { return Make<ProdComp>(Math(""), Math("k")); },
         "Product[, k]", "\\prod_<{k}>^<{}> "},
        {"limit", [] { return Make<LimitComp>(Math("x")); }, "Limit[, x]", "\\lim_<{x}>"},
    };
    // Each row makes its own box, so the text and LaTeX checks both see an unmodified box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedComponent box = c.make();
        EXPECT_EQ(TextOf(*box), c.text);
        EXPECT_EQ(LatexOf(*box), c.latex);
    }
}

// The lists a caret visits, by their numbers: entering from outside, then on until it leaves.
std::string Path(const TextComp& box, CompList* (TextComp::*step)(const CompList*) const) {
    std::string path;
    // Passing nullptr asks for the list a caret enters from outside; each later call passes the
    // list just reached, and the walk ends when step returns nullptr, as the caret leaves the box.
    // Indices are 1-based, so a fraction's rightward path "12" is list 1 and then list 2. Each
    // index is one digit here, since no box tested has more than four lists.
    for (const CompList* at = (box.*step)(nullptr); at != nullptr; at = (box.*step)(at))
        path += std::to_string(box.IndexOfList(at));
    // An empty path would mean the caret never enters the box at all.
    return path;
}

// Unlike Path, tries a single step from every list and records only those that reach another list,
// each as "from>to " with a trailing space. A step that returns nullptr leaves the box and adds
// nothing: a fraction's Up gives "2>1 " because nothing lies above list 1.
std::string Moves(const TextComp& box, CompList* (TextComp::*step)(const CompList*) const) {
    std::string moves;
    // Runs 1 through GetListCount inclusive, matching the 1-based numbering GetList and
    // IndexOfList use.
    for (int32_t n = 1; n <= box.GetListCount(); ++n)
        if (const CompList* to = (box.*step)(box.GetList(n)))
            moves += std::to_string(n) + ">" + std::to_string(box.IndexOfList(to)) + " ";
    return moves;
}

// right and left are Path strings for ListRightOf and ListLeftOf; up and down are Moves strings
// for ListAbove and ListBelow, where an empty string means no vertical move exists. The integral's
// lists run 1 integrand, 2 variable, 3 lower bound, 4 upper bound, so "1>4 3>1" reads: up from the
// integrand to the upper bound, and up from the lower bound back to the integrand.
TEST_F(BoxContractTest, CaretPathsThroughEachStructure) {
    const struct {
        const char* name;
        Maker make;
        const char* right;
        const char* left;
        const char* up;
        const char* down;
    } cases[] = {
        {"fraction", [] { return Make<FracComp>(); }, "12", "21", "2>1 ", "1>2 "},
        {"power", [] { return Make<ExpoComp>(); }, "1", "1", "", ""},
        {"parentheses", [] { return Make<ParenComp>(); }, "1", "1", "", ""},
        // Steps left and right pass an empty index by; Up from the radicand enters it all the
        // same, and once it holds something they pass through it.
        {"square root", [] { return Make<SqrtComp>(); }, "1", "1", "1>2 ", "2>1 "},
        {"a copy of it", [] { return Make<SqrtComp>(Math("2"), Math(""))->Clone(); }, "1", "1",
         "1>2 ", "2>1 "},
        {"root with an index", [] { return Make<SqrtComp>(Math("2"), Math("3")); }, "12", "21",
         "1>2 ", "2>1 "},
        {"integral", [] { return Make<InteComp>(); }, "1234", "4321", "1>4 3>1 ", "1>3 4>1 "},
        {"sum", [] { return Make<SumComp>(); }, "12", "21", "1>2 ", "2>1 "},
        {"limit", [] { return Make<LimitComp>(); }, "1", "1", "", ""},
    };
    // The square-root row and its clone expect the same strings, so a cloned root with an empty
    // index steps past that index exactly as the original does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedComponent box = c.make();
        EXPECT_EQ(Path(*box, &TextComp::ListRightOf), c.right);
        EXPECT_EQ(Path(*box, &TextComp::ListLeftOf), c.left);
        EXPECT_EQ(Moves(*box, &TextComp::ListAbove), c.up);
        EXPECT_EQ(Moves(*box, &TextComp::ListBelow), c.down);
    }
}

// InPara puts the box into a paragraph of the given style; the third argument is the text placed
// with it, here "x". The filled exponent expects index 3 in its parent, the slot just after a box
// that follows the one character; the empty one expects index 1 of its script, that list's start.
TEST_F(BoxContractTest, CaretAfterInsertAndFromAPoint) {
    // An empty exponent takes the caret; a filled one leaves it after the box.
    auto* empty = InPara<ExpoComp>(Make<ExpoComp>(), boxtest::kText, "x");
    DocPos pos = empty->GetCaretAfterInsert();
    EXPECT_EQ(pos.GetList(), empty->GetList(1));
    EXPECT_EQ(pos.index, 1);
    auto* filled = InPara<ExpoComp>(Make<ExpoComp>(Math("2")), boxtest::kText, "x");
    pos = filled->GetCaretAfterInsert();
    EXPECT_EQ(pos.GetList(), filled->GetParent());
    EXPECT_EQ(pos.index, 3);

    // A point beside a stacked fraction's parts chooses the part by height and the end by x.
    auto* frac = InPara<FracComp>(Make<FracComp>(Math("1"), Math("x+y")), boxtest::kEquation);
    const Rect f = frac->GetFrame();
    const Rect n = frac->GetList(1)->GetGlobalBounds();
    // A point at the frame's left edge and at the numerator's top height lands at index 1 of list
    // 1, that part's start.
    pos = frac->PosFromPoint(Point(f.left, n.top), true);
    EXPECT_EQ(pos.GetList(), frac->GetList(1));
    EXPECT_EQ(pos.index, 1);
    // The bottom-right corner lands in list 2 at index 4: "x+y" has three items, so index 4 is
    // after the last one.
    pos = frac->PosFromPoint(Point(f.right, f.bottom), true);
    EXPECT_EQ(pos.GetList(), frac->GetList(2));
    EXPECT_EQ(pos.index, 4);
}

// Answers every key it is asked with one code, to show where a key ends up.
class KeyOwner final : public MathComp {
public:
    // Never cloned in this test, so it can answer nullptr.
    OwnedComponent Clone() const override { return nullptr; }
    // Adding 9000 lets the test see that a key reached this owner: 'q' comes back as 9000 + 'q'.
    int32_t HandleKey(const DocPos&, int32_t key, int32_t, int32_t) override { return 9000 + key; }
};

// The boxes nest three deep: the KeyOwner owns the line, the line holds a fraction, and the
// fraction's list 1 holds an exponent whose script holds "ab". The positions are in the script:
// index 1 is its start and index 3 is after "b".
TEST_F(BoxContractTest, KeysInsideABox) {
    KeyOwner owner;
    CompList line;
    // Makes the KeyOwner the owner of the line, so a key that climbs out of the fraction ends at
    // KeyOwner::HandleKey.
    line.SetOwner(&owner, 1);
    auto* outer = new FracComp(One(Make<ExpoComp>(Math("ab"))), Math("c"));
    line.Append(outer);
    // The cast relies on the exponent being the only item in the fraction's list 1, as the
    // constructor above puts it there.
    auto* inner = static_cast<ExpoComp*>(outer->GetList(1)->GetAt(1));
    CompList* script = inner->GetList(1);
    const auto at = [](CompList* list, int32_t index) {
        DocPos pos;
        pos.SetAt(list, index);
        return pos;
    };
    // The same key 8 answers by position: at the script's start it exits left, after "a" it
    // deletes before the caret, and in the fraction's numerator just after the exponent it extends
    // left.
    EXPECT_EQ(inner->HandleKey(at(script, 1), 8, 0, 0), editcode::kExitLeft);
    EXPECT_EQ(inner->HandleKey(at(script, 2), 8, 0, 0), editcode::kDeleteBefore);
    EXPECT_EQ(outer->HandleKey(at(outer->GetList(1), 2), 8, 0, 0), editcode::kExtendLeft);
    // Keys 9 and 13 at the end of the script both exit right.
    EXPECT_EQ(inner->HandleKey(at(script, 3), 9, 0, 0), editcode::kExitRight);
    EXPECT_EQ(inner->HandleKey(at(script, 3), 13, 0, 0), editcode::kExitRight);
    // Any other key climbs through both boxes to the outermost owner.
    EXPECT_EQ(inner->HandleKey(at(script, 3), 'q', 0, 0), 9000 + 'q');
}

// With no paragraph there is no equation style, so the fraction takes the inline layout that
// InlineFractionInText checks in text.
TEST_F(BoxContractTest, DetachedBoxesAreInline) {
    // No paragraph: no equation, so a fraction sets its parts side by side.
    FracComp frac(Math("1"), Math("2"));
    frac.Layout();
    frac.SetOrigin(Point(10, 50));
    // Both parts' origins sit at the box's origin height of 50, so they share its baseline.
    EXPECT_EQ(frac.GetList(1)->GetOrigin().y, 50);
    EXPECT_EQ(frac.GetList(2)->GetOrigin().y, 50);
    // An integral outside any paragraph keeps its bounds at display size.
    InteComp integral;
    // BoxGeometryTest expects an integral's list 3 at the box's level plus 3 in text and plus 2 in
    // an equation; with no paragraph it is checked at level 2.
    EXPECT_EQ(integral.GetList(3)->GetSizeLevel(), 2);
}

// The layout is an item count of 1, then one chBk record whose body is the I16 value 3, a one-byte
// length and the characters. The length is a single byte, so the text must stay under 256
// characters.
Bytes Chars(const char* text) {
    // A list of one run of math-face characters: one record, a character block.
    return Builder().I32(1).Record(
        "chBk", Builder().I16(3).U8(static_cast<uint8_t>(strlen(text))).Text(text));
}

// A list with no items is only its count of 0.
Bytes Empty() {
    return Builder().I32(0);
}

// Appends list bodies in the order given, one per list of the box, as a box's record body holds
// them.
Bytes Join(std::initializer_list<Bytes> parts) {
    Builder b;
    for (const Bytes& p : parts)
        b.Append(p);
    return b;
}

// Each box must save as exactly one record with the row's tag and body. Tags are four characters,
// so the sum's tag "Sum " carries a trailing space. The integral's record holds integrand,
// variable, upper, lower, although GetList(3) is the lower bound and GetList(4) the upper. The
// limit stores its approach list and then the word "lim" as a second list, and the placeholder's
// body is empty.
TEST_F(BoxContractTest, StoredRecordsAndReload) {
    const struct {
        const char* name;
        Maker make;
        const char* tag;
        Bytes body;
    } cases[] = {
        {"empty fraction", [] { return Make<FracComp>(); }, "Frac", Join({Empty(), Empty()})},
        {"fraction", [] { return Make<FracComp>(Math("1"), Math("x")); }, "Frac",
         Join({Chars("1"), Chars("x")})},
        {"power", [] { return Make<ExpoComp>(Math("2")); }, "Expo", Chars("2")},
        {"subscript", [] { return Make<SubsComp>(Math("i")); }, "Subs", Chars("i")},
        {"absolute value", [] { return Make<AbsVComp>(Math("x")); }, "AbsV", Chars("x")},
        {"brackets", [] { return Make<BracketComp>(Math("x")); }, "brcG", Chars("x")},
        {"parentheses", [] { return Make<ParenComp>(); }, "parG", Empty()},
        {"overbar", [] { return Make<OverComp>(Math("z")); }, "Over", Chars("z")},
        {"placeholder", [] { return Make<MissComp>(); }, "Miss", {}},
        {"radical", [] { return Make<SqrtComp>(Math("x"), Math("3")); }, "Sqrt",
         Join({Chars("x"), Chars("3")})},
        {"square root", [] { return Make<SqrtComp>(Math("x"), Math("")); }, "Sqrt",
         Join({Chars("x"), Empty()})},
        {"integral: integrand, variable, upper, lower",
         [] { return Make<InteComp>(Math("f"), Math("x"), Math("b"), Math("a")); }, "Inte",
         Join({Chars("f"), Chars("x"), Chars("b"), Chars("a")})},
        {"sum: lower, upper", [] { return Make<SumComp>(Math("n"), Math("i")); }, "Sum ",
         Join({Chars("i"), Chars("n")})},
        {"product", [] { return Make<ProdComp>(); }, "Prod", Join({Empty(), Empty()})},
        {"limit: approach, word", [] { return Make<LimitComp>(Math("x")); }, "Limt",
         Join({Chars("x"), Chars("lim")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedComponent box = c.make();
        // Save hands back every byte written while the callback runs.
        const Bytes bytes = streambytes::Save([&](DocStream& s) { s.WriteRecord(*box); });
        EXPECT_EQ(bytes, Bytes(Builder().Record(c.tag, c.body)));
        OwnedComponent back;
        // Load returns the position the reader stopped at, so an end equal to the size means the
        // reload used every byte and no more.
        const int32_t end =
            streambytes::Load(bytes, [&](DocStream& s) { back = s.ReadComponent(); });
        EXPECT_EQ(end, static_cast<int32_t>(bytes.size()));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->IsEqual(*box));
        // A reloaded box must equal the saved one and still be flagged as needing layout before it
        // is drawn.
        EXPECT_TRUE(back->NeedsLayout());
    }
}

// The list holds three records: one with the unknown tag Zzzz, then a fraction, then a character
// block. It reloads as three items, with a fraction second, so the reader got past the unknown
// record's body. The unknown record becomes a placeholder equal to a fresh MissComp.
TEST_F(BoxContractTest, UnknownRecordReloadsAsThePlaceholder) {
    const Bytes bytes = Builder()
                            .I32(3)
                            .Record("Zzzz", Builder().I32(7).Text("future"))
                            .Record("Frac", Join({Chars("1"), Chars("2")}))
                            .Record("chBk", Builder().I16(3).U8(1).Text("q"));
    CompList list;
    streambytes::Load(bytes, [&](DocStream& s) { list.Read(s); });
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_NE(dynamic_cast<MissComp*>(list.GetAt(1)), nullptr);
    EXPECT_NE(dynamic_cast<FracComp*>(list.GetAt(2)), nullptr);
    EXPECT_TRUE(list.GetAt(1)->IsEqual(MissComp()));
}

// Equality alone would not show independence, so a glyph is appended to the copy's list 1: if the
// copy shared that list with the original, both would change and IsEqual would stay true. The
// placeholder has no lists and skips that step.
TEST_F(BoxContractTest, ClonesAreEqualAndIndependent) {
    const Maker makers[] = {
        [] { return Make<FracComp>(Math("1"), Math("2")); },
        [] { return Make<SqrtComp>(Math("x"), Math("3")); },
        [] { return Make<InteComp>(Math("f"), Math("x"), Math("b"), Math("a")); },
        [] { return Make<ProdComp>(Math("n"), Math("k")); },
        [] { return Make<LimitComp>(Math("x")); },
        [] { return Make<AbsVComp>(Math("x")); },
        [] { return Make<OverComp>(Math("x")); },
        [] { return Make<MissComp>(); },
    };
    for (const Maker& make : makers) {
        OwnedComponent box = make();
        SCOPED_TRACE(DescribeTag(box->GetTypeTag()));
        OwnedComponent copy = box->Clone();
        EXPECT_TRUE(copy->IsEqual(*box));
        if (box->GetListCount() > 0) {
            copy->GetList(1)->Append(gGlyphSource->GetGlyph(3, 'w'));
            EXPECT_FALSE(copy->IsEqual(*box));
        }
    }
}

// ThroughTree converts the box to an expression tree and builds boxes back into line;
// ExpectSameInPlace compares the result, and ASSERT_NO_FATAL_FAILURE ends the test at the first
// row whose helper stops with a fatal failure.
TEST_F(BoxContractTest, BoxToTreeToBoxGivesTheSameStructure) {
    NameParser parser;
    Installed<ListParser> parsing(gListParser, &parser);
    const struct {
        const char* name;
        Maker make;
    } cases[] = {
        {"fraction", [] { return Make<FracComp>(Math("a"), Math("b")); }},
        {"power", [] { return Make<ExpoComp>(Math("n")); }},
        {"subscript", [] { return Make<SubsComp>(Math("i")); }},
        {"square root", [] { return Make<SqrtComp>(Math("x"), Math("")); }},
        {"root", [] { return Make<SqrtComp>(Math("x"), Math("n")); }},
        {"parentheses", [] { return Make<ParenComp>(Math("x")); }},
        {"brackets", [] { return Make<BracketComp>(Math("x")); }},
        {"absolute value", [] { return Make<AbsVComp>(Math("x")); }},
        {"overbar", [] { return Make<OverComp>(Math("z")); }},
        {"sum", [] { return Make<SumComp>(Math("n"), Math("i")); }},
        {"product", [] { return Make<ProdComp>(Math("n"), Math("k")); }},
        {"sum without an upper limit", [] { return Make<SumComp>(Math(""), Math("i")); }},
        {"limit", [] { return Make<LimitComp>(Math("x")); }},
        {"indefinite integral", [] { return Make<InteComp>(Math("f"), Math("x")); }},
        {"definite integral",
         [] { return Make<InteComp>(Math("f"), Math("t"), Math("b"), Math("a")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompList line;
        const boxtest::RoundTrip trip = boxtest::ThroughTree(line, c.make());
        ASSERT_NO_FATAL_FAILURE(boxtest::ExpectSameInPlace(trip, line));
    }
}

// An exponent's script chooses the node: a lone + or - gives a DirectionNode, two or more primes
// or a parenthesised number give a DerivativeNode, and anything else, including an empty script, a
// prime followed by x, or a bracketed number, stays a PowerNode. A prime counts one toward the
// order and a double prime two, so prime then double prime gives order 3.
TEST_F(BoxContractTest, ScriptsConvertByTheirContent) {
    NameParser parser;
    Installed<ListParser> parsing(gListParser, &parser);
    enum Kind { kDirection, kPower, kDerivative };
    const struct {
        const char* name;
        CompArray (*script)();
        Kind kind;
        const char* order; // of a derivative
    } cases[] = {
        {"plus: approached from above", [] { return Math("+"); }, kDirection, ""},
        {"minus: approached from below", [] { return Math("-"); }, kDirection, ""},
        {"a power", [] { return Math("2"); }, kPower, ""},
        {"an empty script is a power", [] { return Math(""); }, kPower, ""},
        {"prime then x is a power", [] { return Math("\xB7x"); }, kPower, ""},
        {"two primes", [] { return Math("\xB7\xB7"); }, kDerivative, "2"},
        {"prime and double prime", [] { return Math("\xB7\xF2"); }, kDerivative, "3"},
        {"parenthesised order", [] { return One(Make<ParenComp>(Math("3"))); }, kDerivative, "3"},
        {"bracketed exponent stays a power", [] { return One(Make<BracketComp>(Math("3"))); },
         kPower, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpoComp expo(c.script());
        std::unique_ptr<ExprNode> tree(expo.ToExpression());
        ASSERT_NE(tree, nullptr);
        // Each row expects exactly one of the three casts to succeed.
        EXPECT_EQ(dynamic_cast<DirectionNode*>(tree.get()) != nullptr, c.kind == kDirection);
        EXPECT_EQ(dynamic_cast<PowerNode*>(tree.get()) != nullptr, c.kind == kPower);
        auto* derivative = dynamic_cast<DerivativeNode*>(tree.get());
        // An ASSERT here keeps Order() from being read on a tree that is not a derivative.
        ASSERT_EQ(derivative != nullptr, c.kind == kDerivative);
        if (derivative != nullptr) {
            Str255 order;
            derivative->Order()->WriteText(order);
            EXPECT_EQ(order.View(), c.order);
        }
    }
}

TEST_F(BoxContractTest, IntegralWithOneBoundIsIndefinite) {
    NameParser parser;
    Installed<ListParser> parsing(gListParser, &parser);
    // The upper bound is b in both passes, so only the lower list decides: an empty lower gives an
    // integral without bounds, "a" gives one with bounds.
    for (const char* lower : {"", "a"}) {
        InteComp integral(Math("f"), Math("x"), Math("b"), Math(lower));
        std::unique_ptr<ExprNode> tree(integral.ToExpression());
        auto* node = dynamic_cast<IntegrateNode*>(tree.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->HasBounds(), *lower != '\0') << lower;
    }
}

TEST_F(BoxContractTest, EmptyUpperLimitConvertsToNone) {
    NameParser parser;
    Installed<ListParser> parsing(gListParser, &parser);
    // The lower limit i is always present; the upper is null exactly when its list is empty.
    for (bool upper : {false, true}) {
        SumComp sum(Math(upper ? "n" : ""), Math("i"));
        std::unique_ptr<ExprNode> tree(sum.ToExpression());
        auto* big = dynamic_cast<BigOperatorNode*>(tree.get());
        ASSERT_NE(big, nullptr);
        EXPECT_NE(big->Lower(), nullptr);
        EXPECT_EQ(big->Upper() != nullptr, upper);
    }
}

TEST_F(BoxContractTest, PlaceholderIsTheMissingSymbol) {
    MissComp miss;
    std::unique_ptr<ExprNode> tree(miss.ToExpression());
    Str255 text;
    tree->WriteText(text);
    EXPECT_EQ(text.View(), "missing");
    EXPECT_TRUE(miss.IsEqual(MissComp()));
    // A default ParenComp is not equal to the placeholder, so equality goes by box type and not
    // only by content.
    EXPECT_FALSE(miss.IsEqual(ParenComp()));
}

} // namespace

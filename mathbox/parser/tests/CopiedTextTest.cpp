// Every structure copied as text reads back, pasted into an equation and sent to the kernel, as
// the same expression: the tree of a line with the structure in its place and the tree of the
// text the line copies as go to the kernel alike. Each row names the text as well, which is what
// another program reads.

#include "ParseFixture.h"
#include "document/MemoryStream.h"
#include "document/OutBuffer.h"
#include "expr/tests/TreeChecks.h"
#include "mathbox/DerivativeBoxes.h"
#include "mathbox/EquationSetBox.h"
#include "mathbox/MathBoxes.h"
#include "mathbox/MatrixBox.h"
#include "mathbox/PiecewiseBox.h"
#include "mathbox/TableBox.h"
#include "mathbox/tests/BoxText.h"

#include <regex>
#include <vector>

namespace parsetest {
namespace {

void Fill(CompList* list, std::string_view text) {
    list->InsertArrayAt(Glyphs(text), 1);
}

// A 2 x 2 grid of the given kind holding a, b in its first row and c, d in its second.
template <typename Grid>
Grid* Abcd() {
    auto* grid = new Grid(2, 2);
    Fill(grid->GetCell(1, 1), "a");
    Fill(grid->GetCell(2, 1), "b");
    Fill(grid->GetCell(1, 2), "c");
    Fill(grid->GetCell(2, 2), "d");
    return grid;
}

// A superscript holding `inner` inside a parentheses box.
ExpoComp* OrderInParentheses(std::string_view inner) {
    CompArray group;
    group.Add(OwnedComponent(new ParenComp(Glyphs(inner))));
    return new ExpoComp(std::move(group));
}

// The math face's bytes of the arrow and the primes.
constexpr char kArrow[] = "\x9C";
constexpr uint8_t kPrime = 183;
constexpr uint8_t kDoublePrime = 242;

class CopiedTextTest : public ParseTest {
protected:
    // The line's text as a copy writes it.
    static std::string Copied(CompList& list) {
        return boxtest::Written([&](OutBuffer& out) { list.WriteKernelInput(out); });
    }
    // What the kernel is sent for the tree, in its own standard form. A minus sign before a
    // number reads as the product of -1 and the number, which the kernel evaluates to the
    // negative number a structure may send whole.
    static std::string KernelForm(const ExprNode* tree) {
        if (tree == nullptr) return "<none>";
        treecheck::LoopbackLink link;
        tree->PutStandardToLink(link.Get());
        QKEndPacket(link.Get());
        return std::regex_replace(treecheck::LinkExprText(link.Get()),
                                  std::regex(R"(Times\[-1, (\d+)\])"), "-$1");
    }
    std::string Tree(Line& line) {
        ParseFailed = false;
        Parse(line);
        EXPECT_FALSE(ParseFailed);
        return KernelForm(lastTree.get());
    }

    // The names the program knows, as it runs.
    BuiltinNamesScope names;
    InfixListParser parser;
    Installed<ListParser> installed{gListParser, &parser};
};

TEST_F(CopiedTextTest, EveryStructureReadsBackAsTheSameExpression) {
    const auto box = [](Line& l, TextComp* c) { l.List().Append(c); };
    const struct {
        const char* name;
        std::function<void(Line&)> build;
        std::string text;
    } rows[] = {
        // Fractions: brackets where a factor beside one or a power of it would change it.
        {"a fraction", [&](Line& l) { box(l, new FracComp(Glyphs("x"), Glyphs("y"))); }, "x/y"},
        {"a sum over a product",
         [&](Line& l) { box(l, new FracComp(Glyphs("a+b"), Glyphs("2c"))); }, "(a+b)/(2c)"},
        {"a fraction squared",
         [&](Line& l) {
             box(l, new FracComp(Glyphs("x"), Glyphs("y")));
             box(l, new ExpoComp(Glyphs("2")));
         },
         "(x/y)^2"},
        {"one half squared",
         [&](Line& l) {
             box(l, new FracComp(Glyphs("1"), Glyphs("2")));
             box(l, new ExpoComp(Glyphs("2")));
         },
         "(1/2)^2"},
        {"factors beside a fraction",
         [&](Line& l) {
             l.Type("2");
             box(l, new FracComp(Glyphs("x"), Glyphs("y")));
             l.Type("z+c/");
             box(l, new FracComp(Glyphs("x"), Glyphs("y")));
         },
         "2(x/y)z+c/(x/y)"},
        {"a fraction between signs",
         [&](Line& l) {
             l.Type("a=-");
             box(l, new FracComp(Glyphs("x"), Glyphs("y")));
             l.Type("+1");
         },
         "a=-x/y+1"},
        // Powers: the base of a power raised again and an exponent that is no atom bracketed.
        {"a power of a power",
         [&](Line& l) {
             l.Type("x");
             box(l, new ExpoComp(Glyphs("2")));
             box(l, new ExpoComp(Glyphs("3")));
         },
         "(x^2)^3"},
        {"a power in an exponent",
         [&](Line& l) {
             l.Type("x");
             CompArray exponent = Glyphs("2");
             exponent.Add(OwnedComponent(new ExpoComp(Glyphs("3"))));
             box(l, new ExpoComp(std::move(exponent)));
         },
         "x^(2^3)"},
        {"an exponent before a name",
         [&](Line& l) {
             l.Type("x");
             box(l, new ExpoComp(Glyphs("n")));
             l.Type("y");
         },
         "x^n y"},
        {"a negative exponent",
         [&](Line& l) {
             l.Type("x");
             box(l, new ExpoComp(Glyphs("-1")));
         },
         "x^-1"},
        {"a square of parentheses",
         [&](Line& l) {
             box(l, new ParenComp(Glyphs("x+1")));
             box(l, new ExpoComp(Glyphs("2")));
         },
         "(x+1)^2"},
        {"a function squared",
         [&](Line& l) {
             l.Type("sin");
             box(l, new ExpoComp(Glyphs("2")));
             l.Type("x+1");
         },
         "sin(x)^2+1"},
        // Roots.
        {"a root with an index",
         [&](Line& l) {
             box(l, new SqrtComp(Glyphs("x"), Glyphs("n")));
             l.Type("+y");
         },
         "x^(1/n)+y"},
        {"the cube root of 8", [&](Line& l) { box(l, new SqrtComp(Glyphs("8"), Glyphs("3"))); },
         "8^(1/3)"},
        {"a root of a sum squared",
         [&](Line& l) {
             box(l, new SqrtComp(Glyphs("x+1"), Glyphs("n")));
             box(l, new ExpoComp(Glyphs("2")));
         },
         "((x+1)^(1/n))^2"},
        {"a square root after a name",
         [&](Line& l) {
             l.Type("a");
             box(l, new SqrtComp(Glyphs("x"), Glyphs("")));
         },
         "a Sqrt[x]"},
        // Subscripts and derivatives written as scripts.
        {"a subscript", [&](Line& l) { l.Type("x"), box(l, new SubsComp(Glyphs("i-1"))); },
         "Subscript[x, i-1]"},
        {"a subscript squared",
         [&](Line& l) {
             l.Type("x");
             box(l, new SubsComp(Glyphs("1")));
             box(l, new ExpoComp(Glyphs("2")));
         },
         "Subscript[x, 1]^2"},
        {"a logarithm to a base",
         [&](Line& l) {
             l.Type("log");
             box(l, new SubsComp(Glyphs("2")));
             l.Type(" 8");
         },
         "log[2, 8]"},
        {"a prime", [&](Line& l) { l.Type("f"), box(l, new ExpoComp(kPrime)); }, "f\xB7"},
        {"two primes", [&](Line& l) { l.Type("f"), box(l, new ExpoComp(kDoublePrime)); }, "f\xF2"},
        {"a third derivative", [&](Line& l) { l.Type("f"), box(l, OrderInParentheses("3")); },
         "f\xF2\xB7"},
        {"a derivative of order n", [&](Line& l) { l.Type("f"), box(l, OrderInParentheses("n")); },
         "Dt[f, {tyDefaultVar, n}]"},
        // Delimiters, the overbar and the placeholder.
        {"an absolute value", [&](Line& l) { box(l, new AbsVComp(Glyphs("x"))); }, "Abs[x]"},
        {"a determinant", [&](Line& l) { box(l, new AbsVComp(OwnedComponent(Abcd<MatrixBox>()))); },
         "Det[List[{a, b}, {c, d}]]"},
        {"an argument in brackets",
         [&](Line& l) {
             l.Type("f");
             box(l, new BracketComp(Glyphs("x+1")));
         },
         "f[x+1]"},
        {"a conjugate", [&](Line& l) { box(l, new OverComp(Glyphs("z"))); }, "Conjugate[z]"},
        {"a placeholder",
         [&](Line& l) {
             l.Type("2");
             box(l, new MissComp());
         },
         "2 missing"},
        // Integrals, sums, products and limits.
        {"an integral", [&](Line& l) { box(l, new InteComp(Glyphs("f"), Glyphs("x"))); },
         "Integrate[f, x]"},
        {"a definite integral",
         [&](Line& l) { box(l, new InteComp(Glyphs("f"), Glyphs("x"), Glyphs("b"), Glyphs("a"))); },
         "Integrate[f, {x, a, b}]"},
        {"a sum and a term after it",
         [&](Line& l) {
             box(l, new SumComp(Glyphs("n"), Glyphs("k=1")));
             l.Type("2k+1");
         },
         "Sum[2k, {k, 1, n}]+1"},
        {"a sum with a lower limit only",
         [&](Line& l) {
             box(l, new SumComp(Glyphs(""), Glyphs("k")));
             l.Type("k");
         },
         "Sum[k, k]"},
        {"a product of a sum",
         [&](Line& l) {
             box(l, new ProdComp(Glyphs("n"), Glyphs("j=1")));
             box(l, new SumComp(Glyphs("j"), Glyphs("k=1")));
             l.Type("k");
         },
         "Product[Sum[k, {k, 1, j}], {j, 1, n}]"},
        {"a limit",
         [&](Line& l) {
             box(l, new LimitComp(Glyphs(std::string("x") + kArrow + "0")));
             l.Type("f");
         },
         std::string("Limit[f, x") + kArrow + "0]"},
        {"a limit from above",
         [&](Line& l) {
             CompArray approach = Glyphs(std::string("x") + kArrow + "0");
             approach.Add(OwnedComponent(new ExpoComp(Glyphs("+"))));
             box(l, new LimitComp(std::move(approach)));
             l.Type("f");
         },
         std::string("Limit[f, x") + kArrow + "0, Direction->-1]"},
        // Derivatives as fractions.
        {"a derivative",
         [&](Line& l) {
             auto* d = new TotalDerivativeBox();
             Fill(d->GetList(1), "x");
             Fill(d->GetList(3), "f");
             box(l, d);
         },
         "Dt[f, x]"},
        {"a second derivative",
         [&](Line& l) {
             auto* d = new TotalDerivativeBox();
             Fill(d->GetList(1), "x");
             Fill(d->GetList(2), "2");
             Fill(d->GetList(3), "f");
             box(l, d);
         },
         "Dt[f, {x, 2}]"},
        {"a derivative of the factor after it",
         [&](Line& l) {
             auto* d = new TotalDerivativeBox();
             Fill(d->GetList(1), "x");
             box(l, d);
             l.Type("sin x y");
         },
         "Dt[sin x, x] y"},
        {"a partial derivative",
         [&](Line& l) {
             auto* d = new PartialDerivativeBox();
             Fill(d->GetList(1), "x");
             Fill(d->GetList(3), "f");
             box(l, d);
         },
         "D[f, x]"},
        // Grids: lists of rows, which braces write only on a paragraph's line of their own.
        {"a matrix after a relation",
         [&](Line& l) {
             l.Type("A=");
             box(l, Abcd<MatrixBox>());
         },
         "A=List[{a, b}, {c, d}]"},
        {"a table times 2",
         [&](Line& l) {
             l.Type("2");
             box(l, Abcd<TableBox>());
         },
         "2 List[{a, b}, {c, d}]"},
        {"a matrix squared",
         [&](Line& l) {
             box(l, Abcd<MatrixBox>());
             box(l, new ExpoComp(Glyphs("2")));
         },
         "MatrixPower[List[{a, b}, {c, d}], 2]"},
        {"a transposed matrix",
         [&](Line& l) {
             box(l, Abcd<MatrixBox>());
             box(l, new ExpoComp(Glyphs("T")));
         },
         "MatrixPower[List[{a, b}, {c, d}], T]"},
        {"an equation set",
         [&](Line& l) {
             auto* set = new EquationSetBox(2);
             Fill(set->GetCell(1, 1), "x=1");
             Fill(set->GetCell(1, 2), "y=2");
             box(l, set);
         },
         "List[x=1, y=2]"},
        {"a piecewise definition",
         [&](Line& l) {
             auto* split = new PiecewiseBox(3);
             Fill(split->GetCell(1, 1), "-x");
             Fill(split->GetCell(2, 1), "x<0");
             Fill(split->GetCell(1, 2), "x");
             Fill(split->GetCell(2, 2), "x<1");
             Fill(split->GetCell(1, 3), "1");
             Fill(split->GetCell(2, 3), "otherwise");
             box(l, split);
         },
         "If[x<0, -x, If[x<1, x, 1]]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Line line;
        row.build(line);
        const std::string text = Copied(line.List());
        EXPECT_EQ(text, row.text);
        Line back;
        back.Type(text);
        const std::string copied = Tree(line);
        EXPECT_NE(copied, "Error");
        EXPECT_EQ(Tree(back), copied);
    }
}

// A line of thousands of operators or scripts in a row, each taking the rest, is copied whole
// and in time proportional to its length, past a depth that nobody writes by hand.
TEST_F(CopiedTextTest, ALongRowOfOperatorsOrScriptsIsCopiedWhole) {
    const struct {
        const char* name;
        std::function<TextComp*()> make;
        const char* each;
    } rows[] = {
        {"sums", [] { return new SumComp(Glyphs("n"), Glyphs("k")); }, "Sum["},
        {"superscripts", [] { return new ExpoComp(Glyphs("2")); }, "^2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Line line;
        line.Type("x");
        for (int32_t k = 0; k < 8000; ++k)
            line.List().Append(row.make());
        line.Type("y");
        std::vector<uint8_t> bytes(1 << 20);
        MemoryStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        OutBuffer out(memory);
        line.List().WriteKernelInput(out);
        out.Flush();
        const std::string text(bytes.begin(), bytes.begin() + memory.GetPosition());
        size_t count = 0;
        for (size_t at = text.find(row.each); at != std::string::npos;
             at = text.find(row.each, at + 1))
            ++count;
        EXPECT_EQ(count, 8000u);
        EXPECT_NE(text.find('y'), std::string::npos);
    }
}

} // namespace
} // namespace parsetest

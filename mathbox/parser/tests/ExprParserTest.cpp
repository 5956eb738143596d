/*
 * Tests the expression parser through tables: each row's typed text becomes math-face glyphs in a
 * Line, is lexed over positions 1 to End() and parsed, and its tree is compared as the fixture's
 * TreeText. Error rows also check the lexer's error code, the ParseFailed flag, and that the
 * single Error node spans the whole stretch. Further tests cover the nesting limit, source
 * positions, fake boxes, the installed list parser, a box that throws mid-parse, and a box that
 * runs a parse of its own inside the outer one.
 */
#include "ParseFixture.h"

namespace parsetest {
namespace {

// One typed row: the name goes to SCOPED_TRACE, the typed text becomes math-face glyphs, and the
// tree is the expected text in the fixture's Class(child, ...) notation.
struct TypedCase {
    const char* name;
    const char* typed;
    const char* tree;
};

// clang-format off
const TypedCase kTyped[] = {
    {"name",                 "x",              "x"},
    {"sequence",             "a, b, c",        "Seq(a, b, c)"},
    {"list of one",          "{a}",            "List(a)"},
    {"list",                 "{a, b}",         "List(a, b)"},
    {"nested lists",         "{{a}, b}",       "List(List(a), b)"},
    {"rule",                 "a->b",           "Rule(a, b)"},
    {"rules in a sequence",  "a->1, b->2",     "Seq(Rule(a, 1), Rule(b, 2))"},
    {"relation",             "a=b",            "Rel(a, Equal, b)"},
    {"relation chain",       "a=b<c",          "Rel(a, Equal, b, Less, c)"},
    {"or",                   "a or b",         "Or(a, b)"},
    {"or of a relation",     "a or b=c",       "Or(a, Rel(b, Equal, c))"},
    {"or chain",             "a or b or c",    "Or(a, b, c)"},
    {"string",               "\"hi there\"",   "\"hi there\""},
    {"sum",                  "a+b+c",          "Plus(a, b, c)"},
    {"difference",           "a-b",            "Plus(a, Times(-1, b))"},
    {"integer not negated",  "2-3x",           "Plus(2, Times(-1, 3, x))"},
    {"real negated in place","2-1.5x",         "Plus(2, Times(-1.5R, x))"},
    {"two minus are plus",   "a--b",           "Plus(a, b)"},
    {"three minus",          "a---b",          "Plus(a, Times(-1, b))"},
    {"plus then minus",      "a+-b",           "Plus(a, Times(-1, b))"},
    {"plus-minus",           "a\xB1" "b",      "Plus(a, Times(PM, b))"},
    {"leading minus",        "-a b",           "Times(-1, a, b)"},
    {"leading plus",         "+a",             "a"},
    {"leading double minus", "--a",            "a"},
    {"leading plus-minus",   "\xB1" "a",       "Times(PM, a)"},
    {"mod",                  "a mod b",        "Mod(a, b)"},
    {"mod groups left",      "a mod b mod c",  "Mod(Mod(a, b), c)"},
    {"mod over a product",   "a mod b c",      "Mod(a, Times(b, c))"},
    {"mod binds tighter than +", "a+b mod c",  "Plus(a, Mod(b, c))"},
    {"implicit product",     "2x y",           "Times(2, x, y)"},
    {"explicit product",     "a*b*c",          "Times(a, b, c)"},
    // The centred dot an answer draws between numbers reads back as the product it was.
    {"product dot",          "2\x81" "3\x81" "5", "Times(2, 3, 5)"},
    {"quotient",             "a/b",            "Divide(a, b)"},
    {"quotient then factor", "a/b c",          "Times(Divide(a, b), c)"},
    {"quotients left",       "a/b/c",          "Divide(Divide(a, b), c)"},
    {"power",                "a^b",            "Power(a, b)"},
    {"powers group left",    "a^b^c",          "Power(Power(a, b), c)"},
    {"negative exponent",    "a^-b",           "Power(a, Times(-1, b))"},
    {"power binds tighter",  "2a^2",           "Times(2, Power(a, 2))"},
    {"parentheses",          "(a+b)c",         "Times(Paren(Plus(a, b)), c)"},
    {"function without brackets", "sin x y",   "Times(Call(TYSin, x), y)"},
    {"function with brackets","sin[x]",        "Call(TYSin, Bracket(x))"},
    {"function of two",      "f[x, y]",        "Call(f, Bracket(Seq(x, y)))"},
    {"calls nest",           "f[x][y]",        "Call(Call(f, Bracket(x)), Bracket(y))"},
    {"log",                  "log x",          "Call(TYLog, Seq(10, x))"},
    {"log with brackets",    "log[x]",         "Call(TYLog, Seq(10, Bracket(x)))"},
    // A power right after a named function's bracketed argument squares the application;
    // without brackets the argument takes the power.
    {"call squared",         "sin(2)^2",       "Power(Call(TYSin, Paren(2)), 2)"},
    {"bracket call squared", "sin[x]^2",       "Power(Call(TYSin, Bracket(x)), 2)"},
    {"log squared",          "log(x)^2",       "Power(Call(TYLog, Seq(10, Paren(x))), 2)"},
    {"bracket log squared",  "log[x]^2",       "Power(Call(TYLog, Seq(10, Bracket(x))), 2)"},
    {"call to minus y",      "sin(x)^-y",      "Power(Call(TYSin, Paren(x)), Times(-1, y))"},
    {"powers of a call",     "sin(x)^2^3",     "Power(Power(Call(TYSin, Paren(x)), 2), 3)"},
    {"squares summed",       "sin(x)^2+cos(x)^2",
     "Plus(Power(Call(TYSin, Paren(x)), 2), Power(Call(TYCos, Paren(x)), 2))"},
    {"product with a square", "2sin(x)^2 y",   "Times(2, Power(Call(TYSin, Paren(x)), 2), y)"},
    {"square times a call",  "sin(x)^2 cos(x)",
     "Times(Power(Call(TYSin, Paren(x)), 2), Call(TYCos, Paren(x)))"},
    {"own function squared", "f[x]^2",         "Power(Call(f, Bracket(x)), 2)"},
    {"unbracketed argument", "sin x^2",        "Call(TYSin, Power(x, 2))"},
    {"name before parens",   "f(x)^2",         "Times(f, Power(Paren(x), 2))"},
    {"call in parentheses",  "sin(x) y",       "Times(Call(TYSin, Paren(x)), y)"},
    {"factorial",            "n!",             "Factorial(n)"},
    {"factorial of a power", "n^2!",           "Factorial(Power(n, 2))"},
    {"name with digits",     "x2",             "x2"},
    {"number then name",     "2x",             "Times(2, x)"},
    {"two points",           "1.5.3",          "Times(1.5R, 0.3R)"},
    {"nine digits",          "999999999",      "999999999"},
    {"ten digits",           "1000000000",     "'1000000000'"},
    {"short real",           "1.5",            "1.5R"},
    {"ten-character real",   "1.23456789",     "'1.23456789'R"},
    {"blanks and tabs",      " a \t+ b ",      "Plus(a, b)"},
    {"built-in constant",    "Pi x",           "Times(Pi, x)"},
};
// clang-format on

TEST_F(ParseTest, TypedInputGivesItsTree) {
    // Each row goes through Parse(string_view), so it gets a fresh Line and a fresh lexer.
    for (const TypedCase& row : kTyped) {
        SCOPED_TRACE(row.name);
        // SetUp clears the flag only once per test, so it is cleared per row; otherwise one
        // failing row would mark every row after it.
        ParseFailed = false;
        EXPECT_EQ(Parse(row.typed), row.tree) << row.typed;
        // A row can print the expected tree and still flag a failure, as RealBoxTest's failing
        // fraction shows, so the flag is checked separately.
        EXPECT_FALSE(ParseFailed) << row.typed;
    }
}

// An input that must fail, with the ExprLexer constant its lexer must report; the table shows that
// an unknown character wins over a later syntax error ("# )").
struct ErrorCase {
    const char* name;
    const char* typed;
    int32_t code;
};

// clang-format off
const ErrorCase kErrors[] = {
    {"empty stretch",         "",             ExprLexer::kSyntaxError},
    {"blanks only",           "   ",          ExprLexer::kSyntaxError},
    {"rules do not chain",    "a->b->c",      ExprLexer::kSyntaxError},
    {"dangling operator",     "a+",           ExprLexer::kSyntaxError},
    {"unclosed parenthesis",  "(a",           ExprLexer::kSyntaxError},
    {"stray closing bracket", "a]",           ExprLexer::kSyntaxError},
    {"unclosed string",       "\"abc",        ExprLexer::kSyntaxError},
    {"hash",                  "a#b",          ExprLexer::kUnknownCharacter},
    {"semicolon",             "a;",           ExprLexer::kUnknownCharacter},
    {"dollar starts no name", "$a",           ExprLexer::kUnknownCharacter},
    {"lone point",            "a+.",          ExprLexer::kUnknownCharacter},
    {"unknown then syntax",   "# )",          ExprLexer::kUnknownCharacter},
};
// clang-format on

TEST_F(ParseTest, FailuresGiveAnErrorNodeOverTheStretch) {
    // The Line is built here rather than through Parse(string_view) so its End() is at hand for
    // the source check.
    for (const ErrorCase& row : kErrors) {
        SCOPED_TRACE(row.name);
        ParseFailed = false;
        Line line;
        line.Type(row.typed);
        EXPECT_EQ(Parse(line), "Error");
        EXPECT_TRUE(ParseFailed);
        EXPECT_EQ(errorCode, row.code);
        ASSERT_TRUE(lastTree);
        // Sources run from 1 to one past the last glyph: for "a+" that is 1 to 3; for the empty
        // row the count is 0, so both start and end are 1.
        EXPECT_EQ(lastTree->Source().start, 1);
        EXPECT_EQ(lastTree->Source().end, line.End());
    }
}

// Builds n nested parentheses around x.
std::string Nested(int n) {
    // Nested(2) is "((x))": 2n + 1 characters, n levels deep.
    return std::string(static_cast<size_t>(n), '(') + "x" +
           std::string(static_cast<size_t>(n), ')');
}

TEST_F(ParseTest, NestingStopsAtTheStackLimit) {
    // 996 levels still parse and one more runs out of stack, so the limit lies exactly between;
    // the text check only asserts that the innermost Paren(x) is present.
    const std::string deepest = Parse(Nested(996));
    EXPECT_FALSE(ParseFailed);
    EXPECT_EQ(deepest.rfind("Paren(x)", std::string::npos) != std::string::npos, true);
    EXPECT_EQ(Parse(Nested(997)), "Error");
    EXPECT_TRUE(ParseFailed);
    EXPECT_EQ(errorCode, ExprLexer::kStackExhausted);
}

// Half-open sources: in "ab+c" the name ab covers positions 1 and 2 (end 3), and c begins at 4
// after the plus at 3.
TEST_F(ParseTest, SourcesCoverTheTypedPositions) {
    Parse("ab+c");
    const auto& sum = dynamic_cast<const PlusNode&>(*lastTree);
    EXPECT_EQ(sum.FirstChild()->Source().start, 1);
    EXPECT_EQ(sum.FirstChild()->Source().end, 3);
    EXPECT_EQ(sum.FirstChild()->Next()->Source().start, 4);
}

// Box tokens: each fake box converts to a node waiting for its operand.
TEST_F(ParseTest, BoxesJoinTheExpression) {
    // Builds a symbol leaf by name for the fake boxes below; each box converts to a clone of the
    // node it holds.
    const auto sym = [](const char* name) { return SymbolNode::FromName(name); };
    const BuiltLine cases[] = {
        {"superscript box",
         [&](Line& l) { l.Type("x").Box(std::make_unique<PowerNode>(sym("n"))); }, "Power(x, n)"},
        {"superscript on a power",
         [&](Line& l) { l.Type("x^2").Box(std::make_unique<PowerNode>(sym("n"))); },
         "Power(Power(x, 2), n)"},
        {"subscript box",
         [&](Line& l) { l.Type("a").Box(std::make_unique<SubscriptNode>(NodeSource(), sym("i"))); },
         "Sub(a, i)"},
        {"operand box",
         [&](Line& l) { l.Type("2").Box(std::make_unique<DivideNode>(sym("a"), sym("b"))); },
         "Times(2, Divide(a, b))"},
        {"squared function",
         [&](Line& l) {
             // A superscript box between the function name and its unbracketed argument squares
             // the application, not x, unlike typed "sin x^2".
             l.Type("sin")
                 .Box(std::make_unique<PowerNode>(std::make_unique<MachineIntegerNode>(2)))
                 .Type(" x");
         },
         "Power(Call(TYSin, x), 2)"},
        {"call in parentheses with a superscript box",
         [&](Line& l) {
             // A superscript box after a parenthesised call acts as the typed ^2 does in
             // "sin(2)^2".
             l.Type("sin(2)").Box(
                 std::make_unique<PowerNode>(std::make_unique<MachineIntegerNode>(2)));
         },
         "Power(Call(TYSin, Paren(2)), 2)"},
        {"parenthesis box with a superscript box",
         [&](Line& l) {
             // A GroupNode made with true prints as Paren and with false as Bracket; here a
             // parenthesis box is the argument and the superscript box squares the call.
             l.Type("sin")
                 .Box(std::make_unique<GroupNode>(sym("x"), true))
                 .Box(std::make_unique<PowerNode>(std::make_unique<MachineIntegerNode>(2)));
         },
         "Power(Call(TYSin, Paren(x)), 2)"},
        {"bracket box squared",
         [&](Line& l) {
             // A bracket box followed by typed ^2 squares the call, matching "sin[x]^2".
             l.Type("cos").Box(std::make_unique<GroupNode>(sym("x"), false)).Type("^2");
         },
         "Power(Call(TYCos, Bracket(x)), 2)"},
        {"log to a base squared",
         [&](Line& l) {
             // A subscript box right after log supplies the base in place of the 10 that a typed
             // "log x" gets; the typed power then squares the whole call.
             l.Type("log")
                 .Box(std::make_unique<SubscriptNode>(NodeSource(),
                                                      std::make_unique<MachineIntegerNode>(2)))
                 .Type("(x)^2");
         },
         "Power(Call(TYLog, Seq(2, Paren(x))), 2)"},
        {"log to a base",
         [&](Line& l) {
             // Without a power, the base from the subscript box becomes the first element of log's
             // sequence.
             l.Type("log")
                 .Box(std::make_unique<SubscriptNode>(NodeSource(),
                                                      std::make_unique<MachineIntegerNode>(2)))
                 .Type(" x");
         },
         "Call(TYLog, Seq(2, x))"},
        {"mod box",
         [&](Line& l) { l.Type("a").Box(std::make_unique<ModNode>(NodeSource())).Type("b"); },
         "Mod(a, b)"},
        {"parenthesis box",
         [&](Line& l) { l.Type("f").Box(std::make_unique<GroupNode>(sym("y"), false)); },
         "Call(f, Bracket(y))"},
    };
    // Each case is built, parsed and compared, and must leave ParseFailed clear.
    ExpectTrees(cases);
}

// A box holding no node converts to nothing, and the lexer reports that as kUnknownCharacter, not
// as a syntax error.
TEST_F(ParseTest, ABoxWithoutAnExpressionIsAnUnknownCharacter) {
    Line line;
    // The plus is left waiting for an operand when the empty box arrives.
    line.Type("a+").Box(nullptr);
    EXPECT_EQ(Parse(line), "Error");
    EXPECT_EQ(errorCode, ExprLexer::kUnknownCharacter);
}

// Installed points gListParser at the local parser for this scope; a CompList's ToExpression
// parses through it.
TEST_F(ParseTest, ListsParseThroughTheInstalledParser) {
    InfixListParser parser;
    Installed<ListParser> installed(gListParser, &parser);
    Line inner;
    inner.Type("a+b");
    NodePtr tree(inner.List().ToExpression());
    EXPECT_EQ(TreeText(tree.get()), "Plus(a, b)");
    CompList empty;
    // An empty list still converts, to a node that prints as Null rather than Error.
    NodePtr nothing(empty.ToExpression());
    EXPECT_EQ(TreeText(nothing.get()), "Null");
}

// A box that fails while converting, as a failed allocation would.
class ThrowingBox final : public TextComp {
public:
    // None of these tests clone the box, so Clone just answers nullptr.
    OwnedComponent Clone() const override { return nullptr; }
    ExprNode* ToExpression() override { throw std::bad_alloc(); }
};

// The box throws while "(a+b)*(c" is half built with a parenthesis still open; the exception must
// leave Parse, and the lexer must hold no partial result afterwards.
TEST_F(ParseTest, AnExceptionPassesOnAndLeavesNothingBehind) {
    Line line;
    line.Type("(a+b)*(c");
    line.List().Append(new ThrowingBox);
    ExprLexer lexer;
    // The stretch runs from 1 to End(), so the throwing box, appended last, is the final token
    // read.
    lexer.Init(&line.List(), 1, line.End());
    EXPECT_THROW(ExprParser::Parse(lexer), std::bad_alloc);
    EXPECT_FALSE(lexer.result);
}

// A box whose content is a line of its own, parsed while the outer parse is under way.
class NestedLineBox final : public TextComp {
public:
    // The inner line is typed once, at construction; each conversion parses it again.
    explicit NestedLineBox(std::string_view text) { m_line.Type(text); }
    OwnedComponent Clone() const override { return nullptr; }
    // Runs a full parse of the inner list through gListParser while the outer lexer is between
    // tokens, so the two parses must keep separate state; the result is wrapped as a parenthesised
    // group.
    ExprNode* ToExpression() override {
        return new GroupNode(NodePtr(m_line.List().ToExpression()), true);
    }

private:
    // The box's own line, with its own glyph list, separate from the outer line.
    Line m_line;
};

TEST_F(ParseTest, BoxesParseTheirOwnLinesInsideAParse) {
    InfixListParser parser;
    // Without an installed list parser the nested box would have no parser to convert its line.
    Installed<ListParser> installed(gListParser, &parser);
    Line line;
    line.Type("2");
    line.List().Append(new NestedLineBox("a-b"));
    line.Type("+c");
    // The box acts as one parenthesised operand: with 2 before it that gives an implicit product,
    // and the inner minus is rewritten just as at the outer level.
    EXPECT_EQ(Parse(line), "Plus(Times(2, Paren(Plus(a, Times(-1, b)))), c)");
}

} // namespace
} // namespace parsetest

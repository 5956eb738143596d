#include "ParseFixture.h"
#include "mathbox/CharTable.h"

namespace parsetest {
namespace {

// The math-font byte that reads as a character index.
uint8_t MathByteOf(uint8_t index) {
    for (int code = 0; code < 256; ++code)
        if (MathCharIndex[static_cast<size_t>(code)] == index) return static_cast<uint8_t>(code);
    ADD_FAILURE() << "no byte for index " << int(index);
    return 0;
}

TEST_F(ParseTest, UnknownCapitalNamesFollowTheServerRules) {
    FakeSession session;
    EXPECT_EQ(Parse("Abc"), "Abc");
    EXPECT_TRUE(session.host.messages.empty());

    session.restricted = true;
    EXPECT_EQ(Parse("Ab+x"), "Plus(Ab, x)");
    EXPECT_EQ(Parse("Pi"), "Pi");
    EXPECT_TRUE(session.host.messages.empty());
    EXPECT_EQ(Parse("abc"), "abc");

    EXPECT_EQ(Parse("x+Abc"), "Error");
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_NE(session.host.messages[0].find("capital letter or $"), std::string::npos);
}

TEST_F(ParseTest, RestrictedFunctionsAreRefusedOnlyWhileTheRulesApply) {
    FakeSession session;
    session.restrictedRow = LookupBuiltinName("sin");
    EXPECT_EQ(Parse("sin x"), "Call(TYSin, x)");
    session.restricted = true;
    EXPECT_EQ(Parse("sin x"), "Error");
    ASSERT_EQ(session.host.messages.size(), 1u);
    EXPECT_NE(session.host.messages[0].find("restricted function"), std::string::npos);
    EXPECT_EQ(Parse("cos x"), "Call(TYCos, x)");
}

TEST_F(ParseTest, MathFontSignsGiveTheirTokens) {
    struct SignCase {
        const char* name;
        uint8_t code;
        const char* tree;
    };
    // Character indexes of the math font's arrow, relation signs and a Greek letter.
    const SignCase cases[] = {
        {"arrow", 207, "Rule(a, b)"},
        {"less or equal", 178, "Rel(a, LessEqual, b)"},
        {"greater or equal", 179, "Rel(a, GreaterEqual, b)"},
        {"greek letter", 172, "Times(a, alpha, b)"},
    };
    for (const SignCase& row : cases) {
        SCOPED_TRACE(row.name);
        Line line;
        line.Type("a").Code(MathByteOf(row.code)).Type("b");
        EXPECT_EQ(Parse(line), row.tree);
    }
    Line greek;
    greek.Code(MathByteOf(172)).Code(MathByteOf(172));
    EXPECT_EQ(Parse(greek), "Times(alpha, alpha)");
}

// A character of a text face reads as what it shows. The math face's bytes of the same numbers
// are other characters: 0xE9 is e-acute in a text face and the capital pi in the math face.
TEST_F(ParseTest, TextFaceCharactersReadAsTheyShow) {
    const BuiltLine rows[] = {
        {"e-acute twice", [](Line& l) { l.Text("\xE9").Type("+").Text("\xE9"); },
         "Plus(\xE9, \xE9)"},
        {"one name of both faces' letters", [](Line& l) { l.Type("caf").Text("\xE9"); }, "caf\xE9"},
        {"a name going on with a digit", [](Line& l) { l.Text("\xFC").Type("2"); },
         "\xFC"
         "2"},
        {"sharp s squared", [](Line& l) { l.Text("\xDF").Type("^2"); }, "Power(\xDF, 2)"},
        {"n-tilde beside a letter", [](Line& l) { l.Text("\xF1").Type(" x"); }, "Times(\xF1, x)"},
        {"the math face's capital pi", [](Line& l) { l.Code(0xE9).Type("+").Code(0xE9); },
         "Plus(capPi, capPi)"},
        {"the math face's Greek letter between text letters",
         [](Line& l) { l.Text("\xE9").Code(MathByteOf(172)).Text("\xE9"); },
         "Times(\xE9, alpha, \xE9)"},
        // The kernel gets plus-minus for the index the text face shows it at.
        {"a text face's plus-minus", [](Line& l) { l.Type("a").Text("\xB1").Type("b"); },
         "Plus(a, Times(PM, b))"},
        {"the text face's times and division signs",
         [](Line& l) { l.Type("3").Text("\xD7").Type("4").Text("\xF7").Type("x"); },
         "Divide(Times(3, 4), x)"},
    };
    ExpectTrees(rows);

    // The text face's euro shares its index with infinity, its dagger with the capital delta:
    // neither is a character of an expression.
    for (const char* sign : {"\x80", "\x86"}) {
        Line line;
        line.Type("2").Text(sign);
        EXPECT_EQ(Parse(line), "Error") << int(uint8_t(*sign));
        EXPECT_EQ(errorCode, ExprLexer::kUnknownCharacter);
    }
}

TEST_F(ParseTest, AMinusBeforeABoxOrTheEndIsAMinus) {
    Line line;
    line.Type("a-").Box(SymbolNode::FromName("b"));
    EXPECT_EQ(Parse(line), "Plus(a, Times(-1, b))");
    Line stretch;
    stretch.Type("a->b");
    ExprLexer lexer;
    lexer.Init(&stretch.List(), 1, 3); // "a-" only
    EXPECT_EQ(TreeText(ExprParser::Parse(lexer).get()), "Error");
}

// A name longer than the buffer splits into a product of names; a number of any length stays
// one number, so that a long answer read back keeps its value.
TEST_F(ParseTest, LongNamesSplitAtTheBufferSizeAndNumbersNever) {
    Line line;
    line.Type(std::string(4100, 'q'));
    Parse(line);
    const auto* product = dynamic_cast<const TimesNode*>(lastTree.get());
    ASSERT_TRUE(product);
    ASSERT_EQ(product->Count(), 2);
    EXPECT_EQ(product->FirstChild()->Source().end - product->FirstChild()->Source().start, 4095);
    EXPECT_EQ(TreeText(product->FirstChild()->Next()), "qqqqq");

    Line digits;
    digits.Type(std::string(4100, '7'));
    Parse(digits);
    ASSERT_TRUE(lastTree);
    EXPECT_EQ(lastTree->TypeTag(), TypeTag("intN"));
    EXPECT_TRUE(TreeText(lastTree.get()) == "'" + std::string(4100, '7') + "'");

    Line real;
    real.Type("0." + std::string(5000, '3'));
    Parse(real);
    ASSERT_TRUE(lastTree);
    EXPECT_EQ(lastTree->TypeTag(), TypeTag("reaN"));
    EXPECT_TRUE(TreeText(lastTree.get()) == "'0." + std::string(5000, '3') + "'R");
}

} // namespace
} // namespace parsetest

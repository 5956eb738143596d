// Cut, Copy, Copy as Metafile and Paste in the running editor over the application's real
// clipboard, which another program (the test) also writes; the text conversions at the Qt side;
// and links made and edited through their dialog.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/LinkDialog.h"
#include "app/QtClipboardPort.h"
#include "app/TessaryView.h"
#include "app/tests/ShellFixture.h"
#include "document/ClipboardFormat.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/GlyphSource.h"
#include "document/LinkComp.h"
#include "document/MetaPictComp.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "document/TessaryDoc.h"
#include "mathbox/CharTable.h"
#include "mathbox/MathBoxes.h"
#include "mathbox/MathGlyphMap.h"
#include "mathbox/actions/EditActions.h"
#include "platform/Cp1252.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <string>

using namespace shelltest;

namespace {

class ClipboardCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        frame->show();
        QApplication::setActiveWindow(frame);
        view = Activate(frame->ActiveChild());
    }

    TessaryView* Activate(ChildFrame* child) {
        TessaryView* v = child->View();
        v->setFocus();
        QCoreApplication::processEvents();
        Router().UpdateAll();
        return v;
    }
    static QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }
    // A paragraph's characters as text; '?' for anything else.
    static std::string Text(TessaryView* v, int32_t paragraph = 1) {
        return LineText(*v->Page()->GetAt(paragraph)->GetList(1));
    }
    bool Enabled(int32_t id) { return State(id).enabled; }
    void SelectAll() { ASSERT_TRUE(Router().Run(cmd::kSelectAll)); }

    TessaryView* view = nullptr;
};

TEST_F(ClipboardCommandsTest, CopyAndPasteBetweenDocumentsWithUndo) {
    EXPECT_FALSE(Enabled(cmd::kEditCopy));
    EXPECT_FALSE(Enabled(cmd::kEditPaste));
    QTest::keyClicks(view, "x+1");
    SelectAll();
    EXPECT_TRUE(Enabled(cmd::kEditCopy));
    EXPECT_TRUE(Enabled(cmd::kEditCut));
    ASSERT_TRUE(Router().Run(cmd::kEditCopy));
    // Other programs see the text; we keep the private format beside it.
    EXPECT_EQ(Clipboard().text(), QStringLiteral("x+1"));
    ASSERT_NE(Clipboard().mimeData(), nullptr);
    EXPECT_TRUE(Clipboard().mimeData()->hasFormat(clipboard::kPrivateMimeType));

    TessaryView* second = Activate(app->NewDocument());
    ASSERT_NE(second, view);
    EXPECT_FALSE(second->Document().IsModified());
    ASSERT_TRUE(Enabled(cmd::kEditPaste));
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    EXPECT_EQ(Text(second), "x+1x+1");
    EXPECT_TRUE(second->Document().IsModified());
    Router().UpdateAll();
    EXPECT_EQ(Action(cmd::kEditUndo)->text(), QStringLiteral("Undo paste"));
    ASSERT_TRUE(Router().Run(cmd::kEditUndo));
    EXPECT_EQ(Text(second), "x+1");

    // Cut in the second document, paste back in the first.
    SelectAll();
    ASSERT_TRUE(Router().Run(cmd::kEditCut));
    EXPECT_EQ(Text(second), "");
    EXPECT_EQ(Clipboard().text(), QStringLiteral("x+1"));
    view = Activate(frame->Frames().front());
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    EXPECT_EQ(Text(view), "x+1");
}

TEST_F(ClipboardCommandsTest, TextOfAnotherProgramPastesAsParagraphs) {
    QTest::keyClicks(view, "ab");
    SelectAll();
    ASSERT_TRUE(Router().Run(cmd::kEditCopy));
    // Another program takes the clipboard: its text is pasted, not our cache.
    Clipboard().setText(QStringLiteral("caf\u00e9\r\nline two\nthree"));
    Router().UpdateAll();
    ASSERT_TRUE(Enabled(cmd::kEditPaste));
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    ASSERT_EQ(view->Page()->GetCount(), 3);
    EXPECT_EQ(Text(view, 1), "caf\xE9");
    EXPECT_EQ(Text(view, 2), "line two");
    EXPECT_EQ(Text(view, 3), "three");

    // Several paragraphs go out with the platform's line ends.
    SelectAll();
    ASSERT_TRUE(Router().Run(cmd::kEditCopy));
    EXPECT_EQ(Clipboard().text(), QStringLiteral("caf\u00e9\nline two\nthree"));
}

TEST(ClipboardTextTest, LineEndsAndCharactersCrossAtTheQtSide) {
    const struct {
        const char* name;
        std::string program;
        QString platform;
    } both[] = {
        {"one line", "abc", QStringLiteral("abc")},
        {"paragraphs", "a\rb\r", QStringLiteral("a\nb\n")},
        {"code page characters", "\x80 \xE9", QStringLiteral("\u20AC \u00E9")},
    };
    for (const auto& c : both) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipboard::TextToPlatform(c.program), c.platform);
        EXPECT_EQ(clipboard::TextFromPlatform(c.platform).text, c.program);
        EXPECT_TRUE(clipboard::TextFromPlatform(c.platform).symbols.empty());
    }
    EXPECT_EQ(clipboard::TextFromPlatform(QStringLiteral("x\r\ny\rz\nw")).text, "x\ry\rz\rw");
}

// Characters the code page lacks come in as the math face's characters that show them, never as
// a stand-in: each is noted as a symbol, and what no face shows is left out and named.
TEST(ClipboardTextTest, SymbolsOfOtherProgramsComeInAsTheyShow) {
    const clipboard::PlatformText read = clipboard::TextFromPlatform(
        QStringLiteral(u"y+\u03B1\u221E\u2192\u2264 \u65E5\u672C \u00E9"));
    const std::string expected = std::string("y+") + char(MathByteForCharacter(U'\u03B1')) +
                                 char(MathByteForCharacter(U'\u221E')) +
                                 char(MathByteForCharacter(U'\u2192')) +
                                 char(MathByteForCharacter(U'\u2264')) + "  \xE9";
    EXPECT_EQ(read.text, expected);
    ASSERT_EQ(read.symbols.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(read.symbols[i].offset, static_cast<int64_t>(2 + i));
    EXPECT_EQ(read.leftOut, U"\u65E5\u672C");
    EXPECT_EQ(clipboard::TextToPlatform(read.text, read.symbols),
              QStringLiteral(u"y+\u03B1\u221E\u2192\u2264  \u00E9"));
    EXPECT_EQ(clipboard::LeftOutMessage(U"\u65E5\u672C\u65E5"),
              QStringLiteral(u"These characters have no place in a document and were left out: "
                             u"\u65E5 \u672C"));

    // Every character of the Symbols bar comes back as the byte its button types, whether it
    // arrives as the character copied out or as the one drawn.
    for (int32_t id : SymbolsBarOrder()) {
        const uint8_t code = SymbolCode(id);
        for (const char32_t shown : {MathTextCode(code, false), MathGlyphCodes[code]}) {
            SCOPED_TRACE(testing::Message()
                         << "button " << id << " U+" << std::hex << uint32_t(shown));
            const clipboard::PlatformText one =
                clipboard::TextFromPlatform(QString::fromUcs4(&shown, 1));
            if (platform::UnicodeToCp1252(shown)) continue; // the text face holds it
            EXPECT_EQ(one.text, std::string(1, char(code)));
            EXPECT_EQ(one.symbols.size(), 1u);
            EXPECT_TRUE(one.leftOut.empty());
        }
    }
}

// A letter of the code page beyond ASCII, typed or pasted into an equation, takes the plain
// text face, where the kernel's answers show the letters of its names too.
TEST(ClipboardTextTest, LettersBeyondAsciiTakeTheTextFaceInAnEquation) {
    for (int b = 0x80; b < 256; ++b) {
        const auto code = static_cast<uint8_t>(b);
        if (!IsTextFontLetter(code)) continue;
        const std::optional<clipboard::PlacedCharacter> placed =
            clipboard::PlaceCharacter(platform::Cp1252ToUnicode(code), kMathFace);
        EXPECT_EQ(placed, (clipboard::PlacedCharacter{kPlainFace, code})) << b;
    }
}

// Another program's text with symbols pasted into an equation: the symbols in the math face as
// the Symbols bar types them, what no face shows left out with a message naming it; copied
// again, the text reads as it came, less what was left out.
TEST_F(ClipboardCommandsTest, SymbolsOfAnotherProgramPasteAsTheyShow) {
    Clipboard().setText(QStringLiteral(u"y+\u03B1\u221E\u2192\u2264 \u65E5\u672C \u00E9"));
    Router().UpdateAll();
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    const CompList& line = *view->Page()->GetAt(1)->GetList(1);
    const struct {
        int32_t index;
        char32_t symbol; // 0 for a character of the code page
        char code;
    } expected[] = {
        {1, 0, 'y'},       {2, 0, '+'}, {3, U'\u03B1', 0}, {4, U'\u221E', 0}, {5, U'\u2192', 0},
        {6, U'\u2264', 0}, {7, 0, ' '}, {8, 0, ' '},       {9, 0, '\xE9'},
    };
    ASSERT_EQ(line.GetCount(), 9);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.index);
        const TextComp* c = line.GetAt(e.index);
        if (e.symbol != 0) {
            EXPECT_EQ(c->GetStyleId(), kMathFace);
            EXPECT_EQ(c->GetCharCode(), MathByteForCharacter(e.symbol));
            EXPECT_EQ(MathTextCode(static_cast<uint8_t>(c->GetCharCode()), false), e.symbol);
        } else {
            EXPECT_EQ(c->GetCharCode(), static_cast<uint8_t>(e.code));
        }
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(u"left out: \u65E5 \u672C")))
        << messages[0].toStdString();

    SelectAll();
    ASSERT_TRUE(Router().Run(cmd::kEditCopy));
    EXPECT_EQ(Clipboard().text(), QStringLiteral(u"y+\u03B1\u221E\u2192\u2264  \u00E9"));

    // Nothing but characters of no face: nothing to paste, and the message says why.
    messages.clear();
    Clipboard().setText(QStringLiteral(u"\u65E5\u672C"));
    Router().UpdateAll();
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    EXPECT_EQ(line.GetCount(), 9);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral(u"\u65E5 \u672C")));
}

// What another program reads of copied mathematics is what the screen shows: each character of
// the math face as its Unicode character (a letter set slanted as the plain letter), the
// program's text as it is, and a structure as the call that reads back as it (Sum[...]). The
// private format keeps the document's bytes exactly as they were (each case's bytes as the program
// has always written them).
TEST_F(ClipboardCommandsTest, CopiedMathReadsAsShownInThePlatformsText) {
    auto symbols = [&](std::initializer_list<char32_t> shown) {
        for (char32_t glyph : shown)
            ASSERT_TRUE(Router().Run(SymbolCommand(glyph))) << std::hex << uint32_t(glyph);
    };
    auto type = [&](const QString& keys) { TypeKeys(view, keys); };
    auto run = [&](int32_t id) { ASSERT_TRUE(Router().Run(id)) << id; };
    // One paragraph (an equation, as a new document starts) holding a list of characters of the
    // math face, or a box.
    const char* const kEquation = "01000000 03000000 0000 01000000";
    const struct {
        const char* name;
        std::function<void()> build;
        QString shown;
        std::string privateBytes; // hexadecimal
    } cases[] = {
        // alpha, beta and pi show in mathematical italic.
        {"Greek letters",
         [&] {
             symbols({U'\U0001D6FC', U'\U0001D6FD', U'\U0001D70B', U'\u03A3', U'\u03A9'});
         },
         QStringLiteral(u"\u03B1\u03B2\u03C0\u03A3\u03A9"),
         std::string(kEquation) + "6b426863 0c000000 0300 05 ace0b9cebd"},
        {"relations",
         [&] {
             symbols({U'\u2264', U'\u2265', U'\u2260', U'\u2248', U'\u2261', U'\u2208'});
         },
         QStringLiteral(u"\u2264\u2265\u2260\u2248\u2261\u2208"),
         std::string(kEquation) + "6b426863 0d000000 0300 06 b2b3adc5d904"},
        {"arrows and signs",
         [&] {
             symbols({U'\u2192', U'\u21D2', U'\u21D4', U'\u221E', U'\u00B1'});
         },
         QStringLiteral(u"\u2192\u21D2\u21D4\u221E\u00B1"),
         std::string(kEquation) + "6b426863 0c000000 0300 05 cff89bb0b1"},
        {"integral",
         [&] {
             run(cmd::kElementIntegral);
             type(QStringLiteral("x"));
             QTest::keyClick(view, Qt::Key_Right);
             type(QStringLiteral("x"));
         },
         QStringLiteral("Integrate[x, x]"),
         std::string(kEquation) + "65746e49 2c000000 01000000 6b426863 08000000 0300 01 78"
                                  "01000000 6b426863 08000000 0300 01 78 00000000 00000000"},
        {"sum",
         [&] {
             run(cmd::kElementSummation);
             type(QStringLiteral("k=1"));
         },
         QStringLiteral("Sum[, k=1]"),
         std::string(kEquation) +
             "206d7553 1a000000 01000000 6b426863 0a000000 0300 03 6b3d31 00000000"},
        // A product comes from the kernel's answers; its sign shares its byte with a capital
        // lambda in a line.
        {"product",
         [&] {
             ASSERT_TRUE(view->DoAction(MakeAction<CreateObjectAction>(
                 *view, OwnedComponent(new ProdComp()), view->GetSelection())));
             type(QStringLiteral("k=1"));
         },
         QStringLiteral("Product[, k=1]"),
         std::string(kEquation) +
             "646f7250 1a000000 01000000 6b426863 0a000000 0300 03 6b3d31 00000000"},
        {"partial derivative",
         [&] {
             run(cmd::kElementPartialDerivative);
             type(QStringLiteral("x"));
         },
         QStringLiteral("D[, x]"),
         std::string(kEquation) +
             "44726170 1e000000 0000000001000100 00006b426863 08000000 0300 01 78"
             "00000000"},
        {"an equation's letters and signs as typed",
         [&] {
             run(cmd::kParaPlainEquation);
             type(QStringLiteral("x-2*y'"));
         },
         QStringLiteral("x-2*y'"),
         std::string(kEquation) + "6b426863 0d000000 0300 06 782d322a7927"},
        // The text face's byte for one half is the math face's integral.
        {"text, a paragraph break and a symbol",
         [&] {
             run(cmd::kParaTitle + ParaStyle::kParagraph);
             type(QStringLiteral(u"caf\u00E9 \u00BD"));
             QTest::keyClick(view, Qt::Key_Return);
             type(QStringLiteral("x"));
             symbols({U'\U0001D6FC'});
         },
         QStringLiteral(u"caf\u00E9 \u00BD\nx\u03B1"),
         "02000000 03000000 0000 01000000 6b426863 0d000000 0000 06 6361668e2015"
         "03000000 0000 02000000 6b426863 08000000 0000 01 78 6b426863 08000000 0300 01 ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view = Activate(app->NewDocument());
        c.build();
        SelectAll();
        ASSERT_TRUE(Router().Run(cmd::kEditCopy));
        EXPECT_EQ(Clipboard().text(), c.shown);
        EXPECT_EQ(
            Clipboard().mimeData()->data(clipboard::kPrivateMimeType).toHex().toStdString(),
            QByteArray::fromHex(QByteArray::fromStdString(c.privateBytes)).toHex().toStdString());
    }
}

TEST_F(ClipboardCommandsTest, CopyAsMetafileGivesAPictureThatRendersAndPastesBack) {
    // The first document's caret stands in an empty equation.
    QTest::keyClicks(view, "x+y=1");
    SelectAll();
    Router().UpdateAll();
    ASSERT_TRUE(Enabled(cmd::kCopyMetafile));
    ASSERT_TRUE(Router().Run(cmd::kCopyMetafile));
    const QMimeData* mime = Clipboard().mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat(clipboard::kPictureMimeType));
    const QByteArray svg = mime->data(clipboard::kPictureMimeType);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage image(renderer.defaultSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 20) << "the recorded picture shows the formula";
    image.save(OutputPath(QStringLiteral("copied-picture.png")));
    // Copying is no change to the document.
    EXPECT_EQ(Text(view), "x+y=1");

    // Pasted, it is one picture of the picture's own size.
    TessaryView* second = Activate(app->NewDocument());
    ASSERT_TRUE(Router().Run(cmd::kEditPaste));
    const CompList& list = *second->Page()->GetAt(1)->GetList(1);
    ASSERT_EQ(list.GetCount(), 1);
    ASSERT_EQ(list.GetAt(1)->GetTypeTag(), tags::Metafile);
    const auto* picture = static_cast<const MetaPictComp*>(list.GetAt(1));
    EXPECT_GT(picture->GetSize().width, 0);
    EXPECT_GT(list.GetAt(1)->GetWidth(), 10);
}

TEST_F(ClipboardCommandsTest, LinksAreMadeAndEditedThroughTheirDialog) {
    // Cancelled, the Link command inserts nothing.
    ASSERT_TRUE(Enabled(cmd::kElementLink));
    WhenModalOpens(view, [](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    ASSERT_TRUE(Router().Run(cmd::kElementLink));
    EXPECT_EQ(Text(view), "");

    WhenModalOpens(view, [](QWidget* window) {
        auto* dialog = static_cast<LinkDialog*>(window);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Link Properties"));
        EXPECT_EQ(dialog->TargetEdit()->maxLength(), 255);
        dialog->TargetEdit()->setText(QStringLiteral("http://example.org"));
        dialog->ShownEdit()->setText(QStringLiteral("example"));
        dialog->accept();
    });
    ASSERT_TRUE(Router().Run(cmd::kElementLink));
    CompList& list = *view->Page()->GetAt(1)->GetList(1);
    ASSERT_EQ(list.GetCount(), 1);
    ASSERT_EQ(list.GetAt(1)->GetTypeTag(), tags::Link);
    auto* link = static_cast<LinkComp*>(list.GetAt(1));
    EXPECT_EQ(link->GetShownText().ToCString(), "example");
    EXPECT_TRUE(link->IsExternal());
    EXPECT_GT(link->GetWidth(), 0);

    // Editing it through Link Properties marks the document modified; cancelling does not.
    DocRange selected;
    selected.SelectComponent(link);
    view->SetSelection(selected, true);
    Router().UpdateAll();
    ASSERT_TRUE(Enabled(cmd::kLinkProperties));
    const int32_t width = link->GetWidth();
    view->Document().SetModifiedFlag(false);
    WhenModalOpens(view, [](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    ASSERT_TRUE(Router().Run(cmd::kLinkProperties));
    EXPECT_FALSE(view->Document().IsModified());
    WhenModalOpens(view, [](QWidget* window) {
        auto* dialog = static_cast<LinkDialog*>(window);
        EXPECT_EQ(dialog->ShownEdit()->text(), QStringLiteral("example"));
        dialog->ShownEdit()->setText(QStringLiteral("a much longer example"));
        dialog->accept();
    });
    ASSERT_TRUE(Router().Run(cmd::kLinkProperties));
    EXPECT_TRUE(view->Document().IsModified());
    EXPECT_EQ(link->GetShownText().ToCString(), "a much longer example");
    EXPECT_EQ(link->GetTarget().ToCString(), "http://example.org");
    EXPECT_GT(link->GetWidth(), width) << "laid out again";
}

} // namespace

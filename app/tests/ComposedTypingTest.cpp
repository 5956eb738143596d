// Typing through the platform's input method: a dead key and its letter, or a compose sequence,
// arrive as the input method's committed text (what Qt's compose input method sends on the
// window system; an input method framework shows the composition as it goes first), and type
// into the document window and the kernel's query pane as the characters they stand for, in
// every face. Each character goes where pasted text puts it: into the typing face where that
// face shows it, else into the face that does; a character no face shows is named.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/QtClipboardPort.h"
#include "app/TessaryDialogView.h"
#include "app/tests/ShellFixture.h"
#include "document/ClipboardFormat.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/GlyphSource.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "document/TessaryDoc.h"

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace shelltest;

namespace {

// One thing the keyboard and its input method send to the focused window.
struct Stroke {
    enum class Kind { Key, DeadKey, Preedit, Commit };
    Kind kind;
    QString text;
    Qt::Key key = Qt::Key_unknown;
};

// A key that types its text.
Stroke Key(const QString& text) {
    return {Stroke::Kind::Key, text};
}
// A dead key the input method lets through as a key without text.
Stroke Dead(Qt::Key key) {
    return {Stroke::Kind::DeadKey, QString(), key};
}
// The composition under way, as an input method framework shows it.
Stroke Preedit(const QString& text) {
    return {Stroke::Kind::Preedit, text};
}
// The text the input method composed.
Stroke Commit(const QString& text) {
    return {Stroke::Kind::Commit, text};
}

// Sends the strokes where the input method sends them: to the application's focus object.
void Send(const std::vector<Stroke>& strokes) {
    for (const Stroke& stroke : strokes) {
        QObject* focus = QGuiApplication::focusObject();
        ASSERT_NE(focus, nullptr);
        auto* widget = qobject_cast<QWidget*>(focus);
        switch (stroke.kind) {
        case Stroke::Kind::Key:
        case Stroke::Kind::DeadKey:
            ASSERT_NE(widget, nullptr);
            QTest::sendKeyEvent(QTest::Click, widget, stroke.key, stroke.text, Qt::NoModifier);
            break;
        case Stroke::Kind::Preedit: {
            QInputMethodEvent event(stroke.text, {});
            QCoreApplication::sendEvent(focus, &event);
            break;
        }
        case Stroke::Kind::Commit: {
            QInputMethodEvent event;
            event.setCommitString(stroke.text);
            QCoreApplication::sendEvent(focus, &event);
            break;
        }
        }
    }
}

// Each key of a word that types as it is.
std::vector<Stroke> Keys(const QString& word) {
    std::vector<Stroke> strokes;
    for (const QChar c : word)
        strokes.push_back(Key(QString(c)));
    return strokes;
}

std::vector<Stroke> Join(std::initializer_list<std::vector<Stroke>> parts) {
    std::vector<Stroke> all;
    for (const std::vector<Stroke>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The German layout through the compose input method: "Caf", dead acute and e, a blank, dead
// circumflex and a, then dead circumflex and a blank, which gives the circumflex itself.
const std::vector<Stroke> kGermanCafe =
    Join({Keys(QStringLiteral("Caf")),
          {Dead(Qt::Key_Dead_Acute), Commit(QStringLiteral(u"\u00E9")), Key(QStringLiteral(" ")),
           Dead(Qt::Key_Dead_Circumflex), Commit(QStringLiteral(u"\u00E2")),
           Dead(Qt::Key_Dead_Circumflex), Commit(QStringLiteral("^"))}});
const QString kCafe = QStringLiteral(u"Caf\u00E9 \u00E2^");

// What a paragraph's characters read as once copied, as the Copy command writes it.
QString CopiedText(const CompSequence& page) {
    std::vector<TextSymbol> symbols;
    const std::string text = clipboard::EncodeText(page, &symbols);
    return clipboard::TextToPlatform(text, symbols);
}

// The face of each character of a line, one digit each.
std::string Faces(const CompList& line) {
    std::string faces;
    for (int32_t i = 1; i <= line.GetCount(); ++i)
        faces += static_cast<char>('0' + line.GetAt(i)->GetStyleId());
    return faces;
}

class ComposedTypingTest : public FocusedViewTest {
protected:
    // File > New, its view focused, the new paragraph of the style command given and then the
    // text style command given (0 for none).
    void NewDocument(int32_t paragraphStyle, int32_t textStyle = 0) {
        ASSERT_TRUE(Run(cmd::kFileNew));
        view = frame->ActiveChild()->View();
        view->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Run(paragraphStyle));
        if (textStyle != 0) ASSERT_TRUE(Run(textStyle));
    }
    const CompList& Line() { return *Page().GetAt(1)->GetList(1); }
    // Select All and Copy: the clipboard's text.
    QString Copied() {
        EXPECT_TRUE(Run(cmd::kSelectAll));
        EXPECT_TRUE(Run(cmd::kEditCopy));
        return QGuiApplication::clipboard()->text();
    }
};

// The input method asks the focused window whether it takes composed text, and where its caret
// is; without a yes the dead keys are only keys without text.
TEST_F(ComposedTypingTest, TheViewTakesComposedTextAndTellsWhereItsCaretIs) {
    ASSERT_EQ(QGuiApplication::focusObject(), view);
    auto ask = [&] {
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &query);
        EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
        return query.value(Qt::ImCursorRectangle).toRect();
    };
    const QRect before = ask();
    EXPECT_TRUE(view->rect().contains(before.topLeft())) << before.x() << "," << before.y();
    Send(kGermanCafe);
    const QRect after = ask();
    EXPECT_TRUE(view->rect().contains(after.topLeft()));
    EXPECT_GT(after.left(), before.left()) << "the caret moved on with the text";
    EXPECT_EQ(after.top(), before.top());
}

// The same German keys in every face: the letters with accents stay the letters typed, and
// what reads as itself in the math face stays there.
TEST_F(ComposedTypingTest, DeadKeysTypeTheirLettersInEveryFace) {
    const struct {
        const char* name;
        int32_t paragraph;
        int32_t text;
        std::string faces; // of "Café â^", one digit each
    } cases[] = {
        {"Paragraph", cmd::kParaTitle + ParaStyle::kParagraph, 0, "0000000"},
        {"italic", cmd::kParaTitle + ParaStyle::kParagraph, cmd::kTextPlain + 1, "1111111"},
        {"bold", cmd::kParaTitle + ParaStyle::kParagraph, cmd::kTextPlain + 2, "2222222"},
        {"typewriter", cmd::kParaTitle + ParaStyle::kParagraph, cmd::kTextTypewriter, "4444444"},
        {"Title", cmd::kParaTitle, 0, "2222222"},
        {"List Entry", cmd::kParaTitle + ParaStyle::kListEntry, 0, "0000000"},
        {"Source Code", cmd::kParaSourceCode, 0, "4444444"},
        // The accents' letters are no characters of the math face: they take the text face.
        {"Plain Equation", cmd::kParaPlainEquation, 0, "3330303"},
        {"Numbered Equation", cmd::kParaTitle + ParaStyle::kNumberedEquation, 0, "3330303"},
        {"math in a Paragraph", cmd::kParaTitle + ParaStyle::kParagraph, cmd::kTextPlain + 3,
         "3330303"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewDocument(c.paragraph, c.text);
        Send(kGermanCafe);
        EXPECT_EQ(CopiedText(Page()), kCafe);
        EXPECT_EQ(Faces(Line()), c.faces);
    }
    EXPECT_TRUE(messages.empty());
}

// Layouts and input methods as they send their text; each typed into a new Paragraph and into
// a new Plain Equation, where it reads the same.
TEST_F(ComposedTypingTest, LayoutsAndComposeSequencesTypeWhatTheyCompose) {
    const struct {
        const char* name;
        std::vector<Stroke> strokes;
        QString typed;
    } cases[] = {
        {"German, as the compose input method sends it", kGermanCafe, kCafe},
        // An input method framework shows the accent while it waits for the letter.
        {"German, through an input method framework",
         Join({Keys(QStringLiteral("Caf")),
               {Preedit(QStringLiteral(u"\u00B4")), Commit(QStringLiteral(u"\u00E9")),
                Key(QStringLiteral(" ")), Preedit(QStringLiteral("^")),
                Commit(QStringLiteral(u"\u00E2")), Preedit(QStringLiteral("^")),
                Commit(QStringLiteral("^"))}}),
         kCafe},
        // The keys of é, è and ç type at once; the circumflex and the diaeresis are dead.
        {"French",
         Join({Keys(QStringLiteral("for")),
               {Dead(Qt::Key_Dead_Circumflex), Commit(QStringLiteral(u"\u00EA"))},
               Keys(QStringLiteral(u"t na")),
               {Dead(Qt::Key_Dead_Diaeresis), Commit(QStringLiteral(u"\u00EF"))},
               Keys(QStringLiteral(u"ve \u00E9t\u00E9 \u00E7a"))}),
         QStringLiteral(u"for\u00EAt na\u00EFve \u00E9t\u00E9 \u00E7a")},
        // Compose o e, C =, - > and < =: the code page holds the first two, the math face the
        // arrow and the relation.
        {"compose sequences",
         {Commit(QStringLiteral(u"\u0153")), Commit(QStringLiteral(u"\u20AC")),
          Commit(QStringLiteral(u"\u2192")), Commit(QStringLiteral(u"\u2264"))},
         QStringLiteral(u"\u0153\u20AC\u2192\u2264")},
        {"several characters committed at once",
         {Commit(QStringLiteral(u"x\u00D7y"))},
         QStringLiteral(u"x\u00D7y")},
    };
    for (const auto& c : cases) {
        for (const int32_t style :
             {cmd::kParaTitle + ParaStyle::kParagraph, cmd::kParaPlainEquation}) {
            SCOPED_TRACE(
                testing::Message()
                << c.name
                << (style == cmd::kParaPlainEquation ? " in an equation" : " in a paragraph"));
            NewDocument(style);
            Send(c.strokes);
            EXPECT_EQ(Copied(), c.typed);
        }
    }
    EXPECT_TRUE(messages.empty());
}

// é, ü and × typed into an equation are themselves on screen, in the copy and in the file; the
// math face's bytes of the same numbers are other letters, which they were once stored as.
TEST_F(ComposedTypingTest, LettersTypedIntoAnEquationAreStoredAsThemselves) {
    NewDocument(cmd::kParaPlainEquation);
    Send(Join({Keys(QStringLiteral(u"x=\u00E9+\u00FC")),
               {Commit(QStringLiteral(u"\u00D7"))},
               Keys(QStringLiteral("2"))}));
    EXPECT_TRUE(view->grab().save(OutputPath(QStringLiteral("typed-in-an-equation.png"))));
    const QString typed = QStringLiteral(u"x=\u00E9+\u00FC\u00D72");
    EXPECT_EQ(Copied(), typed);
    for (int32_t i = 1; i <= Line().GetCount(); ++i) {
        const TextComp* c = Line().GetAt(i);
        EXPECT_FALSE(
            c->GetStyleId() == kMathFace &&
            (c->GetCharCode() == 0xE9 || c->GetCharCode() == 0xFC || c->GetCharCode() == 0xD7))
            << "a capital Greek letter at " << i;
    }

    // Saved and opened again, the equation reads the same.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("typed.tsy"));
    ASSERT_TRUE(view->Document().OnSaveDocument(path.toStdString()));
    ChildFrame* opened = app->OpenDocument(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(CopiedText(*opened->View()->Page()), typed);
}

// Typed characters go as one typing step, whatever face each took: undo takes them all back,
// redo puts each back in its own face.
TEST_F(ComposedTypingTest, ComposedTextUndoesAndRedoesInOneStep) {
    NewDocument(cmd::kParaPlainEquation);
    Send(kGermanCafe);
    const std::string faces = Faces(Line());
    ASSERT_TRUE(Run(cmd::kEditUndo));
    EXPECT_EQ(Line().GetCount(), 0);
    ASSERT_TRUE(Run(cmd::kEditUndo));
    EXPECT_EQ(CopiedText(Page()), kCafe);
    EXPECT_EQ(Faces(Line()), faces);
}

// A composed character that no face shows types nothing and is named, once, as a paste names
// what it leaves out; what the text holds besides goes in.
TEST_F(ComposedTypingTest, ACharacterNoFaceShowsIsNamed) {
    NewDocument(cmd::kParaTitle + ParaStyle::kParagraph);
    Send({Key(QStringLiteral("a")), Dead(Qt::Key_Dead_Caron),
          Commit(QStringLiteral(u"\u01CE\u65E5\u01CE")), Key(QStringLiteral("b"))});
    EXPECT_EQ(Copied(), QStringLiteral("ab"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              QStringLiteral(u"These characters have no place in a document: \u01CE \u65E5"));
    // A key of a layout with letters outside the code page types alike.
    messages.clear();
    NewDocument(cmd::kParaTitle + ParaStyle::kParagraph);
    Send({Key(QStringLiteral(u"\u0142")), Key(QStringLiteral(u"\u03B1"))});
    EXPECT_EQ(Copied(), QStringLiteral(u"\u03B1"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(u"\u0142")));
}

// The kernel's query pane takes composed text as the document window does.
TEST_F(ComposedTypingTest, TheQueryPaneTakesComposedText) {
    CompSequence content;
    content.Append(std::make_unique<ParaComp>(ParaStyle::kPlainEquation));
    CTessaryDialogView pane;
    pane.resize(300, 120);
    pane.SetContent(content);
    pane.show();
    QApplication::setActiveWindow(&pane);
    pane.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusObject(), &pane);
    Send(kGermanCafe);
    EXPECT_EQ(CopiedText(content), kCafe);
    EXPECT_EQ(Faces(*content.GetAt(1)->GetList(1)), "3330303");
}

} // namespace

// Letters with accents typed into an equation, through the stand-in kernel: the kernel computes
// with the names the screen shows, and its answer shows them again, each character in the face
// that holds it, on screen and in the copied text. A Greek letter of the math face stays the
// one-letter symbol it was.

#include "app/CommandIds.h"
#include "app/tests/KernelAppFixture.h"
#include "document/GlyphSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <string>

namespace {

using namespace kernelapp;

class LettersInNamesTest : public KernelDocumentTest {
protected:
    // A new Plain Equation typed as a keyboard types `typed`, selected whole; the kernel's offer
    // `choice` runs on it. The answer's paragraph, or 0 when none came.
    int32_t Evaluate(const QString& typed, const char* choice) {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        if (Page().GetCount() > 1 || Line(1).GetCount() > 0) QTest::keyClick(view, Qt::Key_Return);
        if (!Run(cmd::kParaPlainEquation)) return 0;
        const int32_t line = Page().GetCount();
        shelltest::TypeKeys(view, typed);
        QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
        const int32_t command = ChoiceId(choice);
        if (command == 0 || !Run(command)) return 0;
        return Page().GetCount() > line ? line + 1 : 0;
    }
    // Paragraph `paragraph` selected and copied with Edit > Copy: the clipboard's text.
    QString Copied(int32_t paragraph) {
        DocRange whole;
        whole.SelectList(&Line(paragraph));
        view->SelectRange(whole);
        if (!Run(cmd::kEditCopy)) return {};
        return QGuiApplication::clipboard()->text();
    }
    // The face of each character of a paragraph, one digit each; '?' for a box.
    std::string Faces(int32_t paragraph) {
        std::string faces;
        const CompList& line = Line(paragraph);
        for (int32_t i = 1; i <= line.GetCount(); ++i) {
            const TextComp* c = line.GetAt(i);
            faces += c->GetTypeTag() == tags::Char ? static_cast<char>('0' + c->GetStyleId()) : '?';
        }
        return faces;
    }
};

TEST_F(LettersInNamesTest, TheKernelComputesWithTheLettersShown) {
    const struct {
        const char* name;
        QString typed;
        QString answer; // copied
        std::string faces;
    } rows[] = {
        {"e-acute", QStringLiteral(u"\u00E9+\u00E9"), QStringLiteral(u"2 \u00E9"), "330"},
        {"u-diaeresis squared", QStringLiteral(u"\u00FC*\u00FC"), QStringLiteral(u"\u00FC^2"),
         "0?"},
        // The math face's byte of a-diaeresis draws the script F.
        {"a-diaeresis", QStringLiteral(u"\u00E4+\u00E4"), QStringLiteral(u"2 \u00E4"), "330"},
        {"sharp s", QStringLiteral(u"\u00DF+2\u00DF"), QStringLiteral(u"3 \u00DF"), "330"},
        {"n-tilde inside a name", QStringLiteral(u"a\u00F1o+a\u00F1o"),
         QStringLiteral(u"2 a\u00F1o"), "33303"},
        {"a name and the math face's capital pi at the same byte",
         QStringLiteral(u"\u00E9-\u03A0+\u00E9"), QStringLiteral(u"-\u03A0 + 2 \u00E9"),
         "33333330"},
        {"alpha, a letter of the math face", QStringLiteral(u"\u03B1+\u03B1"),
         QStringLiteral(u"2 \u03B1"), "333"},
    };
    StartWithDocument();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t answer = Evaluate(row.typed, "Simplify");
        ASSERT_NE(answer, 0) << Status().toStdString();
        EXPECT_EQ(Copied(answer - 1), row.typed);
        EXPECT_EQ(Copied(answer), row.answer);
        EXPECT_EQ(Faces(answer), row.faces);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(child->grab().toImage().save(
        shelltest::OutputPath(QStringLiteral("letters-in-names.png"))));
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
}

} // namespace

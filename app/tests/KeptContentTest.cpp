// What a person writes stays as written through longer editing sessions in a document window:
// a reference whose target was deleted keeps its label on the screen, in copies, in the file
// and after reopening; nesting stops where a file can still hold it; several paragraphs are not
// pasted into a formula's structure; Save As does not write over a file another window holds;
// and the messages of saving and opening name what is wrong.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/DocumentPrinter.h"
#include "app/TessaryView.h"
#include "app/WindowHost.h"
#include "app/tests/ShellFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/DocStream.h"
#include "document/DrawPort.h"
#include "document/GlyphSource.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"
#include "document/RefComp.h"
#include "document/TessaryDoc.h"
#include "mathbox/MathBoxes.h"
#include "mathbox/MatrixBox.h"
#include "mathbox/actions/EditActions.h"
#include "mathbox/actions/UndoSlot.h"
#include "platform/Exceptions.h"
#include "platform/FileFaults.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <string>

using namespace shelltest;

namespace {

class KeptContentTest : public FocusedViewTest {
protected:
    void SetUp() override {
        FocusedViewTest::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    ChildFrame* Child() { return frame->ActiveChild(); }
    void Run(int32_t id) { ASSERT_TRUE(Router().Run(id)) << id; }
    void Type(const char* keys) { QTest::keyClicks(view, keys); }
    void Key(Qt::Key key) { QTest::keyClick(view, key); }
    // The caret in paragraph `paragraph`'s own list before child `index`.
    void PlaceCaret(int32_t paragraph, int32_t index) {
        DocPos pos;
        pos.SetAt(Page().GetAt(paragraph)->GetList(1), index);
        view->SelectPosition(pos);
    }
    void CaretAtEndOf(int32_t paragraph) {
        PlaceCaret(paragraph, Page().GetAt(paragraph)->GetList(1)->GetCount() + 1);
    }
    std::string Path(const char* name) {
        return folder.filePath(QLatin1String(name)).toStdString();
    }
    bool SaveAs(const std::string& path) {
        Child()->Host().askSaveFileName = [path](const std::string&) { return path; };
        return Child()->SaveAs();
    }

    QTemporaryDir folder;
};

// The first reference in a paragraph's list, or null.
RefComp* ReferenceIn(CompSequence& page, int32_t paragraph) {
    return FirstOfKind<RefComp>(*page.GetAt(paragraph)->GetList(1));
}

// Numbered equations x=1, y=2 and z=3, and a paragraph that refers to the second. Joining the
// second onto the first deletes it; a numbered equation made afterwards must not become the
// reference's target, on the screen, in a copy, in the file or after reopening.
TEST_F(KeptContentTest, AReferenceToADeletedEquationKeepsItsLabelEverywhere) {
    Run(cmd::kParaTitle + ParaStyle::kNumberedEquation);
    Type("x=1");
    Key(Qt::Key_Return);
    Type("y=2");
    Key(Qt::Key_Return);
    Type("z=3");
    Key(Qt::Key_Return);
    Run(cmd::kParaTitle + ParaStyle::kParagraph);
    Type("See ");
    ASSERT_EQ(Page().GetCount(), 4);

    // Copy the label of y=2 and paste it after "See ".
    DocRange label;
    label.Set(Page().GetAt(2)->GetList(1), 0, 1);
    view->SelectRange(label);
    Run(cmd::kEditCopy);
    CaretAtEndOf(4);
    Run(cmd::kEditPaste);
    Type(".");
    RefComp* ref = ReferenceIn(Page(), 4);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->ShownLabel(), Str255("(2)"));

    // Backspace at the start of y=2 joins it onto x=1.
    PlaceCaret(2, 1);
    Key(Qt::Key_Backspace);
    ASSERT_EQ(Page().GetCount(), 3);
    // A new numbered equation below z=3; the join's undo is dropped with it.
    CaretAtEndOf(2);
    Key(Qt::Key_Return);
    Type("q=9");
    ASSERT_EQ(Page().GetCount(), 4);
    ASSERT_EQ(Page().GetAt(3)->GetStyle().GetKind(), ParaStyle::kNumberedEquation);
    QCoreApplication::processEvents();

    ref = ReferenceIn(Page(), 4);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Resolve(), nullptr) << "the deleted equation's number went to another";
    EXPECT_EQ(ref->ShownLabel(), Str255("(2)"));
    EXPECT_FALSE(ref->NeedsLayout()) << "what the screen shows is the label laid out";

    // The copied text says what the screen says.
    Run(cmd::kSelectAll);
    Run(cmd::kEditCopy);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("See (2).")))
        << QGuiApplication::clipboard()->text().toStdString();

    // So do the file and the document opened from it.
    const std::string path = Path("refs.tsy");
    ASSERT_TRUE(SaveAs(path));
    EXPECT_EQ(ref->ShownLabel(), Str255("(2)"));
    ASSERT_TRUE(Child()->close());
    QCoreApplication::processEvents();
    ChildFrame* opened = app->OpenDocument(QString::fromStdString(path));
    ASSERT_NE(opened, nullptr);
    CompSequence& reopened = *opened->View()->Page();
    ASSERT_EQ(reopened.GetCount(), 4);
    RefComp* again = ReferenceIn(reopened, 4);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Resolve(), nullptr);
    EXPECT_EQ(again->ShownLabel(), Str255("(2)"));
}

// A 20 by 20 matrix of X+10 is wider than the page: it starts at the left margin, the window
// scrolls sideways to its right bracket, and printing says which page cuts it off instead of
// reporting success.
TEST_F(KeptContentTest, AFormulaWiderThanThePageStaysInReach) {
    auto* matrix = new MatrixBox(20, 20);
    for (int32_t r = 1; r <= 20; ++r)
        for (int32_t c = 1; c <= 20; ++c)
            for (const char ch : {'X', '+', '1', '0'})
                matrix->GetCell(c, r)->Append(RequireGlyph(kMathFace, static_cast<uint8_t>(ch)));
    ASSERT_TRUE(view->DoAction(
        MakeAction<CreateObjectAction>(*view, OwnedComponent(matrix), view->GetSelection())));
    QCoreApplication::processEvents();
    const Rect box = matrix->GetFrame();
    const int32_t column = gDrawPort->GetColumnWidth();
    ASSERT_GT(box.Width(), column) << "the case needs a matrix wider than the column";
    EXPECT_GE(box.left, gDrawPort->GetLeftMargin()) << "no column left of the margin";

    QScrollBar* across = view->horizontalScrollBar();
    EXPECT_GE(across->maximum() + view->viewport()->width(), box.right)
        << "the scroll bar reaches the right bracket";
    // The caret at the matrix's end scrolls it into sight.
    view->SelectPosition(PosAfter(matrix));
    QCoreApplication::processEvents();
    EXPECT_GT(across->value(), 0);
    EXPECT_TRUE(frame->grab().save(OutputPath(QStringLiteral("wide-matrix-scrolled.png"))));
    // A click right of the column lands in the matrix's last column, not at the column's end.
    CompList* last = matrix->GetCell(20, 10);
    DocPos inLast;
    inLast.SetAt(last, 2);
    const Rect cell = inLast.CaretRect();
    ASSERT_GT(cell.left, column);
    const DocPos far = Page().GetAt(1)->PosFromPoint(
        Point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), true);
    EXPECT_EQ(far.GetList(), last);

    // The command line prints the page, says which page cut the formula and fails.
    const std::string path = Path("wide.tsy");
    ASSERT_TRUE(SaveAs(path));
    std::vector<QString> said;
    TessaryApp printing;
    printing.SetMessageSink([&](const QString& text) { said.push_back(text); });
    const QString pdf = folder.filePath(QStringLiteral("wide.pdf"));
    printing.printTo = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    EXPECT_FALSE(printing.InitInstance({"-p", QString::fromStdString(path)}));
    EXPECT_EQ(printing.ExitCode(), 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], CutPagesMessage(QString::fromStdString(path), {1}));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(printing.ExitInstance(), 1);
}

// A fraction command at the innermost numerator of a nest just as deep as a file holds is
// refused with a message; the previous step stays the one to undo, and the document saves and
// opens again whole.
TEST_F(KeptContentTest, NestingStopsWhereAFileCanStillHoldIt) {
    // Fractions in each other's numerators: the paragraph's list, then one list per fraction.
    const int32_t limit = DocStream::kMaxListNesting;
    OwnedComponent nest(new FracComp());
    FracComp* innermost = static_cast<FracComp*>(nest.get());
    for (int32_t depth = 3; depth < limit; ++depth) {
        CompArray numerator;
        numerator.Add(std::move(nest));
        nest = OwnedComponent(new FracComp(std::move(numerator), CompArray()));
    }
    ASSERT_TRUE(view->DoAction(
        MakeAction<CreateObjectAction>(*view, std::move(nest), view->GetSelection())));
    CompList& line = *Page().GetAt(1)->GetList(1);
    ASSERT_EQ(line.NestingDepth(), limit - 1);

    DocPos inside;
    inside.SetAt(innermost->GetList(1), 1);
    view->SelectPosition(inside);
    Run(cmd::kElementFraction);
    EXPECT_EQ(line.NestingDepth(), limit) << "as deep as a file holds";
    EXPECT_TRUE(messages.empty());
    Router().UpdateAll();
    const QString undo = Action(cmd::kEditUndo)->text();

    Run(cmd::kElementFraction);
    EXPECT_EQ(line.NestingDepth(), limit) << "one more is refused";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QString::fromLatin1(kTooDeepMessage));
    Router().UpdateAll();
    EXPECT_EQ(Action(cmd::kEditUndo)->text(), undo);

    const std::string path = Path("deep.tsy");
    ASSERT_TRUE(SaveAs(path));
    EXPECT_EQ(messages.size(), 1u) << "saved without complaint";
    ASSERT_TRUE(Child()->close());
    QCoreApplication::processEvents();
    ChildFrame* opened = app->OpenDocument(QString::fromStdString(path));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->View()->Page()->GetAt(1)->GetList(1)->NestingDepth(), limit);
}

// Text of several lines from another program cannot go into a fraction's numerator: the paste
// is refused with a message and the equation stays whole.
TEST_F(KeptContentTest, SeveralParagraphsAreNotPastedIntoAStructure) {
    Type("A=");
    Run(cmd::kElementFraction);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq"));
    Router().UpdateAll();
    // Offered, so that the person is told why it cannot go there.
    EXPECT_TRUE(State(cmd::kEditPaste).enabled);
    Run(cmd::kEditPaste);
    ASSERT_EQ(Page().GetCount(), 1);
    EXPECT_EQ(LineText(*Page().GetAt(1)->GetList(1)), "A=?");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Several paragraphs cannot be pasted")));

    // One line goes into the numerator; several still split the paragraph between paragraphs.
    QGuiApplication::clipboard()->setText(QStringLiteral("p"));
    Router().UpdateAll();
    Run(cmd::kEditPaste);
    auto* fraction = FirstOfKind<FracComp>(*Page().GetAt(1)->GetList(1));
    ASSERT_NE(fraction, nullptr);
    EXPECT_EQ(LineText(*fraction->GetList(1)), "p");
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq"));
    Router().UpdateAll();
    CaretAtEndOf(1);
    Run(cmd::kEditPaste);
    EXPECT_EQ(Page().GetCount(), 2);
}

// Save As onto the file another window holds is refused, naming that window; the file keeps
// what that window saved.
TEST_F(KeptContentTest, SaveAsDoesNotWriteOverAFileAnotherWindowHolds) {
    Type("x=1");
    const std::string path = Path("deep.tsy");
    ASSERT_TRUE(SaveAs(path));
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();

    ChildFrame* second = app->NewDocument();
    view = second->View();
    Type("y=2");
    messages.clear();
    // Through another spelling of the same path too.
    const std::string other = folder.path().toStdString() + "/./deep.tsy";
    for (const std::string& target : {path, other}) {
        EXPECT_FALSE(SaveAs(target));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  QStringLiteral("\"%1\" is open in the window \"deep.tsy\". Close that window "
                                 "first, or save under another name.")
                      .arg(QString::fromStdString(target)));
        messages.clear();
    }
    EXPECT_TRUE(second->Host().GetPathName().empty());
    EXPECT_TRUE(second->Document().IsModified());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
    saved.close();

    // Another name is saved as ever.
    EXPECT_TRUE(SaveAs(Path("other.tsy")));
    EXPECT_TRUE(messages.empty());
}

// A folder that takes no new file, as a read-only one.
class RefusingFolder final : public platform::FileFaults {
public:
    void Check(platform::FilePoint point, const std::string& path) override {
        if (point == platform::FilePoint::Create)
            throw platform::FileException::FromErrno(EACCES, "open", path);
    }

private:
    Installed<platform::FileFaults> m_installed{platform::gFileFaults, this};
};

// Saving into a folder that cannot be written names the folder, not the file's name or the
// temporary file; opening what is not a document says so rather than "damaged".
TEST_F(KeptContentTest, SavingAndOpeningSayWhatIsWrong) {
    Type("x");
    {
        RefusingFolder refusing;
        EXPECT_FALSE(SaveAs(Path("new doc.tsy")));
    }
    ASSERT_EQ(messages.size(), 1u);
    const QString text = messages[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("Failed to save document"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cannot write in the folder '%1'").arg(folder.path())))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("~"))) << "no temporary name";
    EXPECT_FALSE(text.contains(QStringLiteral("cannot be used")));

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("picture.tsy")), "PNG"));
    QFile notes(QString::fromStdString(Path("notes.tsy")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Shopping list\nbread, milk, paper and pencils for the week\n");
    notes.close();
    for (const char* name : {"picture.tsy", "notes.tsy"}) {
        SCOPED_TRACE(name);
        messages.clear();
        EXPECT_EQ(app->OpenDocument(QString::fromStdString(Path(name))), nullptr);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].endsWith(QString::fromLatin1(CTessaryDoc::kNotADocumentMessage)))
            << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(QStringLiteral("damaged")));
    }
}

// Save As and the exports ask for a name in the document's own folder once it has one.
TEST_F(KeptContentTest, SaveDialogsOpenInTheDocumentsFolder) {
    EXPECT_EQ(Child()->Host().SaveDialogStart("Untitled1.tsy"), QStringLiteral("Untitled1.tsy"));
    ASSERT_TRUE(SaveAs(Path("week.tsy")));
    EXPECT_EQ(Child()->Host().SaveDialogStart("week.tex"),
              QString::fromStdString(Path("week.tex")));
    EXPECT_EQ(Child()->Host().SaveDialogStart("/elsewhere/week.tex"),
              QStringLiteral("/elsewhere/week.tex"));

    // The dialog itself, as the person sees it.
    Child()->Host().askSaveFileName = nullptr;
    QString shown;
    WhenModalOpens(frame, [&shown](QWidget* window) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
            shown = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    EXPECT_FALSE(Child()->SaveAs());
    EXPECT_EQ(shown, QDir(folder.path()).absolutePath());
}

} // namespace

// Documents from someone else, opened as a person opens them: a picture that names files of the
// reader's machine draws none of them (in the window, on paper, in an export's pictures) and
// never waits on a named pipe; a named pipe offered as a document is refused at once; a file
// with damaged records says so on opening, and Save keeps the file unless the person agrees.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/DocumentPrinter.h"
#include "app/TessaryView.h"
#include "app/WindowHost.h"
#include "app/tests/ShellFixture.h"
#include "document/CompSequence.h"
#include "document/MemoryStream.h"
#include "document/MetaPictComp.h"
#include "document/ParaStyle.h"
#include "document/SequenceBody.h"
#include "document/TessaryDoc.h"
#include "testing/PixelCount.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <string>

using namespace shelltest;

namespace {

bool IsRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}
bool IsBlue(QRgb pixel) {
    return qBlue(pixel) > 200 && qRed(pixel) < 80 && qGreen(pixel) < 80;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UntrustedDocumentsTest : public DocumentFolderTest {
protected:
    CompSequence& Sequence(ChildFrame& child) {
        return static_cast<SequenceBody&>(child.Document().GetBody()).GetSequence();
    }
    // Replaces the active document by one paragraph of `style` holding `text`.
    void OneParagraph(int32_t style, const char* text) {
        auto& body = static_cast<SequenceBody&>(Child()->Document().GetBody());
        body.Clear();
        body.AppendNewParagraph(style);
        MemoryStream bytes(text, static_cast<int32_t>(std::strlen(text)));
        Sequence(*Child()).GetAt(1)->ReadPlainText(bytes);
    }
    // Saves the active document as `name`, closes its window and opens the file again, as a
    // person would.
    ChildFrame* SavedAndOpened(const char* name) {
        Child()->View()->TakeBody();
        Child()->Document().SetModifiedFlag(true);
        if (!SaveAs(name)) return nullptr;
        Child()->close();
        QCoreApplication::processEvents();
        messages.clear();
        ChildFrame* opened = app->OpenDocument(Path(name));
        QCoreApplication::processEvents();
        return opened;
    }
};

// A picture of 96 by 48 pixels whose left half names a local red picture (its own file, a
// style sheet that paints its background red, a named pipe) and whose right half is a blue
// picture it carries in a data: URI. Only the blue half may ever be seen.
std::string HostilePicture(const QString& red, const QString& css, const QString& pipe) {
    QImage blue(48, 48, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    blue.save(&png, "PNG");
    const std::string data = "data:image/png;base64," + png.data().toBase64().toStdString();
    return "<?xml-stylesheet type=\"text/css\" href=\"" + css.toStdString() +
           "\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"96\" height=\"48\">"
           "<style>@import url(" +
           css.toStdString() +
           ");</style>"
           "<rect class=\"r\" width=\"48\" height=\"48\" fill=\"white\"/>"
           "<image width=\"48\" height=\"48\" xlink:href=\"" +
           red.toStdString() +
           "\"/>"
           "<image width=\"48\" height=\"48\" xlink:href=\"" +
           pipe.toStdString() +
           "\"/>"
           "<image x=\"48\" width=\"48\" height=\"48\" xlink:href=\"" +
           data + "\"/></svg>";
}

TEST_F(UntrustedDocumentsTest, APictureDrawsPrintsAndExportsOnlyWhatItHolds) {
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(Path("local.png")));
    QFile css(Path("local.css"));
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write(".r { fill: red }");
    css.close();
    // Nothing ever writes to the pipe: a picture that waited on it would hang the test.
    ASSERT_EQ(mkfifo(Path("pipe.png").toLocal8Bit().constData(), 0600), 0);

    const std::string svg = HostilePicture(Path("local.png"), Path("local.css"), Path("pipe.png"));
    OneParagraph(ParaStyle::kParagraph, "A picture: ");
    Sequence(*Child()).GetAt(1)->GetList(1)->Append(
        new MetaPictComp(PictureBytes(svg.begin(), svg.end())));
    ChildFrame* opened = SavedAndOpened("picture.tsy");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();

    // The window.
    const QImage window = opened->View()->viewport()->grab().toImage();
    window.save(OutputPath(QStringLiteral("untrusted-picture-window.png")));
    EXPECT_EQ(testing_pixels::CountPixels(window, IsRed), 0);
    EXPECT_GT(testing_pixels::CountPixels(window, IsBlue), 40 * 40);

    // Paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path("picture.pdf"));
    EXPECT_EQ(PrintDocumentView(*opened->View(), printer), 1);

    // The exports' picture files, LaTeX and HTML.
    QDir exported(Path("exports"));
    ASSERT_TRUE(exported.mkpath(QStringLiteral(".")));
    for (const auto& [command, name] : {std::pair{cmd::kExportLatex, "picture.tex"},
                                        std::pair{cmd::kExportHtml, "picture.htm"}}) {
        SCOPED_TRACE(name);
        const std::string target = exported.filePath(QLatin1String(name)).toStdString();
        opened->Host().askSaveFileName = [target](const std::string&) { return target; };
        opened->RunCommand(command);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(target)));
    }
    const QStringList pictures = exported.entryList({QStringLiteral("*.png")}, QDir::Files);
    EXPECT_EQ(pictures.size(), 2);
    for (const QString& name : pictures) {
        SCOPED_TRACE(name.toStdString());
        const QImage picture(exported.filePath(name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(testing_pixels::CountPixels(picture, IsRed), 0);
        EXPECT_GT(testing_pixels::CountPixels(picture, IsBlue), 500);
    }

    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty()) GTEST_SKIP() << "no Ghostscript to look at the page";
    const QString page = OutputPath(QStringLiteral("untrusted-picture-page.png"));
    QProcess render;
    render.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r96",
                      "-sOutputFile=" + page, Path("picture.pdf")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage paper(page);
    ASSERT_FALSE(paper.isNull());
    EXPECT_EQ(testing_pixels::CountPixels(paper, IsRed), 0);
    EXPECT_GT(testing_pixels::CountPixels(paper, IsBlue), 40 * 40);
}

// A named pipe is no document. Offered to File > Open or to the command line's print, it is
// refused at once with a message that says what it is; nothing waits for a writer (this test
// would hang), no window opens and it joins no list of recent files.
TEST_F(UntrustedDocumentsTest, ANamedPipeIsRefusedAtOnce) {
    const QString pipe = Path("fifo.tsy");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const size_t before = frame->Frames().size();
    messages.clear();
    app->askOpenFileName = [&] { return pipe; };
    Router().Run(cmd::kFileOpen);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Frames().size(), before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to open document")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("it is a named pipe, not a regular file")))
        << messages[0].toStdString();
    EXPECT_FALSE(app->RecentFiles().contains(pipe));

    // The program itself, printing it from the command line.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("suppressions=" TESSARY_SOURCE_DIR "/testing/lsan.supp"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESSARY_PROGRAM), {QStringLiteral("-p"), pipe});
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program waited on the pipe";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("it is a named pipe, not a regular file")))
        << said.toStdString();
}

// One changed byte in a record's tag: the document opens with what could be read and says once
// that parts are left out. Save then asks before it replaces the file, and a No keeps every
// byte of it; Save As under another name asks nothing and leaves the damaged file alone.
TEST_F(UntrustedDocumentsTest, ADamagedRecordIsToldAndSaveKeepsTheFileUnlessAsked) {
    OneParagraph(ParaStyle::kParagraph, "Some text before the equation.");
    auto& body = static_cast<SequenceBody&>(Child()->Document().GetBody());
    body.AppendNewParagraph(ParaStyle::kPlainEquation);
    MemoryStream equation("a+b=c", 5);
    Sequence(*Child()).GetAt(2)->ReadPlainText(equation);
    Child()->View()->TakeBody();
    Child()->Document().SetModifiedFlag(true);
    ASSERT_TRUE(SaveAs("whole.tsy"));
    Child()->close();
    QCoreApplication::processEvents();

    // The last character block's tag, one byte changed: the equation's characters.
    QByteArray bytes = ReadAll(Path("whole.tsy"));
    const qsizetype tag = bytes.lastIndexOf("kBhc");
    ASSERT_GE(tag, 0) << "the character block's tag, stored little-endian";
    bytes[tag] = 'x';
    QFile damaged(Path("damaged.tsy"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();

    messages.clear();
    ChildFrame* opened = app->OpenDocument(Path("damaged.tsy"));
    ASSERT_NE(opened, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(), CTessaryDoc::kPartsLeftOutMessage);
    EXPECT_EQ(Sequence(*opened).GetCount(), 2);

    // An edit, then Save: the question names the file, and No keeps it.
    std::vector<QString> asked;
    bool answer = false;
    opened->Host().askYesNo = [&](const QString& question) {
        asked.push_back(question);
        return answer;
    };
    opened->Document().SetModifiedFlag(true);
    Router().Run(cmd::kFileSave);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("\"damaged.tsy\""))) << asked[0].toStdString();
    EXPECT_EQ(ReadAll(Path("damaged.tsy")), bytes);
    EXPECT_TRUE(opened->Document().IsModified());
    EXPECT_TRUE(opened->windowTitle().endsWith(QLatin1Char('*')))
        << opened->windowTitle().toStdString();

    // Save As another name asks nothing and writes what could be read.
    ASSERT_EQ(Child(), opened);
    ASSERT_TRUE(SaveAs("kept.tsy"));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ReadAll(Path("damaged.tsy")), bytes);
    EXPECT_FALSE(opened->Document().IsModified());
    messages.clear();
    opened->close();
    QCoreApplication::processEvents();
    ASSERT_NE(app->OpenDocument(Path("kept.tsy")), nullptr);
    EXPECT_TRUE(messages.empty());
}

} // namespace

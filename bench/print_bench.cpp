// Printing one long paragraph in the program: a document of a single paragraph of N characters
// (N = 10,200) and one of 4N, each open in the program's window and printed through its print
// path into a PDF file (milliseconds per print, with the pages and the PDF's bytes per page).
// Each page draws only the lines that fall on it, so printing grows with the paragraph: the run
// ends with the 4N print's time over the N print's, which should be near 4 (a page that drew
// the whole paragraph made it near 16).

#include "app/ChildFrame.h"
#include "app/DocumentPrinter.h"
#include "app/MainFrame.h"
#include "app/TessaryApp.h"
#include "bench/ProgramBenchMain.h"
#include "document/CompSequence.h"
#include "document/SequenceBody.h"
#include "document/TessaryDoc.h"
#include "document/tests/FakeHost.h"
#include "document/tests/SequenceFakes.h"
#include "platform/tests/TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int32_t kCharacters = 10200;
const std::string kWords = "the integral of a sum is the sum of the integrals ";

// Saves a document of one Paragraph-style paragraph of `characters` characters.
void SaveParagraph(const std::string& path, int32_t characters) {
    seqfakes::Services services;
    fakes::Host host;
    CTessaryDoc doc{host};
    doc.OnNewDocument();
    CompSequence& sequence = static_cast<SequenceBody&>(doc.GetBody()).GetSequence();
    auto para = std::make_unique<ParaComp>(ParaStyle::kParagraph);
    for (int32_t done = 0; done < characters; done += static_cast<int32_t>(kWords.size()))
        fakes::AppendChars(*para->GetList(1), kWords);
    sequence.Clear();
    sequence.Append(std::move(para));
    if (!doc.OnSaveDocument(path)) std::abort();
}

// The program with one document per size open in its window.
struct Program {
    Program() {
        if (!app.InitInstance({})) std::abort();
        for (int32_t times : {1, 4}) {
            const std::string path = dir.File("paragraph-" + std::to_string(times) + ".tsy");
            SaveParagraph(path, kCharacters * times);
            ChildFrame* child = app.OpenDocument(QString::fromStdString(path));
            if (child == nullptr) std::abort();
            windows[times] = child;
        }
        QApplication::processEvents();
    }

    platform::testing::TempDir dir;
    TessaryApp app;
    std::map<int32_t, ChildFrame*> windows;
};

std::unique_ptr<Program> gProgram;

Program& Opened() {
    if (!gProgram) gProgram = std::make_unique<Program>();
    return *gProgram;
}

void PrintParagraph(benchmark::State& state, int32_t times) {
    Program& program = Opened();
    ChildFrame* child = program.windows.at(times);
    const std::string pdf = program.dir.File("printed-" + std::to_string(times) + ".pdf");
    int32_t pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        pages = PrintDocumentView(*child->View(), printer);
        if (pages == 0) state.SkipWithError("the document was not printed");
    }
    state.counters["characters"] = kCharacters * times;
    state.counters["pages"] = pages;
    state.counters["PDF bytes/page"] =
        pages > 0 ? double(QFileInfo(QString::fromStdString(pdf)).size()) / pages : 0;
}

BENCHMARK_CAPTURE(PrintParagraph, n, 1)
    ->Name("N/paragraph printed")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(PrintParagraph, four_n, 4)
    ->Name("4N/paragraph printed")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return tessary::bench::runProgramBenchmarks(argc, argv, "4N", "N", {}, [] {
        if (gProgram) gProgram->app.ExitInstance();
        gProgram.reset();
    });
}

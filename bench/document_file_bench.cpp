// Saving and opening a 500-page document (2,500 paragraphs of about 400 characters in changing
// faces) through the document class, and, for scale, copying the same file with cp. A save
// packs the document into one block, writes it to a temporary file, syncs it to the disk,
// renames it into place and syncs the folder; cp does not sync. Saving and opening should each
// reach 100 MB/s. The files go to the temporary folder: TMPDIR=/dev/shm runs the same work in
// memory, which shows what the disk's two syncs add to a save.
//
// The first save after opening, beside a later save of the same document, at 2,500 and 25,000
// paragraphs: the run ends with the first save's time over the later one's at each size, and
// the first save's counter "kept MB" is the memory the document holds after it that it did not
// hold before (a save should keep nothing).

#include "bench/PeerRatio.h"
#include "bench/Resident.h"
#include "bench/SampleDocument.h"
#include "document/SequenceBody.h"
#include "document/TessaryDoc.h"
#include "document/tests/DocFiles.h"
#include "document/tests/FakeHost.h"
#include "document/tests/SequenceFakes.h"
#include "platform/tests/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int32_t kParagraphs = 500 * sample::kParagraphsPerPage;

struct Fixture {
    Fixture() {
        doc.OnNewDocument();
        sample::Fill(static_cast<SequenceBody&>(doc.GetBody()).GetSequence(), kParagraphs);
        path = dir.File("five hundred pages.tsy");
        if (!doc.OnSaveDocument(path)) std::abort();
        size = static_cast<int64_t>(std::filesystem::file_size(path));
    }

    seqfakes::Services services;
    platform::testing::TempDir dir;
    fakes::Host host;
    CTessaryDoc doc{host};
    std::string path;
    int64_t size = 0;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SaveDocument(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        if (!f.doc.OnSaveDocument(f.path)) state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * f.size);
    state.counters["file MB"] = static_cast<double>(f.size) / 1e6;
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening makes a new document, as the application does; closing the last one is not timed.
void BM_OpenDocument(benchmark::State& state) {
    Fixture& f = Shared();
    fakes::Host host;
    for (auto _ : state) {
        auto doc = std::make_unique<CTessaryDoc>(host);
        if (!doc->OnOpenDocument(f.path)) state.SkipWithError("open failed");
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// A saved document of `paragraphs` paragraphs, made once per size.
const std::string& SavedDocument(int32_t paragraphs) {
    static platform::testing::TempDir dir;
    static std::map<int32_t, std::string> paths;
    std::string& path = paths[paragraphs];
    if (path.empty()) {
        path = dir.File(std::to_string(paragraphs) + " paragraphs.tsy");
        sample::Save(path, paragraphs);
    }
    return path;
}

// Opens the document afresh (not timed), saves it `before` times (not timed), then times one
// more save.
void SaveAfterOpening(benchmark::State& state, int before) {
    const std::string& path = SavedDocument(static_cast<int32_t>(state.range(0)));
    const std::string copy = path + ".saved";
    seqfakes::Services services;
    fakes::Host host;
    double kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CTessaryDoc>(host);
        if (!doc->OnOpenDocument(path)) state.SkipWithError("open failed");
        for (int k = 0; k < before; ++k)
            if (!doc->OnSaveDocument(copy)) state.SkipWithError("save failed");
        const double opened = tessary::bench::ResidentMB();
        state.ResumeTiming();
        if (!doc->OnSaveDocument(copy)) state.SkipWithError("save failed");
        state.PauseTiming();
        kept += tessary::bench::ResidentMB() - opened;
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["kept MB"] = kept / static_cast<double>(state.iterations());
}

void BM_FirstSave(benchmark::State& state) {
    SaveAfterOpening(state, 0);
}
void BM_LaterSave(benchmark::State& state) {
    SaveAfterOpening(state, 1);
}
BENCHMARK(BM_FirstSave)
    ->Name("first save/paragraphs")
    ->Arg(2500)
    ->Arg(25000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LaterSave)
    ->Name("later save/paragraphs")
    ->Arg(2500)
    ->Arg(25000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CopyWithCp(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string command = "cp '" + f.path + "' '" + f.dir.File("copy.tsy") + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.SetBytesProcessed(state.iterations() * f.size);
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return tessary::bench::runWithPeerRatios(argc, argv, "first save", "later save");
}

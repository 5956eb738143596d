// Filtra loaded as a program loads it: files of every depth and header version read pixel by
// pixel, the smoothing's values at the edges and inside, and damaged or truncated files refused.

#include "filtra/filtra.h"

#include "BmpFiles.h"
#include "LoadedLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using imaging::testing::BmpLayout;
using imaging::testing::LoadedLibrary;
using imaging::testing::makeBmp;
using imaging::testing::put32;

// The library must stay the first member. Members are initialised in declaration order, so each
// IMAGING_BIND below runs only after FILTRA_LIBRARY has been loaded.
struct Filtra {
    LoadedLibrary library{FILTRA_LIBRARY};
    decltype(&FLT_Init) init = IMAGING_BIND(library, FLT_Init);
    decltype(&FLT_Dispose) dispose = IMAGING_BIND(library, FLT_Dispose);
    decltype(&FLT_GetRect) getRect = IMAGING_BIND(library, FLT_GetRect);
    decltype(&FLT_GetPixel) getPixel = IMAGING_BIND(library, FLT_GetPixel);
    decltype(&FLT_Convolution) convolution = IMAGING_BIND(library, FLT_Convolution);
};

// Each test holds at most one image and one file on disk. load() replaces both, so loops can call
// it again and again, and TearDown frees whatever is left.
class FiltraTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed ASSERT. The last image is disposed of here and the
    // temporary file removed, so no test leaves either behind.
    void TearDown() override {
        if (image) filtra.dispose(image);
        std::filesystem::remove(path);
    }
    // Loads bytes through a file, as FLT_Init only takes a file name.
    FLT_IMAGE load(const std::vector<uint8_t>& bytes) {
        imaging::testing::writeFile(path, bytes);
        // The previous image is disposed of before the next init, so the loops in the tests hold
        // at most one image at a time.
        if (image) filtra.dispose(image);
        // A refused file makes init answer null. image then becomes null, which TearDown and the
        // next load skip.
        image = filtra.init(path.c_str());
        return image;
    }

    Filtra filtra;
    FLT_IMAGE image = nullptr;
    // The process id in the name keeps test processes running side by side from writing the same
    // file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("filtra-test-" + std::to_string(getpid()) + ".bmp"))
                           .string();
};

// A 3 x 2 picture of distinct colours, and how each depth and header writes it.
constexpr COLORREF kPicture[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                     {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 255)}};

// makeBmp writes layout with value(x, y) at each pixel. depthCases fills expected afterwards, so
// the initialiser lists leave it empty.
struct DepthCase {
    const char* name;
    BmpLayout layout;
    std::function<uint32_t(int, int)> value; // what the file holds at (x, y)
    COLORREF expected[2][3];
};

// The table lists kPicture row by row, so index y * 3 + x names the colour at (x, y). For example,
// (2, 1) gives index 5, which is magenta, kPicture[1][2].
const std::vector<COLORREF> kTable = {RGB(255, 0, 0),     RGB(0, 255, 0), RGB(0, 0, 255),
                                      RGB(255, 255, 255), RGB(0, 0, 0),   RGB(255, 0, 255)};

// This is the 8- and 4-bit pixel value that points into kTable.
uint32_t indexOf(int x, int y) {
    return uint32_t(y * 3 + x);
}

// kPicture holds only channel values 0 and 255. These pack to the all-zero and all-one patterns of
// any field width, so every depth, 16-bit ones too, is expected to read back exactly kPicture.
std::vector<DepthCase> depthCases() {
    const auto picture = [](int x, int y) { return kPicture[y][x]; };
    // 5-5-5 keeps the top five bits of each channel, red highest. 255 >> 3 = 31 fills the field
    // and 0 leaves it empty.
    const auto pack555 = [](int x, int y) {
        const COLORREF c = kPicture[y][x];
        return uint32_t((GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 | GetBValue(c) >> 3);
    };
    const auto pack565 = [](int x, int y) {
        const COLORREF c = kPicture[y][x];
        // In 5-6-5, green has six bits (255 >> 2 = 63) and red starts at bit 11.
        return uint32_t((GetRValue(c) >> 3) << 11 | (GetGValue(c) >> 2) << 5 | GetBValue(c) >> 3);
    };
    const auto pack888 = [](int x, int y) {
        const COLORREF c = kPicture[y][x];
        // Red is in bits 16 to 23, so a 32-bit value is laid out as blue, green, red from the low
        // byte up.
        return uint32_t(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    };
    // Alpha high, then blue, green, red: a layout only the masks can explain.
    const auto packAbgr = [](int x, int y) { return uint32_t(0xFF000000 | kPicture[y][x]); };
    // The fields are positional: width 3, height 2, 32 bits, bottom-up, a 124-byte header that
    // carries the masks, bit fields, no colours-used count, no table, then the red, green and blue
    // masks.
    const BmpLayout bitfields32{
        3, 2, 32, false, 124, BI_BITFIELDS, 0, {}, {0x0000FF, 0x00FF00, 0xFF0000}};
    // The order matters, because the resizes below pick cases by index.
    std::vector<DepthCase> cases = {
        {"24 bits", {3, 2, 24}, picture, {}},
        {"24 bits top-down", {3, 2, 24, true}, picture, {}},
        {"24 bits, header 52", {3, 2, 24, false, 52}, picture, {}},
        {"24 bits, header 56", {3, 2, 24, false, 56}, picture, {}},
        {"24 bits, header 108", {3, 2, 24, false, 108}, picture, {}},
        {"24 bits, header 124", {3, 2, 24, false, 124}, picture, {}},
        {"24 bits, header 12", {3, 2, 24, false, 12}, picture, {}},
        {"8 bits", {3, 2, 8, false, 40, BI_RGB, 0, kTable}, indexOf, {}},
        {"8 bits, 6 colours used", {3, 2, 8, false, 40, BI_RGB, 6, kTable}, indexOf, {}},
        {"8 bits top-down", {3, 2, 8, true, 40, BI_RGB, 6, kTable}, indexOf, {}},
        {"8 bits, header 12", {3, 2, 8, false, 12, BI_RGB, 0, kTable}, indexOf, {}},
        {"4 bits", {3, 2, 4, false, 40, BI_RGB, 0, kTable}, indexOf, {}},
        {"16 bits, 5-5-5", {3, 2, 16}, pack555, {}},
        {"16 bits, 5-6-5 masks",
         {3, 2, 16, false, 40, BI_BITFIELDS, 0, {}, {0xF800, 0x07E0, 0x1F}},
         pack565,
         {}},
        {"32 bits", {3, 2, 32}, pack888, {}},
        {"32 bits, masks in header 124", bitfields32, packAbgr, {}},
    };
    // Index 7 is "8 bits" with a colours-used count of 0. A zero count stands for the full 2^8
    // entries, so the table is padded to 256.
    cases[7].layout.table.resize(256);
    // Index 10 is "8 bits, header 12", which has no colours-used field, so it too needs the full
    // 256 entries.
    cases[10].layout.table.resize(256);
    // Index 11 is "4 bits", whose full table is 2^4 = 16 entries.
    cases[11].layout.table.resize(16);
    for (DepthCase& c : cases)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                c.expected[y][x] = kPicture[y][x];
    return cases;
}

TEST_F(FiltraTest, ReadsEveryDepthAndHeaderPixelByPixel) {
    for (const DepthCase& c : depthCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(load(makeBmp(c.layout, c.value)), nullptr);
        // The rectangle is preset to -1 so that a field getRect leaves unwritten cannot pass for
        // 0.
        RECT rect{-1, -1, -1, -1};
        // For a 3 x 2 picture getRect reports right 3 and bottom 2. The loops below read up to
        // those coordinates too.
        filtra.getRect(image, &rect);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 3);
        EXPECT_EQ(rect.bottom, 2);
        for (int y = 0; y <= 2; ++y) {
            for (int x = 0; x <= 3; ++x) {
                // The extra column on the right and the extra row at the bottom are black.
                const COLORREF expected = x < 3 && y < 2 ? c.expected[y][x] : 0;
                EXPECT_EQ(filtra.getPixel(image, x, y), expected) << x << "," << y;
            }
        }
        // These are points just past each edge, plus the most negative x. Each must answer 0 like
        // any other outside point.
        for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT32_MIN, 0}})
            EXPECT_EQ(filtra.getPixel(image, x, y), 0u) << x << "," << y;
    }
}

TEST_F(FiltraTest, ReadsOneBitPixelsMostSignificantFirst) {
    // 10 pixels wide, so a row spans two bytes and is padded to four.
    const BmpLayout layout{10, 2, 1, false, 40, BI_RGB, 0, {RGB(10, 20, 30), RGB(200, 210, 220)}};
    // (x + y) % 3 moves the set bits one place per row, so each row checks different bit positions
    // within its two bytes.
    ASSERT_NE(load(makeBmp(layout, [](int x, int y) { return uint32_t((x + y) % 3 == 0); })),
              nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(filtra.getPixel(image, x, y),
                      (x + y) % 3 == 0 ? RGB(200, 210, 220) : RGB(10, 20, 30))
                << x << "," << y;
}

TEST_F(FiltraTest, StretchesMaskedChannelsToEightBits) {
    // 5-6-5: half of each channel's range, and its full value.
    const BmpLayout layout{2, 1, 16, false, 40, BI_BITFIELDS, 0, {}, {0xF800, 0x07E0, 0x001F}};
    // Pixel 0 holds half of each field: 16 of 31, 32 of 63 and 16 of 31. Pixel 1 sets every bit.
    ASSERT_NE(load(makeBmp(layout,
                           [](int x, int) { return x ? 0xFFFFu : (16u << 11 | 32u << 5 | 16u); })),
              nullptr);
    // The top bits are repeated into the low ones. Red gives 16 << 3 | 16 >> 2 = 128 + 4 = 132,
    // and green gives 32 << 2 | 32 >> 4 = 128 + 2 = 130.
    EXPECT_EQ(filtra.getPixel(image, 0, 0), RGB(132, 130, 132));
    EXPECT_EQ(filtra.getPixel(image, 1, 0), RGB(255, 255, 255));
}

TEST_F(FiltraTest, AnIndexPastTheColourTableIsBlack) {
    // The colours-used count is 2, so index 200 lies past the table.
    const BmpLayout layout{3, 1, 8, false, 40, BI_RGB, 2, {RGB(1, 2, 3), RGB(4, 5, 6)}};
    ASSERT_NE(load(makeBmp(layout, [](int x, int) { return uint32_t(x == 2 ? 200 : x); })),
              nullptr);
    EXPECT_EQ(filtra.getPixel(image, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(filtra.getPixel(image, 1, 0), RGB(4, 5, 6));
    EXPECT_EQ(filtra.getPixel(image, 2, 0), 0u);
}

TEST_F(FiltraTest, SmoothsInsideAndReadsPlainlyAtTheEdges) {
    // 4 x 4 of white: inside, a flat 255 comes out 252; next to the black extra column and row
    // the weights of the black neighbours are missing.
    ASSERT_NE(load(makeBmp({4, 4, 24}, [](int, int) { return RGB(255, 255, 255); })), nullptr);
    // The weights are 7 for each corner, 28 for each edge and 114 for the centre, 254 in all. 255
    // × 254 / 257 = 252.02, which truncates to 252.
    EXPECT_EQ(filtra.convolution(image, 2, 2), RGB(252, 252, 252));
    // (7 x 255 + 28 x 510 + 114 x 255) / 257 = 175
    EXPECT_EQ(filtra.convolution(image, 3, 3), RGB(175, 175, 175));
    // These points lie on the picture's edge or on the black extra column and row. There the
    // result is the plain pixel, which is black at x or y = 4.
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 2}, {2, 0}, {4, 2}, {2, 4}, {4, 4}})
        EXPECT_EQ(filtra.convolution(image, x, y), filtra.getPixel(image, x, y)) << x << "," << y;
    // Points beyond the extra column and row answer 0.
    for (const auto& [x, y] : {std::pair{-1, 1}, {1, -1}, {5, 1}, {1, 5}})
        EXPECT_EQ(filtra.convolution(image, x, y), 0u) << x << "," << y;
}

TEST_F(FiltraTest, WeighsCentreEdgesAndCornersPerChannel) {
    // One red dot at (2, 2) of a black 5 x 5, one blue dot at (2, 1): each channel on its own.
    ASSERT_NE(load(makeBmp({5, 5, 24},
                           [](int x, int y) {
                               if (x == 2 && y == 2) return RGB(100, 0, 0);
                               if (x == 2 && y == 1) return RGB(0, 0, 200);
                               return RGB(0, 0, 0);
                           })),
              nullptr);
    // At (2, 2) the red dot is the centre (114) and the blue dot is an edge neighbour (28). Each
    // channel is divided by 257 on its own and truncated.
    EXPECT_EQ(filtra.convolution(image, 2, 2), RGB(114 * 100 / 257, 0, 28 * 200 / 257));
    // At (3, 2) red is an edge neighbour (28) and blue a corner (7).
    EXPECT_EQ(filtra.convolution(image, 3, 2), RGB(28 * 100 / 257, 0, 7 * 200 / 257));
    // At (3, 3) the blue dot is two rows away, so only red's corner weight remains.
    EXPECT_EQ(filtra.convolution(image, 3, 3), RGB(7 * 100 / 257, 0, 0));
    EXPECT_EQ(filtra.convolution(image, 2, 1), RGB(28 * 100 / 257, 0, 114 * 200 / 257));
}

TEST_F(FiltraTest, SmoothsTheInteriorPixelOfATwoByTwoImage) {
    // (1, 1) is inside: its right and lower neighbours are the black extra column and row.
    ASSERT_NE(load(makeBmp({2, 2, 24},
                           [](int x, int y) {
                               static constexpr COLORREF picture[2][2] = {
                                   {RGB(40, 0, 0), RGB(0, 80, 0)},
                                   {RGB(0, 0, 120), RGB(200, 200, 200)}};
                               return picture[y][x];
                           })),
              nullptr);
    // red: corner (0,0) 40, centre 200; green: edge (1,0) 80, centre 200; blue: edge (0,1)
    // 120, centre 200.
    EXPECT_EQ(
        filtra.convolution(image, 1, 1),
        RGB((7 * 40 + 114 * 200) / 257, (28 * 80 + 114 * 200) / 257, (28 * 120 + 114 * 200) / 257));
    // (0, 1) and (1, 0) lie on the edge, so they come back unsmoothed.
    EXPECT_EQ(filtra.convolution(image, 0, 1), RGB(0, 0, 120));
    EXPECT_EQ(filtra.convolution(image, 1, 0), RGB(0, 80, 0));
}

TEST_F(FiltraTest, EveryFunctionToleratesANullImage) {
    EXPECT_EQ(filtra.init(nullptr), nullptr);
    filtra.dispose(nullptr);
    RECT rect{1, 2, 3, 4};
    filtra.getRect(nullptr, &rect);
    // getRect on a null image zeroes the rectangle rather than leaving it unchanged.
    EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
    EXPECT_EQ(filtra.getPixel(nullptr, 0, 0), 0u);
    EXPECT_EQ(filtra.convolution(nullptr, 1, 1), 0u);
    ASSERT_NE(load(makeBmp({1, 1, 24}, [](int, int) { return RGB(9, 9, 9); })), nullptr);
    // A real image is loaded first so that only the null rectangle is being tested.
    filtra.getRect(image, nullptr);
}

// A good 8-bit 4 x 3 file, damaged one way per case.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// The file is an 8-bit 4 x 3 image with a 40-byte header and a 256-entry table. The rows start at
// 14 + 40 + 1024 = 1078, and each row is 4 bytes, so the file ends at 1090.
std::vector<uint8_t> goodFile() {
    BmpLayout layout{4, 3, 8, false, 40, BI_RGB, 0, kTable};
    layout.table.resize(256);
    return makeBmp(layout, [](int x, int y) { return uint32_t((x + y) % 6); });
}

// The offsets follow the file and info headers. 10 is the pixel offset, 14 the header size, 18 the
// width, 22 the height, 28 the bit count (16 bits), 30 the compression, 34 the image size and 46
// the colours used.
std::vector<Damage> damages() {
    const auto set32 = [](std::size_t at, uint32_t value) {
        return [=](std::vector<uint8_t>& bytes) { put32(bytes, at, value); };
    };
    const auto set16 = [](std::size_t at, uint32_t value) {
        return [=](std::vector<uint8_t>& bytes) { imaging::testing::put16(bytes, at, value); };
    };
    return {
        {"no BM", [](std::vector<uint8_t>& b) { b[0] = 'M'; }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"only the file header", [](std::vector<uint8_t>& b) { b.resize(14); }},
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(40); }},
        {"header size 41", set32(14, 41)},
        {"header size 64", set32(14, 64)},
        {"header size huge", set32(14, 0xFFFFFFF0)},
        {"run-length 8", set32(30, BI_RLE8)},
        {"run-length 4", set32(30, BI_RLE4)},
        {"embedded picture", set32(30, 4)},
        {"bit fields on 8 bits", set32(30, BI_BITFIELDS)},
        {"2 bits per pixel", set16(28, 2)},
        {"64 bits per pixel", set16(28, 64)},
        {"0 bits per pixel", set16(28, 0)},
        {"more colours used than 8 bits index", set32(46, 257)},
        {"colours used past the file", set32(46, 0xFFFFFFFF)},
        {"width 0", set32(18, 0)},
        {"negative width", set32(18, uint32_t(-4))},
        {"height 0", set32(22, 0)},
        {"most negative height", set32(22, 0x80000000)},
        {"width beyond 65535", set32(18, 70000)},
        {"too many pixels",
         [](std::vector<uint8_t>& b) {
             // 60000 × 60000 is 3.6 × 10^9 pixels. Each side is below 65535, so only the product
             // is too large.
             put32(b, 18, 60000);
             put32(b, 22, 60000);
         }},
        {"rows beyond the file", set32(22, 4)},
        {"pixel offset past the end", set32(10, 0x7FFFFFFF)},
        {"pixel offset inside the colour table", set32(10, 54 + 100)},
        {"pixel offset inside the header", set32(10, 20)},
        {"last row cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    };
}

TEST_F(FiltraTest, RefusesDamagedAndTruncatedFiles) {
    // The undamaged file must load first, so each refusal below comes from its damage alone.
    ASSERT_NE(load(goodFile()), nullptr);
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        // Each case starts from a fresh copy, so no two damages combine.
        std::vector<uint8_t> bytes = goodFile();
        damage.apply(bytes);
        EXPECT_EQ(load(bytes), nullptr);
    }
}

TEST_F(FiltraTest, TakesTheRowsFromTheFileNotTheHeadersImageSize) {
    // An image size of 0 and one too small both leave the rows to the file's length.
    for (uint32_t imageSize : {0u, 4u}) {
        std::vector<uint8_t> bytes = goodFile();
        // Offset 34 is the header's image-size field.
        put32(bytes, 34, imageSize);
        ASSERT_NE(load(bytes), nullptr) << imageSize;
        // (3 + 2) % 6 = 5, so the last pixel of the bottom row must be kTable[5], read from the
        // rows in the file.
        EXPECT_EQ(filtra.getPixel(image, 3, 2), kTable[5]);
    }
}

TEST_F(FiltraTest, RefusesWhatCannotBeRead) {
    EXPECT_EQ(filtra.init("/nonexistent/filtra.bmp"), nullptr);
    // A directory exists but is not a file to read.
    EXPECT_EQ(filtra.init(std::filesystem::temp_directory_path().c_str()), nullptr);
}

// A named pipe with no writer would block a reader for ever; it must be answered at once. The
// pipe is opened by nobody else, so a loader that waited for a writer would hang this test.
TEST_F(FiltraTest, RefusesANamedPipeAtOnceAndUnread) {
    const std::string pipe = (std::filesystem::path(::testing::TempDir()) /
                              ("filtra-" + std::to_string(getpid()) + ".bmp"))
                                 .string();
    // A pipe left by an earlier run would make mkfifo fail.
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(filtra.init(pipe.c_str()), nullptr);
    // /dev/null is not a regular file and reads as empty, so it is refused as well.
    EXPECT_EQ(filtra.init("/dev/null"), nullptr);
    std::filesystem::remove(pipe);
}

} // namespace

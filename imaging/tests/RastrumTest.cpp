// Rastrum loaded as a program loads it, beside our platform stand-in: the pass-through without
// a surface, the surface's life, drawing pixel by pixel, palettes for given histograms, blits
// and bitmaps copied in.

#include "rastrum/rastrum.h"

#include "BmpFiles.h"
#include "LoadedLibrary.h"
#include "gdi/gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

using imaging::testing::BmpLayout;
using imaging::testing::LoadedLibrary;
using imaging::testing::makeBmp;
using Picture = std::vector<std::string>;
using Palette = std::vector<COLORREF>;

// The platform-named calls are bound from the Rastrum library itself. That way the tests reach its
// versions rather than the gdi:: ones. The library is the first member so it is loaded before any
// bind.
struct Rastrum {
    LoadedLibrary library{RASTRUM_LIBRARY};
    decltype(&RSM_Init) init = IMAGING_BIND(library, RSM_Init);
    decltype(&RSM_Dispose) dispose = IMAGING_BIND(library, RSM_Dispose);
    decltype(&RSM_CanGetPixel) canGetPixel = IMAGING_BIND(library, RSM_CanGetPixel);
    decltype(&RSM_Erase) erase = IMAGING_BIND(library, RSM_Erase);
    decltype(&CreatePen) createPen = IMAGING_BIND(library, CreatePen);
    decltype(&CreateSolidBrush) createSolidBrush = IMAGING_BIND(library, CreateSolidBrush);
    decltype(&MoveToEx) moveToEx = IMAGING_BIND(library, MoveToEx);
    decltype(&LineTo) lineTo = IMAGING_BIND(library, LineTo);
    decltype(&Polyline) polyline = IMAGING_BIND(library, Polyline);
    decltype(&Polygon) polygon = IMAGING_BIND(library, Polygon);
    decltype(&SetPixel) setPixel = IMAGING_BIND(library, SetPixel);
    decltype(&GetPixel) getPixel = IMAGING_BIND(library, GetPixel);
    decltype(&RSM_GetPalette) getPalette = IMAGING_BIND(library, RSM_GetPalette);
    decltype(&RSM_Blt) blt = IMAGING_BIND(library, RSM_Blt);
    decltype(&RSM_ScaleBlt) scaleBlt = IMAGING_BIND(library, RSM_ScaleBlt);
    decltype(&RSM_LoadDIB) loadDib = IMAGING_BIND(library, RSM_LoadDIB);
};

// Drawing colour of every surface() surface and background of its device.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The eight fixed colours every palette starts with.
const Palette kFixed = {RGB(0, 0, 0),     RGB(252, 0, 0),   RGB(0, 252, 0),   RGB(0, 0, 252),
                        RGB(252, 252, 0), RGB(0, 252, 252), RGB(252, 0, 252), RGB(252, 252, 252)};

// Joins two palettes, so an expected palette can be written as kFixed plus the boxes' colours.
Palette operator+(Palette head, const Palette& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class RastrumTest : public ::testing::Test {
protected:
    // The surface is disposed of first. Then every device and every object recorded by own() is
    // deleted, whatever the test did.
    void TearDown() override {
        rsm.dispose();
        for (HDC dc : dcs)
            gdi::DeleteDC(dc);
        for (HGDIOBJ object : objects)
            gdi::DeleteObject(object);
    }
    // numColors -1 asks for a true-colour device. background is what a new surface is filled with.
    HDC makeDc(int width, int height, int numColors = -1, COLORREF background = kWhite) {
        dcs.push_back(gdi::CreateImageDC(width, height, numColors, background));
        return dcs.back();
    }
    // Records the handle for TearDown and hands it back, so a call can be wrapped in place.
    HGDIOBJ own(HGDIOBJ object) {
        objects.push_back(object);
        return object;
    }
    // A surface over (0, 0)-(width - 1, height - 1) on a white true-colour device, drawing in
    // black, readable with GetPixel.
    void surface(int width, int height) {
        // The device is always 16 x 16. Only the rectangle sets the surface's size.
        dc = makeDc(16, 16);
        const RECT rect{0, 0, width - 1, height - 1};
        ASSERT_TRUE(rsm.init(&rect, dc));
        // With a surface, CreatePen sets the drawing colour. The returned pen still belongs to the
        // caller, so it is owned here.
        own(rsm.createPen(PS_SOLID, 1, kBlack));
        // Without the read flag, GetPixel would read the device instead of the surface.
        rsm.canGetPixel(1);
    }
    // The surface's pixels: '#' black, '.' white, '?' anything else.
    Picture picture(int width, int height) {
        Picture rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                // The read flag set by surface() makes these reads come from the surface.
                const COLORREF c = rsm.getPixel(dc, x, y);
                row += c == kBlack ? '#' : c == kWhite ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // A null handle gives an empty palette. Tests use that to mean that no palette was made.
    Palette palette(HPALETTE handle) {
        Palette colours;
        if (!handle) return colours;
        own(handle);
        // A first call with no buffer answers the number of entries, which sizes the vector for
        // the second call.
        std::vector<PALETTEENTRY> entries(gdi::GetPaletteEntries(handle, 0, 0, nullptr));
        gdi::GetPaletteEntries(handle, 0, unsigned(entries.size()), entries.data());
        for (const PALETTEENTRY& e : entries)
            colours.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
        return colours;
    }

    Rastrum rsm;
    HDC dc = nullptr;
    std::vector<HDC> dcs;
    std::vector<HGDIOBJ> objects;
};

// Without a surface every platform-named call is the platform's own: the same calls made
// through Rastrum and straight to the platform leave the same pixels and answers.
TEST_F(RastrumTest, WithoutASurfaceEveryDrawingCallIsThePlatformsOwn) {
    // The two devices are identical. One is drawn on through Rastrum, the other straight through
    // gdi::.
    HDC through = makeDc(12, 10), direct = makeDc(12, 10);
    gdi::SelectObject(through, own(rsm.createPen(PS_SOLID, 1, RGB(200, 0, 0))));
    gdi::SelectObject(direct, own(gdi::CreatePen(PS_SOLID, 1, RGB(200, 0, 0))));
    gdi::SelectObject(through, own(rsm.createSolidBrush(RGB(0, 0, 150))));
    gdi::SelectObject(direct, own(gdi::CreateSolidBrush(RGB(0, 0, 150))));
    const POINT line[] = {{0, 9}, {5, 2}, {11, 9}};
    const POINT shape[] = {{2, 2}, {9, 3}, {6, 8}};
    POINT previousThrough{-1, -1}, previousDirect{-1, -1};
    EXPECT_EQ(rsm.moveToEx(through, 1, 1, nullptr), gdi::MoveToEx(direct, 1, 1, nullptr));
    EXPECT_EQ(rsm.lineTo(through, 10, 4), gdi::LineTo(direct, 10, 4));
    EXPECT_EQ(rsm.moveToEx(through, 0, 0, &previousThrough),
              gdi::MoveToEx(direct, 0, 0, &previousDirect));
    EXPECT_EQ(previousThrough.x, previousDirect.x);
    EXPECT_EQ(previousThrough.y, previousDirect.y);
    EXPECT_EQ(rsm.polygon(through, shape, 3), gdi::Polygon(direct, shape, 3));
    EXPECT_EQ(rsm.polyline(through, line, 3), gdi::Polyline(direct, line, 3));
    EXPECT_EQ(rsm.setPixel(through, 11, 0, RGB(1, 2, 3)),
              gdi::SetPixel(direct, 11, 0, RGB(1, 2, 3)));
    // x = 12 lies just outside a 12-wide device, so both calls must answer the same out-of-range
    // value.
    EXPECT_EQ(rsm.setPixel(through, 12, 0, RGB(1, 2, 3)),
              gdi::SetPixel(direct, 12, 0, RGB(1, 2, 3)));
    EXPECT_EQ(rsm.getPixel(through, 11, 0), RGB(1, 2, 3));
    EXPECT_EQ(rsm.getPixel(through, -1, 0), CLR_INVALID);
    EXPECT_EQ(gdi::ImageOf(through), gdi::ImageOf(direct));
    // A fresh device differs from the drawn ones, so the equality above shows real drawing rather
    // than two untouched devices.
    EXPECT_NE(gdi::ImageOf(through), gdi::ImageOf(makeDc(12, 10)));
    // With no surface there is no quantiser, so no palette is made and blt copies nothing (checked
    // again below).
    EXPECT_EQ(rsm.getPalette(RSM_ADD_SURFACE), nullptr);
    EXPECT_EQ(rsm.blt(through, 0), nullptr);
    EXPECT_EQ(gdi::ImageOf(through), gdi::ImageOf(direct));
}

TEST_F(RastrumTest, ASurfaceCoversItsInclusiveRectangleInTheDevicesBackground) {
    // The device is 4 x 4 and green. The surface lies elsewhere, over x 10 to 13 and y 20 to 22.
    dc = makeDc(4, 4, -1, RGB(0, 128, 0));
    const RECT rect{10, 20, 13, 22};
    ASSERT_TRUE(rsm.init(&rect, dc));
    // Until the read flag is set GetPixel reads the device.
    EXPECT_EQ(rsm.getPixel(dc, 10, 20), CLR_INVALID);
    // The answer is the previous setting, which is off.
    EXPECT_EQ(rsm.canGetPixel(1), 0);
    for (const auto& [x, y] : {std::pair{10, 20}, {13, 20}, {10, 22}, {13, 22}})
        EXPECT_EQ(rsm.getPixel(dc, x, y), RGB(0, 128, 0)) << x << "," << y;
    // One step past each edge, the surface answers 0 rather than the device's CLR_INVALID.
    for (const auto& [x, y] : {std::pair{9, 20}, {14, 20}, {10, 19}, {10, 23}})
        EXPECT_EQ(rsm.getPixel(dc, x, y), 0u) << x << "," << y;
    rsm.erase(RGB(1, 2, 3));
    EXPECT_EQ(rsm.getPixel(dc, 13, 22), RGB(1, 2, 3));
    // Clearing the flag sends GetPixel back to the device, whose (0, 0) is its green background.
    EXPECT_EQ(rsm.canGetPixel(0), 1);
    EXPECT_EQ(rsm.getPixel(dc, 0, 0), RGB(0, 128, 0)); // the device's own pixel
    // Disposing clears the read flag.
    rsm.canGetPixel(1);
    rsm.dispose();
    EXPECT_EQ(rsm.canGetPixel(0), 0);
}

TEST_F(RastrumTest, InitReplacesTheEarlierSurface) {
    // Under the leak checker the first surface must have been freed.
    surface(4, 3);
    // The second surface takes its background from this blue device, not from the first one.
    HDC blue = makeDc(2, 2, -1, RGB(0, 0, 255));
    const RECT rect{100, 100, 101, 101};
    ASSERT_TRUE(rsm.init(&rect, blue));
    // The read flag set by surface() survives the new init.
    EXPECT_EQ(rsm.getPixel(blue, 100, 100), RGB(0, 0, 255));
    // The device's own (0, 0) is blue, so 0 shows that the new surface, not the device, answered.
    EXPECT_EQ(rsm.getPixel(blue, 0, 0), 0u);
}

TEST_F(RastrumTest, InitRefusesRectanglesItCannotHoldAndLeavesNoSurface) {
    // "wider than 32768" is 32769 columns wide. "more than 2^26 pixels" is 8193 × 8193, just over
    // 8192 × 8192 = 2^26.
    const struct {
        const char* name;
        RECT rect;
    } cases[] = {
        {"width 0", {0, 0, -1, 0}},
        {"right left of left", {5, 0, 3, 0}},
        {"height 0", {0, 0, 0, -1}},
        {"wider than 32768", {0, 0, 32768, 0}},
        {"the whole 32-bit range", {INT32_MIN, 0, INT32_MAX, 0}},
        {"more than 2^26 pixels", {0, 0, 8192, 8192}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh surface each time checks that a refused init leaves none behind.
        surface(2, 2);
        EXPECT_FALSE(rsm.init(&c.rect, dc));
        // No surface: SetPixel is the platform's, which answers the colour it set.
        EXPECT_EQ(rsm.setPixel(dc, 0, 0, RGB(7, 7, 7)), RGB(7, 7, 7));
    }
    // This is exactly 32768 columns, the widest allowed, on a negative left edge.
    const RECT widest{-5, 7, 32762, 7};
    EXPECT_TRUE(rsm.init(&widest, dc));
    // A null rectangle or a null device is refused too.
    EXPECT_FALSE(rsm.init(nullptr, dc));
    EXPECT_FALSE(rsm.init(&widest, nullptr));
}

TEST_F(RastrumTest, SetPixelAnswersThePreviousColour) {
    surface(3, 3);
    // The first answer is white, the device background the surface was filled with.
    EXPECT_EQ(rsm.setPixel(dc, 1, 1, RGB(10, 20, 30)), kWhite);
    EXPECT_EQ(rsm.setPixel(dc, 1, 1, RGB(40, 50, 60)), RGB(10, 20, 30));
    EXPECT_EQ(rsm.getPixel(dc, 1, 1), RGB(40, 50, 60));
    // x = 3 is just past a 3-wide surface.
    EXPECT_EQ(rsm.setPixel(dc, 3, 1, RGB(1, 1, 1)), 0u);
    EXPECT_EQ(rsm.setPixel(dc, INT_MIN, INT_MAX, RGB(1, 1, 1)), 0u);
    // The top byte of a colour reference is not a colour.
    rsm.setPixel(dc, 0, 0, 0x01000000 | RGB(5, 6, 7));
    EXPECT_EQ(rsm.getPixel(dc, 0, 0), RGB(5, 6, 7));
}

struct LineCase {
    const char* name;
    POINT from, to;
    Picture expected;
};

TEST_F(RastrumTest, LinesSetEveryPixelFromEndToEnd) {
    // Clipping keeps only (0, 0) to (5, 5) of a line along the diagonal of the 8 x 6 surface.
    const Picture diagonal = {"#.......", ".#......", "..#.....",
                              "...#....", "....#...", ".....#.."};
    // Shallow lines cover five columns and three rows, so each row gets two pixels. Both ends are
    // drawn, whichever way the line runs.
    const LineCase cases[] = {
        {"shallow",
         {1, 1},
         {6, 3},
         {"........", ".##.....", "...##...", ".....##.", "........", "........"}},
        {"shallow, drawn upwards",
         {6, 3},
         {1, 1},
         {"........", ".##.....", "...##...", ".....##.", "........", "........"}},
        {"steep",
         {2, 0},
         {3, 5},
         {"..#.....", "..#.....", "..#.....", "...#....", "...#....", "...#...."}},
        {"vertical",
         {4, 1},
         {4, 4},
         {"........", "....#...", "....#...", "....#...", "....#...", "........"}},
        {"along the row, rightwards: the right end left out",
         {1, 2},
         {5, 2},
         {"........", "........", ".####...", "........", "........", "........"}},
        {"along the row, leftwards",
         {5, 2},
         {1, 2},
         {"........", "........", ".####...", "........", "........", "........"}},
        {"clipped at both ends", {-3, -3}, {10, 10}, diagonal},
        {"from far outside",
         {-100000, 2},
         {100000, 3},
         {"........", "........", "........", "########", "........", "........"}},
        {"across the whole 32-bit range", {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, diagonal},
    };
    // surface() replaces the previous surface, so each case starts from an all-white one.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface(8, 6);
        rsm.moveToEx(dc, c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(rsm.lineTo(dc, c.to.x, c.to.y));
        EXPECT_EQ(picture(8, 6), c.expected);
    }
}

TEST_F(RastrumTest, LineToKeepsTheCurrentPointUnlessItRunsLeftAlongTheRow) {
    const struct {
        POINT from, to, after;
    } cases[] = {
        {{0, 0}, {3, 5}, {0, 0}},
        {{1, 2}, {5, 2}, {1, 2}},
        {{5, 2}, {1, 2}, {1, 2}},
    };
    // A MoveToEx to (0, 0) reads back the current point that lineTo left.
    for (const auto& c : cases) {
        surface(8, 6);
        rsm.moveToEx(dc, c.from.x, c.from.y, nullptr);
        rsm.lineTo(dc, c.to.x, c.to.y);
        POINT current{-1, -1};
        rsm.moveToEx(dc, 0, 0, &current);
        EXPECT_EQ(current.x, c.after.x);
        EXPECT_EQ(current.y, c.after.y);
    }
}

TEST_F(RastrumTest, PolylineDrawsBothEndsOfEveryLine) {
    surface(8, 6);
    const POINT points[] = {{0, 0}, {3, 0}, {3, 3}};
    // The first segment runs along row 0, yet (3, 0) is drawn. Polyline keeps both ends even where
    // LineTo leaves the right end out.
    EXPECT_EQ(rsm.polyline(dc, points, 3), 1);
    EXPECT_EQ(picture(8, 6),
              (Picture{"####....", "...#....", "...#....", "...#....", "........", "........"}));
}

struct PolygonCase {
    const char* name;
    std::vector<POINT> points;
    Picture expected;
};

TEST_F(RastrumTest, PolygonsFillEachRowUpToTheRightEdge) {
    const Picture full(6, "########");
    const Picture empty(6, "........");
    // In the rectangle, columns 1 to 4 and rows 1 to 3 are filled: column 5 and row 4, the right
    // and bottom edges, are left out. The corner cases check that far-off coordinates still fill
    // the whole surface.
    const PolygonCase cases[] = {
        {"rectangle",
         {{1, 1}, {5, 1}, {5, 4}, {1, 4}},
         {"........", ".####...", ".####...", ".####...", "........", "........"}},
        {"triangle",
         {{0, 0}, {6, 0}, {0, 6}},
         {"######..", "#####...", "####....", "###.....", "##......", "#......."}},
        {"corners beyond 16-bit coordinates",
         {{-40000, -40000}, {40000, -40000}, {0, 40000}},
         full},
        {"corners at the ends of the 32-bit range",
         {{INT32_MIN, INT32_MIN},
          {INT32_MAX, INT32_MIN},
          {INT32_MAX, INT32_MAX},
          {INT32_MIN, INT32_MAX}},
         full},
        {"wholly below", {{20, 20}, {30, 20}, {25, 30}}, empty},
        {"flat", {{0, 2}, {7, 2}}, empty},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface(8, 6);
        // Polygon answers 1 even when nothing lands on the surface.
        EXPECT_EQ(rsm.polygon(dc, c.points.data(), int(c.points.size())), 1);
        EXPECT_EQ(picture(8, 6), c.expected);
    }
    // A second polygon starts from a clean span table.
    surface(8, 6);
    const POINT wide[] = {{0, 0}, {8, 0}, {8, 2}, {0, 2}};
    const POINT narrow[] = {{3, 0}, {4, 0}, {4, 1}, {3, 1}};
    rsm.polygon(dc, wide, 4);
    // The new pen makes white the drawing colour, which Polygon fills with.
    own(rsm.createPen(PS_SOLID, 1, kWhite));
    // The narrow square covers only (3, 0): its right column and bottom row are left out. Row 1
    // must keep the wide polygon's black.
    rsm.polygon(dc, narrow, 4);
    EXPECT_EQ(picture(8, 3), (Picture{"###.####", "########", "........"}));
}

// Palettes: what was drawn decides the boxes and so the colours after the fixed eight.
TEST_F(RastrumTest, AnEmptyHistogramGivesTheEightFixedColours) {
    // A new surface's fill is not counted, so the histogram is empty.
    surface(4, 4);
    EXPECT_EQ(palette(rsm.getPalette(0)), kFixed);
}

TEST_F(RastrumTest, BlackAndWhiteGiveTheFixedColoursAndTwoBoxes) {
    surface(4, 4);
    for (int i = 0; i < 3; ++i)
        rsm.setPixel(dc, i, 0, kBlack);
    for (int i = 0; i < 2; ++i)
        rsm.setPixel(dc, i, 1, kWhite);
    // White comes out as 252, because 255 keeps six bits (63) and 63 × 4 = 252. Black stays 0.
    EXPECT_EQ(palette(rsm.getPalette(0)), (kFixed + Palette{RGB(0, 0, 0), RGB(252, 252, 252)}));
}

TEST_F(RastrumTest, ARangeOfTwoValuesSplitsIntoItsTwoEnds) {
    // Red 40 and 44 are the six-bit values 10 and 11: the old box keeps the upper one. Both
    // then count 1 and take turns being cut, so the last two boxes hold them in that order.
    surface(4, 4);
    for (int i = 0; i < 3; ++i)
        rsm.setPixel(dc, i, 0, RGB(40, 0, 0));
    // i % 4 keeps five calls inside the 4-wide row.
    for (int i = 0; i < 5; ++i)
        rsm.setPixel(dc, i % 4, 1, RGB(44, 0, 0));
    EXPECT_EQ(palette(rsm.getPalette(0)), (kFixed + Palette{RGB(44, 0, 0), RGB(40, 0, 0)}));
}

TEST_F(RastrumTest, BoxesSplitAtTheirCountWeightedMean) {
    // Red 0 (four times), 120 and 240: the mean 15 (six-bit) cuts 0 off from the other two,
    // which the next cut parts; the three single colours then take turns.
    surface(4, 4);
    for (int i = 0; i < 4; ++i)
        rsm.setPixel(dc, i, 0, RGB(0, 20, 0));
    rsm.setPixel(dc, 0, 1, RGB(120, 20, 0));
    rsm.setPixel(dc, 1, 1, RGB(240, 20, 0));
    // In six-bit values the reds are 0, 30 and 60, so the mean is (4 × 0 + 30 + 60) / 6 = 15.
    EXPECT_EQ(palette(rsm.getPalette(0)),
              (kFixed + Palette{RGB(240, 20, 0), RGB(0, 20, 0), RGB(120, 20, 0)}));
}

TEST_F(RastrumTest, DrawingCallsFeedTheHistogram) {
    const struct {
        const char* name;
        std::function<void(Rastrum&, HDC)> draw;
    } cases[] = {
        {"line", [](Rastrum& r, HDC d) { r.lineTo(d, 3, 3); }},
        {"line along the row", [](Rastrum& r, HDC d) { r.lineTo(d, 3, 0); }},
        {"polyline",
         [](Rastrum& r, HDC d) {
             const POINT points[] = {{0, 0}, {2, 3}};
             r.polyline(d, points, 2);
         }},
        {"polygon",
         [](Rastrum& r, HDC d) {
             const POINT points[] = {{0, 0}, {3, 0}, {0, 3}};
             r.polygon(d, points, 3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface(4, 4);
        // 100 and 200 are multiples of 4, so the colour keeps its exact value through the six-bit
        // histogram.
        own(rsm.createPen(PS_SOLID, 1, RGB(100, 0, 200)));
        c.draw(rsm, dc);
        EXPECT_EQ(palette(rsm.getPalette(0)), (kFixed + Palette{RGB(100, 0, 200)}));
    }
}

TEST_F(RastrumTest, TheWholeSurfaceGoesIntoTheHistogramOnRequest) {
    // One row and one column: every pixel counts, the last row and column too.
    surface(1, 1);
    // RSM_Erase does not feed the histogram, so only the flagged call below sees this colour.
    rsm.erase(RGB(100, 0, 0));
    EXPECT_EQ(palette(rsm.getPalette(0)), kFixed);
    EXPECT_EQ(palette(rsm.getPalette(RSM_ADD_SURFACE)), (kFixed + Palette{RGB(100, 0, 0)}));
}

TEST_F(RastrumTest, DitheringSpreadsColoursBelow248ByOneStep) {
    surface(3, 3);
    // 64 is a multiple of 4 and below 248.
    rsm.erase(RGB(64, 64, 64));
    const Palette dithered = palette(rsm.getPalette(RSM_ADD_SURFACE | RSM_DITHER));
    ASSERT_GT(dithered.size(), kFixed.size() + 1);
    EXPECT_EQ(Palette(dithered.begin(), dithered.begin() + 8), kFixed);
    for (std::size_t i = 8; i < dithered.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int channel = int(dithered[i] >> shift & 0xFF);
            // Dithering adds pixels one step of 8 either side of 64.
            EXPECT_TRUE(channel == 56 || channel == 64 || channel == 72) << channel;
        }

    surface(3, 3);
    rsm.erase(kWhite);
    // White, above 248, is not spread: the palette keeps the single box of 252.
    EXPECT_EQ(palette(rsm.getPalette(RSM_ADD_SURFACE | RSM_DITHER)),
              (kFixed + Palette{RGB(252, 252, 252)}));
}

TEST_F(RastrumTest, OnlyDevicesOf256ColoursOrFewerOrOfTrueColourGetAQuantiser) {
    const RECT rect{0, 0, 3, 3};
    for (const auto& [colours, quantised] :
         {std::pair{-1, true}, {2, true}, {16, true}, {256, true}, {257, false}, {65536, false}}) {
        ASSERT_TRUE(rsm.init(&rect, makeDc(4, 4, colours)));
        EXPECT_EQ(palette(rsm.getPalette(RSM_ADD_SURFACE)).empty(), !quantised) << colours;
    }
}

// Blits: pixels whose colours are palette colours come out exactly; every other pixel comes
// out as some palette colour.
TEST_F(RastrumTest, BltCopiesTheSurfaceThroughItsPalette) {
    surface(4, 2);
    // 252 white is already among the fixed colours, and the erase is not counted, so the four
    // colours drawn below make the only boxes.
    rsm.erase(RGB(252, 252, 252));
    // Every channel is a multiple of 4, so each colour is its own box and is copied exactly.
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(252, 0, 0), RGB(0, 0, 252), RGB(100, 20, 200)};
    rsm.setPixel(dc, 0, 0, colours[0]);
    rsm.setPixel(dc, 1, 0, colours[1]);
    rsm.setPixel(dc, 2, 1, colours[2]);
    rsm.setPixel(dc, 3, 1, colours[3]);
    // The target is larger than the surface, and its background (1, 2, 3) marks what the copy
    // leaves alone.
    HDC target = makeDc(6, 4, 256, RGB(1, 2, 3));
    // The four drawn colours end in boxes of their own after the fixed eight.
    const Palette used = palette(rsm.blt(target, 0));
    ASSERT_EQ(used.size(), kFixed.size() + 4);
    EXPECT_EQ(Palette(used.begin(), used.begin() + 8), kFixed);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(gdi::GetPixel(target, x, y),
                      x < 4 && y < 2 ? rsm.getPixel(dc, x, y) : RGB(1, 2, 3))
                << x << "," << y;
    // The device's own palette is back in place.
    EXPECT_EQ(gdi::RealizePalette(target), 0u);
}

TEST_F(RastrumTest, EveryBlittedPixelIsAPaletteColour) {
    surface(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            rsm.setPixel(dc, x, y, RGB(x * 17, y * 13, (x * y) % 256));
    HDC target = makeDc(16, 16, 256);
    // RSM_ADD_SURFACE counts every pixel once more before the median cut.
    const Palette used = palette(rsm.blt(target, RSM_ADD_SURFACE));
    ASSERT_GT(used.size(), kFixed.size());
    const std::set<COLORREF> allowed(used.begin(), used.end());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_TRUE(allowed.count(gdi::GetPixel(target, x, y))) << x << "," << y;
}

TEST_F(RastrumTest, ScaleBltStretchesIntoTheRectangle) {
    surface(2, 2);
    rsm.setPixel(dc, 0, 0, RGB(252, 0, 0));
    rsm.setPixel(dc, 1, 0, RGB(0, 252, 0));
    rsm.setPixel(dc, 0, 1, RGB(0, 0, 252));
    rsm.setPixel(dc, 1, 1, RGB(0, 0, 0));
    // The surface's 2 x 2 pixels stretch to 4 x 4, so each one covers a 2 x 2 block, found with (x
    // - 1) / 2.
    HDC target = makeDc(6, 6, 256, RGB(1, 2, 3));
    const RECT into{1, 1, 4, 4};
    palette(rsm.scaleBlt(target, 0, &into));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            EXPECT_EQ(gdi::GetPixel(target, x, y),
                      inside ? rsm.getPixel(dc, (x - 1) / 2, (y - 1) / 2) : RGB(1, 2, 3))
                << x << "," << y;
        }
    const RECT inverted{4, 4, 1, 1};
    // An inverted or missing rectangle is refused and answers null.
    EXPECT_EQ(rsm.scaleBlt(target, 0, &inverted), nullptr);
    EXPECT_EQ(rsm.scaleBlt(target, 0, nullptr), nullptr);
}

TEST_F(RastrumTest, WithoutAQuantiserBltCopiesTheSurfaceAsItIs) {
    const RECT rect{0, 0, 1, 0};
    // A 65536-colour device gets no quantiser.
    ASSERT_TRUE(rsm.init(&rect, makeDc(2, 1, 65536)));
    // While a surface exists, SetPixel draws on it without using the device handle.
    rsm.setPixel(nullptr, 0, 0, RGB(13, 57, 91));
    HDC target = makeDc(3, 1, 65536, RGB(1, 2, 3));
    EXPECT_EQ(rsm.blt(target, RSM_ADD_SURFACE), nullptr);
    EXPECT_EQ(gdi::GetPixel(target, 0, 0), RGB(13, 57, 91));
    // (1, 0) keeps the white the surface was filled with from its device.
    EXPECT_EQ(gdi::GetPixel(target, 1, 0), kWhite);
    EXPECT_EQ(gdi::GetPixel(target, 2, 0), RGB(1, 2, 3));
}

// A bitmap for RSM_LoadDIB: the header and colour table of a BMP file, aligned, and its rows.
struct Dib {
    // 32-bit words keep the copied header aligned for BITMAPINFO.
    std::vector<uint32_t> info;
    std::vector<uint8_t> bits;

    explicit Dib(const std::vector<uint8_t>& file) {
        // The pixel offset comes from the file header's bytes 10 to 12. Subtracting the 14-byte
        // file header leaves the info header and colour table.
        const uint32_t offset = uint32_t(file[10] | file[11] << 8 | file[12] << 16);
        // Rounds up to whole words and keeps one more zeroed word at the end.
        info.resize((offset - 14 + 3) / 4 + 1, 0);
        std::memcpy(info.data(), file.data() + 14, offset - 14);
        bits.assign(file.begin() + offset, file.end());
    }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

// A 3 x 2 bitmap: top row red, green, blue; bottom row white, grey, black.
uint32_t dibPicture(int x, int y) {
    static constexpr COLORREF picture[2][3] = {
        {RGB(252, 0, 0), RGB(0, 252, 0), RGB(0, 0, 252)},
        {RGB(252, 252, 252), RGB(128, 128, 128), RGB(0, 0, 0)}};
    return picture[y][x];
}

TEST_F(RastrumTest, LoadDibAlignsTheBottomRowsAndClips) {
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        surface(4, 3);
        // The erase colour is not in the histogram and marks the pixels the bitmap does not cover.
        rsm.erase(RGB(9, 9, 9));
        Dib dib(makeBmp({3, 2, 24, topDown}, dibPicture));
        EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(rsm.getPixel(dc, x, y),
                          x < 3 && y > 0 ? dibPicture(x, y - 1) : RGB(9, 9, 9))
                    << x << "," << y;
        // Every copied pixel went into the histogram: each colour has a box of its own.
        const Palette used = palette(rsm.getPalette(0));
        ASSERT_EQ(used.size(), kFixed.size() + 6);
        std::set<COLORREF> loaded, boxed(used.begin() + 8, used.end());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                loaded.insert(dibPicture(x, y));
        EXPECT_EQ(boxed, loaded);
    }
    // A bitmap larger than the surface gives its bottom left.
    surface(2, 1);
    Dib large(makeBmp({3, 2, 24}, dibPicture));
    EXPECT_EQ(rsm.loadDib(large.Info(), large.bits.data()), 24);
    EXPECT_EQ(rsm.getPixel(dc, 0, 0), RGB(252, 252, 252));
    EXPECT_EQ(rsm.getPixel(dc, 1, 0), RGB(128, 128, 128));
}

TEST_F(RastrumTest, LoadDibReadsEightBitsThroughTheTableAndPastItAsBlack) {
    surface(3, 1);
    Dib dib(makeBmp({3, 1, 8, false, 40, BI_RGB, 2, {RGB(10, 20, 30), RGB(40, 50, 60)}},
                    [](int x, int) { return uint32_t(x == 2 ? 255 : 1 - x); }));
    EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 8);
    EXPECT_EQ(rsm.getPixel(dc, 0, 0), RGB(40, 50, 60));
    EXPECT_EQ(rsm.getPixel(dc, 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(rsm.getPixel(dc, 2, 0), kBlack);
}

// Every header version keeps its colour table right after itself: the table is found at the
// header's own size, not at the 40 bytes of the shortest.
TEST_F(RastrumTest, LoadDibFindsTheColourTableAfterEveryHeaderVersion) {
    std::vector<COLORREF> table;
    for (int i = 0; i < 20; ++i)
        table.push_back(RGB(10 * i + 5, 250 - 10 * i, 7 * i));
    // Indexes 0 to 19 each name a distinct table entry, so reading the table from the wrong offset
    // shows.
    const auto index = [](int x, int y) { return uint32_t(y * 5 + x); };
    for (uint32_t headerSize : {40u, 52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        surface(5, 4);
        Dib dib(makeBmp({5, 4, 8, false, headerSize, BI_RGB, 20, table}, index));
        ASSERT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(rsm.getPixel(dc, x, y), table[index(x, y)]) << x << "," << y;
    }
    // A size no header version has says nothing of where the table lies: refused, untouched.
    for (uint32_t headerSize : {41u, 64u, 100u, 4096u}) {
        SCOPED_TRACE(headerSize);
        surface(5, 4);
        Dib dib(makeBmp({5, 4, 8, false, 40, BI_RGB, 20, table}, index));
        // Only biSize changes. The layout was written for 40 bytes and is otherwise sound.
        dib.Info()->bmiHeader.biSize = headerSize;
        EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 0);
        // The surface is still the device's white.
        EXPECT_EQ(picture(5, 4), (Picture{".....", ".....", ".....", "....."}));
    }
}

TEST_F(RastrumTest, LoadDibLeavesTheSurfaceAloneForBitmapsItDoesNotCopy) {
    // Every pixel holds value 1, which here names red. A white surface afterwards shows that
    // nothing was copied.
    const std::vector<COLORREF> table(16, RGB(200, 0, 0));
    const struct {
        const char* name;
        BmpLayout layout;
        int answer;
    } cases[] = {
        {"1 bit", {3, 2, 1, false, 40, BI_RGB, 0, {table.begin(), table.begin() + 2}}, 1},
        {"4 bits", {3, 2, 4, false, 40, BI_RGB, 0, table}, 4},
        {"run-length 8 bits", {3, 2, 8, false, 40, BI_RLE8, 0, table}, 0},
        {"16 bits", {3, 2, 16}, 0},
        {"32 bits", {3, 2, 32}, 0},
        {"header of 12 bytes", {3, 2, 24, false, 12}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface(3, 2);
        Dib dib(makeBmp(c.layout, [](int, int) { return 1u; }));
        EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), c.answer);
        EXPECT_EQ(picture(3, 2), (Picture{"...", "..."}));
    }
    Dib dib(makeBmp({3, 2, 24}, dibPicture));
    // The remaining checks reuse one 24-bit bitmap and change one field at a time.
    dib.Info()->bmiHeader.biWidth = 0;
    EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 0);
    dib.Info()->bmiHeader.biWidth = 3;
    // INT32_MIN has no positive counterpart as a row count.
    dib.Info()->bmiHeader.biHeight = INT32_MIN;
    EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 0);
    EXPECT_EQ(rsm.loadDib(nullptr, dib.bits.data()), 0);
    // Once the surface is gone, even a sound bitmap answers 0.
    rsm.dispose();
    dib.Info()->bmiHeader.biHeight = 2;
    EXPECT_EQ(rsm.loadDib(dib.Info(), dib.bits.data()), 0);
}

} // namespace

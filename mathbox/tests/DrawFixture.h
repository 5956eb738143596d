#pragma once

// A view over an image for the drawing layer's tests, and the installed fonts, styles and layer.

#include "document/Region.h"
#include "document/TextFontPrefs.h"
#include "mathbox/DrawView.h"
#include "mathbox/DrawingServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace drawtest {

class ImageView final : public DrawView {
public:
    explicit ImageView(int width = 200, int height = 120)
        : image(width, height, QImage::Format_RGB32) {
        image.fill(Qt::white);
    }
    QImage& BackingImage() override { return image; }
    Point ScrollOffset() const override { return scroll; }
    int32_t BaseSize() const override { return baseSize; }
    void InvalidateClientRect(const Rect& rect, bool erase) override {
        invalidated.push_back(rect);
        erased = erased || erase;
    }
    void RegionErased(const Region& region) override { erasedBoxes.push_back(region.GetBox()); }
    void RedrawWithin(const Region&) override {}

    QImage image;
    Point scroll;
    int32_t baseSize = 5;
    std::vector<Rect> invalidated;
    std::vector<Rect> erasedBoxes;
    bool erased = false;
};

class DrawTest : public ::testing::Test {
protected:
    TextFontPrefs prefs;
    DrawingServices services{prefs};
    PaintPort& port = services.Port();
};

// Where the pictures that a person should look at go: the build's test output folder.
inline std::string OutputPath(const std::string& name) {
    QDir().mkpath(QString::fromLatin1(TESSARY_TEST_OUTPUT));
    return std::string(TESSARY_TEST_OUTPUT) + "/" + name;
}

inline bool IsWhite(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// How many pixels of `r` that lie on the image are not white.
inline int InkIn(const QImage& image, const Rect& r) {
    int ink = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.height()); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, image.width()); ++x)
            ink += IsWhite(image, x, y) ? 0 : 1;
    return ink;
}

// Pixels of the strokes that frame an empty slot on the window: the frame's gray, next to
// another such pixel (an antialiased edge may hit that gray now and then, but not along a line).
inline int FrameGrayPixels(const QImage& image) {
    const auto gray = [&](int x, int y) { return image.pixel(x, y) == qRgb(0x80, 0x80, 0x80); };
    int count = 0;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x)
            count +=
                gray(x, y) && (gray(x - 1, y) || gray(x + 1, y) || gray(x, y - 1) || gray(x, y + 1))
                    ? 1
                    : 0;
    return count;
}

// The lines of text in a picture, from the top: each a run of rows with ink between rows
// without, given by the left and right edge of its ink.
inline std::vector<std::pair<int, int>> InkLines(const QImage& image) {
    std::vector<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (!IsWhite(image, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.emplace_back(left, right);
        lines.back() = {std::min(lines.back().first, left), std::max(lines.back().second, right)};
        inLine = true;
    }
    return lines;
}

} // namespace drawtest

// How many pixels of a picture pass a test: the measure of what a drawing shows, for tests that
// check a picture has (or lacks) some colour.

#pragma once

#include <QImage>

namespace testing_pixels {

template <typename Test>
int CountPixels(const QImage& image, Test test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

} // namespace testing_pixels

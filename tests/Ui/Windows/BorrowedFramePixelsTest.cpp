#include <gtest/gtest.h>

#include <vector>

#include "Windows/FrameScaling.h"

namespace qm {
namespace {

// Camera frames are the camera's own buffers, held through the shared image: their pixels are
// borrowed, and every way of showing a frame reads them from there.
TEST(BorrowedFramePixelsTest, ScalingAndWrappingReadTheBorrowedPixels) {
    constexpr int kWidth = 64, kHeight = 36, kStride = kWidth * 4 + 32;  // padded rows, as a camera's may be
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(std::size_t(kStride) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = buffer->data() + y * kStride + x * 4;
            p[0] = 0x40, p[1] = 0xa0, p[2] = 0x20, p[3] = 0xff;  // BGRA of 0xff20a040
        }
    }
    auto image = std::make_shared<Image>();
    image->width = kWidth;
    image->height = kHeight;
    image->bytesPerRow = kStride;
    image->borrowedPixels = buffer->data();
    const SharedImage frame(image.get(), [image, buffer](const Image*) {});

    struct Case {
        const char* name;
        QImage shown;
    };
    const std::vector<Case> cases{{"scaled to fill", scaleToFill(*frame, QSize(32, 32))},
                                  {"scaled and mirrored", scaleToFill(*frame, QSize(20, 10), true)},
                                  {"wrapped", wrapFrame(frame)}};
    for (const auto& c : cases) {
        ASSERT_FALSE(c.shown.isNull()) << c.name;
        for (QPoint at : {QPoint(0, 0), QPoint(c.shown.width() / 2, c.shown.height() / 2),
                          QPoint(c.shown.width() - 1, c.shown.height() - 1)}) {
            EXPECT_EQ(c.shown.pixel(at), 0xff20a040u) << c.name << " at " << at.x() << "," << at.y();
        }
    }
}

}  // namespace
}  // namespace qm

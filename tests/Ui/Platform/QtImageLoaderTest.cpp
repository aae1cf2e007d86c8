/*
 * Writes small pictures in several formats, has QtImageLoader decode them from files or from
 * bytes, and compares size and sample pixels with the red and blue picture that was written. A
 * null image is the expected answer for a missing path, for bytes that are no image, and for a PNG
 * whose header claims more than the loader's limit. That last test also watches the peak address
 * space of the process, so that a buffer reserved before the refusal would show.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <libheif/heif.h>
#include <fstream>
#include <string>

#include "Platform/Qt/QtImageLoader.h"
#include "Support/TemporaryDirectory.h"

namespace qm {
namespace {

// 64 by 48, left half red, right half blue, opaque.
QImage twoColours() {
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, x < 32 ? 0xFFFF0000 : 0xFF0000FF);
    return image;
}

// Compares the four 8-bit channels one by one, alpha included. With a tolerance of 12, 0xFFF50003
// is close to 0xFFFF0000: red is off by 10 and blue by 3.
bool close(std::uint32_t argb, std::uint32_t wanted, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((argb >> shift) & 0xff), b = int((wanted >> shift) & 0xff);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// Samples a point deep inside each half, because lossy codecs smear colours near the border at x =
// 32. ASSERT_NE leaves only this function on a null image; the calling test goes on.
void expectTwoColours(const SharedImage& image, int tolerance, const std::string& name) {
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(image->width, 64) << name;
    EXPECT_EQ(image->height, 48) << name;
    EXPECT_TRUE(close(image->pixel(8, 24), 0xFFFF0000, tolerance)) << name << std::hex << image->pixel(8, 24);
    EXPECT_TRUE(close(image->pixel(56, 24), 0xFF0000FF, tolerance)) << name << std::hex << image->pixel(56, 24);
}

TEST(QtImageLoader, DecodesEveryCanvasFormatIntoBgra) {
    struct Case {
        const char* format;
        int tolerance;
    };
    const Case cases[] = {{"png", 0}, {"bmp", 0}, {"tiff", 0}, {"jpeg", 12}, {"webp", 12}};
    test::TemporaryDirectory folder;
    const QtImageLoader loader;
    for (const auto& c : cases) {
        const auto path = folder / (std::string("image.") + c.format);
        QImageWriter writer(QString::fromStdString(path.string()), c.format);
        // A Qt build without a writer for the format fails here, with the writer's own message,
        // before the loader is tried.
        ASSERT_TRUE(writer.write(twoColours())) << c.format << ": " << writer.errorString().toStdString();
        expectTwoColours(loader.load(path), c.tolerance, std::string(c.format) + " file");
        expectTwoColours(loader.decode(test::readBytes(path)), c.tolerance, std::string(c.format) + " bytes");
    }
    // Qt writes no GIF: one pixel of palette entry 1 (red; entry 0 is black), by hand.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\x00\x00"
                          "!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                          "\x02\x02D\x01\x00;",
                          43);
    const SharedImage pixel = loader.decode(gif);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->width, 1);
    EXPECT_EQ(pixel->pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(loader.load(folder / "missing.png"), nullptr);
    EXPECT_EQ(loader.decode("not an image at all"), nullptr);
}

TEST(QtImageLoader, DecodesHeicThroughLibheif) {
    test::TemporaryDirectory folder;
    const auto path = folder / "image.heic";
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // Needs a libheif with an HEVC encoder; without one the test fails here instead of being
    // skipped.
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(64, 48, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 48, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows lie `stride` bytes apart, which may be more than 64 * 4 = 256, so packed rows
            // must not be assumed.
            std::uint8_t* p = plane + y * stride + x * 4;
            p[0] = x < 32 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 32 ? 0 : 255;
            p[3] = 255;
        }
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);

    expectTwoColours(QtImageLoader().load(path), 24, "heic");
}

// A PNG of 1 by 1 whose header claims `width` by `height`, its checksum fixed.
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
    std::string png = bytes.toStdString();
    // Stores `v` with the high byte first, as PNG does: 600 is 0x00000258 and becomes 00 00 02 58.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, which puts the width
    // at 16 and the height at 20.
    put(16, width);
    put(20, height);
    std::uint32_t crc = 0xffffffffu;  // over the chunk type and data: bytes 12 to 29
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= std::uint8_t(png[i]);
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The checksum follows the 13 data bytes: 16 + 13 = 29. Left stale, it would give the decoder
    // another reason to refuse, and the limit would go untested.
    put(29, crc ^ 0xffffffffu);
    return png;
}

// The largest address space the process has had, in KiB: it counts memory reserved but not yet
// touched, as a decoder's buffer for a header's claimed size would be.
long peakVirtualKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

TEST(QtImageLoader, RefusesAHeaderClaimingMoreThanTheLimitWithoutAllocatingIt) {
    // The peak never falls, so a large buffer shows in the difference even if it has been freed by
    // then.
    const long before = peakVirtualKilobytes();
    ASSERT_GT(before, 0);
    const std::string huge = pngClaiming(30000, 30000);  // 3.6 GB as BGRA
    EXPECT_EQ(QtImageLoader().decode(huge), nullptr);
    // The bound is 1 GiB in KiB: room for ordinary growth, but far below the 3.6 GB claimed.
    EXPECT_LT(peakVirtualKilobytes() - before, 1024 * 1024);
    // The limit is the loader's: 1 MB refuses a claim of 600 by 600 (1.4 MB).
    EXPECT_EQ(QtImageLoader(1).decode(pngClaiming(600, 600)), nullptr);
    EXPECT_NE(QtImageLoader().decode(pngClaiming(1, 1)), nullptr) << "the patched file itself is sound";
}

}  // namespace
}  // namespace qm

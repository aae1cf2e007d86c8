/*
 * Checks sniffImageFile on complete image files, on headers assembled byte by byte, and on damaged
 * or foreign input. The function takes the content as bytes and returns a format with its width
 * and height, or nullopt. The first test covers encoder output, the second covers header layouts
 * the sample files may not have, and the third breaks one property at a time so that each refusal
 * has a single cause.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ImageFileSniffer.h"
#include "Support/TemporaryDirectory.h"

namespace qm {
namespace {

using Format = ImageFileFormat;

// Built from the path the compiler saw for this source, so the samples are found next to the test
// and not in the working directory.
const std::filesystem::path kData = std::filesystem::path(__FILE__).parent_path() / "data";

// Takes ints so that values above 0x7f can be listed without a narrowing error; the cast keeps the
// low eight bits.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Files written by a real encoder (ffmpeg), 6 by 4 pixels.
TEST(ImageFileSnifferTest, ReadsTheSizeOfRealFiles) {
    const std::vector<std::pair<std::string, Format>> files = {
        {"sample.png", Format::png},
        {"sample.jpg", Format::jpeg},
        {"sample.gif", Format::gif},
        {"sample.bmp", Format::bmp},
        {"sample.tiff", Format::tiff},
        {"sample.webp", Format::webp},
        {"sample-lossless.webp", Format::webp},
        {"sample-alpha.webp", Format::webp},
    };
    for (const auto& [name, format] : files) {
        const std::string content = test::readBytes(kData / name);
        EXPECT_EQ(sniffImageFile(content), (ImageFileInfo{format, 6, 4})) << name;
        // Cut inside the header, nothing is claimed.
        EXPECT_EQ(sniffImageFile(std::string_view(content).substr(0, 9)), std::nullopt) << name;
    }
    EXPECT_EQ(sniffImageFile(test::readBytes(kData / "one-pixel.png")), (ImageFileInfo{Format::png, 1, 1}));
}

TEST(ImageFileSnifferTest, ReadsHeaderVariants) {
    // Width and height differ in each row, so swapped fields would show. In the TIFF row the
    // directory holds two entries, and the bytes 1, 44 read big-endian as 256 + 44 = 300. The
    // top-down bitmap stores its height as 0xfffffffd, which is -3 and is reported as 3. JPEG
    // stores height before width: 0x0100 is 256 and 0x0280 is 640.
    const std::vector<std::tuple<const char*, std::string, std::optional<ImageFileInfo>>> cases = {
        {"big-endian TIFF",
         std::string("MM\0*\0\0\0\x08", 8) +
             bytes({0, 2, 1, 0, 0, 3, 0, 0, 0, 1, 0, 9, 0, 0, 1, 1, 0, 4, 0, 0, 0, 1, 0, 0, 1, 44}),
         ImageFileInfo{Format::tiff, 9, 300}},
        {"OS/2 bitmap", std::string("BM", 2) + std::string(12, '\0') + bytes({12, 0, 0, 0, 3, 1, 2, 0}),
         ImageFileInfo{Format::bmp, 259, 2}},
        {"top-down bitmap",
         std::string("BM", 2) + std::string(12, '\0') +
             bytes({40, 0, 0, 0, 5, 0, 0, 0, 0xfd, 0xff, 0xff, 0xff}),
         ImageFileInfo{Format::bmp, 5, 3}},
        {"JPEG with fill bytes and a progressive frame",
         bytes({0xff, 0xd8, 0xff, 0xff, 0xe1, 0, 4, 1, 2, 0xff, 0xc2, 0, 17, 8, 0x01, 0x00, 0x02, 0x80}),
         ImageFileInfo{Format::jpeg, 640, 256}},
        {"GIF87a", std::string("GIF87a") + bytes({2, 0, 3, 0}), ImageFileInfo{Format::gif, 2, 3}},
    };
    for (const auto& [name, content, expected] : cases) EXPECT_EQ(sniffImageFile(content), expected) << name;
}

TEST(ImageFileSnifferTest, RejectsWhatIsNoImage) {
    const std::string png = test::readBytes(kData / "sample.png");
    // A PNG has an 8-byte signature, then a 4-byte chunk length, so the chunk type starts at 12
    // and the width at 16.
    std::string zeroWidth = png;
    zeroWidth.replace(16, 4, std::string(4, '\0'));
    std::string wrongChunk = png;
    wrongChunk.replace(12, 4, "IDAT");

    // Literals with embedded zero bytes pass their length, since the string would otherwise end at
    // the first zero. The overrunning JPEG segment claims 0x4000 bytes with three left.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "This is not an image, even if it is called photo.png\n"},
        {"signature only", png.substr(0, 8)},
        {"zero width", zeroWidth},
        {"first chunk not IHDR", wrongChunk},
        {"JPEG scan before any frame", bytes({0xff, 0xd8, 0xff, 0xda, 0, 2, 0xff, 0xd9})},
        {"JPEG segment running past the end", bytes({0xff, 0xd8, 0xff, 0xe0, 0x40, 0x00, 1, 2, 3})},
        {"JPEG garbage between segments", bytes({0xff, 0xd8, 0xff, 0xe0, 0, 2, 0x12, 0xc0})},
        {"bitmap with an unknown header",
         std::string("BM", 2) + std::string(12, '\0') + bytes({41, 0, 0, 0}) + std::string(8, '\x01')},
        {"TIFF directory beyond the end", std::string("II*\0\xff\0\0\0", 8)},
        {"TIFF without a height",
         std::string("II*\0\x08\0\0\0", 8) + bytes({1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 9, 0})},
        {"RIFF that is not WebP", std::string("RIFF\0\0\0\0WAVEfmt ", 16) + std::string(16, '\0')},
        {"GIF of zero height", std::string("GIF89a") + bytes({2, 0, 0, 0})},
    };
    for (const auto& [name, content] : cases) EXPECT_EQ(sniffImageFile(content), std::nullopt) << name;
}

}  // namespace
}  // namespace qm

/*
 * Checks that QtImageLoader decodes no larger than an image is shown, that importing a huge file
 * through PresetStore takes little memory, and that damaged files are reported in the log and not
 * on stderr. The inputs are built in memory: halvesPng writes PNG chunks with zlib, and Qt encodes
 * the rest. The main test picture is red on the left and blue on the right, so two sampled pixels
 * tell whether scaling kept the layout.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <fstream>
#include <string>

#include "Platform/PosixFileSystem.h"
#include "Platform/Qt/QtImageLoader.h"
#include "Services/PresetStore.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryDirectory.h"

namespace qm {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Appends length, type, body and CRC-32, with numbers in big-endian order. The start is taken
// after the length is written, because the checksum covers type and body but not the length.
void putChunk(std::string& png, std::string_view type, std::string_view body) {
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += char((v >> shift) & 0xff);
    };
    put32(std::uint32_t(body.size()));
    const std::size_t start = png.size();
    png.append(type).append(body);
    put32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + start), uInt(png.size() - start))));
}

// An RGB PNG of `width` by `height`, its left half red and its right half blue, written a row at a time
// so that its pixels never exist here at full size.
std::string halvesPng(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = char((width >> (24 - 8 * i)) & 0xff);
        header[4 + i] = char((height >> (24 - 8 * i)) & 0xff);
    }
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    putChunk(png, "IHDR", header);
    // A row is one filter byte, 0 for none, then three bytes a pixel. The left half sets the first
    // of the three, the right half the last: for a width of 64, pixel 32 sets row[1 + 96 + 2],
    // which is row[99].
    std::string row(1 + std::size_t(width) * 3, '\0');
    for (std::uint32_t x = 0; x < width; ++x) row[1 + x * 3 + (x < width / 2 ? 0 : 2)] = char(0xff);
    z_stream stream{};
    deflateInit(&stream, 1);
    std::string data;
    std::string out(1 << 20, '\0');
    // There is one turn more than there are rows: the last has no input and passes Z_FINISH, which
    // writes out what deflate still holds. The inner loop repeats while the output buffer came
    // back full, since more may be waiting. At 16,000 by 16,000 about 768 MB pass through the one
    // row buffer.
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    putChunk(png, "IDAT", data);
    putChunk(png, "IEND", "");
    return png;
}

// Takes the kB figure from the VmRSS line that Linux gives; stol skips the spaces before it and
// stops at the unit. The result is -1 when there is no such line.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// What the process writes on stderr while `run` runs.
template <class Run>
std::string stderrOf(Run run) {
    std::fflush(stderr);
    // The switch is made on descriptor 2, so text written past the stderr stream is caught too.
    // The flush before it keeps earlier text out of the capture, and the flush after run keeps
    // run's own text in.
    const int saved = ::dup(2);
    std::FILE* capture = std::tmpfile();
    ::dup2(::fileno(capture), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) text += char(c);
    std::fclose(capture);
    return text;
}

QtImageLoader::ShownSize shown(int width, int height) {
    return [=] { return QSize(width, height); };
}

TEST(QtImageLoaderSize, AnImageIsDecodedAtMostAtTheSizeItIsShown) {
    const auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(QImageWriter(&buffer, format).write(image)) << format;
        return bytes.toStdString();
    };
    QImage halves(2000, 1000, QImage::Format_RGB32);
    for (int x = 0; x < halves.width(); ++x)
        for (int y = 0; y < halves.height(); ++y) halves.setPixel(x, y, x < 1000 ? kRed : kBlue);
    struct Case {
        const char* name;
        std::string bytes;
        QSize shown;
        QSize expected;
    };
    // The expected size is the smallest of the same shape that covers the display, without
    // enlarging. For 500 by 500 the scale is max(500/2000, 500/1000) = 0.5, giving 1000 by 500;
    // 3840 by 2160 would need 2.16, so the image stays as it is. A default QSize is -1 by -1,
    // which is invalid and stands for no known display.
    const std::vector<Case> cases = {
        {"PNG, just covering the display", encoded(halves, "png"), {500, 500}, {1000, 500}},
        {"JPEG, scaled while decoding", encoded(halves, "jpeg"), {400, 100}, {400, 200}},
        {"BMP, scaled after decoding", encoded(halves, "bmp"), {500, 400}, {800, 400}},
        {"smaller than the display: as it is", encoded(halves, "png"), {3840, 2160}, {2000, 1000}},
        {"no display known: as it is", encoded(halves, "png"), {}, {2000, 1000}},
    };
    for (const auto& c : cases) {
        const SharedImage image = QtImageLoader(256, shown(c.shown.width(), c.shown.height())).decode(c.bytes);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(QSize(image->width, image->height), c.expected) << c.name;
        // Each channel may be off by 24, as JPEG is lossy. Sampling at a quarter and three
        // quarters of the width stays away from the edge where the colours blend.
        const auto near = [](std::uint32_t a, std::uint32_t b) {
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 24) return false;
            return true;
        };
        EXPECT_TRUE(near(image->pixel(image->width / 4, image->height / 2), kRed)) << c.name;
        EXPECT_TRUE(near(image->pixel(image->width * 3 / 4, image->height / 2), kBlue)) << c.name;
    }
}

// A valid 16,000 by 16,000 PNG is an image: it is imported as it is, and decoding it leaves no more
// resident than its picture at the display's size.
TEST(QtImageLoaderSize, AHugePngIsImportedWhole) {
    test::TemporaryDirectory temp;
    const std::string png = halvesPng(16000, 16000);
    test::writeBytes(temp / "huge.png", png);
    auto loader = std::make_shared<QtImageLoader>(QtImageLoader::kDefaultAllocationLimitMegabytes, shown(1920, 1080));

    const long before = residentKilobytes();
    SharedImage image = loader->decode(png);
    const long after = residentKilobytes();
    ASSERT_NE(image, nullptr);
    // The width decides: 1920/16000 = 0.12 is more than 1080/16000, so the square becomes 1920 by
    // 1920. At four bytes a pixel that is about 14 MB, against about 977 MB at full size, and the
    // limit below is 40 MB.
    EXPECT_EQ(image->width, 1920);
    EXPECT_EQ(image->height, 1920);
    EXPECT_EQ(image->pixel(480, 960), kRed);
    EXPECT_EQ(image->pixel(1440, 960), kBlue);
    std::printf("resident growth after decoding 16000x16000 for 1920x1080: %.1f MB (picture %.1f MB)\n",
                double(after - before) / 1024, double(image->pixels.size()) / (1 << 20));
    EXPECT_LT(after - before, 40 * 1024);
    image.reset();

    std::filesystem::create_directory(temp / "tmp");
    auto files = std::make_shared<PosixFileSystem>(PosixFileSystem::Locations{temp / "data", temp / "tmp"});
    PresetStore store(files, loader, [] { return std::string("0b1e7f4e-3c3a-4d55-9a5e-2d6a1f0c9b11"); });
    const long beforeImport = residentKilobytes();
    const auto imported = store.importCanvasBackground(temp / "huge.png");
    const long afterImport = residentKilobytes();
    ASSERT_TRUE(imported) << imported.error().message;
    std::printf("resident growth after importing it: %.1f MB\n", double(afterImport - beforeImport) / 1024);
    EXPECT_LT(afterImport - beforeImport, 40 * 1024);
    const auto stored = store.canvasBackgroundURL(imported.value().imageRelativePath);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(test::readBytes(*stored) == png);  // the file's bytes as they are
}

// libpng prints its errors on stderr by itself; nothing of a damaged file reaches stderr, and what is
// wrong goes to the log of the canvas import.
TEST(QtImageLoaderSize, ADamagedFileSaysSoInTheLogNotOnStderr) {
    const std::string png = halvesPng(64, 48);
    std::string badChecksum = png;
    // The end chunk takes the last 12 bytes and the data's checksum the 4 before it, so size - 20
    // is the first of the last four data bytes.
    badChecksum[png.size() - 20] ^= 0x55;  // inside the image data
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage(640, 480, QImage::Format_RGB32).save(&buffer, "JPEG");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"a PNG cut in half", png.substr(0, png.size() / 2)},
        {"a PNG cut before its end chunk", png.substr(0, png.size() - 12)},
        {"a PNG whose image data checksum is wrong", badChecksum},
        {"a PNG whose header claims more rows than it holds", [&] {
             std::string claim = halvesPng(64, 48);
             const std::string taller = halvesPng(64, 4800);
             // The first 33 bytes are the signature, 8, and the header chunk, 4 + 4 + 13 + 4. They
             // come whole from the taller picture, so the header's checksum matches and just the
             // row count is false: 4800 claimed, 48 held.
             return taller.substr(0, 33) + claim.substr(33);
         }()},
        {"a JPEG cut short", jpeg.left(jpeg.size() / 3).toStdString()},
    };
    const QtImageLoader loader(256, shown(1920, 1080));
    for (const auto& c : cases) {
        test::LogCapture log;
        SharedImage image;
        const std::string printed = stderrOf([&] { image = loader.decode(c.bytes); });
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_FALSE(log->messages("MainViewModel").empty()) << c.name;
        // The case's name decides here: one with "PNG" in it must give no image, while the result
        // for the JPEG is left open. Renaming a case can therefore drop its check.
        if (std::string(c.name).find("PNG") != std::string::npos) {
            EXPECT_EQ(image, nullptr) << c.name;
        }
    }
    EXPECT_NE(loader.decode(png), nullptr) << "the undamaged file decodes";
}

}  // namespace
}  // namespace qm

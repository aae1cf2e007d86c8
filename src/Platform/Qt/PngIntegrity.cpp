/*
 * Walks a PNG file chunk by chunk and answers with the first thing found wrong, or with nothing
 * once the end chunk is reached with complete image data. pngFault checks framing, checksums and
 * chunk order; the header it reads fixes the row layout against which ImageDataCheck measures the
 * inflated data. Image data chunks are fed in file order to a single zlib stream, so the place in
 * the current row, the row and the pass carry over from one chunk to the next.
 */
#include "Platform/Qt/PngIntegrity.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qm {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// libpng's own limit on either side.
constexpr std::uint32_t kMaxSide = 1'000'000;

// A char may be signed, so a byte goes through uint8_t first; otherwise 0xFF would widen to
// 0xFFFFFFFF and spoil the upper bytes. The caller guarantees four bytes from `at`: 00 00 01 00
// reads as 256.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;
};

std::optional<std::string> headerFault(const Header& h) {
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide) return "its size is out of range";
    const int d = h.bitDepth;
    bool depthFits = false;
    switch (h.colourType) {
        case 0: depthFits = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
        case 3: depthFits = d == 1 || d == 2 || d == 4 || d == 8; break;
        case 2: case 4: case 6: depthFits = d == 8 || d == 16; break;
        default: return "its colour type is unknown";
    }
    if (!depthFits) return "its bit depth does not fit its colour type";
    return std::nullopt;
}

// Samples per pixel. Greyscale (0) and palette (3) take the default of one; headerFault has
// refused unknown types before this is used.
int channels(int colourType) {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// The rows of the image data, pass by pass (one pass unless interlaced): how many, and the bytes of each
// after its filter byte.
std::vector<std::pair<std::uint64_t, std::uint64_t>> rowLayout(const Header& h) {
    const std::uint64_t bitsPerPixel = std::uint64_t(h.bitDepth) * std::uint64_t(channels(h.colourType));
    // Rounds up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2.
    const auto rowBytes = [&](std::uint64_t width) { return (width * bitsPerPixel + 7) / 8; };
    if (!h.interlaced) return {{h.height, rowBytes(h.width)}};
    // The seven interlace passes, as first column, column step, first row, row step.
    constexpr std::array<std::array<int, 4>, 7> passes = {{
        {0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> layout;
    for (const auto& [x0, dx, y0, dy] : passes) {
        const std::uint64_t width = h.width > std::uint32_t(x0) ? (h.width - x0 + dx - 1) / dx : 0;
        const std::uint64_t height = h.height > std::uint32_t(y0) ? (h.height - y0 + dy - 1) / dy : 0;
        // A pass without pixels has no rows in the stream, not even filter bytes, so it must be
        // left out. An image 4 pixels wide has none in the second pass, which starts at column 4.
        if (width && height) layout.emplace_back(height, rowBytes(width));
    }
    return layout;
}

// Inflates the image data without keeping it, checking each row's filter byte as it passes.
class ImageDataCheck {
  public:
    explicit ImageDataCheck(const Header& header) : layout_(rowLayout(header)) {
        ok_ = inflateInit(&stream_) == Z_OK;
    }
    ~ImageDataCheck() { inflateEnd(&stream_); }
    // zlib's inflate state points back to its z_stream, so a copied object would not work;
    // pngFault builds it in place with emplace.
    ImageDataCheck(const ImageDataCheck&) = delete;
    ImageDataCheck& operator=(const ImageDataCheck&) = delete;

    std::optional<std::string> feed(std::string_view data) {
        if (!ok_) return "its image data cannot be inflated";
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream_.avail_in = uInt(data.size());
        while (stream_.avail_in > 0 && !ended_) {
            stream_.next_out = buffer_.data();
            stream_.avail_out = uInt(buffer_.size());
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return "its image data is damaged";
            if (auto fault = walk(buffer_.size() - stream_.avail_out)) return fault;
            if (status == Z_STREAM_END) ended_ = true;
            // No progress although the output has room: the input is used up for now, and the next
            // chunk may continue the stream.
            if (status == Z_BUF_ERROR && stream_.avail_out != 0) break;
        }
        return std::nullopt;
    }

    std::optional<std::string> finish() const {
        // feed accepts input that stops midway, since another chunk may follow, so a shortfall is
        // judged here: zlib must have reported the stream's end and walk must have passed the last
        // row.
        if (!ok_ || !ended_ || pass_ < layout_.size()) return "its image data ends early";
        return std::nullopt;
    }

  private:
    // Follows the inflated bytes through the rows; each row starts with its filter type, 0 to 4.
    std::optional<std::string> walk(std::size_t produced) {
        for (std::size_t i = 0; i < produced && pass_ < layout_.size();) {
            if (inRow_ == 0) {
                if (buffer_[i] > 4) return "a row of its image data has an unknown filter";
                // The filter byte counts with its row: 3 RGB pixels at 8 bits take 9 + 1 = 10
                // bytes. What is left of it when the buffer ends carries over to the next call.
                inRow_ = layout_[pass_].second + 1;
            }
            const std::uint64_t step = std::min<std::uint64_t>(inRow_, produced - i);
            i += step;
            inRow_ -= step;
            if (inRow_ == 0 && ++row_ == layout_[pass_].first) {
                row_ = 0;
                ++pass_;
            }
        }
        return std::nullopt;
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> layout_;
    // Zeroed, which selects zlib's default allocators.
    z_stream stream_{};
    bool ok_ = false;
    bool ended_ = false;
    std::size_t pass_ = 0;
    std::uint64_t row_ = 0;
    std::uint64_t inRow_ = 0;
    std::array<Bytef, 1 << 16> buffer_{};
};

}  // namespace

// substr shortens to what is there, so input under 8 bytes compares unequal instead of throwing.
bool hasPngSignature(std::string_view bytes) { return bytes.substr(0, kSignature.size()) == kSignature; }

std::optional<std::string> pngFault(std::string_view bytes) {
    if (!hasPngSignature(bytes)) return "it is not a PNG file";
    Header header;
    std::optional<ImageDataCheck> data;
    bool palette = false;
    for (std::size_t at = kSignature.size();;) {
        // Length, type and checksum take 4 bytes each, so 12 is the size of an empty chunk. `at`
        // never passes the end, so the subtraction cannot wrap.
        if (bytes.size() - at < 12) return "the file is cut short";
        const std::uint32_t length = bigEndian(bytes, at);
        if (length > 0x7fffffffu || bytes.size() - at - 12 < length) return "the file is cut short";
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view body = bytes.substr(at + 8, length);
        // Bit 0x20 is what makes an ASCII letter lower case: a type starting with a capital is
        // critical. Other chunks are stepped over without a checksum test.
        const bool critical = (std::uint8_t(type[0]) & 0x20) == 0;
        if (critical) {
            const auto crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                                   reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
            if (crc != bigEndian(bytes, at + 8 + length)) return "a checksum does not match";
        }
        const bool first = at == kSignature.size();
        // Works both ways: the first chunk must be IHDR, and a later IHDR is refused too.
        if (first != (type == "IHDR")) return "it does not start with its header";
        if (type == "IHDR") {
            if (length != 13) return "its header is malformed";
            header = {bigEndian(body, 0), bigEndian(body, 4), std::uint8_t(body[8]), std::uint8_t(body[9]),
                      body[12] == 1};
            if (body[10] != 0 || body[11] != 0 || std::uint8_t(body[12]) > 1) return "its header is malformed";
            if (auto fault = headerFault(header)) return fault;
        } else if (type == "PLTE") {
            palette = true;
        } else if (type == "IDAT") {
            if (header.colourType == 3 && !palette) return "its palette is missing";
            if (!data) data.emplace(header);
            if (auto fault = data->feed(body)) return fault;
        } else if (type == "IEND") {
            if (!data) return "it holds no image data";
            // The walk ends at this chunk; bytes after it are not looked at.
            return data->finish();
        } else if (critical) {
            return "it holds a critical chunk of an unknown kind";
        }
        at += 12 + std::size_t(length);
    }
}

}  // namespace qm

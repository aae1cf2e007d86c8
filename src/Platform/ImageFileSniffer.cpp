/*
 * Finds an image's format and pixel size from its header without decoding any pixels.
 * sniffImageFile wraps the bytes in a bounds-checking view and tries one reader per format until
 * one answers. Each reader checks its signature, then that the fields it needs are present, and
 * passes the size through sized. A reader gives none both for another format and for a damaged
 * header of its own.
 */
#include "Platform/ImageFileSniffer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {
namespace {

// Bounds-checked reads of fixed-width integers.
class Bytes {
  public:
    explicit Bytes(std::string_view data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    bool has(std::size_t offset, std::size_t count) const {
        // Subtracting after the first test avoids an overflow of offset + count. With 24 bytes,
        // has(8, 16) holds as 16 <= 16, and has(9, 16) fails as 16 > 15.
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    bool startsWith(std::string_view prefix, std::size_t offset = 0) const {
        return has(offset, prefix.size()) && data_.substr(offset, prefix.size()) == prefix;
    }
    // The reads from here on check nothing: the caller must have asked has() for the range. The
    // cast keeps bytes from 0x80 up from turning negative.
    std::uint32_t u8(std::size_t offset) const { return static_cast<unsigned char>(data_[offset]); }
    // The bytes 01 02 read as 0x0102 = 258 here and as 0x0201 = 513 in le16.
    std::uint32_t be16(std::size_t o) const { return (u8(o) << 8) | u8(o + 1); }
    std::uint32_t le16(std::size_t o) const { return u8(o) | (u8(o + 1) << 8); }
    std::uint32_t le24(std::size_t o) const { return le16(o) | (u8(o + 2) << 16); }
    std::uint32_t be32(std::size_t o) const { return (be16(o) << 16) | be16(o + 2); }
    std::uint32_t le32(std::size_t o) const { return le16(o) | (le16(o + 2) << 16); }
    std::uint32_t u16(std::size_t o, bool bigEndian) const { return bigEndian ? be16(o) : le16(o); }
    std::uint32_t u32(std::size_t o, bool bigEndian) const { return bigEndian ? be32(o) : le32(o); }

  private:
    std::string_view data_;
};

using Info = std::optional<ImageFileInfo>;

Info sized(ImageFileFormat format, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return ImageFileInfo{format, width, height};
}

Info png(const Bytes& b) {
    // The 16 bytes after the signature hold the chunk's length and type, then the width and
    // height.
    if (!b.startsWith("\x89PNG\r\n\x1a\n") || !b.has(8, 16)) return std::nullopt;
    if (b.be32(8) != 13 || !b.startsWith("IHDR", 12)) return std::nullopt;
    const std::uint32_t width = b.be32(16);
    const std::uint32_t height = b.be32(20);
    if (width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
    return sized(ImageFileFormat::png, width, height);
}

Info gif(const Bytes& b) {
    if (!(b.startsWith("GIF87a") || b.startsWith("GIF89a")) || !b.has(6, 4)) return std::nullopt;
    return sized(ImageFileFormat::gif, b.le16(6), b.le16(8));
}

Info bmp(const Bytes& b) {
    if (!b.startsWith("BM") || !b.has(14, 4)) return std::nullopt;
    const std::uint32_t headerSize = b.le32(14);
    // This oldest header stores 16-bit sizes; the ones below store signed 32-bit sizes.
    if (headerSize == 12) {
        if (!b.has(18, 4)) return std::nullopt;
        return sized(ImageFileFormat::bmp, b.le16(18), b.le16(20));
    }
    constexpr std::array<std::uint32_t, 6> infoHeaderSizes{40, 52, 56, 64, 108, 124};
    bool known = false;
    for (auto size : infoHeaderSizes) known = known || size == headerSize;
    if (!known || !b.has(18, 8)) return std::nullopt;
    const auto width = static_cast<std::int32_t>(b.le32(18));
    const auto height = static_cast<std::int32_t>(b.le32(22));  // negative: rows top to bottom
    // INT32_MIN has no positive counterpart, so negating it below would overflow. A height of -480
    // gives 480.
    if (width <= 0 || height == INT32_MIN) return std::nullopt;
    return sized(ImageFileFormat::bmp, static_cast<std::uint32_t>(width),
                 static_cast<std::uint32_t>(height < 0 ? -height : height));
}

bool isFrameHeader(std::uint32_t marker) {
    // The three markers left out lie within the range but do not start a frame.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

Info jpeg(const Bytes& b) {
    if (!b.startsWith("\xff\xd8\xff")) return std::nullopt;
    // Starts on the third signature byte, which is already the 0xff of the first marker.
    std::size_t pos = 2;
    while (b.has(pos, 1)) {
        if (b.u8(pos) != 0xff) return std::nullopt;
        while (b.has(pos, 1) && b.u8(pos) == 0xff) ++pos;  // fill bytes
        if (!b.has(pos, 1)) return std::nullopt;
        const std::uint32_t marker = b.u8(pos++);
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        // A scan, the end or a second start before any frame header: not a picture we can size.
        if (marker == 0xda || marker == 0xd9 || marker == 0xd8 || marker == 0x00) return std::nullopt;
        if (!b.has(pos, 2)) return std::nullopt;
        const std::uint32_t length = b.be16(pos);
        if (length < 2) return std::nullopt;
        if (isFrameHeader(marker)) {
            // The segment holds its length (2 bytes), the sample precision (1), the height (2) and
            // the width (2), which makes 7 bytes.
            if (length < 7 || !b.has(pos, 7)) return std::nullopt;
            return sized(ImageFileFormat::jpeg, b.be16(pos + 5), b.be16(pos + 3));
        }
        // The length counts its own two bytes, so this lands on the next marker: a length of 16
        // read at 4 leads to 20.
        pos += length;
    }
    return std::nullopt;
}

Info tiff(const Bytes& b) {
    // The lengths are given because the signatures contain a zero byte, which would otherwise end
    // the string early.
    const bool bigEndian = b.startsWith(std::string_view("MM\0*", 4));
    if (!bigEndian && !b.startsWith(std::string_view("II*\0", 4))) return std::nullopt;
    if (!b.has(4, 4)) return std::nullopt;
    const std::size_t directory = b.u32(4, bigEndian);
    if (!b.has(directory, 2)) return std::nullopt;
    const std::size_t count = b.u16(directory, bigEndian);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the 2-byte count, so with the directory at 8 the second entry
        // starts at 22. Each holds a tag, a type, a count and, at offset 8, the value.
        const std::size_t entry = directory + 2 + 12 * i;
        if (!b.has(entry, 12)) return std::nullopt;
        const std::uint32_t tag = b.u16(entry, bigEndian);
        const std::uint32_t type = b.u16(entry + 2, bigEndian);
        if (tag != 256 && tag != 257) continue;
        std::uint32_t value = 0;
        // A 16-bit value sits in the first two bytes of the value field in either byte order.
        if (type == 3) {
            value = b.u16(entry + 8, bigEndian);
        } else if (type == 4) {
            value = b.u32(entry + 8, bigEndian);
        } else {
            return std::nullopt;
        }
        (tag == 256 ? width : height) = value;
    }
    // A width or height tag that never came up is still 0 here, so sized refuses it.
    return sized(ImageFileFormat::tiff, width, height);
}

Info webp(const Bytes& b) {
    if (!b.startsWith("RIFF") || !b.startsWith("WEBP", 8) || !b.has(12, 8)) return std::nullopt;
    constexpr std::size_t data = 20;
    if (b.startsWith("VP8 ", 12)) {
        if (!b.has(data, 10) || !b.startsWith("\x9d\x01\x2a", data + 3)) return std::nullopt;
        // The low 14 bits are the size; the top two are a scaling hint and are masked off.
        return sized(ImageFileFormat::webp, b.le16(data + 6) & 0x3fff, b.le16(data + 8) & 0x3fff);
    }
    if (b.startsWith("VP8L", 12)) {
        if (!b.has(data, 5) || b.u8(data) != 0x2f) return std::nullopt;
        // Width and height are packed as 14 bits each, less one: stored values of 639 and 479 mean
        // 640 x 480.
        const std::uint32_t bits = b.le32(data + 1);
        return sized(ImageFileFormat::webp, (bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
    }
    if (b.startsWith("VP8X", 12)) {
        if (!b.has(data, 10)) return std::nullopt;
        // Four bytes of flags and reserved space come first, then both sizes in 24 bits, again
        // less one.
        return sized(ImageFileFormat::webp, b.le24(data + 4) + 1, b.le24(data + 7) + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFileInfo> sniffImageFile(std::string_view bytes) {
    const Bytes b(bytes);
    // The signatures differ in their first byte, so at most one reader gets past its own and the
    // order does not affect the result.
    for (auto reader : {png, jpeg, gif, bmp, tiff, webp}) {
        if (auto info = reader(b)) return info;
    }
    return std::nullopt;
}

}  // namespace qm

/*
 * Turns image bytes into premultiplied BGRA pixels, no larger than needed to cover the shown size.
 * load reads a file and hands its bytes to decode, which picks the path by content: HEIF brands go
 * to libheif, everything else to Qt, with PNG files checked for wholeness first. Both paths test
 * the pixel memory against the limit before decoding when the size is known, and share
 * coveringSize and toBgra for the final result. A failure on any path is a null image.
 */
#include "Platform/Qt/QtImageLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libheif/heif.h>
#include <memory>
#include <string_view>

#include "Platform/Qt/PngIntegrity.h"

namespace qm {

namespace {

// An ISO base media file whose brand is one of HEIF's.
bool looksLikeHeif(std::string_view bytes) {
    // Four bytes of box size, then "ftyp", then the major brand: 12 bytes are the least that can
    // be judged. Compatible brands further on are not read.
    if (bytes.size() < 12 || bytes.substr(4, 4) != "ftyp") return false;
    const std::string_view brand = bytes.substr(8, 4);
    for (const char* known : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif"})
        if (brand == known) return true;
    return false;
}

struct HeifContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct HeifImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// The size that just covers `shown` with the image's aspect, when that is smaller than the image.
QSize coveringSize(QSize image, QSize shown) {
    // An invalid or empty shown size sets no limit, so the image keeps its size.
    if (!shown.isValid() || shown.isEmpty() || image.isEmpty()) return image;
    // The larger ratio makes both sides cover: 4096 x 3072 shown at 2048 x 1080 gives max(0.5,
    // 0.35) = 0.5, hence 2048 x 1536. Rounding up keeps a side from falling a pixel short. Images
    // are never enlarged.
    const double scale = std::max(double(shown.width()) / image.width(), double(shown.height()) / image.height());
    if (scale >= 1) return image;
    return QSize(std::max(1, int(std::ceil(image.width() * scale))), std::max(1, int(std::ceil(image.height() * scale))));
}

QImage toShownSize(QImage image, QSize shown) {
    const QSize target = coveringSize(image.size(), shown);
    // Already so after a decoder that scaled while reading, which spares a second resampling.
    if (target == image.size()) return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

SharedImage toBgra(QImage decoded) {
    decoded.convertTo(QImage::Format_ARGB32_Premultiplied);  // BGRA in memory on little-endian
    auto image = std::make_shared<Image>(Image::make(decoded.width(), decoded.height()));
    // Copied row by row, as QImage keeps its own line stride. bytesPerRow bytes are taken from
    // each line, so it must not exceed the QImage's line length.
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(image->pixels.data() + std::size_t(y) * image->bytesPerRow, decoded.constScanLine(y),
                    std::size_t(image->bytesPerRow));
    return image;
}

// While it lives, what Qt and its image plugins report on this thread goes to `log`; messages of other
// threads go where they went before.
class DecoderMessages {
  public:
    // Keeps a pointer to the log, which must outlive this object. current_ is set before the
    // handler is installed, so the first message already finds its log.
    explicit DecoderMessages(const Logger& log) {
        current_ = &log;
        previous_ = qInstallMessageHandler(route);
    }
    ~DecoderMessages() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

  private:
    // Qt has one message handler for the whole process, so this also runs for other threads; there
    // the thread-local current_ is null and the message is passed on. The cut at 500 characters
    // bounds a single log entry.
    static void route(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (current_) {
            current_->info("Canvas image decoder: " + message.left(500).toStdString());
        } else if (previous_) {
            previous_(type, context, message);
        }
    }
    static thread_local const Logger* current_;
    static inline QtMessageHandler previous_ = nullptr;
};

thread_local const Logger* DecoderMessages::current_ = nullptr;

}  // namespace

QSize QtImageLoader::largestScreenPixels() {
    QSize largest;
    // Screens need a QGuiApplication; without one the size stays invalid, which means no limit.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return largest;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        // Takes the larger of each side separately: screens of 2560 x 1440 and 1080 x 1920 give
        // 2560 x 1920, so an image covers either.
        largest = largest.isValid() ? largest.expandedTo(pixels) : pixels;
    }
    return largest;
}

bool QtImageLoader::fitsLimit(long long width, long long height) const {
    if (width <= 0 || height <= 0) return false;
    // Four bytes per pixel, computed in long long because int could overflow. At 256 megabytes the
    // limit is 67,108,864 pixels, which 8192 x 8192 just meets.
    return width * height * 4 <= static_cast<long long>(allocationLimitMegabytes_) * 1024 * 1024;
}

SharedImage QtImageLoader::load(const std::filesystem::path& path) const {
    std::error_code error;
    // The error_code form reports a missing or inaccessible path as false instead of throwing.
    // Directories and devices are refused here as well.
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return decode(bytes);
}

SharedImage QtImageLoader::decode(std::string_view bytes) const {
    if (bytes.empty()) return nullptr;
    const QSize shown = shownSize_ ? shownSize_() : QSize();
    if (looksLikeHeif(bytes)) return decodeHeif(bytes, shown);
    // libpng prints its errors on stderr and Qt's reader lets it: a PNG that would fail is refused here.
    if (hasPngSignature(bytes)) {
        if (const auto fault = pngFault(bytes)) {
            logger_.info("Canvas image is not a whole PNG file: " + *fault);
            return nullptr;
        }
    }
    const DecoderMessages messages(logger_);
    return decodeWithQt(bytes, shown);
}

SharedImage QtImageLoader::decodeWithQt(std::string_view bytes, QSize shown) const {
    // Wraps the bytes without copying; they need to stay valid only until this call returns, as
    // toBgra copies the result.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMegabytes_);
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        // The scaled size is of the stored pixels; a quarter turn shows them the other way round.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize target = coveringSize(claimed, turned ? shown.transposed() : shown);
        const bool scalesWhileDecoding = reader.supportsOption(QImageIOHandler::ScaledSize);
        if (target != claimed && scalesWhileDecoding) reader.setScaledSize(target);
        // What the decoder will really allocate: a format that cannot scale while decoding needs
        // its full size first. When no size is claimed, the reader's own allocation limit still
        // applies.
        const QSize allocated = scalesWhileDecoding ? target : claimed;
        if (!fitsLimit(allocated.width(), allocated.height())) return nullptr;
    }
    QImage decoded = reader.read();
    if (decoded.isNull()) return nullptr;
    return toBgra(toShownSize(std::move(decoded), shown));
}

SharedImage QtImageLoader::decodeHeif(std::string_view bytes, QSize shown) const {
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context) return nullptr;
    // libheif keeps reading from `bytes` while the context lives, so both stay in scope until
    // decoding is done.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        return nullptr;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return nullptr;
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // Tested at full size, since the image is decoded whole here and scaled afterwards.
    if (!fitsLimit(width, height)) return nullptr;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image, HeifImageDeleter> decoded(rawImage);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (!plane) return nullptr;
    auto image = std::make_shared<Image>(Image::make(width, height));
    for (int y = 0; y < height; ++y) {
        // libheif's stride may include padding, so rows are found by it and not by width * 4.
        const std::uint8_t* src = plane + std::size_t(y) * stride;
        std::uint8_t* dst = image->pixels.data() + std::size_t(y) * image->bytesPerRow;
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            const unsigned a = src[3];
            // Swaps red and blue and multiplies by alpha: 200 at alpha 128 becomes 200 * 128 / 255
            // = 100.
            dst[0] = std::uint8_t(src[2] * a / 255);
            dst[1] = std::uint8_t(src[1] * a / 255);
            dst[2] = std::uint8_t(src[0] * a / 255);
            dst[3] = std::uint8_t(a);
        }
    }
    if (coveringSize(QSize(width, height), shown) == QSize(width, height)) return image;
    // Frees libheif's full-size pixels before scaling allocates more.
    decoded.reset();
    // A view of the pixels in `image`, not a copy, so `image` must outlive it.
    const QImage full(image->pixels.data(), width, height, qsizetype(image->bytesPerRow),
                      QImage::Format_ARGB32_Premultiplied);
    return toBgra(toShownSize(full, shown));
}

}  // namespace qm

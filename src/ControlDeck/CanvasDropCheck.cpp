/*
 * Decides whether a file can serve as a canvas image by opening it, testing its type and size, and
 * passing its first bytes to three format tests. The checks run from cheap to costly, and the
 * first that fails returns its error.
 */
#include "ControlDeck/CanvasDropCheck.h"

#include <fcntl.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "Platform/ImageFileSniffer.h"
#include "Services/PresetStoreError.h"

namespace qm {

namespace {

// 1 MiB, the upper bound on what is read from any file.
constexpr std::size_t kHeaderBytes = 1u << 20;

// Owns one file descriptor and closes it on every return path. Copying is deleted because two
// owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

Error failure(const std::filesystem::path& path, const std::string& what) {
    return Error{"\"" + path.string() + "\" " + what};
}

// One match is enough. The later tests run only when the earlier ones do not recognise the bytes.
bool readsAsImage(const QByteArray& header) {
    const std::string_view bytes(header.constData(), static_cast<std::size_t>(header.size()));
    if (sniffImageFile(bytes)) return true;
    if (header.size() >= 12 &&
        heif_check_filetype(reinterpret_cast<const std::uint8_t*>(header.constData()), int(header.size())) ==
            heif_filetype_yes_supported) {
        return true;
    }
    // QBuffer takes a pointer to a mutable array, which the const header cannot give; implicit
    // sharing keeps the copy cheap.
    QByteArray copy = header;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead();
}

}  // namespace

Status checkDroppedImage(const std::filesystem::path& path, std::size_t maxBytes) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return failure(path, "cannot be read: " + std::system_category().message(errno));
    }
    // Non-blocking, so a pipe cannot hold the open.
    Descriptor fd(::open(resolved, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return failure(path, "cannot be read: " + std::system_category().message(errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so type and size belong to the very file that is
    // read below.
    if (::fstat(fd.get(), &info) != 0) return failure(path, "cannot be read: " + std::system_category().message(errno));
    if (!S_ISREG(info.st_mode)) return failure(path, "is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return failure(path, "is too large for a canvas image");

    QByteArray header(static_cast<qsizetype>(std::min<std::uintmax_t>(kHeaderBytes, info.st_size)), '\0');
    qsizetype filled = 0;
    // A read may return fewer bytes than asked for, so it repeats until the header is full. A
    // signal retries; end of file or another error stops the loop.
    while (filled < header.size()) {
        const ssize_t count = ::read(fd.get(), header.data() + filled, static_cast<std::size_t>(header.size() - filled));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        filled += count;
    }
    // Cuts the zero padding left when the file gave fewer bytes than its size promised.
    header.truncate(filled);
    if (!readsAsImage(header)) return makeError(PresetStoreError::invalidCanvasBackground);
    return {};
}

}  // namespace qm

#include "Services/PresetStore.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Model/JsonRead.h"
#include "Model/Text.h"
#include "Model/Uuid.h"
#include "Platform/AtomicFileWriter.h"
#include "Services/PresetStoreTextRepair.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnreadableStem = "QuillomereState.unreadable";

bool isPlainExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > 16) return false;
    for (char c : extension) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

// The source's extension as it stands, or "png" when it has none. Only letters and digits may pass, so
// that the source's name cannot add a folder, a line break or invalid text to the stored path.
std::string copyExtension(const fs::path& source) {
    std::string extension = source.filename().extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return isPlainExtension(extension) ? extension : "png";
}

// The file name of "CanvasBackgrounds/<name>" when <name> is a plain name, else none.
std::optional<std::string> canvasFileName(std::string_view relativePath) {
    const std::string prefix = std::string(PresetStore::kCanvasFolderName) + "/";
    if (relativePath.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view name = relativePath.substr(prefix.size());
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != name.npos) {
        return std::nullopt;
    }
    return std::string(name);
}

// A name importCanvasBackground gives: a lower-cased UUID, a dot and a plain extension.
bool isCanvasFileName(std::string_view name) {
    constexpr std::size_t kUuidLength = 36;
    if (name.size() < kUuidLength + 2 || name[kUuidLength] != '.') return false;
    for (std::size_t i = 0; i < kUuidLength; ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return isPlainExtension(name.substr(kUuidLength + 1));
}

// Log texts about the file stay short whatever the file holds.
std::string bounded(std::string text) {
    constexpr std::size_t kMaxBytes = 240;
    if (text.size() > kMaxBytes) {
        std::size_t end = kMaxBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
        text += "\u2026";
    }
    return text::makeValidUtf8(text);
}

// Where the text broke and how, without what the reader last read: the file's own bytes, which may be
// megabytes long and hold window titles.
std::string describe(const nlohmann::json::parse_error& error) {
    std::string message = error.what();
    constexpr std::string_view kIdPrefix = "[json.exception.";
    if (const auto end = message.find("] "); message.starts_with(kIdPrefix) && end != message.npos) {
        message.erase(0, end + 2);
    }
    if (const auto lastRead = message.find("; last read:"); lastRead != message.npos) message.erase(lastRead);
    return bounded(std::move(message));
}

class ParseBudgetExceeded : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Counts the file's values without keeping any, and stops at the first one past the budget or too deep.
class ValueCounter {
  public:
    using json = nlohmann::json;
    explicit ValueCounter(std::size_t budget) : budget_(budget) {}

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(); }
    bool key(json::string_t&) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<std::string> excess() const { return excess_; }

  private:
    bool value() {
        if (++values_ <= budget_) return true;
        excess_ = "The file holds too many values for its size";
        return false;
    }
    bool open() {
        if (++depth_ <= PresetStore::kMaxStateFileDepth) return value();
        excess_ = "The file nests too deeply";
        return false;
    }
    bool close() {
        --depth_;
        return true;
    }

    std::size_t budget_;
    std::size_t values_ = 0;
    int depth_ = 0;
    std::optional<std::string> excess_;
};

// The file parsed, unless it holds more values than its size allows (a count that keeps nothing comes
// first); a malformed file is left to the parser, whose error says where it broke.
nlohmann::json parseBounded(const std::string& bytes) {
    ValueCounter counter(1024 + bytes.size() / PresetStore::kStateFileBytesPerValue);
    (void)nlohmann::json::sax_parse(bytes, &counter);
    if (const auto excess = counter.excess()) throw ParseBudgetExceeded(*excess);
    return nlohmann::json::parse(bytes);
}

}  // namespace

PresetStore::PresetStore(std::shared_ptr<FileSystem> fileSystem,
                         std::shared_ptr<const ImageLoader> imageLoader, UuidSource newUuid)
    : fileSystem_(std::move(fileSystem)),
      imageLoader_(std::move(imageLoader)),
      logger_("Persistence"),
      newUuid_(newUuid ? std::move(newUuid) : UuidSource(randomUuidText)),
      applicationSupportDirectory_(fileSystem_->userDataDirectory()) {}

Result<fs::path> PresetStore::programFolder() {
    if (applicationSupportDirectory_) return *applicationSupportDirectory_ / kProgramFolderName;
    // Never a shared temporary path that another user could have made or linked first.
    auto fallback = fileSystem_->privateFallbackDirectory();
    if (!fallback) return fallback.error();
    return fallback.value() / kProgramFolderName;
}

PersistedAppState PresetStore::loadState() {
    hasUnreadableFile_ = false;
    const auto folder = programFolder();
    if (!folder) {
        logger_.error("Failed to load persisted state: " + folder.error().message);
        return PersistedAppState::defaultState();
    }
    removeStaleTemporaryFiles(folder.value());
    const fs::path stateFile = folder.value() / kStateFileName;
    if (!fileSystem_->exists(stateFile)) return PersistedAppState::defaultState();

    std::string failure;
    auto bytes = fileSystem_->readFile(stateFile, kMaxStateFileBytes);
    if (bytes) {
        try {
            return readValue<PersistedAppState>(parseBounded(bytes.value())).normalizedPresets();
        } catch (const ParseBudgetExceeded& error) {
            failure = error.what();
        } catch (const JsonError& error) {
            failure = bounded(error.what());
        } catch (const nlohmann::json::parse_error& error) {
            failure = describe(error);
        } catch (const nlohmann::json::exception& error) {
            failure = bounded(error.what());
        }
    } else {
        failure = bytes.error().message;
    }
    logger_.error("Failed to load persisted state: " + failure);
    hasUnreadableFile_ = true;
    return PersistedAppState::defaultState();
}

void PresetStore::removeStaleTemporaryFiles(const fs::path& folder) {
    // Left by saves and imports that were killed midway; each may be as large as the limits allow.
    (void)qm::removeStaleTemporaryFiles(*fileSystem_, folder,
                                        [](std::string_view target) { return target == kStateFileName; });
    (void)qm::removeStaleTemporaryFiles(*fileSystem_, folder / kCanvasFolderName, isCanvasFileName);
}

Status PresetStore::keepUnreadableFile(const fs::path& folder) {
    const fs::path stateFile = folder / kStateFileName;
    if (!fileSystem_->exists(stateFile)) return {};
    for (int number = 1; number <= 1000; ++number) {
        const std::string suffix = number == 1 ? "" : "-" + std::to_string(number);
        const fs::path kept = folder / (std::string(kUnreadableStem) + suffix + ".json");
        if (fileSystem_->exists(kept)) continue;  // an earlier kept copy stays as it is
        // A second name for the old bytes; the state file keeps its own until the new content replaces it.
        Status linked = fileSystem_->linkWithoutReplacing(stateFile, kept);
        if (linked || !fileSystem_->exists(kept)) return linked;
    }
    return Error{"Could not keep the unreadable state file: every name for it is taken"};
}

void PresetStore::saveState(const PersistedAppState& state) {
    const auto folder = programFolder();
    Status status = folder ? fileSystem_->createDirectories(folder.value()) : Status(folder.error());
    std::optional<Error> flushFailure;
    if (status) {
        std::string bytes;
        try {
            // Text from other programs may not be valid UTF-8; it is repaired here rather than fail every
            // save.
            bytes = nlohmann::json(withValidUtf8(state)).dump(2) + "\n";
        } catch (const nlohmann::json::exception& error) {
            status = Error{error.what()};
        }
        if (status) {
            std::function<Status()> keepAside;
            if (hasUnreadableFile_) {
                keepAside = [&] {
                    Status kept = keepUnreadableFile(folder.value());
                    if (kept) hasUnreadableFile_ = false;  // kept once is enough, whatever comes next
                    return kept;
                };
            }
            auto written =
                writeFileAtomically(*fileSystem_, folder.value() / kStateFileName, bytes, keepAside);
            status = written.status;
            flushFailure = written.flushFailure;
        }
    }
    if (!status) {
        logger_.error("Failed to save persisted state: " + status.error().message);
        return;
    }
    hasUnreadableFile_ = false;
    if (flushFailure)
        logger_.error("Saved persisted state, but its folder was not flushed: " + flushFailure->message);
}

Result<CanvasBackgroundSelection> PresetStore::importCanvasBackground(const fs::path& source) {
    // Decoded from the very bytes that are copied, so the file cannot change in between. The loader alone
    // decides what is an image: every format it decodes whole (HEIC among them), nothing it cannot.
    auto bytes = fileSystem_->readFile(source, kMaxCanvasImageBytes);
    if (!bytes) return makeError(PresetStoreError::invalidCanvasBackground);
    const SharedImage image = imageLoader_->decode(bytes.value());
    if (!image || image->width <= 1 || image->height <= 1)
        return makeError(PresetStoreError::invalidCanvasBackground);

    const auto folder = programFolder();
    if (!folder) return folder.error();
    const fs::path canvasFolder = folder.value() / kCanvasFolderName;
    if (Status created = fileSystem_->createDirectories(canvasFolder); !created) return created.error();

    const std::string name = text::lowercased(newUuid_()) + "." + copyExtension(source);
    // Replacing in one step also removes a file that already had the name.
    const auto written = writeFileAtomically(*fileSystem_, canvasFolder / name, bytes.value());
    if (!written.status) return written.status.error();
    if (written.flushFailure) {
        logger_.error("Stored canvas background, but its folder was not flushed: " +
                      written.flushFailure->message);
    }
    CanvasBackgroundSelection selection;
    selection.mode = CanvasBackgroundMode::customImage;
    selection.imageRelativePath = std::string(kCanvasFolderName) + "/" + name;
    selection.imageDisplayName = text::makeValidUtf8(source.filename().string());
    return selection;
}

std::optional<fs::path> PresetStore::canvasBackgroundURL(const std::optional<std::string>& relativePath) {
    if (!relativePath || relativePath->empty()) return std::nullopt;
    const auto name = canvasFileName(*relativePath);
    if (!name) return std::nullopt;
    const auto folder = programFolder();
    if (!folder) return std::nullopt;
    fs::path path = folder.value() / kCanvasFolderName / *name;
    if (!fileSystem_->isRegularFile(path)) return std::nullopt;
    return path;
}

}  // namespace qm

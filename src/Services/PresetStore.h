#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Model/CanvasBackgroundSelection.h"
#include "Model/PersistedAppState.h"
#include "Platform/FileSystem.h"
#include "Platform/ImageLoader.h"
#include "Runtime/Logger.h"
#include "Runtime/Result.h"
#include "Services/PresetStoreError.h"

namespace qm {

// Owns the state file, "QuillomereState.json" in the folder "Quillomere" of the user's data folder, and
// the imported canvas images in "CanvasBackgrounds" beside it. Main thread; every call is synchronous.
class PresetStore {
  public:
    using UuidSource = std::function<std::string()>;

    static constexpr std::string_view kProgramFolderName = "Quillomere";
    static constexpr std::string_view kStateFileName = "QuillomereState.json";
    static constexpr std::string_view kCanvasFolderName = "CanvasBackgrounds";
    // The largest canvas image file that is read.
    static constexpr std::size_t kMaxCanvasImageBytes = 256u << 20;
    // What the program writes is bounded by its texts and its rules: names and titles are cut to
    // text::kMaxNameBytes where they enter, so a rule takes a few hundred bytes at most (usually under
    // 200), and a real state is some kilobytes. 3,400 application and 3,400 window rules save as 1.2 MB,
    // and five policies of them (the current one and four presets) as 6 MB. A larger file is unreadable
    // before it is parsed; one at the limit parses in about half a second, in under twenty times its size.
    static constexpr std::size_t kMaxStateFileBytes = 8u << 20;
    // A written file spends 15 bytes or more on each JSON value (its key, quotes, indentation); a hostile
    // one packs a value into 2 or 3 bytes, and each parsed value takes up to a hundred. So a file may hold
    // one value per 8 bytes: whatever its shape, parsing it takes a small multiple of its size.
    static constexpr std::size_t kStateFileBytesPerValue = 8;
    // Values nested deeper than any state nests them.
    static constexpr int kMaxStateFileDepth = 32;

    // Touches no file. `imageLoader` decides what counts as an image; `newUuid` names imported images
    // (random by default).
    PresetStore(std::shared_ptr<FileSystem> fileSystem, std::shared_ptr<const ImageLoader> imageLoader,
                UuidSource newUuid = {});

    // The saved state with its presets normalised; the default state when there is no file or it cannot
    // be read (logged). An unreadable file is kept aside, under a name that says so, by the next save.
    // Removes the temporary files of saves and imports that were killed midway: it runs once, at start.
    PersistedAppState loadState();

    // Replaces the file atomically; a failure is logged and the previous file stays.
    void saveState(const PersistedAppState& state);

    // Copies an image file into the canvas folder under a new name: the file is read once, and the bytes
    // that decoded are the bytes stored. Fails with PresetStoreError::invalidCanvasBackground for anything
    // but a whole image larger than 1 by 1 pixels, else with the file system's error.
    Result<CanvasBackgroundSelection> importCanvasBackground(const std::filesystem::path& source);

    // The stored image of a selection's relative path: only "CanvasBackgrounds/" followed by a plain file
    // name, and only while that file exists.
    std::optional<std::filesystem::path> canvasBackgroundURL(const std::optional<std::string>& relativePath);

  private:
    Result<std::filesystem::path> programFolder();
    void removeStaleTemporaryFiles(const std::filesystem::path& folder);
    Status keepUnreadableFile(const std::filesystem::path& folder);

    std::shared_ptr<FileSystem> fileSystem_;
    std::shared_ptr<const ImageLoader> imageLoader_;
    Logger logger_;
    UuidSource newUuid_;
    std::optional<std::filesystem::path> applicationSupportDirectory_;
    bool hasUnreadableFile_ = false;
};

}  // namespace qm

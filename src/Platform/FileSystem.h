#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Result.h"

namespace qm {

// The few file operations the state file and the canvas images need. Errors carry a text for the log.
// Main thread.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // The user's data folder ($XDG_DATA_HOME, else ~/.local/share); none when the system reports none.
    virtual std::optional<std::filesystem::path> userDataDirectory() const = 0;

    // For when there is no data folder: a folder in the temporary folder that only this user can enter
    // (mode 0700, owned by the user). Never one that another user made or linked.
    virtual Result<std::filesystem::path> privateFallbackDirectory() = 0;

    // Any entry at the path, a dangling link included.
    virtual bool exists(const std::filesystem::path& path) const = 0;

    // A regular file itself, not a link to one.
    virtual bool isRegularFile(const std::filesystem::path& path) const = 0;

    // Creates each missing folder of the path, closed to other users; an existing folder is no error.
    virtual Status createDirectories(const std::filesystem::path& path) = 0;

    // The whole content of a regular file (never a pipe or a device) of at most `maxBytes` bytes.
    virtual Result<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) const = 0;

    // A new file in `directory`, named `prefix` and a unique ending, readable by this user only, holding
    // `bytes` and flushed to the disk. Nothing is left behind when it fails.
    virtual Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& directory,
                                                             std::string_view prefix,
                                                             std::string_view bytes) = 0;

    // Renames in one step, replacing whatever `to` names.
    virtual Status replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

    // Gives the file at `existing` a second name (a hard link), failing when `newName` exists; the first
    // name stays, so the file is never without one.
    virtual Status linkWithoutReplacing(const std::filesystem::path& existing,
                                        const std::filesystem::path& newName) = 0;

    // The names of the folder's entries, "." and ".." left out, in no particular order.
    virtual Result<std::vector<std::string>> entryNames(const std::filesystem::path& directory) const = 0;

    // Makes the folder's entries (a rename into it) durable.
    virtual Status syncDirectory(const std::filesystem::path& directory) = 0;

    // A missing file is no error.
    virtual Status removeFile(const std::filesystem::path& path) = 0;
};

}  // namespace qm

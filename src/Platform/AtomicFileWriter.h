#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/FileSystem.h"

namespace qm {

// What became of an atomic write.
struct AtomicWriteResult {
    // Whether the target now holds the new content.
    Status status;
    // Set when the target was replaced but the folder could not be flushed: the new content is in place
    // and read back, only a power cut could still undo the rename.
    std::optional<Error> flushFailure;
};

// Replaces a file so that a reader, or the next launch after a crash, sees either the old content or
// the new, never a part: the bytes go to a temporary file in the same folder, are flushed, then renamed
// over the target, and the folder is flushed. `beforeReplace` runs once the new content is safely on
// disk; when it fails, the target is not touched.
AtomicWriteResult writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target,
                                      std::string_view bytes,
                                      const std::function<Status()>& beforeReplace = {});

// The target name of one of the writer's temporary files ("." target "." and six letters or digits), or
// none for any other name.
std::optional<std::string> temporaryFileTarget(std::string_view name);

// Removes the temporary files that writes killed midway left in `directory`: only regular files (never
// links or folders) whose name is a temporary name of a target that `isOurs` accepts. Returns how many
// went; a folder that cannot be listed gives 0.
int removeStaleTemporaryFiles(FileSystem& fileSystem, const std::filesystem::path& directory,
                              const std::function<bool(std::string_view target)>& isOurs);

}  // namespace qm

#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "Platform/FileSystem.h"

namespace qm {

// Replaces a file so that a reader, or the next launch after a crash, sees either the old content or
// the new, never a part: the bytes go to a temporary file in the same folder, are flushed, then renamed
// over the target, and the folder is flushed. `beforeReplace` runs once the new content is safely on
// disk; when it fails, the target is not touched.
Status writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target,
                           std::string_view bytes, const std::function<Status()>& beforeReplace = {});

}  // namespace qm

#pragma once

#include <cstddef>
#include <filesystem>

#include "Runtime/Result.h"

namespace qm {

// Whether a dropped file may be imported as the canvas image: a regular file once its links are
// resolved (never a pipe, a device or a folder), of at most maxBytes, whose first bytes read as an
// image. Opens without blocking and reads at most the header, so it answers at once for anything;
// still, it runs off the main thread. Any thread.
Status checkDroppedImage(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace qm

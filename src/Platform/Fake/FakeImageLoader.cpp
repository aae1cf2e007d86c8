/*
 * Answers image requests from registered tables instead of decoding, and records each request,
 * including those that find nothing.
 */
#include "Platform/Fake/FakeImageLoader.h"

#include <system_error>

namespace qm {

SharedImage FakeImageLoader::load(const std::filesystem::path& path) const {
    ++loadCount_;
    std::error_code error;
    // With the error code argument, a file system failure gives false instead of an exception.
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    const auto found = images_.find(path);
    return found == images_.end() ? nullptr : found->second;
}

SharedImage FakeImageLoader::decode(std::string_view bytes) const {
    decoded_.emplace_back(bytes);
    const auto found = encoded_.find(bytes);
    return found == encoded_.end() ? nullptr : found->second;
}

}  // namespace qm

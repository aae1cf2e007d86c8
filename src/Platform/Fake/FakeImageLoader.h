#pragma once

#include <filesystem>
#include <map>

#include "Platform/ImageLoader.h"

namespace qm {

// Decodes nothing: a path gives the image registered for it, provided the file exists (so a deleted
// file reads as unreadable). Counts its loads.
class FakeImageLoader final : public ImageLoader {
public:
    void add(const std::filesystem::path& path, SharedImage image) { images_[path] = std::move(image); }
    SharedImage load(const std::filesystem::path& path) const override;
    int loadCount() const { return loadCount_; }

private:
    std::map<std::filesystem::path, SharedImage> images_;
    mutable int loadCount_ = 0;
};

}  // namespace qm

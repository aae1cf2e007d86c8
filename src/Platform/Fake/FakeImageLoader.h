#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/ImageLoader.h"

namespace qm {

// Decodes nothing: a path gives the image registered for it, provided the file exists (so a deleted
// file reads as unreadable); bytes give the image registered for exactly those bytes. Counts its loads
// and keeps the bytes it was asked to decode.
class FakeImageLoader final : public ImageLoader {
  public:
    void add(const std::filesystem::path& path, SharedImage image) { images_[path] = std::move(image); }
    void addEncoded(std::string bytes, SharedImage image) { encoded_[std::move(bytes)] = std::move(image); }
    SharedImage load(const std::filesystem::path& path) const override;
    SharedImage decode(std::string_view bytes) const override;
    int loadCount() const { return loadCount_; }
    const std::vector<std::string>& decodedBytes() const { return decoded_; }

  private:
    std::map<std::filesystem::path, SharedImage> images_;
    std::map<std::string, SharedImage, std::less<>> encoded_;
    mutable int loadCount_ = 0;
    mutable std::vector<std::string> decoded_;
};

}  // namespace qm

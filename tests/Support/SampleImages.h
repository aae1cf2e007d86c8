#pragma once

#include <filesystem>
#include <memory>

#include "Platform/Fake/FakeImageLoader.h"
#include "Platform/ImageFileSniffer.h"
#include "Support/TemporaryDirectory.h"

namespace qm::test {

// The image files the tests use (tests/Platform/data).
inline const std::filesystem::path kSampleImages =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "Platform" / "data";

// Teaches the fake loader to decode the sample images, each at the size its header gives.
inline void addSampleImages(FakeImageLoader& loader) {
    for (const auto& entry : std::filesystem::directory_iterator(kSampleImages)) {
        std::string bytes = readBytes(entry.path());
        const auto info = sniffImageFile(bytes);
        if (!info) continue;
        auto image = std::make_shared<const Image>(
            Image::make(static_cast<int>(info->width), static_cast<int>(info->height)));
        loader.addEncoded(std::move(bytes), std::move(image));
    }
}

}  // namespace qm::test

/*
 * Gives the preset store tests a temporary directory tree, a captured log, a file system that can
 * be told to fail and a loader that knows the sample images. SetUp makes tmp but not data, so a
 * test can see whether the store creates it.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PosixFileSystem.h"
#include "Services/PresetStore.h"
#include "Support/FaultyFileSystem.h"
#include "Support/LogCapture.h"
#include "Support/SampleImages.h"
#include "Support/TemporaryDirectory.h"

namespace qm::test {

class PresetStoreTestBase : public ::testing::Test {
  protected:
    // Must stay ahead of fileSystem, whose initialiser builds its locations from this path.
    TemporaryDirectory temp;
    LogCapture log;
    std::shared_ptr<FaultyFileSystem> fileSystem =
        std::make_shared<FaultyFileSystem>(PosixFileSystem::Locations{temp / "data", temp / "tmp"});

    std::shared_ptr<FakeImageLoader> images = std::make_shared<FakeImageLoader>();

    void SetUp() override {
        std::filesystem::create_directory(temp / "tmp");
        addSampleImages(*images);
    }

    std::filesystem::path folder() const { return temp / "data" / "Quillomere"; }
    std::filesystem::path stateFile() const { return folder() / "QuillomereState.json"; }

    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> persistenceLog() { return log->messages("Persistence"); }
};

}  // namespace qm::test

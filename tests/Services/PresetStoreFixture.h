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
#include "Support/LogCapture.h"
#include "Support/SampleImages.h"
#include "Support/TemporaryDirectory.h"

namespace qm::test {

// Real files in a temporary folder; single operations fail on demand, as a full disk or a crash between
// writing and renaming would make them fail.
class FaultyFileSystem final : public FileSystem {
  public:
    explicit FaultyFileSystem(PosixFileSystem::Locations locations) : real_(std::move(locations)) {}

    bool failsWriteTemporaryFile = false;
    bool failsReplace = false;
    bool failsMoveWithoutReplacing = false;
    // Runs after every read, as another program changing the file then would.
    std::function<void(const std::filesystem::path&)> afterRead;

    int readCount(const std::filesystem::path& path) const {
        const auto found = reads_.find(path);
        return found == reads_.end() ? 0 : found->second;
    }

    std::optional<std::filesystem::path> userDataDirectory() const override {
        return real_.userDataDirectory();
    }
    Result<std::filesystem::path> privateFallbackDirectory() override {
        return real_.privateFallbackDirectory();
    }
    bool exists(const std::filesystem::path& path) const override { return real_.exists(path); }
    bool isRegularFile(const std::filesystem::path& path) const override { return real_.isRegularFile(path); }
    Status createDirectories(const std::filesystem::path& path) override {
        return real_.createDirectories(path);
    }
    Result<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) const override {
        ++reads_[path];
        auto bytes = real_.readFile(path, maxBytes);
        if (afterRead) afterRead(path);
        return bytes;
    }
    Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& directory,
                                                     std::string_view prefix,
                                                     std::string_view bytes) override {
        if (failsWriteTemporaryFile) return Error{"No space left on device"};
        return real_.writeTemporaryFile(directory, prefix, bytes);
    }
    Status replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (failsReplace) return Error{"Interrupted before the rename"};
        return real_.replace(from, to);
    }
    Status moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (failsMoveWithoutReplacing) return Error{"Operation not permitted"};
        return real_.moveWithoutReplacing(from, to);
    }
    Status syncDirectory(const std::filesystem::path& directory) override {
        return real_.syncDirectory(directory);
    }
    Status removeFile(const std::filesystem::path& path) override { return real_.removeFile(path); }

  private:
    PosixFileSystem real_;
    mutable std::map<std::filesystem::path, int> reads_;
};

class PresetStoreTestBase : public ::testing::Test {
  protected:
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
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> persistenceLog() { return log->messages("Persistence"); }
};

}  // namespace qm::test

/*
 * Passes each file operation on to a real file system, after checking whether the test wants that
 * operation to fail. A failing operation returns its error before the real call, so the disk stays
 * as the earlier steps left it. Reads are counted by path and can trigger a hook, which makes
 * races with other programs repeatable.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/PosixFileSystem.h"

namespace qm::test {

// Real files in a temporary folder; single operations fail on demand, as a full disk or a crash between
// writing and renaming would make them fail.
class FaultyFileSystem final : public FileSystem {
  public:
    explicit FaultyFileSystem(PosixFileSystem::Locations locations) : real_(std::move(locations)) {}

    // Each switch stays on until the test clears it, so retries fail as well. This one leaves no
    // temporary file behind.
    bool failsWriteTemporaryFile = false;
    // By this point the temporary file has been written and the target is untouched, so both can
    // be inspected after the failure.
    bool failsReplace = false;
    bool failsLinkWithoutReplacing = false;
    bool failsSyncDirectory = false;
    // Runs after every read, as another program changing the file then would.
    std::function<void(const std::filesystem::path&)> afterRead;

    // Paths are compared as written, without being resolved: "a/./b" and "a/b" have separate
    // counts. Unread paths give 0 and add no entry.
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
        // Counted before the attempt, so failed reads are included.
        ++reads_[path];
        auto bytes = real_.readFile(path, maxBytes);
        // The bytes are already in hand, so a change made by the hook reaches the disk but not
        // this caller; the next read sees it. The hook also runs after a failed read. An empty
        // function would throw when called, hence the test.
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
    Status linkWithoutReplacing(const std::filesystem::path& existing,
                                const std::filesystem::path& newName) override {
        if (failsLinkWithoutReplacing) return Error{"Operation not permitted"};
        return real_.linkWithoutReplacing(existing, newName);
    }
    Result<std::vector<std::string>> entryNames(const std::filesystem::path& directory) const override {
        return real_.entryNames(directory);
    }
    Status syncDirectory(const std::filesystem::path& directory) override {
        if (failsSyncDirectory) return Error{"Input/output error"};
        return real_.syncDirectory(directory);
    }
    Status removeFile(const std::filesystem::path& path) override { return real_.removeFile(path); }

  private:
    PosixFileSystem real_;
    // Mutable because readFile() is const in the interface but still has to count.
    mutable std::map<std::filesystem::path, int> reads_;
};

}  // namespace qm::test

/*
 * Gives FileSystem a POSIX form whose folders come from a Locations value, read from the
 * environment or passed in. Saving is spread over separate calls: write a temporary file, replace
 * or link it to its final name, then sync the folder.
 */
#pragma once

#include <filesystem>
#include <optional>

#include "Platform/FileSystem.h"

namespace qm {

// The real file system, over POSIX calls.
class PosixFileSystem final : public FileSystem {
  public:
    struct Locations {
        // Empty when neither the environment nor the password database gives an absolute path, so
        // callers must be able to do without it.
        std::optional<std::filesystem::path> userDataDirectory;
        std::filesystem::path temporaryDirectory;
    };

    // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share of $HOME or of the password
    // database; the temporary folder of $TMPDIR, else /tmp.
    static Locations locationsFromEnvironment();

    PosixFileSystem();
    // Uses these folders as given and does not read the environment.
    explicit PosixFileSystem(Locations locations);

    std::optional<std::filesystem::path> userDataDirectory() const override;
    Result<std::filesystem::path> privateFallbackDirectory() override;
    bool exists(const std::filesystem::path& path) const override;
    bool isRegularFile(const std::filesystem::path& path) const override;
    Status createDirectories(const std::filesystem::path& path) override;
    Result<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) const override;
    Result<std::filesystem::path> writeTemporaryFile(const std::filesystem::path& directory,
                                                     std::string_view prefix,
                                                     std::string_view bytes) override;
    Status replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    Status linkWithoutReplacing(const std::filesystem::path& existing,
                                const std::filesystem::path& newName) override;
    Result<std::vector<std::string>> entryNames(const std::filesystem::path& directory) const override;
    Status syncDirectory(const std::filesystem::path& directory) override;
    Status removeFile(const std::filesystem::path& path) override;

  private:
    Locations locations_;
    // Empty until privateFallbackDirectory succeeds, then returned by each later call. A failure
    // leaves it empty, so the next call tries again.
    std::optional<std::filesystem::path> fallbackDirectory_;
};

}  // namespace qm

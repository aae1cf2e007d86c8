/*
 * Carries out file operations through POSIX calls and returns each failure as a value with the
 * path and the system's reason. Saving a file takes several calls in order: writeTemporaryFile
 * puts flushed bytes under a fresh name, replace or linkWithoutReplacing gives them the final name
 * in one atomic step, and syncDirectory flushes the folder that holds the name. The temporary file
 * must lie on the target's file system, since rename and link cannot cross one. Between calls the
 * object remembers its locations and, once chosen, the private fallback folder.
 */
#include "Platform/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;

// Owns one descriptor and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same number twice, the second time perhaps hitting a file opened since.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now, so that a failing close (a late write error on some file systems) is seen.
    bool close() {
        const int fd = fd_;
        // Cleared before the call, so that the destructor does not close the number again, even if
        // this close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

Error failure(std::string_view action, const fs::path& path, int error) {
    return Error{std::string(action) + " \"" + path.string() +
                 "\": " + std::system_category().message(error)};
}

// Unset, empty and relative values all count as absent; a relative one would depend on the working
// directory.
std::optional<fs::path> absolutePath(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    fs::path path(text);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<fs::path> homeDirectory() {
    if (auto home = absolutePath(std::getenv("HOME"))) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 and a null result, so both are tested. The strings of entry
    // lie in buffer, which must live until pw_dir has been copied into a path.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return absolutePath(found->pw_dir);
}

// A real folder (not a link) of this user that nobody else may enter or change.
bool isPrivateDirectory(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    // 0077 covers the bits of the group and of others: mode 0700 passes, while 0750 leaves 0050
    // and fails.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

// Follows links, unlike isPrivateDirectory, so createDirectories accepts a linked folder as a
// parent.
bool isDirectory(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Error{std::system_category().message(errno)};
        }
        // write may take fewer bytes than offered: of 10 offered and 4 taken, the next turn offers
        // the last 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

PosixFileSystem::Locations PosixFileSystem::locationsFromEnvironment() {
    Locations locations;
    if (auto data = absolutePath(std::getenv("XDG_DATA_HOME"))) {
        locations.userDataDirectory = std::move(data);
    } else if (auto home = homeDirectory()) {
        locations.userDataDirectory = *home / ".local" / "share";
    }
    locations.temporaryDirectory = absolutePath(std::getenv("TMPDIR")).value_or(fs::path("/tmp"));
    return locations;
}

PosixFileSystem::PosixFileSystem() : PosixFileSystem(locationsFromEnvironment()) {}

PosixFileSystem::PosixFileSystem(Locations locations) : locations_(std::move(locations)) {}

std::optional<fs::path> PosixFileSystem::userDataDirectory() const { return locations_.userDataDirectory; }

Result<fs::path> PosixFileSystem::privateFallbackDirectory() {
    if (fallbackDirectory_) return *fallbackDirectory_;
    const std::string owner = "Quillomere-" + std::to_string(geteuid());
    const fs::path stable = locations_.temporaryDirectory / owner;
    // EEXIST is as good as success, since an earlier run may have made the folder;
    // isPrivateDirectory then decides whether it can be used.
    if (::mkdir(stable.c_str(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateDirectory(stable)) {
            fallbackDirectory_ = stable;
            return stable;
        }
    }
    // The usual name is taken by someone else (or open to others): a fresh folder of our own instead.
    std::string pattern = (locations_.temporaryDirectory / (owner + "-XXXXXX")).string();
    // Replaces the six X in place with a unique ending and creates the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return failure("Could not create a private folder in", locations_.temporaryDirectory, errno);
    }
    fallbackDirectory_ = fs::path(pattern);
    return *fallbackDirectory_;
}

bool PosixFileSystem::exists(const fs::path& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::isRegularFile(const fs::path& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Status PosixFileSystem::createDirectories(const fs::path& path) {
    fs::path partial;
    // mkdir makes one level at a time, so /a/b/c is built as /a, /a/b and /a/b/c. Folders made
    // before a failure stay.
    for (const auto& component : path) {
        partial /= component;
        if (partial == partial.root_path() || isDirectory(partial)) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        const int error = errno;
        if (error == EEXIST && isDirectory(partial)) continue;  // made by someone else just now
        // EEXIST at this point means that something other than a folder holds the name, which
        // ENOTDIR tells the user better.
        return failure("Could not create the folder", partial, error == EEXIST ? ENOTDIR : error);
    }
    return {};
}

Result<std::string> PosixFileSystem::readFile(const fs::path& path, std::size_t maxBytes) const {
    // Non-blocking so that a pipe put in the file's place cannot hang the main thread.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return failure("Could not read", path, errno);
    struct stat info {};
    // Asks about the open descriptor and not the path, so the file examined is the one that is
    // read.
    if (::fstat(fd.get(), &info) != 0) return failure("Could not read", path, errno);
    if (!S_ISREG(info.st_mode)) return Error{"\"" + path.string() + "\" is not a regular file"};
    // Tested before reserve, which would otherwise ask for as much memory as the file claims to
    // need.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return failure("Could not read", path, EFBIG);
    }

    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure("Could not read", path, errno);
        }
        if (count == 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
        if (content.size() > maxBytes) return failure("Could not read", path, EFBIG);  // grew meanwhile
    }
    return content;
}

Result<fs::path> PosixFileSystem::writeTemporaryFile(const fs::path& directory, std::string_view prefix,
                                                     std::string_view bytes) {
    std::string pattern = (directory / (std::string(prefix) + "XXXXXX")).string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));  // mode 0600
    if (!fd) return failure("Could not create a file in", directory, errno);
    const fs::path path(pattern);

    Status status = writeAll(fd.get(), bytes);
    // The data is flushed before the caller can give the file its final name, so that name does
    // not lead to unwritten content after a crash. Each step runs only if the ones before it
    // succeeded, which keeps the first error.
    if (status && ::fsync(fd.get()) != 0) status = Error{std::system_category().message(errno)};
    if (status && !fd.close()) status = Error{std::system_category().message(errno)};
    if (!status) {
        ::unlink(path.c_str());
        return Error{"Could not write \"" + path.string() + "\": " + status.error().message};
    }
    return path;
}

Status PosixFileSystem::replace(const fs::path& from, const fs::path& to) {
    // An existing target is replaced atomically: whoever opens it finds the old content or the
    // new, not a mixture.
    if (::rename(from.c_str(), to.c_str()) != 0) return failure("Could not replace", to, errno);
    return {};
}

Status PosixFileSystem::linkWithoutReplacing(const fs::path& existing, const fs::path& newName) {
    // link fails with EEXIST when newName is taken, which is what protects a file already there.
    // On success both names lead to the same file, so the caller still has to remove the old one.
    if (::link(existing.c_str(), newName.c_str()) != 0) return failure("Could not link", existing, errno);
    return {};
}

Result<std::vector<std::string>> PosixFileSystem::entryNames(const fs::path& directory) const {
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(directory.c_str()), ::closedir);
    if (!folder) return failure("Could not list the folder", directory, errno);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return failure("Could not list the folder", directory, errno);
    return names;
}

Status PosixFileSystem::syncDirectory(const fs::path& directory) {
    UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return failure("Could not open the folder", directory, errno);
    // Some file systems cannot flush a folder and say so with EINVAL; their renames are as durable as they
    // get.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return failure("Could not flush the folder", directory, errno);
    return {};
}

Status PosixFileSystem::removeFile(const fs::path& path) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("Could not remove", path, errno);
    return {};
}

}  // namespace qm

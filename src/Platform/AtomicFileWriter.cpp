#include "Platform/AtomicFileWriter.h"

#include <string>

namespace qm {
namespace {

// mkstemp's ending.
constexpr std::size_t kUniqueEndingLength = 6;

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

AtomicWriteResult writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target,
                                      std::string_view bytes, const std::function<Status()>& beforeReplace) {
    const auto directory = target.parent_path();
    // A leading dot keeps a leftover from a crash out of the way; it never reads as the target.
    const std::string prefix = "." + target.filename().string() + ".";
    auto temporary = fileSystem.writeTemporaryFile(directory, prefix, bytes);
    if (!temporary) return {temporary.error(), std::nullopt};

    Status status;
    if (beforeReplace) status = beforeReplace();
    if (status) status = fileSystem.replace(temporary.value(), target);
    if (!status) {
        (void)fileSystem.removeFile(temporary.value());
        return {status, std::nullopt};
    }
    // The rename is done: whatever the flush says, the target holds the new content.
    Status flushed = fileSystem.syncDirectory(directory);
    if (!flushed) return {Status(), flushed.error()};
    return {};
}

std::optional<std::string> temporaryFileTarget(std::string_view name) {
    // "." + at least one character + "." + the ending.
    if (name.size() < kUniqueEndingLength + 3 || name.front() != '.') return std::nullopt;
    const std::size_t dot = name.size() - kUniqueEndingLength - 1;
    if (name[dot] != '.') return std::nullopt;
    for (char c : name.substr(dot + 1)) {
        if (!isLetterOrDigit(c)) return std::nullopt;
    }
    return std::string(name.substr(1, dot - 1));
}

int removeStaleTemporaryFiles(FileSystem& fileSystem, const std::filesystem::path& directory,
                              const std::function<bool(std::string_view target)>& isOurs) {
    const auto names = fileSystem.entryNames(directory);
    if (!names) return 0;
    int removed = 0;
    for (const auto& name : names.value()) {
        const auto target = temporaryFileTarget(name);
        if (!target || !isOurs(*target)) continue;
        const auto path = directory / name;
        if (fileSystem.isRegularFile(path) && fileSystem.removeFile(path)) ++removed;
    }
    return removed;
}

}  // namespace qm

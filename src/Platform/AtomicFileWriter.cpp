#include "Platform/AtomicFileWriter.h"

#include <string>

namespace qm {

Status writeFileAtomically(FileSystem& fileSystem, const std::filesystem::path& target,
                           std::string_view bytes, const std::function<Status()>& beforeReplace) {
    const auto directory = target.parent_path();
    // A leading dot keeps a leftover from a crash out of the way; it never reads as the target.
    const std::string prefix = "." + target.filename().string() + ".";
    auto temporary = fileSystem.writeTemporaryFile(directory, prefix, bytes);
    if (!temporary) return temporary.error();

    Status status;
    if (beforeReplace) status = beforeReplace();
    if (status) status = fileSystem.replace(temporary.value(), target);
    if (!status) {
        (void)fileSystem.removeFile(temporary.value());
        return status;
    }
    return fileSystem.syncDirectory(directory);
}

}  // namespace qm

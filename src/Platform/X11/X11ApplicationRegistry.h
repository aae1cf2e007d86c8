#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Platform/ShareableContent.h"

namespace qm::x11 {

// What one window says about the application that made it.
struct X11ApplicationNaming {
    std::optional<std::string> className;      // WM_CLASS
    std::optional<std::string> applicationID;  // the desktop application id
    bool namesApplication() const { return className || applicationID; }
};

// One application per process for the whole life of the process: named by the first of its
// windows seen that names it, whatever classes its later windows carry or which of them is in
// front. A process none of whose windows names it so far is named after its executable. Shared by
// every connection of this program, so the catalog and each stream's capture thread agree on it;
// a process is told from a later one under the same number by its start time.
class X11ApplicationRegistry {
public:
    static X11ApplicationRegistry& shared();

    // The process's application; `naming` (what one of its windows says) names it when nothing
    // named it before. The same object while the name stays.
    CaptureApplicationRef applicationOf(std::int32_t processID, const X11ApplicationNaming& naming = {});
    // The application last given for the process number, without asking the system whether it
    // is still that process: for a number that owns a window, seen as new through applicationOf.
    // Null when none was given.
    CaptureApplicationRef known(std::int32_t processID);
    // Drops the processes that have ended; the rest keep their names.
    void forgetEnded();

private:
    struct Entry {
        std::uint64_t startTime = 0;
        bool isNamed = false;
        CaptureApplicationRef application;
    };
    std::mutex mutex_;
    std::unordered_map<std::int32_t, Entry> entries_;
};

}  // namespace qm::x11

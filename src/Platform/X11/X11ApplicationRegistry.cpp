#include "Platform/X11/X11ApplicationRegistry.h"

#include <fstream>
#include <sstream>

#include "Model/Text.h"

namespace qm::x11 {

namespace {

// The process's start time in clock ticks since boot (field 22 of /proc/PID/stat); 0 when it
// cannot be read.
std::uint64_t startTimeOf(std::int32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name may hold spaces and parentheses: the fields after it start past the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // State is field 3; the start time is field 22.
    for (int i = 3; i <= 22; ++i) {
        if (!(fields >> field)) return 0;
    }
    try {
        return std::stoull(field);
    } catch (const std::exception&) {
        return 0;
    }
}

std::string processName(std::int32_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return text::makeValidUtf8(name);
}

CaptureApplicationRef makeApplication(std::int32_t pid, const X11ApplicationNaming& naming) {
    auto app = std::make_shared<CaptureApplication>();
    app->processID = pid;
    app->applicationName = naming.className ? *naming.className : processName(pid);
    app->bundleIdentifier = naming.applicationID ? *naming.applicationID : naming.className.value_or("");
    return app;
}

}  // namespace

X11ApplicationRegistry& X11ApplicationRegistry::shared() {
    static X11ApplicationRegistry registry;
    return registry;
}

CaptureApplicationRef X11ApplicationRegistry::applicationOf(std::int32_t processID,
                                                            const X11ApplicationNaming& naming) {
    const std::uint64_t startTime = startTimeOf(processID);
    std::lock_guard lock(mutex_);
    auto [it, isNew] = entries_.try_emplace(processID);
    Entry& entry = it->second;
    // A process that ended and one that took its number are two applications.
    if (!isNew && entry.startTime != startTime) entry = Entry{};
    if (!entry.application || (!entry.isNamed && naming.namesApplication())) {
        entry.startTime = startTime;
        entry.isNamed = naming.namesApplication();
        entry.application = makeApplication(processID, naming);
    }
    return entry.application;
}

CaptureApplicationRef X11ApplicationRegistry::known(std::int32_t processID) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(processID);
    return it == entries_.end() ? nullptr : it->second.application;
}

void X11ApplicationRegistry::forgetEnded() {
    std::vector<std::pair<std::int32_t, std::uint64_t>> known;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [pid, entry] : entries_) known.emplace_back(pid, entry.startTime);
    }
    std::vector<std::pair<std::int32_t, std::uint64_t>> ended;
    for (const auto& [pid, startTime] : known)
        if (startTime == 0 || startTimeOf(pid) != startTime) ended.emplace_back(pid, startTime);
    std::lock_guard lock(mutex_);
    for (const auto& [pid, startTime] : ended) {
        // A process that took the number meanwhile has an entry of its own: it stays.
        const auto it = entries_.find(pid);
        if (it != entries_.end() && it->second.startTime == startTime) entries_.erase(it);
    }
}

}  // namespace qm::x11

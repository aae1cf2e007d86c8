#pragma once

#include <mutex>
#include <vector>

#include "Runtime/Logger.h"

namespace qm {

// Keeps every entry, for tests and for the demo's log view.
class CapturingLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<LogEntry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Messages of one category, in order.
    std::vector<std::string> messages(std::string_view category) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& e : entries_)
            if (e.category == category) out.push_back(e.message);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace qm

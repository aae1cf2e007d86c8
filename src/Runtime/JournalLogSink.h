#pragma once

#include "Runtime/Logger.h"

namespace qm {

// Writes to the systemd journal (subsystem and category as fields) and to stderr.
class JournalLogSink final : public LogSink {
public:
    explicit JournalLogSink(bool alsoStderr = true) : alsoStderr_(alsoStderr) {}
    void write(const LogEntry& entry) override;

private:
    bool alsoStderr_;
};

}  // namespace qm

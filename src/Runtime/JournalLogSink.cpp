/*
 * Sends each log entry to the systemd journal as one structured record and, if the sink was built
 * that way, prints it to stderr too.
 */
#include "Runtime/JournalLogSink.h"

#include <syslog.h>
#include <systemd/sd-journal.h>

#include <cstdio>
#include <mutex>

namespace qm {

void JournalLogSink::write(const LogEntry& entry) {
    const int priority = entry.level == LogLevel::error ? LOG_ERR : LOG_INFO;
    // The message goes as an argument, never as a format: texts may hold '%'.
    sd_journal_send("MESSAGE=%s", entry.message.c_str(), "PRIORITY=%i", priority, "QM_SUBSYSTEM=%s",
                    entry.subsystem.c_str(), "QM_CATEGORY=%s", entry.category.c_str(), nullptr);
    if (alsoStderr_) {
        // Static, so all sinks of this class share one lock for stderr; the journal call stays
        // outside it.
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        std::fprintf(stderr, "[%s:%s] %s: %s\n", entry.subsystem.c_str(), entry.category.c_str(),
                     entry.level == LogLevel::error ? "error" : "info", entry.message.c_str());
    }
}

}  // namespace qm

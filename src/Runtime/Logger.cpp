/*
 * Passes the messages of all loggers to one process-wide sink, which can be swapped at run time
 * under a mutex.
 */
#include "Runtime/Logger.h"

#include <mutex>
#include <utility>

#include "Runtime/JournalLogSink.h"

namespace qm {

namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
// Built on first use, so logging works during static initialisation too. Hold sinkMutex while
// using the reference.
std::shared_ptr<LogSink>& sinkSlot() {
    static std::shared_ptr<LogSink> slot = std::make_shared<JournalLogSink>();
    return slot;
}
}  // namespace

Logger::Logger(std::string category, std::string subsystem)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::info(std::string_view message) const { write(LogLevel::info, message); }
void Logger::error(std::string_view message) const { write(LogLevel::error, message); }

void Logger::write(LogLevel level, std::string_view message) const {
    // sink() returns its own shared pointer, so the write runs unlocked and the sink outlives a
    // concurrent setSink. A null sink drops the message.
    if (auto target = sink()) target->write(LogEntry{level, subsystem_, category_, std::string(message)});
}

std::shared_ptr<LogSink> Logger::setSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(sinkSlot(), std::move(sink));
}

std::shared_ptr<LogSink> Logger::sink() {
    std::lock_guard lock(sinkMutex());
    return sinkSlot();
}

}  // namespace qm

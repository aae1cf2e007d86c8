#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::string_view kLogSubsystem = "morvanta.Quillomere";

enum class LogLevel { info, error };

struct LogEntry {
    LogLevel level;
    std::string subsystem;
    std::string category;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    // May be called from any thread.
    virtual void write(const LogEntry& entry) = 0;
};

// One logger per service, named by category. Messages are final texts; callers format them.
class Logger {
public:
    explicit Logger(std::string category, std::string subsystem = std::string(kLogSubsystem));

    void info(std::string_view message) const;
    void error(std::string_view message) const;
    const std::string& category() const { return category_; }

    // The process-wide sink; the journal by default. Returns the previous one.
    static std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);
    static std::shared_ptr<LogSink> sink();

private:
    void write(LogLevel level, std::string_view message) const;
    std::string subsystem_;
    std::string category_;
};

}  // namespace qm

#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Model/OutputBlankReason.h"

namespace qm {

// The state of the one screen stream. Not hashed, not stored. The default value is idle.
class StreamStatus {
  public:
    enum class Case { blank, failed, idle, starting, running };

    StreamStatus() = default;

    static StreamStatus blank(OutputBlankReason reason) { return {Case::blank, reason, {}}; }
    // message: the error's localized description.
    static StreamStatus failed(std::string message) { return {Case::failed, {}, std::move(message)}; }
    static StreamStatus idle() { return {}; }
    static StreamStatus starting() { return {Case::starting, {}, {}}; }
    static StreamStatus running() { return {Case::running, {}, {}}; }

    Case kind() const { return kind_; }
    bool is(Case kind) const { return kind_ == kind; }
    // Present only for blank.
    std::optional<OutputBlankReason> blankReason() const;
    // Present only for failed.
    std::optional<std::string> failureMessage() const;

    // Same case and, for blank, equal reasons; for failed, equal texts.
    bool operator==(const StreamStatus& other) const;

  private:
    StreamStatus(Case kind, OutputBlankReason reason, std::string message)
        : kind_(kind), reason_(reason), message_(std::move(message)) {}

    Case kind_ = Case::idle;
    OutputBlankReason reason_ = OutputBlankReason::permissionMissing;
    std::string message_;
};

}  // namespace qm

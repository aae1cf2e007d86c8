#pragma once

#include <optional>
#include <variant>

#include "Model/CapturePlan.h"
#include "Model/OutputBlankReason.h"

namespace qm {

// Either a blank output with its reason, or a plan to capture.
class CaptureBuildResult {
public:
    static CaptureBuildResult blank(OutputBlankReason reason) { return CaptureBuildResult(reason); }
    static CaptureBuildResult capture(CapturePlan plan) { return CaptureBuildResult(std::move(plan)); }

    bool isBlank() const { return std::holds_alternative<OutputBlankReason>(value_); }
    std::optional<OutputBlankReason> blankReason() const {
        if (const auto* reason = std::get_if<OutputBlankReason>(&value_)) return *reason;
        return std::nullopt;
    }
    // Null for a blank result.
    const CapturePlan* plan() const { return std::get_if<CapturePlan>(&value_); }

private:
    explicit CaptureBuildResult(OutputBlankReason reason) : value_(reason) {}
    explicit CaptureBuildResult(CapturePlan plan) : value_(std::move(plan)) {}
    std::variant<OutputBlankReason, CapturePlan> value_;
};

}  // namespace qm

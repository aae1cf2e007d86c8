/*
 * Renders stream statuses as short strings, so that a test can compare a whole history with a
 * plain list and get a legible message on a mismatch.
 */
#pragma once

#include <string>
#include <vector>

#include "Model/EnumText.h"
#include "Model/StreamStatus.h"

namespace qm::test {

// A stream status as a short text ("blank(panicHidden)", "failed(...)"), so expectations read plainly.
inline std::string statusText(const StreamStatus& status) {
    // There is no default case, so compilers that check enum switches can point out a new kind.
    // The blank and failed cases dereference their optional detail, relying on the status to carry
    // it for that kind.
    switch (status.kind()) {
        case StreamStatus::Case::blank:
            return "blank(" + std::string(toString(*status.blankReason())) + ")";
        case StreamStatus::Case::failed:
            return "failed(" + *status.failureMessage() + ")";
        case StreamStatus::Case::idle:
            return "idle";
        case StreamStatus::Case::starting:
            return "starting";
        case StreamStatus::Case::running:
            return "running";
    }
    return "?";
}

// Keeps order and repeats, so two running statuses in a row give two entries.
inline std::vector<std::string> statusTexts(const std::vector<StreamStatus>& statuses) {
    std::vector<std::string> texts;
    for (const auto& s : statuses) texts.push_back(statusText(s));
    return texts;
}

}  // namespace qm::test

/*
 * Reads and compares a status by its case first. Reason and message exist as fields in every case,
 * an idle status holding a default reason, so they count only when the kind matches.
 */
#include "Model/StreamStatus.h"

#include "Model/Text.h"

namespace qm {

std::optional<OutputBlankReason> StreamStatus::blankReason() const {
    if (kind_ != Case::blank) return std::nullopt;
    return reason_;
}

std::optional<std::string> StreamStatus::failureMessage() const {
    if (kind_ != Case::failed) return std::nullopt;
    return message_;
}

bool StreamStatus::operator==(const StreamStatus& other) const {
    if (kind_ != other.kind_) return false;
    if (kind_ == Case::blank) return reason_ == other.reason_;
    if (kind_ == Case::failed) return text::nfcEqual(message_, other.message_);
    return true;
}

}  // namespace qm

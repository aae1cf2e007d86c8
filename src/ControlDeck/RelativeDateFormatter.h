#pragma once

#include <chrono>
#include <string>

namespace qm {

// "5 minutes ago" / "in 2 days": the largest whole unit between a date and now, in full words,
// singular for exactly one. Months count 30 days and years 365, so the text never depends on the
// calendar or the time zone.
class RelativeDateFormatter {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    static std::string text(TimePoint date, TimePoint now);
};

}  // namespace qm

/*
 * Turns the distance between two time points into English text by taking the largest unit that
 * fits and dropping the remainder.
 */
#include "ControlDeck/RelativeDateFormatter.h"

#include <array>
#include <cstdint>

namespace qm {
namespace {

struct Unit {
    std::int64_t seconds;
    const char* singular;
};

constexpr std::int64_t kDay = 24 * 60 * 60;
// Must stay ordered from largest to smallest, because the first unit that fits wins: 13 days gives
// "1 week ago".
constexpr std::array<Unit, 7> kUnits{{
    {365 * kDay, "year"},
    {30 * kDay, "month"},
    {7 * kDay, "week"},
    {kDay, "day"},
    {60 * 60, "hour"},
    {60, "minute"},
    {1, "second"},
}};

}  // namespace

std::string RelativeDateFormatter::text(TimePoint date, TimePoint now) {
    // The cast truncates towards zero, so half a second either way gives "0 seconds ago".
    const std::int64_t delta = std::chrono::duration_cast<std::chrono::seconds>(now - date).count();
    const bool isFuture = delta < 0;
    const std::int64_t magnitude = isFuture ? -delta : delta;
    // A magnitude of 0 matches no unit and keeps seconds.
    Unit unit = kUnits.back();
    for (const Unit& candidate : kUnits) {
        if (magnitude >= candidate.seconds) {
            unit = candidate;
            break;
        }
    }
    const std::int64_t count = magnitude / unit.seconds;
    std::string amount = std::to_string(count) + " " + unit.singular + (count == 1 ? "" : "s");
    return isFuture ? "in " + amount : amount + " ago";
}

}  // namespace qm

#pragma once

// Dates as the state file keeps them: ISO-8601 text in UTC to the whole second ("2024-05-01T09:30:00Z").
// Our own code, because GCC 12's <chrono> has no parsing or formatting.

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Runtime/WallClock.h"

namespace qm {

// Microseconds reach year 1 and beyond; the system clock's nanoseconds stop around 1677.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

// 0001-01-01T00:00:00Z: the date of a preset that was never saved.
inline constexpr Date kDistantPast{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

inline Date toDate(WallTime time) { return std::chrono::floor<std::chrono::microseconds>(time); }

// "YYYY-MM-DDTHH:MM:SSZ", fractions dropped toward the past. Years outside 0000...9999 are clamped to
// that range so that every written date reads back.
std::string isoDateText(Date date);

// The written form, or an offset in place of "Z" ("+02:00", "-0530"); no fractions. None when malformed.
std::optional<Date> parseIsoDate(std::string_view text);

// A JSON text in the form above; throws JsonError otherwise (see JsonRead.h).
Date readIsoDate(const nlohmann::json& value);

// A key that may be absent or null (none); a present value must be a date as above, else JsonError names
// the key.
std::optional<Date> readOptionalIsoDate(const nlohmann::json& object, std::string_view key);

}  // namespace qm

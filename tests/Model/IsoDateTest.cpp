/*
 * Checks the conversion between microsecond dates and a UTC text with whole seconds. Writing drops
 * fractions and clamps the year to four digits, so that written text can be parsed again. Parsing
 * accepts that form with a "Z" or a numeric offset and answers nullopt for other text, which the
 * JSON reader turns into a JsonError that names the key.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/IsoDate.h"
#include "Model/JsonRead.h"

namespace qm {
namespace {

using namespace std::chrono;

// Omitted time parts are zero, so a bare date means midnight UTC.
constexpr Date at(year_month_day day, hours h = {}, minutes m = {}, seconds s = {}) {
    return Date{sys_days{day} + h + m + s};
}

TEST(IsoDateTest, WritesWholeSecondsInUtc) {
    const std::vector<std::pair<Date, std::string>> cases = {
        {Date{}, "1970-01-01T00:00:00Z"},
        {kDistantPast, "0001-01-01T00:00:00Z"},
        {at(2024y / 2 / 29, 23h, 59min, 59s), "2024-02-29T23:59:59Z"},
        {at(2024y / 5 / 1, 9h, 30min, 5s) + microseconds{999'999}, "2024-05-01T09:30:05Z"},
        // Fractions go toward the past, also before 1970.
        {Date{} - microseconds{500'000}, "1969-12-31T23:59:59Z"},
        {at(9999y / 12 / 31, 23h, 59min, 59s), "9999-12-31T23:59:59Z"},
    };
    // Reading back gives the date floored to the second, not the original: 500,000 microseconds
    // before 1970 returns as one full second before it. Truncating toward zero would give 1970
    // itself.
    for (const auto& [date, text] : cases) {
        EXPECT_EQ(isoDateText(date), text);
        EXPECT_EQ(parseIsoDate(text), floor<seconds>(date)) << text;
    }
    // Beyond four-digit years the text is clamped, so that it still reads back.
    EXPECT_EQ(isoDateText(at(10000y / 1 / 1)), "9999-12-31T23:59:59Z");
    // The low end clamps to the first second of year 0, month and day included, and the parser has
    // to accept that year.
    EXPECT_EQ(isoDateText(at(-1y / 6 / 1)), "0000-01-01T00:00:00Z");
    EXPECT_TRUE(parseIsoDate("0000-01-01T00:00:00Z").has_value());
}

TEST(IsoDateTest, ReadsUtcAndOffsets) {
    // The offset is subtracted to reach UTC: 11:30:05 at +02:00 and 04:00:05 at -0530 are both
    // 09:30:05Z. The colon is optional, and the conversion may cross a day or year boundary.
    const std::vector<std::pair<std::string, Date>> cases = {
        {"2024-05-01T09:30:05Z", at(2024y / 5 / 1, 9h, 30min, 5s)},
        {"2024-05-01T11:30:05+02:00", at(2024y / 5 / 1, 9h, 30min, 5s)},
        {"2024-05-01T04:00:05-0530", at(2024y / 5 / 1, 9h, 30min, 5s)},
        {"2024-01-01T00:30:00+01:00", at(2023y / 12 / 31, 23h, 30min)},
        {"0001-01-01T00:00:00Z", kDistantPast},
        {"2000-02-29T12:00:00Z", at(2000y / 2 / 29, 12h)},
    };
    for (const auto& [text, date] : cases) EXPECT_EQ(parseIsoDate(text), date) << text;
}

TEST(IsoDateTest, RejectsAnyOtherForm) {
    // Field widths, separators and the capital Z are exact, and nothing may follow the zone. Dates
    // are checked against the calendar, so February 29 fails in 2023, and second 60 is refused.
    // The last two entries guard against number parsing that tolerates a sign or non-ASCII digits.
    const std::vector<std::string> cases = {
        "",
        "2024-05-01",
        "2024-05-01T09:30:05",
        "2024-05-01T09:30:05.250Z",  // fractions are not the written form
        "2024-05-01 09:30:05Z",
        "2024-5-01T09:30:05Z",
        "2024-05-01T09:30:05z",
        "2024-05-01T09:30:05Zjunk",
        "2024-05-01T09:30:05+2:00",
        "2024-05-01T09:30:05+24:00",
        "2024-05-01T09:30:05+",
        "2024-13-01T09:30:05Z",
        "2024-00-01T09:30:05Z",
        "2023-02-29T09:30:05Z",
        "2024-04-31T09:30:05Z",
        "2024-05-01T24:00:00Z",
        "2024-05-01T09:60:00Z",
        "2024-05-01T09:30:60Z",
        "+024-05-01T09:30:05Z",
        "２０２４-05-01T09:30:05Z",
    };
    for (const auto& text : cases) EXPECT_EQ(parseIsoDate(text), std::nullopt) << text;
}

TEST(IsoDateTest, JsonReadersNameTheKey) {
    // The number under "c" is the same instant as "a" in seconds since 1970, yet it is refused
    // because only text counts as a date.
    const auto object = nlohmann::json::parse(R"({"a": "2024-05-01T09:30:05Z", "b": null, "c": 1714555805,
                                                  "d": "yesterday"})");
    EXPECT_EQ(readOptionalIsoDate(object, "a"), at(2024y / 5 / 1, 9h, 30min, 5s));
    EXPECT_EQ(readOptionalIsoDate(object, "b"), std::nullopt);
    EXPECT_EQ(readOptionalIsoDate(object, "missing"), std::nullopt);
    for (const char* key : {"c", "d"}) {
        try {
            (void)readOptionalIsoDate(object, key);
            ADD_FAILURE() << key << " was accepted";
        } catch (const JsonError& error) {
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the message begins with the key, as in "c: ".
            EXPECT_EQ(std::string(error.what()).rfind(std::string(key) + ": ", 0), 0u) << error.what();
        }
    }
}

TEST(IsoDateTest, ClockTimesKeepTheirMicroseconds) {
    // The trailing 789 nanoseconds are cut off, not rounded up.
    const WallTime time = system_clock::time_point{} + nanoseconds{1'714'555'805'123'456'789LL};
    EXPECT_EQ(toDate(time).time_since_epoch(), microseconds{1'714'555'805'123'456LL});
}

}  // namespace
}  // namespace qm

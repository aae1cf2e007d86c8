/*
 * Converts dates to and from ISO-8601 text whose date and time fields sit at fixed positions.
 * Writing clamps the date, drops the fraction and pads each field with zeros. Parsing reads the
 * digits first, then checks separators, offset and ranges, and yields none on a mismatch. The JSON
 * readers build on the parser and turn that none into a JsonError.
 */
#include "Model/IsoDate.h"

#include <nlohmann/json.hpp>

#include "Model/JsonRead.h"

namespace qm {
namespace {

using namespace std::chrono;

// Fills a field of zeros from the right, so 7 at width 2 gives "07". Digits beyond the width would
// be lost and a negative value would stay all zeros; the clamp in isoDateText keeps the year
// within four digits.
void appendDigits(std::string& out, long long value, int width) {
    std::string digits(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    }
    out += digits;
}

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        // Callers ask for at most four digits, so the value cannot overflow.
        value = value * 10 + (c - '0');
    }
    return value;
}

bool charAt(std::string_view text, std::size_t pos, char expected) {
    return pos < text.size() && text[pos] == expected;
}

// Seconds east of UTC, from "Z", "+hh:mm" or "+hhmm" that must end the text.
std::optional<int> parseOffset(std::string_view text) {
    if (text == "Z") return 0;
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const auto hours = digitsAt(text, 1, 2);
    // The minutes start at 4 in "+02:00" and at 3 in "+0200". They must also end the text, so
    // trailing characters are refused below.
    const std::size_t minutePos = charAt(text, 3, ':') ? 4 : 3;
    const auto minutes = digitsAt(text, minutePos, 2);
    if (!hours || !minutes || minutePos + 2 != text.size() || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // "-05:30" gives (5 * 60 + 30) * 60 = 19800, returned as -19800.
    const int seconds = (*hours * 60 + *minutes) * 60;
    return text[0] == '-' ? -seconds : seconds;
}

constexpr Date kFirstWritable{sys_days{year{0} / 1 / 1}};
constexpr Date kLastWritable{sys_days{year{9999} / 12 / 31} + hours{23} + minutes{59} + seconds{59}};

}  // namespace

std::string isoDateText(Date date) {
    if (date < kFirstWritable) date = kFirstWritable;
    if (date > kLastWritable) date = kLastWritable;
    // floor rounds toward the past also before 1970, where a cast would round up. Half a second
    // before 1970 becomes 1969-12-31T23:59:59Z, and the time of day is never negative.
    const auto whole = floor<seconds>(date);
    const auto day = floor<days>(whole);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{whole - day};

    std::string out;
    out.reserve(20);
    appendDigits(out, static_cast<int>(ymd.year()), 4);
    out += '-';
    appendDigits(out, static_cast<unsigned>(ymd.month()), 2);
    out += '-';
    appendDigits(out, static_cast<unsigned>(ymd.day()), 2);
    out += 'T';
    appendDigits(out, time.hours().count(), 2);
    out += ':';
    appendDigits(out, time.minutes().count(), 2);
    out += ':';
    appendDigits(out, time.seconds().count(), 2);
    out += 'Z';
    return out;
}

std::optional<Date> parseIsoDate(std::string_view text) {
    const auto y = digitsAt(text, 0, 4);
    const auto mo = digitsAt(text, 5, 2);
    const auto d = digitsAt(text, 8, 2);
    const auto h = digitsAt(text, 11, 2);
    const auto mi = digitsAt(text, 14, 2);
    const auto s = digitsAt(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    if (!charAt(text, 4, '-') || !charAt(text, 7, '-') || !charAt(text, 10, 'T') || !charAt(text, 13, ':') ||
        !charAt(text, 16, ':')) {
        return std::nullopt;
    }
    // The seconds were read at 17 and 18, so the text has at least 19 characters and substr cannot
    // throw. With exactly 19 the offset is empty and is refused.
    const auto offset = parseOffset(text.substr(19));
    if (!offset) return std::nullopt;

    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // ok() refuses days the month lacks, such as 30 February. A leap second written as 60 is
    // refused too.
    if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    // Local time east of UTC is ahead of it, so the offset is subtracted: 09:30:00+02:00 becomes
    // 07:30:00Z.
    return Date{sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s} - seconds{*offset}};
}

Date readIsoDate(const nlohmann::json& value) {
    if (!value.is_string()) throw JsonError("expected an ISO-8601 date text");
    const auto& text = value.get_ref<const std::string&>();
    const auto date = parseIsoDate(text);
    if (!date) throw JsonError("malformed ISO-8601 date " + jsonread_detail::quotedExcerpt(text));
    return *date;
}

std::optional<Date> readOptionalIsoDate(const nlohmann::json& object, std::string_view key) {
    // The key is optional, but the surrounding value must still be an object, or requireObject
    // throws.
    const auto it = requireObject(object).find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return readIsoDate(*it);
    } catch (const JsonError& inner) {
        jsonread_detail::rethrowWithin(key, inner);
    }
}

}  // namespace qm

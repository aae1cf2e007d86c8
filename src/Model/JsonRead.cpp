/*
 * Holds the type and range checks behind readValue. Each reader tests the JSON type before
 * converting, and a mismatch ends in fail, which throws. While the error travels outward,
 * rethrowWithin adds one key or index per level, so the message grows into a path.
 */
#include "Model/JsonRead.h"

#include "Model/Text.h"

namespace qm {
namespace jsonread_detail {

void fail(std::string_view expected) { throw JsonError("expected " + std::string(expected)); }

void rethrowWithin(std::string_view place, const JsonError& inner) {
    // Place "[2]" with the inner message "expected a text" gives "[2]: expected a text".
    throw JsonError(std::string(place) + ": " + inner.what());
}

std::string quotedExcerpt(std::string_view text) {
    constexpr std::size_t kMaxBytes = 24;
    if (text.size() <= kMaxBytes) return "\"" + text::makeValidUtf8(text) + "\"";
    // If byte 24 continues a character, the cut moves back to that character's first byte. A
    // three-byte character starting at byte 23 is thus left out whole.
    std::size_t end = kMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole characters
    return "\"" + text::makeValidUtf8(text.substr(0, end)) + "\u2026\"";
}

bool readBool(const nlohmann::json& value) {
    if (!value.is_boolean()) fail("a boolean");
    return value.get<bool>();
}

std::string readString(const nlohmann::json& value) {
    if (!value.is_string()) fail("a text");
    return value.get_ref<const std::string&>();
}

std::int64_t readInteger(const nlohmann::json& value, std::int64_t min, std::int64_t max,
                         std::string_view expected) {
    // Must come first, because is_number_integer is also true for unsigned values, and one above
    // INT64_MAX would turn negative in the signed branch. The cast of max needs a max that is not
    // negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max)) fail(expected);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < min || number > max) fail(expected);
        return number;
    }
    fail(expected);
}

std::uint64_t readUnsigned(const nlohmann::json& value, std::uint64_t max, std::string_view expected) {
    std::uint64_t number = 0;
    if (value.is_number_unsigned()) {
        number = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        // Values built in code (not parsed) keep non-negative numbers as signed.
        const auto signedNumber = value.get<std::int64_t>();
        if (signedNumber < 0) fail(expected);
        number = static_cast<std::uint64_t>(signedNumber);
    } else {
        fail(expected);
    }
    // The limit is checked before the caller narrows: 4294967296 is refused for 32 bits instead of
    // becoming 0.
    if (number > max) fail(expected);
    return number;
}

// Integers are accepted too; beyond 53 bits they may be rounded.
double readDouble(const nlohmann::json& value) {
    if (!value.is_number()) fail("a number");
    return value.get<double>();
}

}  // namespace jsonread_detail

const nlohmann::json& requireObject(const nlohmann::json& value) {
    if (!value.is_object()) jsonread_detail::fail("an object");
    return value;
}

}  // namespace qm

#pragma once

// Strict JSON readers.
//
// Error style: every reader, and every model from_json built on them, throws JsonError when the input
// breaks a rule: a required key missing or null, a value of the wrong JSON type (also for an optional key
// that is present and not null), an unknown enumeration text, a number out of range. The exception never
// leaves the model: whoever decodes a file (the state-file loader) catches JsonError, together with
// nlohmann::json::exception from parsing, and turns it into a logged failure. Unknown keys are ignored.
//
// Conversions are strict where nlohmann's get<T>() is lenient: a bool is not a number, a float is not an
// integer, a negative or too large number is not an unsigned 32-bit integer, a number is not a text.
// Readers nest: a failure inside a key or array element is reported with that key or index prefixed,
// e.g. "allowList: windows: [2]: lastWindowID: expected an unsigned 32-bit integer".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qm {

class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace jsonread_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

[[noreturn]] void fail(std::string_view expected);
[[noreturn]] void rethrowWithin(std::string_view place, const JsonError& inner);
// A text read from the input as an error quotes it: in quotes, its first few characters only, so that an
// error about a huge or private value stays short.
std::string quotedExcerpt(std::string_view text);

bool readBool(const nlohmann::json& value);
std::string readString(const nlohmann::json& value);
std::int64_t readInteger(const nlohmann::json& value, std::int64_t min, std::int64_t max,
                         std::string_view expected);
std::uint64_t readUnsigned(const nlohmann::json& value, std::uint64_t max, std::string_view expected);
double readDouble(const nlohmann::json& value);

}  // namespace jsonread_detail

// The value itself must be a JSON object; returns it.
const nlohmann::json& requireObject(const nlohmann::json& value);

// Converts one JSON value. Supported: bool, std::string, std::uint32_t, std::uint64_t, std::int32_t,
// std::int64_t, double (a JSON integer or float), std::vector<T> of any supported T (a JSON array), and
// any type with an ADL from_json (the model types and enumerations).
template <class T>
T readValue(const nlohmann::json& value) {
    using namespace jsonread_detail;
    if constexpr (std::is_same_v<T, bool>) {
        return readBool(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return readString(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return static_cast<std::uint32_t>(readUnsigned(value, UINT32_MAX, "an unsigned 32-bit integer"));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return readUnsigned(value, UINT64_MAX, "an unsigned 64-bit integer");
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return static_cast<std::int32_t>(readInteger(value, INT32_MIN, INT32_MAX, "a 32-bit integer"));
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return readInteger(value, INT64_MIN, INT64_MAX, "a 64-bit integer");
    } else if constexpr (std::is_same_v<T, double>) {
        return readDouble(value);
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) fail("an array");
        T result;
        result.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                result.push_back(readValue<typename T::value_type>(value[i]));
            } catch (const JsonError& inner) {
                rethrowWithin("[" + std::to_string(i) + "]", inner);
            }
        }
        return result;
    } else {
        static_assert(std::is_default_constructible_v<T>, "readValue needs a default-constructible type");
        T result{};
        from_json(value, result);
        return result;
    }
}

// A key that must be present and not null.
template <class T>
T readRequired(const nlohmann::json& object, std::string_view key) {
    const auto it = requireObject(object).find(key);
    if (it == object.end() || it->is_null()) {
        throw JsonError(std::string(key) + ": required key is missing");
    }
    try {
        return readValue<T>(*it);
    } catch (const JsonError& inner) {
        jsonread_detail::rethrowWithin(key, inner);
    }
}

// A key that may be absent or null (none); present with any other value it must convert.
template <class T>
std::optional<T> readOptional(const nlohmann::json& object, std::string_view key) {
    const auto it = requireObject(object).find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return readValue<T>(*it);
    } catch (const JsonError& inner) {
        jsonread_detail::rethrowWithin(key, inner);
    }
}

}  // namespace qm

#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Model/JsonRead.h"

namespace qm {

// Each model enumeration's text value is its case name; a specialisation lists the names in case order:
//   template <> struct EnumNames<CameraShape> {
//       static constexpr std::array<std::string_view, 3> names{"circle", "square", "roundedSquare"};
//   };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <NamedEnum E>
constexpr std::string_view toString(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// Exact match, letter case included.
template <NamedEnum E>
constexpr std::optional<E> fromString(std::string_view text) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every case, in the enumeration's own order.
template <NamedEnum E>
constexpr auto allCases() {
    std::array<E, EnumNames<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// JSON: the case name as a JSON text. Reading is strict and throws JsonError (see JsonRead.h) for a
// value that is not a text or a text that names no case. An enumeration may declare its own
// non-template from_json to read differently (CanvasBackgroundMode does).
template <NamedEnum E>
void to_json(nlohmann::json& json, E value) {
    json = std::string(toString(value));
}

template <NamedEnum E>
void from_json(const nlohmann::json& json, E& value) {
    if (!json.is_string()) throw JsonError("expected a text naming a case");
    const auto& text = json.get_ref<const std::string&>();
    auto parsed = fromString<E>(text);
    if (!parsed) throw JsonError("unknown case " + jsonread_detail::quotedExcerpt(text));
    value = *parsed;
}

}  // namespace qm

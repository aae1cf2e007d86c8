#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Model/AppIdentity.h"

namespace qm {

// A single window as a rule names it: its application, its title and the window number it had when
// the rule was made.
struct WindowIdentity {
    AppIdentity application;
    std::string windowTitle;
    std::optional<std::uint32_t> lastWindowID;

    // application.id() + "#" + the number in decimal when present, else the lower-cased title.
    std::string id() const;

    // All four leaves; a window of the same title under another number is another identity.
    bool operator==(const WindowIdentity& other) const;
};

// {"application": AppIdentity, "windowTitle": text, "lastWindowID"?: 0...4294967295}; the number is
// written only when present. Reading throws JsonError (see JsonRead.h).
void to_json(nlohmann::json& json, const WindowIdentity& identity);
void from_json(const nlohmann::json& json, WindowIdentity& identity);

}  // namespace qm

template <>
struct std::hash<qm::WindowIdentity> {
    std::size_t operator()(const qm::WindowIdentity& identity) const;
};

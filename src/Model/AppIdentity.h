#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace qm {

// An application as a rule names it: by bundle identifier or, lacking one, by name.
struct AppIdentity {
    std::optional<std::string> bundleIdentifier;
    std::string applicationName;

    // The bundle identifier as stored when present (even empty), else "name:" + lower-cased name.
    std::string id() const;

    // Texts compare canonically (NFC); a missing bundle identifier equals only a missing one.
    bool operator==(const AppIdentity& other) const;
};

// {"bundleIdentifier"?: text, "applicationName": text}; the bundle identifier is written only when
// present. Reading throws JsonError (see JsonRead.h).
void to_json(nlohmann::json& json, const AppIdentity& identity);
void from_json(const nlohmann::json& json, AppIdentity& identity);

}  // namespace qm

template <>
struct std::hash<qm::AppIdentity> {
    std::size_t operator()(const qm::AppIdentity& identity) const;
};

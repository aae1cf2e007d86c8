#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <unordered_set>
#include <vector>

#include "Model/AppIdentity.h"
#include "Model/WindowIdentity.h"

namespace qm {

// The rules of one visibility mode: whole applications and single windows.
struct RuleSet {
    std::unordered_set<AppIdentity> applications;
    std::unordered_set<WindowIdentity> windows;

    // The check box of a window. Unchecking also drops every other rule of the same application that
    // still names the window, by number or by (trimmed, lower-cased) title, so a rule kept from an
    // older window number cannot go on matching it; a rule under the number of another open window of
    // the application (a sibling) is that window's rule and stays.
    void setWindow(const WindowIdentity& window, bool included, const std::vector<WindowIdentity>& siblings);

    // True when every listed identity is in `windows`; an empty list gives true.
    bool containsAllWindows(const std::vector<WindowIdentity>& identities) const;

    // Removes every window rule whose application equals `application`.
    void removeWindowRules(const AppIdentity& application);

    // Set equality, member order does not matter.
    bool operator==(const RuleSet& other) const = default;
};

// {"applications": [AppIdentity], "windows": [WindowIdentity]}. Members are written in a stable order
// (sorted by their JSON text) so that saves are reproducible; equal members read collapse into one.
// Reading throws JsonError (see JsonRead.h).
void to_json(nlohmann::json& json, const RuleSet& rules);
void from_json(const nlohmann::json& json, RuleSet& rules);

}  // namespace qm

template <>
struct std::hash<qm::RuleSet> {
    std::size_t operator()(const qm::RuleSet& rules) const;
};

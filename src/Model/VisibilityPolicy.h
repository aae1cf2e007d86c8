#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "Model/AppIdentity.h"
#include "Model/RuleSet.h"
#include "Model/VisibilityMode.h"
#include "Model/WindowIdentity.h"

namespace qm {

// The whole sharing choice. Each mode keeps its own rule set; the mode only picks the one in force.
// The default value is the allow list with both rule sets empty.
struct VisibilityPolicy {
    VisibilityMode mode = VisibilityMode::allowList;
    RuleSet allowList;
    RuleSet blockList;

    RuleSet& activeRules() { return mode == VisibilityMode::blockList ? blockList : allowList; }
    const RuleSet& activeRules() const { return mode == VisibilityMode::blockList ? blockList : allowList; }

    // The check box of an application, on the active rule set: adds or removes the application rule
    // and removes the given window rules. Unchecking also removes every other window rule of the
    // application, so that nothing of an unchecked application stays shared.
    void setApplication(const AppIdentity& application, const std::vector<WindowIdentity>& windows,
                        bool included);

    bool operator==(const VisibilityPolicy& other) const = default;
};

// {"mode": "allowList"|"blockList", "allowList": RuleSet, "blockList": RuleSet}.
// Reading throws JsonError (see JsonRead.h).
void to_json(nlohmann::json& json, const VisibilityPolicy& policy);
void from_json(const nlohmann::json& json, VisibilityPolicy& policy);

}  // namespace qm

template <>
struct std::hash<qm::VisibilityPolicy> {
    std::size_t operator()(const qm::VisibilityPolicy& policy) const;
};

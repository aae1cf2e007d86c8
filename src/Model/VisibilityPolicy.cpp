/*
 * Changes a policy's active rules for an application, and turns a policy into JSON, back again and
 * into a hash. Both lists are written, read and hashed whatever the mode, so the rules of the
 * inactive list survive a round trip and still tell policies' hashes apart.
 */
#include "Model/VisibilityPolicy.h"

#include <nlohmann/json.hpp>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {

void VisibilityPolicy::setApplication(const AppIdentity& application,
                                      const std::vector<WindowIdentity>& windows, bool included) {
    RuleSet& rules = activeRules();
    if (included) {
        rules.applications.insert(application);
    } else {
        rules.applications.erase(application);
        // Taking an application out also drops its window rules, so none stays behind without it.
        rules.removeWindowRules(application);
    }
    // Runs for both choices: the given windows lose their own rules, leaving the application's
    // setting to stand for them.
    for (const auto& window : windows) rules.windows.erase(window);
}

void to_json(nlohmann::json& json, const VisibilityPolicy& policy) {
    json = nlohmann::json::object();
    json["mode"] = policy.mode;
    json["allowList"] = policy.allowList;
    json["blockList"] = policy.blockList;
}

void from_json(const nlohmann::json& json, VisibilityPolicy& policy) {
    policy.mode = readRequired<VisibilityMode>(json, "mode");
    policy.allowList = readRequired<RuleSet>(json, "allowList");
    policy.blockList = readRequired<RuleSet>(json, "blockList");
}

}  // namespace qm

std::size_t std::hash<qm::VisibilityPolicy>::operator()(const qm::VisibilityPolicy& policy) const {
    std::size_t seed = std::hash<std::string_view>{}(qm::toString(policy.mode));
    qm::hashing::combine(seed, std::hash<qm::RuleSet>{}(policy.allowList));
    qm::hashing::combine(seed, std::hash<qm::RuleSet>{}(policy.blockList));
    return seed;
}

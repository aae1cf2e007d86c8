/*
 * Edits, writes, reads and hashes a set of visibility rules. setWindow carries out a check box
 * change and moves rules between the two sets: unchecking a window of a listed application splits
 * that rule into rules for the remaining siblings, and checking the last open one joins the window
 * rules into one application rule.
 */
#include "Model/RuleSet.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {
namespace {

// The title comparison window lookups use: trimmed and lower-cased.
std::string titleKey(const std::string& title) { return text::nfc(text::lowercased(text::trimmed(title))); }

// Whether a rule of the window's application would still pick out the window: the same number, or the
// same title (a rule whose number is gone falls back to its title).
bool namesSameWindow(const WindowIdentity& rule, const WindowIdentity& window, const std::string& key) {
    if (!(rule.application == window.application)) return false;
    // A shared number settles the match even after the title has changed; an absent or different
    // number leaves it to the titles.
    if (rule.lastWindowID && window.lastWindowID && *rule.lastWindowID == *window.lastWindowID) return true;
    return titleKey(rule.windowTitle) == key;
}

template <class Set>
nlohmann::json sortedArray(const Set& members) {
    // The JSON text of each member serves only as its sort key. The replace handler stops dump
    // from throwing on invalid UTF-8, and the value itself goes into the array with its text
    // untouched.
    std::vector<std::pair<std::string, nlohmann::json>> entries;
    entries.reserve(members.size());
    for (const auto& member : members) {
        nlohmann::json json = member;
        entries.emplace_back(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             std::move(json));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json array = nlohmann::json::array();
    for (auto& entry : entries) array.push_back(std::move(entry.second));
    return array;
}

}  // namespace

void RuleSet::setWindow(const WindowIdentity& window, bool included,
                        const std::vector<WindowIdentity>& siblings) {
    const bool applicationListed = applications.contains(window.application);
    if (applicationListed && included) return;
    // With siblings A, B and C, unchecking B turns the application rule into rules for A and C.
    // Leftover window rules are removed first, or one for B could survive and keep it checked.
    if (applicationListed) {
        applications.erase(window.application);
        removeWindowRules(window.application);
        for (const auto& sibling : siblings) {
            if (!(sibling == window)) windows.insert(sibling);
        }
        return;
    }
    if (!included) {
        windows.erase(window);
        const std::string key = titleKey(window.windowTitle);
        // A rule under the number of another open window of the application is that window's own rule.
        std::unordered_set<std::uint32_t> otherOpenNumbers;
        for (const auto& sibling : siblings) {
            // A window without a number differs from every numbered sibling, so all numbered
            // siblings of the application then count as other windows.
            if (sibling.application == window.application && sibling.lastWindowID &&
                sibling.lastWindowID != window.lastWindowID) {
                otherOpenNumbers.insert(*sibling.lastWindowID);
            }
        }
        std::erase_if(windows, [&](const WindowIdentity& rule) {
            if (rule.lastWindowID && otherOpenNumbers.contains(*rule.lastWindowID)) return false;
            return namesSameWindow(rule, window, key);
        });
        return;
    }
    windows.insert(window);
    // containsAllWindows gives true for an empty list, so without the first test a checked window
    // with no known siblings would turn into a rule for its whole application.
    if (!siblings.empty() && containsAllWindows(siblings)) {
        applications.insert(window.application);
        for (const auto& sibling : siblings) windows.erase(sibling);
    }
}

bool RuleSet::containsAllWindows(const std::vector<WindowIdentity>& identities) const {
    return std::all_of(identities.begin(), identities.end(),
                       [this](const WindowIdentity& identity) { return windows.contains(identity); });
}

void RuleSet::removeWindowRules(const AppIdentity& application) {
    std::erase_if(windows, [&](const WindowIdentity& rule) { return rule.application == application; });
}

void to_json(nlohmann::json& json, const RuleSet& rules) {
    json = nlohmann::json::object();
    json["applications"] = sortedArray(rules.applications);
    json["windows"] = sortedArray(rules.windows);
}

void from_json(const nlohmann::json& json, RuleSet& rules) {
    // Both arrays are read before either set is assigned, so a key that fails to read leaves the
    // target as it was.
    const auto applications = readRequired<std::vector<AppIdentity>>(json, "applications");
    const auto windows = readRequired<std::vector<WindowIdentity>>(json, "windows");
    rules.applications = {applications.begin(), applications.end()};
    rules.windows = {windows.begin(), windows.end()};
}

}  // namespace qm

std::size_t std::hash<qm::RuleSet>::operator()(const qm::RuleSet& rules) const {
    std::size_t seed = qm::hashing::unorderedHash(rules.applications);
    qm::hashing::combine(seed, qm::hashing::unorderedHash(rules.windows));
    return seed;
}

/*
 * Pins down what identifies a window: its application, its title and an optional window number.
 * The tests cover the identifier string, equality with its matching hash, and the JSON form.
 * Equality treats canonically equivalent text as the same but respects case, whereas the name and
 * title appear in lower case in the identifier. A missing number stays distinct from the number 0
 * throughout.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "Model/JsonRead.h"
#include "Model/WindowIdentity.h"

namespace qm {
namespace {

using nlohmann::json;

// With no bundle identifier, id() falls back to the application name behind a "name:" prefix, and
// the JSON leaves that key out.
const AppIdentity notes{std::nullopt, "Notes"};

TEST(WindowIdentityTest, Identifier) {
    // The part after # is the window number if there is one, even 0, and otherwise the title in
    // lower case. So "Budget 2024" with number 0 gives "name:notes#0".
    const std::vector<std::pair<WindowIdentity, std::string>> cases = {
        {{notes, "Budget 2024", std::nullopt}, "name:notes#budget 2024"},
        {{notes, "Budget 2024", 0u}, "name:notes#0"},
        {{notes, "", std::nullopt}, "name:notes#"},
        {{{"com.x", "X"}, "Any", 4294967295u}, "com.x#4294967295"},
    };
    for (const auto& [identity, id] : cases) EXPECT_EQ(identity.id(), id);
}

TEST(WindowIdentityTest, EqualityCoversAllFourLeaves) {
    const WindowIdentity base{notes, "Budget", 7u};
    struct Variant {
        const char* name;
        WindowIdentity other;
        bool equal;
    };
    // Each unequal variant changes a single leaf of base. An empty bundle identifier is still
    // present, so it differs from an absent one.
    const std::vector<Variant> variants = {
        {"same", {notes, "Budget", 7u}, true},
        {"number missing", {notes, "Budget", std::nullopt}, false},
        {"other number", {notes, "Budget", 8u}, false},
        {"other title", {notes, "budget", 7u}, false},
        {"other application name", {{std::nullopt, "Notes 2"}, "Budget", 7u}, false},
        {"bundle identifier present", {{"", "Notes"}, "Budget", 7u}, false},
    };
    for (const auto& v : variants) {
        EXPECT_EQ(base == v.other, v.equal) << v.name;
        // The set tests hash and equality together: equal identities with different hashes could
        // end up as two entries.
        std::unordered_set<WindowIdentity> set{base, v.other};
        EXPECT_EQ(set.size(), v.equal ? 1u : 2u) << v.name;
    }
    // A comparison that read a missing number as 0 would wrongly find these two equal.
    EXPECT_EQ((WindowIdentity{notes, "", 0u} == WindowIdentity{notes, "", std::nullopt}), false);

    const WindowIdentity composed{{std::nullopt, "Caf\u00E9"}, "R\u00E9sum\u00E9", 1u};
    const WindowIdentity decomposed{{std::nullopt, "Cafe\u0301"}, "Re\u0301sume\u0301", 1u};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<WindowIdentity>{}(composed), std::hash<WindowIdentity>{}(decomposed));
}

TEST(WindowIdentityTest, JsonShape) {
    EXPECT_EQ(
        json(WindowIdentity{notes, "Budget", 0u}),
        json::parse(
            R"({"application": {"applicationName": "Notes"}, "windowTitle": "Budget", "lastWindowID": 0})"));
    EXPECT_EQ(json(WindowIdentity{notes, "", std::nullopt}),
              json::parse(R"({"application": {"applicationName": "Notes"}, "windowTitle": ""})"));

    for (const auto& identity :
         {WindowIdentity{notes, "Budget", 4294967295u}, WindowIdentity{{"com.x", "X"}, "", std::nullopt}}) {
        EXPECT_EQ(json(identity).get<WindowIdentity>(), identity);
    }
    // Writing leaves out a missing number, but reading accepts an explicit null as well.
    const auto read = json::parse(R"({"application": {"applicationName": "Notes"}, "windowTitle": "B",
                                      "lastWindowID": null})")
                          .get<WindowIdentity>();
    EXPECT_EQ(read.lastWindowID, std::nullopt);
}

TEST(WindowIdentityTest, MalformedJsonFails) {
    const std::string app = R"("application": {"applicationName": "Notes"})";
    // -1 and 4294967296 lie just outside the range of an unsigned 32-bit number. The library's own
    // conversion between numeric types does not check the range and accepts true and 1.5, so the
    // reader has to reject them itself. The remaining rows have a required key missing or a value
    // of the wrong type.
    const std::vector<std::string> inputs = {
        "{" + app + R"(, "windowTitle": "B", "lastWindowID": -1})",
        "{" + app + R"(, "windowTitle": "B", "lastWindowID": 4294967296})",
        "{" + app + R"(, "windowTitle": "B", "lastWindowID": true})",
        "{" + app + R"(, "windowTitle": "B", "lastWindowID": 1.5})",
        "{" + app + R"(, "windowTitle": "B", "lastWindowID": "7"})",
        "{" + app + "}",
        "{" + app + R"(, "windowTitle": 3})",
        R"({"windowTitle": "B"})",
        R"({"application": {"name": "Notes"}, "windowTitle": "B"})",
        R"({"application": "Notes", "windowTitle": "B"})",
    };
    for (const auto& input : inputs)
        EXPECT_THROW(json::parse(input).get<WindowIdentity>(), JsonError) << input;
}

}  // namespace
}  // namespace qm

/*
 * Pins down how an application identity forms its id, compares, hashes and converts to and from
 * JSON. An absent bundle identifier and an empty one are kept apart throughout: they give
 * different ids, compare unequal and are written differently. Malformed JSON must surface as
 * JsonError instead of a partly filled identity.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "Model/AppIdentity.h"
#include "Model/JsonRead.h"

namespace qm {
namespace {

using nlohmann::json;

// A present bundle identifier is the id unchanged; without one the id is "name:" plus the
// lower-cased application name. The last case needs full Unicode case mapping: U+0130 lowers to
// "i" followed by U+0307, two code points, which a one-to-one mapping cannot produce.
TEST(AppIdentityTest, Identifier) {
    const std::vector<std::pair<AppIdentity, std::string>> cases = {
        {{"Editor.App", "Editor"}, "Editor.App"},
        {{std::nullopt, "Mail Client"}, "name:mail client"},
        {{std::nullopt, "Notes"}, "name:notes"},
        {{"", "Notes"}, ""},  // present though empty
        {{std::nullopt, "\u0130zmir"}, "name:i\u0307zmir"},
    };
    for (const auto& [identity, id] : cases) EXPECT_EQ(identity.id(), id) << identity.applicationName;
}

TEST(AppIdentityTest, EqualityAndHashing) {
    struct Pair {
        AppIdentity a;
        AppIdentity b;
        bool equal;
    };
    const std::vector<Pair> pairs = {
        {{std::nullopt, "Notes"}, {std::nullopt, "Notes"}, true},
        {{std::nullopt, "Caf\u00E9"}, {std::nullopt, "Cafe\u0301"}, true},
        {{"com.caf\u00E9", "X"}, {"com.cafe\u0301", "X"}, true},
        {{std::nullopt, "Notes"}, {"", "Notes"}, false},
        {{"a.b", "Notes"}, {"a.c", "Notes"}, false},
        {{"a.b", "Notes"}, {"a.b", "notes"}, false},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(p.a == p.b, p.equal) << p.a.applicationName << " / " << p.b.applicationName;
        // Equal values must hash alike, or an unordered_set would hold both spellings of "Café" as
        // two entries. Unequal pairs get no hash check, because collisions are allowed.
        if (p.equal) {
            EXPECT_EQ(std::hash<AppIdentity>{}(p.a), std::hash<AppIdentity>{}(p.b));
            EXPECT_EQ((std::unordered_set<AppIdentity>{p.a, p.b}.size()), 1u);
        }
    }
}

TEST(AppIdentityTest, JsonShape) {
    EXPECT_EQ(json(AppIdentity{std::nullopt, "Notes"}), json::parse(R"({"applicationName": "Notes"})"));
    EXPECT_EQ(json(AppIdentity{"", "Notes"}),
              json::parse(R"({"bundleIdentifier": "", "applicationName": "Notes"})"));

    // A null identifier reads as absent and unknown keys are ignored. Writing the value again
    // omits the key rather than storing null.
    const AppIdentity read =
        json::parse(R"({"bundleIdentifier": null, "applicationName": "Notes", "extra": 1})")
            .get<AppIdentity>();
    EXPECT_EQ(read, (AppIdentity{std::nullopt, "Notes"}));
    EXPECT_FALSE(json(read).contains("bundleIdentifier"));

    const AppIdentity full{"com.example.Editor", "Editor"};
    EXPECT_EQ(json(full).get<AppIdentity>(), full);
}

TEST(AppIdentityTest, MalformedJsonFails) {
    // The false entry shows that null is the one non-string accepted for the optional identifier.
    const std::vector<std::string> inputs = {
        R"({})",
        R"({"applicationName": null})",
        R"({"applicationName": 5})",
        R"({"applicationName": "Notes", "bundleIdentifier": 5})",
        R"({"applicationName": "Notes", "bundleIdentifier": false})",
        R"(["Notes"])",
        R"("Notes")",
    };
    for (const auto& input : inputs) EXPECT_THROW(json::parse(input).get<AppIdentity>(), JsonError) << input;
}

}  // namespace
}  // namespace qm

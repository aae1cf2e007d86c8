/*
 * Checks the rules a preset name must pass, by calling presetNameProblem() with a list of presets,
 * the id of a preset being renamed and a collator. The answer is the text of the first broken
 * rule, or none when the name is accepted. One table covers length, duplicates, the limit and
 * their order, the other how the collator's locale decides which names are the same.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Model/IcuCollator.h"
#include "ViewModels/PresetNameRules.h"

namespace qm {
namespace {

// The id is overwritten with a fixed one, so that a case can name this preset as the one being
// renamed.
SharePreset customPreset(std::string id, std::string title) {
    SharePreset preset = SharePreset::custom(std::move(title));
    preset.id = std::move(id);
    return preset;
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

struct NameCase {
    const char* label;
    std::string name;
    int customPresets;  // "Café Notes" and then "Second", before the two built-in presets
    // Id of the preset being renamed, or none for a new one. That preset is left out of the
    // duplicate check, and the limit does not apply.
    std::optional<std::string> excluding;
    std::optional<std::string> expected;
};

const std::string kEmpty = "Preset name cannot be empty.";
const std::string kTooLong = "Preset name must stay under 32 characters.";
const std::string kTaken = "A preset with this name already exists.";
const std::string kLimit = "You have reached the maximum limit of 2 custom presets.";

TEST(PresetNameRulesTest, AnswersTheFirstBrokenRule) {
    // Length counts characters as the user sees them. Thirty-two accented letters in decomposed
    // form are 96 bytes and 64 code points but still pass as 32, and 31 letters plus the joined
    // emoji make 32 as well. A name that breaks several rules gets the earlier answer: a duplicate
    // with two custom presets present is reported as taken, not as over the limit.
    const std::vector<NameCase> cases{
        NameCase{"empty", "", 0, std::nullopt, kEmpty},
        NameCase{"spaces and line breaks only", "  \n\t ", 0, std::nullopt, kEmpty},
        NameCase{"32 characters pass", std::string(32, 'x'), 0, std::nullopt, std::nullopt},
        NameCase{"33 characters fail", std::string(33, 'x'), 0, std::nullopt, kTooLong},
        NameCase{"outer spaces do not count", "  " + std::string(32, 'x') + "  ", 0, std::nullopt,
                 std::nullopt},
        // "é" written as e and a combining accent is one character the user sees.
        NameCase{"32 decomposed accents pass", repeated("e\xCC\x81", 32), 0, std::nullopt, std::nullopt},
        NameCase{"33 decomposed accents fail", repeated("e\xCC\x81", 33), 0, std::nullopt, kTooLong},
        NameCase{
            "family emoji counts once",
            std::string(31, 'x') + "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
            0, std::nullopt, std::nullopt},
        NameCase{"built-in title in other capitals", "presentation", 0, std::nullopt, kTaken},
        NameCase{"custom title without accent and padded", "  CAFE notes ", 1, std::nullopt, kTaken},
        NameCase{"a new name", "Standup", 1, std::nullopt, std::nullopt},
        NameCase{"renaming to its own title in capitals", "CAFÉ NOTES", 1, std::string("custom.a"),
                 std::nullopt},
        NameCase{"renaming to another preset's title", "meeting", 1, std::string("custom.a"), kTaken},
        NameCase{"third custom preset", "Standup", 2, std::nullopt, kLimit},
        NameCase{"duplicate is told before the limit", "second", 2, std::nullopt, kTaken},
        NameCase{"renaming is not limited", "Standup", 2, std::string("custom.b"), std::nullopt},
        NameCase{"emptiness is told before anything", " ", 2, std::nullopt, kEmpty},
    };
    for (const auto& c : cases) {
        std::vector<SharePreset> presets;
        if (c.customPresets >= 1) presets.push_back(customPreset("custom.a", "Café Notes"));
        if (c.customPresets >= 2) presets.push_back(customPreset("custom.b", "Second"));
        // The built-in presets are in the list in each case. Their titles count as taken, but they
        // do not use up the limit of two.
        for (auto& builtIn : SharePreset::builtInPresets()) presets.push_back(builtIn);
        EXPECT_EQ(presetNameProblem(c.name, presets, c.excluding, IcuCollator()), c.expected) << c.label;
    }
}

// Names are the same when they fold alike for the user's locale: in Turkish, I and i are two letters.
TEST(PresetNameRulesTest, NamesFoldForTheCollatorsLocale) {
    std::vector<SharePreset> presets{customPreset("custom.a", "I\u015F\u0131k")};  // Işık
    const std::vector<std::tuple<const char*, const char*, std::optional<std::string>>> cases = {
        {"", "I\u015EIK", std::nullopt},  // IŞIK
        {"", "i\u015F\u0131k", kTaken},   // işık
        {"", "\u0131\u015F\u0131k", std::nullopt},
        {"tr_TR", "I\u015EIK", kTaken},
        {"tr_TR", "\u0131\u015F\u0131k", kTaken},
        {"tr_TR", "i\u015F\u0131k", std::nullopt},
        {"tr_TR", "ISIK", kTaken},  // accents still do not count
        {"en_US", "i\u015F\u0131k", kTaken},
    };
    for (const auto& [locale, name, expected] : cases) {
        EXPECT_EQ(presetNameProblem(name, presets, std::nullopt, IcuCollator(locale)), expected)
            << locale << " " << name;
    }
}

}  // namespace
}  // namespace qm

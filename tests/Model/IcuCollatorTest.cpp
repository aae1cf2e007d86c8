/*
 * Checks the collator's ordering for sorting names and its case-insensitive comparison. Results
 * are read by sign, with zero meaning equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Model/IcuCollator.h"

namespace qm {
namespace {

TEST(IcuCollatorTest, SortsByTheRootLocaleRatherThanBytes) {
    const IcuCollator collator;
    // Byte order would put "Zebra" before "beta" and "Ébène" last. Collation weighs letters before
    // case and accents, so "eagle" precedes "Ébène" because a sorts before b.
    std::vector<std::string> names = {"zeta", "\u00C9b\u00E8ne", "Alpha", "eagle", "beta", "Zebra"};
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return collator.less(a, b); });
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha", "beta", "eagle", "\u00C9b\u00E8ne", "Zebra", "zeta"}));
}

TEST(IcuCollatorTest, CaseInsensitiveComparisonStillSeesAccents) {
    const IcuCollator collator;
    // Ignoring case must not ignore accents: "alpha" equals "ALPHA" here, yet "e" still sorts
    // before "é".
    EXPECT_EQ(collator.compareCaseInsensitive("alpha", "ALPHA"), 0);
    EXPECT_NE(collator.compare("alpha", "ALPHA"), 0);
    EXPECT_LT(collator.compareCaseInsensitive("e", "\u00E9"), 0);
    EXPECT_LT(collator.compareCaseInsensitive("Alpha", "beta"), 0);
    EXPECT_GT(collator.compareCaseInsensitive("zeta", "Alpha"), 0);
}

TEST(IcuCollatorTest, CanonicallyEquivalentTextsCompareEqual) {
    const IcuCollator collator;
    EXPECT_EQ(collator.compare("Caf\u00E9", "Cafe\u0301"), 0);
    EXPECT_EQ(collator.compare("a\xFF", "a\xFE"), 0);  // both repaired to U+FFFD
}

}  // namespace
}  // namespace qm

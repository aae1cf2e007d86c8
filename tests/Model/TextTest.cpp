/*
 * Checks the text functions of Model/Text.h against tables of inputs and expected results. Most
 * tests walk a table with non-fatal expectations, so one failing row does not hide the next, and
 * print the input or row name to identify it. Non-ASCII text is mostly written as escapes, because
 * composed and decomposed forms look the same on screen but differ in bytes. The later tests turn
 * from Unicode rules to invalid bytes, number formatting and the length bound for names.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/Text.h"

namespace qm::text {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(TextTest, LowercasesWithTheRootLocale) {
    const std::vector<TextCase> cases = {
        {"Mail Client", "mail client"},
        {"\u0130", "i\u0307"},                         // dotted capital I keeps its dot as a combining mark
        {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},  // final sigma at the end of the word
        {"\u00C0B\u00C7", "\u00E0b\u00E7"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lowercased(c.input), c.expected) << c.input;
}

TEST(TextTest, LowercasingIgnoresTheDefaultLocale) {
    const icu::Locale previous = icu::Locale::getDefault();
    // ICU calls do nothing when handed a failed status, so it has to start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // The default locale belongs to the whole process. The result is taken under Turkish and
    // checked after the old locale is back, so later tests do not inherit it.
    const std::string lowered = lowercased("TITLE I");
    icu::Locale::setDefault(previous, status);
    // A Turkish mapping would give a dotless i.
    EXPECT_EQ(lowered, "title i");
}

TEST(TextTest, TrimsUnicodeWhiteSpaceAndLineBreaks) {
    const std::vector<TextCase> cases = {
        {" \t\n a b \r\n", "a b"},
        {"\u00A0\u2003x\u3000\u2028", "x"},
        {"\u0085x\u2029", "x"},
        {"\u200B x", "\u200B x"},  // a zero-width space is not white space
        {"   ", ""},
        {"", ""},
        {"inner  space", "inner  space"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimmed(c.input), c.expected) << c.input;
}

TEST(TextTest, CanonicallyEquivalentTextsAreEqualAndHashEqual) {
    struct Pair {
        std::string a;
        std::string b;
        bool equal;
    };
    const std::vector<Pair> pairs = {
        {"Caf\u00E9", "Cafe\u0301", true}, {"\u00C5", "\u212B", true},  // A with ring and the angstrom sign
        {"\u1E69", "s\u0323\u0307", true}, {"Caf\u00E9", "Cafe", false},
        {"Notes", "notes", false},         {"Notes", "Notes", true},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(nfcEqual(p.a, p.b), p.equal) << p.a << " / " << p.b;
        // Unequal texts may still share a hash, so hashes are compared for equal pairs alone.
        if (p.equal) {
            EXPECT_EQ(nfcHash(p.a), nfcHash(p.b)) << p.a;
        }
    }
    EXPECT_EQ(nfc("Cafe\u0301"), "Caf\u00E9");
}

TEST(TextTest, FoldsCaseAndDiacritics) {
    // Full case folding turns the sharp s into "ss", so texts of different length can be equal.
    EXPECT_TRUE(caseInsensitiveEqual("STRASSE", "stra\u00DFe"));
    EXPECT_TRUE(caseInsensitiveEqual("Notes", "nOTES"));
    EXPECT_FALSE(caseInsensitiveEqual("Caf\u00E9", "cafe"));
    EXPECT_EQ(caseFolded("Mail"), "mail");

    EXPECT_EQ(foldedCaseAndDiacritics("Caf\u00E9"), foldedCaseAndDiacritics("CAFE"));
    EXPECT_EQ(foldedCaseAndDiacritics("Cafe\u0301"), "cafe");
    EXPECT_EQ(foldedCaseAndDiacritics("Na\u00EFve \u00C5ngstr\u00F6m"), "naive angstrom");
    EXPECT_NE(foldedCaseAndDiacritics("Meeting"), foldedCaseAndDiacritics("Meetings"));
}

// The capital of i is İ and that of ı is I in Turkish and Azeri; elsewhere I and i are one letter.
TEST(TextTest, FoldsForTheGivenLocale) {
    struct Case {
        const char* a;
        const char* b;
        bool sameInRoot;
        bool sameInTurkish;
    };
    const std::vector<Case> cases = {
        {"INDIGO", "indigo", true, false},
        {"INDIGO", "\u0131nd\u0131go", false, true},          // ındıgo
        {"D\u0130YARBAKIR", "diyarbak\u0131r", false, true},  // DİYARBAKIR
        {"\u0130stanbul", "istanbul", true, true},
        {"I\u0307stanbul", "istanbul", true, true},  // İ written as I and a combining dot
        {"Caf\u00E9", "CAFE", true, true},
        {"Stra\u00DFe", "STRASSE", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foldedCaseAndDiacritics(c.a, "") == foldedCaseAndDiacritics(c.b, ""), c.sameInRoot) << c.a;
        for (const char* turkic : {"tr_TR", "az"}) {
            EXPECT_EQ(foldedCaseAndDiacritics(c.a, turkic) == foldedCaseAndDiacritics(c.b, turkic),
                      c.sameInTurkish)
                << c.a << " " << turkic;
        }
        // A language without its own mapping of i must fold exactly like the empty locale.
        EXPECT_EQ(foldedCaseAndDiacritics(c.a, "de_DE"), foldedCaseAndDiacritics(c.a, "")) << c.a;
    }
}

TEST(TextTest, CountsGraphemeClusters) {
    // The family is seven code points, four people and three joiners, yet one cluster. Regional
    // indicators pair off from the left, so four of them make two flags.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},  // family
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},                    // two flags
        {"\U0001F44D\U0001F3FD!", 2},                                       // skin tone modifier
        {"\r\n", 1},
    };
    for (const auto& [input, count] : cases) EXPECT_EQ(graphemeCount(input), count) << input;
}

TEST(TextTest, RepairsInvalidUtf8) {
    const std::string fffd = "\uFFFD";
    // One U+FFFD stands for each maximal subpart. After ED a continuation byte may be at most 9F,
    // so ED A0 80 breaks into three parts, while E2 82 is a proper beginning and counts once. The
    // literal "a\xFF" is split from "b" because b is a hex digit and would join the escape.
    const std::vector<TextCase> cases = {
        {"plain", "plain"},
        {"\U0001F600 ok", "\U0001F600 ok"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC3", fffd},                        // truncated two-byte sequence
        {"\xE2\x82x", fffd + "x"},             // truncated three-byte sequence is one maximal subpart
        {"\xED\xA0\x80", fffd + fffd + fffd},  // encoded surrogate
        {"\xC0\xAF", fffd + fffd},             // overlong
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        const std::string repaired = makeValidUtf8(c.input);
        EXPECT_EQ(repaired, c.expected);
        EXPECT_TRUE(isValidUtf8(repaired));
        // Input counts as valid exactly when the repair had nothing to change.
        EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected);
    }
}

TEST(TextTest, RepairedTextSerialisesToJson) {
    const std::string bytes = "Window \xFE title";
    // With its default strict handler, dump() throws on bytes that are not UTF-8, which is why
    // such text has to be repaired first.
    EXPECT_THROW(nlohmann::json(bytes).dump(), nlohmann::json::type_error);
    EXPECT_EQ(nlohmann::json(makeValidUtf8(bytes)).dump(), "\"Window \uFFFD title\"");
}

TEST(TextTest, FormatsTwoDecimalsLikeCPrintf) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0.00"},       {-0.0, "-0.00"},
        {-0.001, "-0.00"},   {0.125, "0.12"},  // exact tie rounds to even
        {0.375, "0.38"},     {2.675, "2.67"},  // the double lies just below 2.675
        {1512.9, "1512.90"}, {-3.14159, "-3.14"},
        {1920, "1920.00"},   {1e20, "100000000000000000000.00"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(formatFixed2(value), expected) << value;

    // The largest double has 309 digits before the point; the point and two decimals add three
    // more characters.
    const std::string largest = formatFixed2(1.7976931348623157e308);
    EXPECT_EQ(largest.size(), 309u + 3u);
    EXPECT_EQ(largest.substr(0, 6), "179769");
    EXPECT_EQ(largest.substr(largest.size() - 3), ".00");
}

TEST(TextTest, FormatMatchesPrintfAcrossValues) {
    char buffer[512];
    // Dividing an odd i by 8 leaves .125, .375, .625 or .875, each an exact tie at two decimals,
    // and the odd step of 7 makes every second i odd. The other two series cover small fractions
    // and values in the millions.
    for (int i = -20000; i <= 20000; i += 7) {
        for (double value : {i / 1000.0, i / 8.0, i * 1234.5678}) {
            std::snprintf(buffer, sizeof buffer, "%.2f", value);
            ASSERT_EQ(formatFixed2(value), buffer) << value;
        }
    }
}

}  // namespace
TEST(TextTest, BoundsNamesAtAWholeCharacter) {
    const std::size_t max = text::kMaxNameBytes;
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    // In the fourth row the euro sign starts on the last permitted byte and would end two bytes
    // past the bound, so the result stays one byte short of it.
    const std::vector<Case> cases = {
        {"short text as it is", "Editor", "Editor"},
        {"exactly at the bound", std::string(max, 'a'), std::string(max, 'a')},
        {"a megabyte of controls", std::string(1 << 20, '\x01'), std::string(max, '\x01')},
        {"a character across the bound is left out", std::string(max - 1, 'a') + euro + "tail",
         std::string(max - 1, 'a')},
        {"invalid bytes repaired, then cut", std::string(max, '\xff'), [&] {
             // Each invalid byte grows to three, so the repaired text is three times the bound. As
             // many whole replacement characters remain as fit, which need not fill the bound
             // exactly.
             std::string repaired;
             while (repaired.size() + 3 <= max) repaired += "\xEF\xBF\xBD";
             return repaired;
         }()},
    };
    for (const auto& c : cases) {
        const std::string bounded = text::boundedName(c.input);
        EXPECT_EQ(bounded, c.expected) << c.name;
        EXPECT_LE(bounded.size(), max) << c.name;
        EXPECT_TRUE(text::isValidUtf8(bounded)) << c.name;
        EXPECT_EQ(text::boundedName(bounded), bounded) << c.name;  // cutting twice cuts once
    }
}

}  // namespace qm::text

#pragma once

// Text helpers over ICU. Texts are std::string holding UTF-8. Every helper is locale-independent
// (root locale) unless it says otherwise; input that is not valid UTF-8 is read as if repaired by
// makeValidUtf8 first.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::text {

// Lower-cased with the full Unicode case mapping of the root locale ("İ" gives "i̇", "ΣΑΣ" gives "σας").
std::string lowercased(std::string_view text);

// Leading and trailing white space and line breaks (the Unicode White_Space property) removed.
std::string trimmed(std::string_view text);

// Canonical composition (NFC).
std::string nfc(std::string_view text);

// Canonically equivalent texts are equal; composed and decomposed forms compare equal.
bool nfcEqual(std::string_view a, std::string_view b);

// A hash that agrees with nfcEqual.
std::size_t nfcHash(std::string_view text);

// Unicode default case folding (locale-independent), for case-insensitive comparison.
std::string caseFolded(std::string_view text);

// Case-insensitive equality that is not locale-aware (case folding, canonical equivalence).
bool caseInsensitiveEqual(std::string_view a, std::string_view b);

// Folded case- and diacritic-insensitively for a locale (an ICU locale id; "" is the root locale):
// lower-cased for the locale, decomposed, combining marks removed, case folded, composed. "Café" and
// "CAFE" fold to the same text; in Turkish "INDIGO" and "indigo" do not.
std::string foldedCaseAndDiacritics(std::string_view text, const std::string& localeId = "");

// User-perceived characters (extended grapheme clusters); a family emoji counts once.
std::size_t graphemeCount(std::string_view text);

bool isValidUtf8(std::string_view bytes);

// Arbitrary bytes made valid UTF-8: each ill-formed sequence becomes U+FFFD (maximal-subpart rule).
// Text from the system (window titles, names, paths) goes through this before it enters the model,
// because serialising invalid UTF-8 to JSON throws.
std::string makeValidUtf8(std::string_view bytes);

// The most bytes of a name or title taken from another program (a window title, an application's name or
// identifier). The system hands over up to a megabyte; nothing shows more than a few hundred characters.
inline constexpr std::size_t kMaxNameBytes = 1024;

// The text cut to kMaxNameBytes at the last whole character that fits, made valid UTF-8. Applied to a
// name wherever it enters (the platform, the catalog, a rule read back), always to the text as reported,
// so that a rule and its window are cut alike and still match.
std::string boundedName(std::string_view text);

// The text of printf's "%.2f" in the C locale, whatever the process locale: 0.125 gives "0.12",
// 2.675 gives "2.67" (its binary value lies below), -0.0 gives "-0.00".
std::string formatFixed2(double value);

}  // namespace qm::text

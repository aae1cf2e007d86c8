/*
 * Converts UTF-8 to ICU's UTF-16 strings for Unicode operations, then back again. Comparison and
 * hashing both rest on canonical composition, with ASCII shortcuts that must agree with the long
 * path. Trimming, validation, repair and cutting work on the UTF-8 bytes directly and keep whole
 * characters together.
 */
#include "Model/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace qm::text {
namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    // fromUTF8 substitutes U+FFFD for ill-formed input, the same as makeValidUtf8.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The "nfc" data serves both modes: compose gives NFC, decompose gives NFD. ICU owns the returned
// instance, so it must not be deleted.
const icu::Normalizer2& normalizer(UNormalization2Mode mode) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getInstance(nullptr, "nfc", mode, status);
    if (U_FAILURE(status) || instance == nullptr) throw std::runtime_error("ICU NFC data is unavailable");
    return *instance;
}

icu::UnicodeString normalized(const icu::UnicodeString& text, UNormalization2Mode mode) {
    const auto& norm = normalizer(mode);
    UErrorCode status = U_ZERO_ERROR;
    if (norm.isNormalized(text, status) && U_SUCCESS(status)) return text;
    // Cleared first because ICU calls return at once when handed a failed status. If normalising
    // fails too, the text comes back unchanged.
    status = U_ZERO_ERROR;
    icu::UnicodeString result = norm.normalize(text, status);
    return U_SUCCESS(status) ? result : text;
}

bool isAsciiOnly(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // c is negative for an ill-formed sequence. That ends the trimming, so the bytes stay and
        // become U+FFFD below.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // Bounded by begin, so the backward walk can't enter the front already trimmed. Text of
        // nothing but white space arrives with begin == length and gives an empty result.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return makeValidUtf8(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

std::string nfc(std::string_view text) {
    if (isAsciiOnly(text)) return std::string(text);
    return toUtf8(normalized(toUnicode(text), UNORM2_COMPOSE));
}

bool nfcEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII text is already composed, so two ASCII texts with different bytes can't be equivalent.
    if (isAsciiOnly(a) && isAsciiOnly(b)) return false;
    return normalized(toUnicode(a), UNORM2_COMPOSE) == normalized(toUnicode(b), UNORM2_COMPOSE);
}

std::size_t nfcHash(std::string_view text) {
    // The standard makes string and string_view hashes agree for equal text, which ties the
    // branches together: the Kelvin sign U+212A composes to plain "K" and must hash like ASCII
    // "K".
    if (isAsciiOnly(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(nfc(text));
}

std::string caseFolded(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(unicode);
}

bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
    // Folding can leave a text unnormalised, so compare the folded forms canonically.
    return nfcEqual(caseFolded(a), caseFolded(b));
}

std::string foldedCaseAndDiacritics(std::string_view text, const std::string& localeId) {
    // Lower-cased for the locale first: in Turkish and Azeri I is the capital of dotless ı, and İ that of i.
    icu::UnicodeString lowered = normalized(toUnicode(text), UNORM2_COMPOSE);
    lowered.toLower(icu::Locale(localeId.c_str()));
    icu::UnicodeString decomposed = normalized(lowered, UNORM2_DECOMPOSE);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // é is now e plus U+0301, and only the mark is dropped. Letters without a decomposition,
        // such as ø, stay.
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    // Lower-casing alone keeps final ς apart from σ; folding joins them and turns ß into ss.
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(normalized(stripped, UNORM2_COMPOSE));
}

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    const icu::UnicodeString unicode = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) throw std::runtime_error("ICU break iterator is unavailable");
    // The iterator keeps a reference to the string, so unicode must outlive it unchanged.
    breaks->setText(unicode);
    std::size_t count = 0;
    // first() stands at 0 and each next() lands on the end of one cluster, so the steps equal the
    // clusters.
    breaks->first();
    while (breaks->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string makeValidUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    std::string result;
    result.reserve(bytes.size() + 8);
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past a whole character or one maximal ill-formed part: E2 82 41 gives one
        // U+FFFD, then "A".
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            result += "\xEF\xBF\xBD";
        } else {
            result.append(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    return result;
}

std::string boundedName(std::string_view text) {
    // Repaired before it is cut, since a repair can lengthen the text; a character reaches at most three
    // bytes past its start, so the repair of what stays does not depend on what is cut away.
    std::string valid = makeValidUtf8(text.substr(0, std::min(text.size(), kMaxNameBytes + 4)));
    if (valid.size() <= kMaxNameBytes) return valid;
    // valid[end] is the first byte to go. A three-byte character starting at 1023 has a
    // continuation byte at 1024, so end steps back to 1023 and the whole character is dropped.
    std::size_t end = kMaxNameBytes;
    while (end > 0 && (static_cast<unsigned char>(valid[end]) & 0xC0) == 0x80) --end;
    valid.resize(end);
    return valid;
}

std::string formatFixed2(double value) {
    // Enough for the largest finite double in fixed notation (309 digits) plus sign and fraction.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return {};
    // to_chars writes no terminating null, so the end comes from ptr.
    return std::string(buffer.data(), result.ptr);
}

}  // namespace qm::text

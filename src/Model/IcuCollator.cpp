/*
 * Compares texts through two ICU collators that differ only in strength. The constructor opens
 * both for the same locale, and each comparison picks one and runs through compareWith. Folding
 * uses neither: it passes the stored locale id to the text helpers.
 */
#include "Model/IcuCollator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <stdexcept>

#include "Model/Text.h"

namespace qm {
namespace {

// Tries the requested locale, then the root locale, and throws only when neither opens.
std::unique_ptr<icu::Collator> open(const icu::Locale& locale, icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        // ICU calls do nothing when handed a failed status, so it must be cleared before the
        // second attempt.
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (U_FAILURE(status) || !collator) throw std::runtime_error("ICU collation data is unavailable");
    // Tertiary strength counts letter case; secondary ignores it but still counts accents.
    collator->setStrength(strength);
    // Canonically equivalent texts must compare equal.
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return collator;
}

int compareWith(const icu::Collator& collator, std::string_view a, std::string_view b) {
    // ICU's UTF-8 comparison expects well-formed input.
    const std::string left = text::makeValidUtf8(a);
    const std::string right = text::makeValidUtf8(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator.compareUTF8(icu::StringPiece(left), icu::StringPiece(right), status);
    // If ICU fails, the repaired texts are ordered by their bytes, which still gives a consistent
    // order.
    if (U_FAILURE(status)) return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

}  // namespace

// Defined here so that the header needs no ICU types.
struct IcuCollator::Collators {
    std::unique_ptr<icu::Collator> tertiary;
    std::unique_ptr<icu::Collator> secondary;
};

IcuCollator::IcuCollator(const std::string& localeId)
    : localeId_(localeId),
      collators_(std::make_unique<Collators>(
          Collators{open(icu::Locale(localeId.c_str()), icu::Collator::TERTIARY),
                    open(icu::Locale(localeId.c_str()), icu::Collator::SECONDARY)})) {}

// Must stay in this file, where Collators is complete, because unique_ptr needs the full type to
// delete it.
IcuCollator::~IcuCollator() = default;

std::unique_ptr<IcuCollator> IcuCollator::forCurrentLocale() {
    return std::make_unique<IcuCollator>(icu::Locale::getDefault().getName());
}

int IcuCollator::compare(std::string_view a, std::string_view b) const {
    return compareWith(*collators_->tertiary, a, b);
}

int IcuCollator::compareCaseInsensitive(std::string_view a, std::string_view b) const {
    return compareWith(*collators_->secondary, a, b);
}

std::string IcuCollator::folded(std::string_view text) const {
    return text::foldedCaseAndDiacritics(text, localeId_);
}

}  // namespace qm

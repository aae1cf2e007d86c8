/*
 * Size text, equality and hash of a display value. Equality and hash read the same fields, and
 * both take the name in its composed form, so two spellings of "é" in a name neither separate
 * equal displays nor give them different hashes.
 */
#include "Model/ShareableDisplay.h"

#include <charconv>
#include <cmath>

#include "Model/Hashing.h"
#include "Model/Text.h"

namespace qm {

namespace {

std::string truncatedText(double value) {
    // NaN and the infinities have no whole part to print.
    if (!std::isfinite(value)) return "0";
    const double whole = std::trunc(value);
    // The cast to long long is defined only within its range, which ends near 9.22e18. Bigger
    // values go through to_chars; the largest finite double has 309 digits, so 400 bytes hold it
    // with its sign.
    if (std::fabs(whole) < 9.0e18) return std::to_string(static_cast<long long>(whole));
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0).ptr;
    return std::string(buffer, end);
}

}  // namespace

std::string ShareableDisplay::sizeDescription() const {
    return truncatedText(logicalSize.width) + " x " + truncatedText(logicalSize.height);
}

bool ShareableDisplay::operator==(const ShareableDisplay& other) const {
    return id == other.id && text::nfcEqual(name, other.name) && frame == other.frame &&
           logicalSize == other.logicalSize && pixelSize == other.pixelSize;
}

}  // namespace qm

std::size_t std::hash<qm::ShareableDisplay>::operator()(const qm::ShareableDisplay& d) const {
    using namespace qm::hashing;
    std::size_t seed = 0;
    combine(seed, d.id);
    combine(seed, qm::text::nfcHash(d.name));
    for (double v : {d.frame.x, d.frame.y, d.frame.width, d.frame.height, d.logicalSize.width, d.logicalSize.height,
                     d.pixelSize.width, d.pixelSize.height})
        combine(seed, hashDouble(v));
    return seed;
}

/*
 * Shown title, equality and hash of a window value. A field may enter the hash only if equality
 * compares it too, or equal windows could land in different buckets.
 */
#include "Model/ShareableWindow.h"

#include "Model/Hashing.h"
#include "Model/Text.h"

namespace qm {

std::string ShareableWindow::displayTitle() const {
    // A title of nothing but white space trims to empty and gets the placeholder; the stored title
    // keeps its spaces, and equality still sees them.
    std::string trimmedTitle = text::trimmed(title);
    return trimmedTitle.empty() ? "Untitled Window" : trimmedTitle;
}

bool ShareableWindow::operator==(const ShareableWindow& other) const {
    return id == other.id && text::nfcEqual(title, other.title) && frame == other.frame &&
           isOnScreen == other.isOnScreen && isActive == other.isActive && application == other.application;
}

}  // namespace qm

std::size_t std::hash<qm::ShareableWindow>::operator()(const qm::ShareableWindow& w) const {
    using namespace qm::hashing;
    std::size_t seed = 0;
    combine(seed, w.id);
    combine(seed, qm::text::nfcHash(w.title));
    for (double v : {w.frame.x, w.frame.y, w.frame.width, w.frame.height}) combine(seed, hashDouble(v));
    combine(seed, w.isOnScreen);
    combine(seed, w.isActive);
    combine(seed, std::hash<qm::AppIdentity>{}(w.application));
    return seed;
}

/*
 * Gives a background selection its display label, equality, JSON form and hash. Equality compares
 * the texts through nfcEqual and the hash takes them through nfcHash; the two must change
 * together, because equal selections have to hash equal.
 */
#include "Model/CanvasBackgroundSelection.h"

#include <nlohmann/json.hpp>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {
namespace {

// An absent text equals only another absent one; a present but empty text differs from it.
bool optionalTextEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || text::nfcEqual(*a, *b);
}

}  // namespace

std::string CanvasBackgroundSelection::displayLabel() const {
    if (mode != CanvasBackgroundMode::customImage) return std::string(label(mode));
    // A missing and an empty name are shown alike, although operator== tells them apart.
    const bool hasName = imageDisplayName && !imageDisplayName->empty();
    return std::string(label(mode)) + " \u2022 " + (hasName ? *imageDisplayName : std::string("Not Selected"));
}

bool CanvasBackgroundSelection::operator==(const CanvasBackgroundSelection& other) const {
    return mode == other.mode && optionalTextEqual(imageRelativePath, other.imageRelativePath) &&
           optionalTextEqual(imageDisplayName, other.imageDisplayName);
}

void to_json(nlohmann::json& json, const CanvasBackgroundSelection& selection) {
    json = nlohmann::json::object();
    json["mode"] = selection.mode;
    if (selection.imageRelativePath) json["imageRelativePath"] = *selection.imageRelativePath;
    if (selection.imageDisplayName) json["imageDisplayName"] = *selection.imageDisplayName;
}

void from_json(const nlohmann::json& json, CanvasBackgroundSelection& selection) {
    // Fields are assigned one by one, so a throw at a later key leaves the earlier fields already
    // replaced.
    selection.mode = readRequired<CanvasBackgroundMode>(json, "mode");
    selection.imageRelativePath = readOptional<std::string>(json, "imageRelativePath");
    selection.imageDisplayName = readOptional<std::string>(json, "imageDisplayName");
}

}  // namespace qm

std::size_t std::hash<qm::CanvasBackgroundSelection>::operator()(
    const qm::CanvasBackgroundSelection& selection) const {
    std::size_t seed = std::hash<std::string_view>{}(qm::toString(selection.mode));
    // The presence marker that combineOptional adds keeps a selection with only a path distinct
    // from one with only a name.
    qm::hashing::combineOptional(seed, selection.imageRelativePath, qm::text::nfcHash);
    qm::hashing::combineOptional(seed, selection.imageDisplayName, qm::text::nfcHash);
    return seed;
}

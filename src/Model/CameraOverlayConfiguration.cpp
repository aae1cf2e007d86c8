/*
 * Gives the camera overlay's settings a summary text, equality, a hash and a JSON form. Equality,
 * the hash and the two JSON functions each go through the fields by hand, so a new field has to be
 * added to each of them. Left out of equality, it would make differing settings count as the same;
 * left out of the hash, it would only cause more collisions.
 */
#include "Model/CameraOverlayConfiguration.h"

#include <nlohmann/json.hpp>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {

std::string CameraOverlayConfiguration::summaryText() const {
    // A disabled overlay reads "Off" whatever its position.
    return isEnabled ? std::string(label(position)) : std::string("Off");
}

bool CameraOverlayConfiguration::operator==(const CameraOverlayConfiguration& other) const {
    // Two missing identifiers count as the same device, a missing and an empty one do not. The
    // has_value comparison comes first, so both hold a text when the texts are compared.
    const bool sameDevice = cameraDeviceID.has_value() == other.cameraDeviceID.has_value() &&
                            (!cameraDeviceID || text::nfcEqual(*cameraDeviceID, *other.cameraDeviceID));
    // The scale and margins are compared exactly, without a tolerance, so the smallest change
    // makes two configurations differ.
    return isEnabled == other.isEnabled && sameDevice && position == other.position && shape == other.shape &&
           isMirrored == other.isMirrored && sizeScale == other.sizeScale && marginTop == other.marginTop &&
           marginBottom == other.marginBottom && marginLeft == other.marginLeft &&
           marginRight == other.marginRight;
}

void to_json(nlohmann::json& json, const CameraOverlayConfiguration& configuration) {
    json = nlohmann::json::object();
    json["isEnabled"] = configuration.isEnabled;
    // Without a device the key is left out, which readOptional accepts on the way back.
    if (configuration.cameraDeviceID) json["cameraDeviceID"] = *configuration.cameraDeviceID;
    json["position"] = configuration.position;
    json["shape"] = configuration.shape;
    json["isMirrored"] = configuration.isMirrored;
    json["sizeScale"] = configuration.sizeScale;
    json["marginTop"] = configuration.marginTop;
    json["marginBottom"] = configuration.marginBottom;
    json["marginLeft"] = configuration.marginLeft;
    json["marginRight"] = configuration.marginRight;
}

// Every key but cameraDeviceID is required. Fields are assigned in turn, so a failure part way
// leaves the earlier ones replaced: if shape cannot be read, position is already new and
// isMirrored still old.
void from_json(const nlohmann::json& json, CameraOverlayConfiguration& configuration) {
    configuration.isEnabled = readRequired<bool>(json, "isEnabled");
    configuration.cameraDeviceID = readOptional<std::string>(json, "cameraDeviceID");
    configuration.position = readRequired<CameraPosition>(json, "position");
    configuration.shape = readRequired<CameraShape>(json, "shape");
    configuration.isMirrored = readRequired<bool>(json, "isMirrored");
    configuration.sizeScale = readRequired<double>(json, "sizeScale");
    configuration.marginTop = readRequired<double>(json, "marginTop");
    configuration.marginBottom = readRequired<double>(json, "marginBottom");
    configuration.marginLeft = readRequired<double>(json, "marginLeft");
    configuration.marginRight = readRequired<double>(json, "marginRight");
}

}  // namespace qm

std::size_t std::hash<qm::CameraOverlayConfiguration>::operator()(
    const qm::CameraOverlayConfiguration& configuration) const {
    using qm::hashing::combine;
    using qm::hashing::hashDouble;
    std::size_t seed = configuration.isEnabled ? 1 : 0;
    // Hashed in NFC form because equality compares it that way; hashing the raw bytes could give
    // equal configurations different hashes.
    qm::hashing::combineOptional(seed, configuration.cameraDeviceID, qm::text::nfcHash);
    combine(seed, std::hash<std::string_view>{}(qm::toString(configuration.position)));
    combine(seed, std::hash<std::string_view>{}(qm::toString(configuration.shape)));
    combine(seed, configuration.isMirrored ? 1 : 0);
    // For the hash to agree with equality, hashDouble has to give 0.0 and -0.0 one value, since ==
    // treats them as equal.
    combine(seed, hashDouble(configuration.sizeScale));
    combine(seed, hashDouble(configuration.marginTop));
    combine(seed, hashDouble(configuration.marginBottom));
    combine(seed, hashDouble(configuration.marginLeft));
    combine(seed, hashDouble(configuration.marginRight));
    return seed;
}

/*
 * Gives a window rule its text id, equality, hash and JSON form, with equality and hash both
 * treating canonically equivalent titles as the same.
 */
#include "Model/WindowIdentity.h"

#include <nlohmann/json.hpp>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {

std::string WindowIdentity::id() const {
    std::string result = application.id() + "#";
    // The number wins over the title, so a window numbered 42 ends in "#42" whatever its title.
    // Ids are coarser than operator==: without numbers, "Notes" and "notes" share an id but
    // compare unequal.
    result += lastWindowID ? std::to_string(*lastWindowID) : text::lowercased(windowTitle);
    return result;
}

bool WindowIdentity::operator==(const WindowIdentity& other) const {
    return application == other.application && lastWindowID == other.lastWindowID &&
           text::nfcEqual(windowTitle, other.windowTitle);
}

void to_json(nlohmann::json& json, const WindowIdentity& identity) {
    json = nlohmann::json::object();
    json["application"] = identity.application;
    json["windowTitle"] = identity.windowTitle;
    if (identity.lastWindowID) json["lastWindowID"] = *identity.lastWindowID;
}

void from_json(const nlohmann::json& json, WindowIdentity& identity) {
    identity.application = readRequired<AppIdentity>(json, "application");
    identity.windowTitle = text::boundedName(readRequired<std::string>(json, "windowTitle"));  // as reported
    identity.lastWindowID = readOptional<std::uint32_t>(json, "lastWindowID");
}

}  // namespace qm

std::size_t std::hash<qm::WindowIdentity>::operator()(const qm::WindowIdentity& identity) const {
    std::size_t seed = std::hash<qm::AppIdentity>{}(identity.application);
    // Must be nfcHash: a composed and a decomposed é compare equal, so their hashes have to match.
    qm::hashing::combine(seed, qm::text::nfcHash(identity.windowTitle));
    qm::hashing::combineOptional(seed, identity.lastWindowID);
    return seed;
}

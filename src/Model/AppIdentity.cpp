/*
 * Equality and hashing both go through canonical NFC text, while id() returns the text as stored
 * or lower-cased, so two equal identities can still give different ids.
 */
#include "Model/AppIdentity.h"

#include <nlohmann/json.hpp>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"

namespace qm {

std::string AppIdentity::id() const {
    if (bundleIdentifier) return *bundleIdentifier;
    return "name:" + text::lowercased(applicationName);
}

bool AppIdentity::operator==(const AppIdentity& other) const {
    // From here both identifiers are present or both absent, so checking one side is enough before
    // dereferencing both.
    if (bundleIdentifier.has_value() != other.bundleIdentifier.has_value()) return false;
    if (bundleIdentifier && !text::nfcEqual(*bundleIdentifier, *other.bundleIdentifier)) return false;
    // The name counts even when the identifiers match: "A" and "B" under one identifier share an
    // id() but are unequal.
    return text::nfcEqual(applicationName, other.applicationName);
}

void to_json(nlohmann::json& json, const AppIdentity& identity) {
    json = nlohmann::json::object();
    if (identity.bundleIdentifier) json["bundleIdentifier"] = *identity.bundleIdentifier;
    json["applicationName"] = identity.applicationName;
}

void from_json(const nlohmann::json& json, AppIdentity& identity) {
    // Cut as the catalog cuts the names it reports, so that a rule saved before names were cut still
    // matches its application.
    identity.bundleIdentifier = readOptional<std::string>(json, "bundleIdentifier");
    if (identity.bundleIdentifier) identity.bundleIdentifier = text::boundedName(*identity.bundleIdentifier);
    identity.applicationName = text::boundedName(readRequired<std::string>(json, "applicationName"));
}

}  // namespace qm

std::size_t std::hash<qm::AppIdentity>::operator()(const qm::AppIdentity& identity) const {
    std::size_t seed = 0;
    // Covers the same fields in the same NFC form as operator==; otherwise equal identities could
    // hash differently and lookups would miss.
    qm::hashing::combineOptional(seed, identity.bundleIdentifier, qm::text::nfcHash);
    qm::hashing::combine(seed, qm::text::nfcHash(identity.applicationName));
    return seed;
}

/*
 * Makes, reads, writes, compares, hashes and summarises presets. Reading accepts two JSON forms,
 * while writing produces the current one. The texts of built-in presets come from textsOf both
 * when a preset is made and when one is read, so changing them there also changes presets already
 * stored. Equality, hashing and the JSON functions cover the same fields, and a field added to one
 * belongs in the others too.
 */
#include "Model/SharePreset.h"

#include <nlohmann/json.hpp>

#include "Model/Hashing.h"
#include "Model/JsonRead.h"
#include "Model/Text.h"
#include "Model/Uuid.h"

namespace qm {
namespace {

struct BuiltInTexts {
    const char* id;
    const char* title;
    const char* symbolName;
};

// The switch has no default, so a compiler that checks enum switches can report a kind added
// without texts; such a value would otherwise get the meeting texts.
BuiltInTexts textsOf(BuiltInPresetKind kind) {
    switch (kind) {
        case BuiltInPresetKind::presentation:
            return {"presentation", "Presentation", "rectangle.on.rectangle.angled"};
        case BuiltInPresetKind::meeting:
            break;
    }
    return {"meeting", "Meeting", "person.2.crop.square.stack"};
}

// Looks at the active rules only, not at the mode or the rules of the other mode. A policy that
// differs from the default but has no active rules passes here, although hasSavedConfiguration,
// which compares the whole policy, reports it as saved.
bool isDefaultContent(const RuleSet& activeRules, const SharePreset& preset) {
    return preset.lastUpdated == kDistantPast && !preset.selectedDisplayID &&
           activeRules.applications.empty() && activeRules.windows.empty() &&
           preset.outputFrameMode == OutputFrameMode::screen &&
           preset.outputContentMode == OutputContentMode::sanitized &&
           preset.canvasBackground == CanvasBackgroundSelection{};
}

// Only the id is required. An entry without a category counts as custom, so it keeps its stored
// title and symbol even when it names a kind.
void readCurrentForm(const nlohmann::json& json, SharePreset& preset) {
    preset.id = readRequired<std::string>(json, "id");
    preset.category = readOptional<PresetCategory>(json, "category").value_or(PresetCategory::custom);
    preset.builtInKind = readOptional<BuiltInPresetKind>(json, "builtInKind");
    preset.policy = readOptional<VisibilityPolicy>(json, "policy").value_or(VisibilityPolicy{});
    preset.selectedDisplayID = readOptional<std::uint32_t>(json, "selectedDisplayID");
    preset.outputFrameMode =
        readOptional<OutputFrameMode>(json, "outputFrameMode").value_or(OutputFrameMode::screen);
    preset.outputContentMode =
        readOptional<OutputContentMode>(json, "outputContentMode").value_or(OutputContentMode::sanitized);
    preset.canvasBackground = readOptional<CanvasBackgroundSelection>(json, "canvasBackground")
                                  .value_or(CanvasBackgroundSelection{});
    preset.lastUpdated = readOptionalIsoDate(json, "lastUpdated").value_or(kDistantPast);

    // Both tests are needed: a custom preset can carry a kind and still keeps its own title, and a
    // built-in one without a kind has no texts to look up.
    if (preset.category == PresetCategory::builtIn && preset.builtInKind) {
        // A built-in preset always shows its own name and symbol, whatever was stored.
        const auto texts = textsOf(*preset.builtInKind);
        preset.title = texts.title;
        preset.symbolName = texts.symbolName;
    } else {
        preset.title = readOptional<std::string>(json, "title").value_or("Preset");
        preset.symbolName = readOptional<std::string>(json, "symbolName").value_or("bookmark");
    }
}

// Frame mode, content mode and canvas are not read in this form, so they keep the defaults of a
// fresh preset.
void readOlderForm(const nlohmann::json& json, SharePreset& preset) {
    const auto kind = readRequired<std::string>(json, "kind");
    if (kind != "presentation" && kind != "coding" && kind != "meeting") {
        throw JsonError("kind: unknown case " + jsonread_detail::quotedExcerpt(kind));
    }
    VisibilityPolicy policy;
    if (kind == "meeting") policy.mode = VisibilityMode::blockList;
    policy = readOptional<VisibilityPolicy>(json, "policy").value_or(policy);
    const auto display = readOptional<std::uint32_t>(json, "selectedDisplayID");
    const Date lastUpdated = readOptionalIsoDate(json, "lastUpdated").value_or(kDistantPast);
    const auto& active = policy.activeRules();
    const bool hasContent =
        lastUpdated != kDistantPast || display || !active.applications.empty() || !active.windows.empty();

    // The coding kind becomes a custom preset with a fixed id, so reading the same entry twice
    // gives the same id rather than a new UUID each time. The reset clears whatever the target
    // held, since the branch sets only four fields.
    if (kind == "coding") {
        preset = SharePreset{};
        preset.id = "custom.legacy.coding";
        preset.title = "Coding";
        preset.symbolName = "curlybraces";
        preset.category = PresetCategory::custom;
    } else {
        preset = SharePreset::builtIn(kind == "meeting" ? BuiltInPresetKind::meeting
                                                        : BuiltInPresetKind::presentation);
        // Without a date, a display or active rules the preset stays exactly as builtIn made it.
        // The policy is dropped too, so a meeting entry that holds only its kind does not take on
        // the block list fallback.
        if (!hasContent) return;
    }
    preset.policy = policy;
    preset.selectedDisplayID = display;
    preset.lastUpdated = lastUpdated;
}

}  // namespace

SharePreset SharePreset::builtIn(BuiltInPresetKind kind) {
    const auto texts = textsOf(kind);
    SharePreset preset;
    preset.id = texts.id;
    preset.title = texts.title;
    preset.symbolName = texts.symbolName;
    preset.category = PresetCategory::builtIn;
    preset.builtInKind = kind;
    return preset;
}

std::vector<SharePreset> SharePreset::builtInPresets() {
    std::vector<SharePreset> presets;
    for (auto kind : allCases<BuiltInPresetKind>()) presets.push_back(builtIn(kind));
    return presets;
}

SharePreset SharePreset::custom(std::string title) {
    SharePreset preset;
    preset.id = "custom." + randomUuidText();
    preset.title = std::move(title);
    preset.symbolName = "bookmark";
    preset.category = PresetCategory::custom;
    return preset;
}

bool SharePreset::hasSavedConfiguration() const {
    return policy != VisibilityPolicy{} || selectedDisplayID || outputFrameMode != OutputFrameMode::screen ||
           outputContentMode != OutputContentMode::sanitized ||
           canvasBackground != CanvasBackgroundSelection{} || lastUpdated != kDistantPast;
}

std::string SharePreset::summaryText() const {
    const RuleSet& active = policy.activeRules();
    // Only the screen frame passes this test, so the short text always names it.
    if (isDefaultContent(active, *this)) return "Nothing is currently selected \u2022 Frame Screen";

    // A preset saved with default content also gets this long text, because its date alone fails
    // the test above. The nouns are fixed, so two applications and one window read "2 apps" and "1
    // windows".
    std::string text =
        outputContentMode == OutputContentMode::fullDesktop ? "Full Desktop" : "Sanitized Windows";
    text += " \u2022 ";
    text += policy.mode == VisibilityMode::blockList ? "Block List" : "Allow List";
    text += " \u2022 " + std::to_string(active.applications.size()) + " apps \u2022 ";
    text += std::to_string(active.windows.size()) + " windows \u2022 Frame ";
    text += outputFrameMode == OutputFrameMode::dynamic ? "Dynamic" : "Screen";
    text += " \u2022 Canvas ";
    text += label(canvasBackground.mode);
    return text;
}

// Canonical comparison makes an accented letter stored as one code point equal to the same letter
// stored as a base letter and a combining accent.
bool SharePreset::operator==(const SharePreset& other) const {
    return text::nfcEqual(id, other.id) && text::nfcEqual(title, other.title) &&
           text::nfcEqual(symbolName, other.symbolName) && category == other.category &&
           builtInKind == other.builtInKind && policy == other.policy &&
           selectedDisplayID == other.selectedDisplayID && outputFrameMode == other.outputFrameMode &&
           outputContentMode == other.outputContentMode && canvasBackground == other.canvasBackground &&
           lastUpdated == other.lastUpdated;
}

void to_json(nlohmann::json& json, const SharePreset& preset) {
    json = nlohmann::json::object();
    json["id"] = preset.id;
    json["title"] = preset.title;
    json["symbolName"] = preset.symbolName;
    json["category"] = preset.category;
    if (preset.builtInKind) json["builtInKind"] = *preset.builtInKind;
    json["policy"] = preset.policy;
    if (preset.selectedDisplayID) json["selectedDisplayID"] = *preset.selectedDisplayID;
    json["outputFrameMode"] = preset.outputFrameMode;
    json["outputContentMode"] = preset.outputContentMode;
    json["canvasBackground"] = preset.canvasBackground;
    json["lastUpdated"] = isoDateText(preset.lastUpdated);
}

void from_json(const nlohmann::json& json, SharePreset& preset) {
    const auto id = requireObject(json).find("id");
    // A null id counts as absent, so such an entry goes to the older form and fails there unless
    // it has a kind.
    if (id != json.end() && !id->is_null()) {
        readCurrentForm(json, preset);
    } else {
        readOlderForm(json, preset);
    }
}

}  // namespace qm

std::size_t std::hash<qm::SharePreset>::operator()(const qm::SharePreset& preset) const {
    using qm::hashing::combine;
    // Texts go through nfcHash because operator== compares them canonically; a plain string hash
    // could give equal presets different hashes and break lookups in unordered containers.
    std::size_t seed = qm::text::nfcHash(preset.id);
    combine(seed, qm::text::nfcHash(preset.title));
    combine(seed, qm::text::nfcHash(preset.symbolName));
    combine(seed, static_cast<std::size_t>(preset.category));
    qm::hashing::combineOptional(seed, preset.builtInKind,
                                 [](qm::BuiltInPresetKind kind) { return static_cast<std::size_t>(kind); });
    combine(seed, std::hash<qm::VisibilityPolicy>{}(preset.policy));
    qm::hashing::combineOptional(seed, preset.selectedDisplayID);
    combine(seed, static_cast<std::size_t>(preset.outputFrameMode));
    combine(seed, static_cast<std::size_t>(preset.outputContentMode));
    combine(seed, std::hash<qm::CanvasBackgroundSelection>{}(preset.canvasBackground));
    combine(seed, std::hash<qm::Date::rep>{}(preset.lastUpdated.time_since_epoch().count()));
    return seed;
}

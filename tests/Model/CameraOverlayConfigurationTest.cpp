/*
 * Checks the defaults, summary text, equality, hashing and JSON form of the camera overlay
 * settings. One JSON text of the defaults serves both as the expected output and as the valid base
 * that the failure tests damage one key at a time. Reading is strict about types and required
 * keys, but takes numbers as they come, without limiting them to a range.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Model/CameraOverlayConfiguration.h"
#include "Model/JsonRead.h"

namespace qm {
namespace {

using nlohmann::json;

// Holds the nine required keys. The camera device is left out on purpose: unset, it is not
// written, so this text must equal the written defaults exactly. The whole-number margins still
// match, because the JSON library compares integers and floating-point numbers by value.
const char* const defaultJson = R"({"isEnabled": false, "position": "bottomRight", "shape": "circle",
    "isMirrored": false, "sizeScale": 1.5, "marginTop": 50, "marginBottom": 50, "marginLeft": 50,
    "marginRight": 50})";

TEST(CameraOverlayConfigurationTest, DefaultConfiguration) {
    const auto configuration = CameraOverlayConfiguration::defaultConfiguration();
    EXPECT_EQ(configuration, CameraOverlayConfiguration{});
    EXPECT_FALSE(configuration.isEnabled);
    EXPECT_EQ(configuration.cameraDeviceID, std::nullopt);
    EXPECT_EQ(configuration.position, CameraPosition::bottomRight);
    EXPECT_EQ(configuration.shape, CameraShape::circle);
    EXPECT_EQ(json(configuration), json::parse(defaultJson));
}

TEST(CameraOverlayConfigurationTest, SummaryText) {
    CameraOverlayConfiguration configuration;
    // The position matters only while the overlay is enabled. The flag is cleared at the start of
    // each pass because the previous pass left it set.
    for (CameraPosition position : allCases<CameraPosition>()) {
        configuration.position = position;
        configuration.isEnabled = false;
        EXPECT_EQ(configuration.summaryText(), "Off");
        configuration.isEnabled = true;
        EXPECT_EQ(configuration.summaryText(), label(position));
    }
    // The loop compares against label() itself, so this literal ties the summary to actual
    // wording.
    configuration.position = CameraPosition::center;
    EXPECT_EQ(configuration.summaryText(), "Center");
}

TEST(CameraOverlayConfigurationTest, EqualityAndHashCoverEveryField) {
    const CameraOverlayConfiguration base;
    // Every entry moves one field away from its default, so a field left out of the comparison or
    // the hash makes its own entry fail and names itself in the message. The empty device ID is a
    // real change, since the default is no ID at all.
    const std::vector<std::pair<const char*, std::function<void(CameraOverlayConfiguration&)>>> changes = {
        {"isEnabled", [](auto& c) { c.isEnabled = true; }},
        {"cameraDeviceID", [](auto& c) { c.cameraDeviceID = ""; }},
        {"position", [](auto& c) { c.position = CameraPosition::top; }},
        {"shape", [](auto& c) { c.shape = CameraShape::roundedSquare; }},
        {"isMirrored", [](auto& c) { c.isMirrored = true; }},
        {"sizeScale", [](auto& c) { c.sizeScale = 1.25; }},
        {"marginTop", [](auto& c) { c.marginTop = 51; }},
        {"marginBottom", [](auto& c) { c.marginBottom = 0; }},
        {"marginLeft", [](auto& c) { c.marginLeft = 120; }},
        {"marginRight", [](auto& c) { c.marginRight = 49.5; }},
    };
    for (const auto& [field, change] : changes) {
        CameraOverlayConfiguration changed = base;
        change(changed);
        EXPECT_NE(base, changed) << field;
        EXPECT_NE(std::hash<CameraOverlayConfiguration>{}(base),
                  std::hash<CameraOverlayConfiguration>{}(changed))
            << field;
    }

    // The two zeros compare equal as doubles but have different bits. A hash over the raw bits
    // would give equal configurations different hashes and break lookups in unordered containers.
    CameraOverlayConfiguration positiveZero;
    positiveZero.marginTop = 0.0;
    CameraOverlayConfiguration negativeZero;
    negativeZero.marginTop = -0.0;
    EXPECT_EQ(positiveZero, negativeZero);
    EXPECT_EQ(std::hash<CameraOverlayConfiguration>{}(positiveZero),
              std::hash<CameraOverlayConfiguration>{}(negativeZero));
}

TEST(CameraOverlayConfigurationTest, JsonRoundTripKeepsValuesAsRead) {
    // The margins of 500 and -4 must come back unclamped. 0.1 and 119.99 have no exact binary
    // form, so they also show that the dumped text carries enough digits to restore the same
    // doubles.
    CameraOverlayConfiguration configuration;
    configuration.isEnabled = true;
    configuration.cameraDeviceID = "usb-0000:00:14.0-1 Integrated Camera";
    configuration.position = CameraPosition::topLeft;
    configuration.shape = CameraShape::square;
    configuration.isMirrored = true;
    configuration.sizeScale = 3.0;
    configuration.marginTop = 500;
    configuration.marginBottom = -4;
    configuration.marginLeft = 0.1;
    configuration.marginRight = 119.99;
    const json written = configuration;
    EXPECT_EQ(written["cameraDeviceID"], "usb-0000:00:14.0-1 Integrated Camera");
    EXPECT_EQ(json::parse(written.dump()).get<CameraOverlayConfiguration>(), configuration);

    json withoutCamera = json::parse(defaultJson);
    withoutCamera["isEnabled"] = true;
    // An integer token is accepted for a floating-point field, so 3 reads as 3.0.
    withoutCamera["sizeScale"] = 3;
    withoutCamera["marginBottom"] = 500;
    withoutCamera["cameraDeviceID"] = nullptr;
    const auto read = withoutCamera.get<CameraOverlayConfiguration>();
    EXPECT_TRUE(read.isEnabled);
    EXPECT_EQ(read.cameraDeviceID, std::nullopt);
    EXPECT_EQ(read.sizeScale, 3.0);
    EXPECT_EQ(read.marginBottom, 500.0);
}

TEST(CameraOverlayConfigurationTest, MalformedJsonFails) {
    // Enum texts are case-sensitive, numbers do not stand in for booleans or the reverse, and null
    // fails for a required key. For the camera device null would be accepted, so a number is used
    // there.
    const std::vector<std::pair<std::string, json>> replacements = {
        {"isEnabled", 1},        {"isEnabled", nullptr},  {"position", "Center"}, {"position", 4},
        {"shape", "Circle"},     {"isMirrored", "false"}, {"sizeScale", true},    {"sizeScale", "1.5"},
        {"marginLeft", nullptr}, {"cameraDeviceID", 7},
    };
    for (const auto& [key, value] : replacements) {
        json input = json::parse(defaultJson);
        input[key] = value;
        EXPECT_THROW(input.get<CameraOverlayConfiguration>(), JsonError) << key << " = " << value.dump();
    }
    // Unlike the persisted state's optional keys, these have no fallback when absent. The base is
    // parsed afresh on each pass so that exactly one key is missing.
    for (const char* key : {"isEnabled", "position", "shape", "isMirrored", "sizeScale", "marginTop",
                            "marginBottom", "marginLeft", "marginRight"}) {
        json input = json::parse(defaultJson);
        input.erase(key);
        EXPECT_THROW(input.get<CameraOverlayConfiguration>(), JsonError) << "without " << key;
    }
}

}  // namespace
}  // namespace qm

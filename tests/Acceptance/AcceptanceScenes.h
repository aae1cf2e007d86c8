#pragma once

#include <cstdint>
#include <string>

#include "Model/PersistedAppState.h"

namespace qm::test {

// Colours of the sample applications. None lies near another, near a blend of another with a canvas
// colour, or near a colour of the program's own theme, so a pixel of one tells whose window it is.
namespace colour {
inline constexpr std::uint32_t lime = 0x7BE01A;    // the application a scene shares
inline constexpr std::uint32_t plum = 0xC2189A;    // an application a scene keeps out
inline constexpr std::uint32_t ochre = 0xB07A10;   // a second one kept out
inline constexpr std::uint32_t menu = 0xE05A8C;    // override-redirect windows of the excluded one
inline constexpr std::uint32_t tip = 0x5AE0D2;
inline constexpr std::uint32_t limeBar = 0x1A7BE0;  // the moving bar of an animated window
inline constexpr std::uint32_t plumBar = 0x189AC2;
inline constexpr std::uint32_t gray = 0x808080;     // a canvas of the gray background (approximate)
}  // namespace colour

// Per channel: a scaled picture keeps a solid colour within this inside a window.
inline constexpr int kAbsentTolerance = 6;

inline constexpr char kLime[] = "Acceptance Lime";
inline constexpr char kPlum[] = "Acceptance Plum";
inline constexpr char kOchre[] = "Acceptance Ochre";

// A sample application as a rule names it: its window class is its title.
AppIdentity sampleApplication(const std::string& title);

// Command menu rows, counting items only.
inline constexpr int kPanicHideItem = 0;
inline constexpr int kPresentationItem = 1;
inline constexpr int kMeetingItem = 2;

// A state that differs from the first launch's in every field: a block list of Plum (its allow list
// holds Lime), a dynamic frame, the full desktop, a gray canvas, not always on top, a camera overlay
// with a named camera at the top left, and built-in presets with content of their own: Presentation
// allows Lime on a white canvas, Meeting blocks Plum and Ochre on a black one. Plus one custom preset.
PersistedAppState preparedState();

// What loading the built-in preset of that kind makes of `state`.
PersistedAppState withPresetApplied(PersistedAppState state, BuiltInPresetKind kind);

}  // namespace qm::test

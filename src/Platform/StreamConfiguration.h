#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Color.h"
#include "Platform/Geometry.h"

namespace qm {

// A frame interval of value/timescale seconds.
struct FrameInterval {
    std::int64_t value = 1;
    std::int32_t timescale = 60;
    bool operator==(const FrameInterval&) const = default;
    double seconds() const { return timescale > 0 ? double(value) / timescale : 0; }
};

inline constexpr std::uint32_t kPixelFormatBGRA = 0x42475241;  // 'BGRA'

enum class CaptureResolution { automatic = 0, best = 1, nominal = 2 };

// How a stream renders. Optional fields left unset take the service's defaults: no scaling to fit,
// no aspect preservation, the whole display as the source.
struct StreamConfiguration {
    int width = 0;   // pixels of each frame
    int height = 0;
    FrameInterval minimumFrameInterval;
    std::uint32_t pixelFormat = kPixelFormatBGRA;
    std::string streamName;
    bool showsCursor = true;
    Color backgroundColor = Color::black();
    int queueDepth = 3;
    bool capturesAudio = false;
    bool excludesCurrentProcessAudio = false;
    CaptureResolution captureResolution = CaptureResolution::automatic;
    bool shouldBeOpaque = false;
    std::optional<bool> scalesToFit;
    std::optional<bool> preservesAspectRatio;
    std::optional<bool> includeChildWindows;
    std::optional<bool> ignoreShadowsDisplay;
    std::optional<Rect> sourceRect;  // display-local points, y down

    bool operator==(const StreamConfiguration&) const = default;
};

}  // namespace qm

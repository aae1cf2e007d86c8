#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"

namespace qm::test {

// What the Output window must and must not show, checked on every frame read back over a while.
struct OutputExpectation {
    std::vector<std::uint32_t> shown;   // each must cover at least `minimumShown` pixels
    std::vector<std::uint32_t> absent;  // none may have a single pixel
    std::size_t minimumShown = 400;
};

struct InspectionResult {
    int frames = 0;
    std::size_t absentPixels = 0;  // summed over the frames
    std::string firstProblem;      // empty when every frame met the expectation
};

// Reads the Output window for `duration` (at least two frames; one when the duration is zero) and checks each frame; the first
// offending frame is saved under `name`.
InspectionResult inspectOutput(AcceptanceDesktop& desktop, const OutputExpectation& expectation,
                               std::chrono::milliseconds duration, const std::string& name);

// Waits until every shown colour is there; false when it is not within the time.
bool waitUntilShown(AcceptanceDesktop& desktop, const OutputExpectation& expectation,
                    std::chrono::milliseconds timeout);

}  // namespace qm::test

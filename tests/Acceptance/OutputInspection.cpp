/*
 * Samples frames of the Output window and counts pixels near given colours, to tell whether wanted
 * colours show and unwanted ones stay away. One entry point polls until the wanted colours have
 * arrived; the other then has frames to judge for a set time, adding to a running pixel total and
 * keeping the first problem it meets. Both pass the same tolerance when they compare colours.
 */
#include "OutputInspection.h"

#include <sstream>

namespace qm::test {

namespace {

std::string problemWith(const RgbImage& image, const OutputExpectation& expectation, std::size_t& absentPixels) {
    // One pass over the pixels for every colour: an endurance run looks at thousands of frames.
    std::vector<std::uint32_t> colours = expectation.absent;
    // Absent colours come first, so an index below absent.size() means "must not show" and the
    // rest "must show": 2 absent and 3 shown give counts 0-1 and 2-4.
    colours.insert(colours.end(), expectation.shown.begin(), expectation.shown.end());
    std::vector<std::size_t> counts(colours.size());
    for (const std::uint32_t p : image.pixels)
        for (std::size_t k = 0; k < colours.size(); ++k)
            if (isNear(p, colours[k], kAbsentTolerance)) ++counts[k];
    std::ostringstream problem;
    for (std::size_t k = 0; k < expectation.absent.size(); ++k) {
        // Added to and not reset here, so the caller's total runs over its frames. A pixel near
        // two absent colours counts twice.
        absentPixels += counts[k];
        if (counts[k]) problem << counts[k] << " pixels of #" << SampleClient::hex(colours[k]) << " that must not show; ";
    }
    for (std::size_t k = expectation.absent.size(); k < colours.size(); ++k)
        if (counts[k] < expectation.minimumShown)
            problem << "only " << counts[k] << " pixels of #" << SampleClient::hex(colours[k]) << "; ";
    return problem.str();
}

}  // namespace

InspectionResult inspectOutput(AcceptanceDesktop& desktop, const OutputExpectation& expectation,
                               std::chrono::milliseconds duration, const std::string& name) {
    InspectionResult result;
    const auto end = std::chrono::steady_clock::now() + duration;
    const int minimumFrames = duration.count() > 0 ? 2 : 1;
    // The minimum holds even if a slow first read uses up the duration. Unreadable frames count as
    // well, so a dead window cannot keep the loop going past the end time.
    while (result.frames < minimumFrames || std::chrono::steady_clock::now() < end) {
        const auto image = desktop.outputPixels();
        if (!image) {
            if (result.firstProblem.empty()) result.firstProblem = "the Output window could not be read";
            ++result.frames;
            continue;
        }
        ++result.frames;
        const std::string problem = problemWith(*image, expectation, result.absentPixels);
        // Later bad frames still raise absentPixels, but only the first one is described and
        // saved.
        if (!problem.empty() && result.firstProblem.empty())
            result.firstProblem = problem + "frame " + std::to_string(result.frames) + " saved as " +
                                  desktop.saveImage(*image, name).string();
    }
    return result;
}

bool waitUntilShown(AcceptanceDesktop& desktop, const OutputExpectation& expectation,
                    std::chrono::milliseconds timeout) {
    const auto image = desktop.waitForOutput(
        [&](const RgbImage& image) {
            for (const std::uint32_t c : expectation.shown)
                if (image.count(c, kAbsentTolerance) < expectation.minimumShown) return false;
            return true;
        },
        timeout);
    if (!image) return false;
    // An image coming back is not taken as proof that the colours arrived: it is counted again,
    // and one that falls short is saved for a look.
    for (const std::uint32_t c : expectation.shown)
        if (image->count(c, kAbsentTolerance) < expectation.minimumShown) {
            desktop.saveImage(*image, "never-shown");
            return false;
        }
    return true;
}

}  // namespace qm::test

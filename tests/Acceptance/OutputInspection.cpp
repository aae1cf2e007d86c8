#include "OutputInspection.h"

#include <sstream>

namespace qm::test {

namespace {

std::string problemWith(const RgbImage& image, const OutputExpectation& expectation, std::size_t& absentPixels) {
    std::ostringstream problem;
    for (const std::uint32_t c : expectation.absent) {
        const std::size_t n = image.count(c, kAbsentTolerance);
        absentPixels += n;
        if (n) problem << n << " pixels of #" << SampleClient::hex(c) << " that must not show; ";
    }
    for (const std::uint32_t c : expectation.shown) {
        const std::size_t n = image.count(c, kAbsentTolerance);
        if (n < expectation.minimumShown) problem << "only " << n << " pixels of #" << SampleClient::hex(c) << "; ";
    }
    return problem.str();
}

}  // namespace

InspectionResult inspectOutput(AcceptanceDesktop& desktop, const OutputExpectation& expectation,
                               std::chrono::milliseconds duration, const std::string& name) {
    InspectionResult result;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (result.frames < 2 || std::chrono::steady_clock::now() < end) {
        const auto image = desktop.outputPixels();
        if (!image) {
            if (result.firstProblem.empty()) result.firstProblem = "the Output window could not be read";
            ++result.frames;
            continue;
        }
        ++result.frames;
        const std::string problem = problemWith(*image, expectation, result.absentPixels);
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
    for (const std::uint32_t c : expectation.shown)
        if (image->count(c, kAbsentTolerance) < expectation.minimumShown) {
            desktop.saveImage(*image, "never-shown");
            return false;
        }
    return true;
}

}  // namespace qm::test

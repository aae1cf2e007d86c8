// Times the shareable catalog's construction and the filter builder's build() on a busy desktop:
// 500 windows of 60 applications over 3 displays. Prints name=value lines, build_median_us last.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Model/IcuCollator.h"
#include "Model/ShareableCatalog.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeScreens.h"
#include "Services/CaptureFilterBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the samples by value, so sorting leaves the caller's vector in run order. With an even
// count it picks the upper of the two middle values: 200 samples give index 100. An empty vector
// gives 0.
double medianMicroseconds(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Calls work once per run and keeps one sample in microseconds for each, so the median can shrug
// off runs that the scheduler disturbed.
template <class Work>
std::vector<double> time(int runs, Work&& work) {
    std::vector<double> samples;
    samples.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        // The clock is read before push_back runs, so storing the sample is not part of it.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return samples;
}

}  // namespace

int main() {
    using namespace qm;
    // A fixed seed gives the same desktop on each run, which keeps figures from two builds
    // comparable. Adding or reordering a random() call changes all windows after it.
    std::mt19937 random(7);
    FakeDesktop desktop;
    FakeScreens screens;
    // The second display lies to the right of the first and the third to its left, so negative x
    // coordinates are covered too.
    const Rect frames[] = {{0, 0, 1512, 982}, {1512, 0, 2560, 1440}, {-1920, 0, 1920, 1080}};
    for (std::uint32_t d = 0; d < 3; ++d) {
        desktop.addDisplay(CaptureDisplay{d + 1, frames[d], int(frames[d].width), int(frames[d].height)});
        // Two pixels per point: the 1512x982 display becomes 3024x1964 pixels.
        screens.setDisplayPixelSize(d + 1, Size{frames[d].width * 2, frames[d].height * 2});
        ScreenInfo screen;
        screen.displayNumber = d + 1;
        screen.localizedName = "Display " + std::to_string(d + 1);
        screen.frame = ScreenRect{frames[d].x, 0, frames[d].width, frames[d].height};
        screen.visibleFrame = ScreenRect{frames[d].x, 0, frames[d].width, frames[d].height - 24};
        screens.addScreen(screen);
    }
    // Process 1 with this bundle identifier is what the catalogs below are given as their own
    // application.
    desktop.addApplication(CaptureApplication{1, "com.morvanta.quillomere", "Quillomere"});
    // Every third application, 20 of the 60, has an empty bundle identifier and differs from the
    // others like it by name and process only.
    for (int a = 0; a < 60; ++a)
        desktop.addApplication(CaptureApplication{100 + a, a % 3 == 0 ? "" : "org.example.app" + std::to_string(a),
                                                  "Application " + std::to_string(a)});
    for (std::uint32_t w = 0; w < 500; ++w) {
        FakeWindow window;
        window.windowID = 1000 + w;
        // Windows 1000 to 1002 belong to process 1, but only 1000 and 1001 are in the registered
        // set below, so one window of its own stays unregistered.
        window.ownerProcessID = w < 3 ? 1 : 100 + int(random() % 60);
        // 37 titles over 500 windows make titles repeat, which gives a rule that names only a
        // title several windows to consider.
        window.title = "Document " + std::to_string(w % 37);
        const Rect& display = frames[random() % 3];
        // Braces evaluate their members from left to right, so the random numbers land in the same
        // fields with any compiler.
        window.frame = Rect{display.x + double(random() % 1000), double(random() % 700), 200 + double(random() % 600),
                            150 + double(random() % 400)};
        window.isOnScreen = random() % 5 != 0;
        window.isActive = w == 10;
        window.layer = random() % 25 == 0 ? 8 : 0;
        desktop.addWindow(window);
    }
    const ShareableContent content = desktop.shareableContent(true, false);
    const IcuCollator collator("");
    const WindowNumberSet registered{1000, 1001};

    // The catalog dies at the end of the lambda, so each sample covers its destruction as well as
    // its construction.
    const auto catalogSamples = time(200, [&] {
        ShareableCatalog catalog(content, 1, std::string("com.morvanta.quillomere"), registered, screens, collator);
        if (catalog.applications().empty()) std::puts("no applications");
    });
    const ShareableCatalog catalog(content, 1, std::string("com.morvanta.quillomere"), registered, screens, collator);

    RuleSet rules;
    for (std::size_t i = 0; i < catalog.applications().size(); i += 3) rules.applications.insert(catalog.applications()[i].identity);
    // Indices 1, 5, 9 and so on get two window rules, one with a window ID and one with a title
    // alone. Index 9 is also in the application rules. front() needs each application picked here
    // to have a window.
    for (std::size_t i = 1; i < catalog.applications().size(); i += 4) {
        const ShareableApp& app = catalog.applications()[i];
        rules.windows.insert(WindowIdentity{app.identity, app.windows.front().title, app.windows.front().id});
        rules.windows.insert(WindowIdentity{app.identity, "Document 3", std::nullopt});
    }
    // The empty owner makes a shared_ptr that points at screens without owning it, so screens must
    // outlive the builder.
    const CaptureFilterBuilder builder(std::shared_ptr<const Screens>(std::shared_ptr<void>(), &screens));
    struct Scenario {
        const char* name;
        VisibilityMode mode;
        OutputFrameMode frame;
        OutputContentMode content;
    };
    const Scenario scenarios[] = {
        {"allow_screen", VisibilityMode::allowList, OutputFrameMode::screen, OutputContentMode::sanitized},
        {"allow_dynamic", VisibilityMode::allowList, OutputFrameMode::dynamic, OutputContentMode::sanitized},
        {"block_screen", VisibilityMode::blockList, OutputFrameMode::screen, OutputContentMode::sanitized},
        {"block_dynamic", VisibilityMode::blockList, OutputFrameMode::dynamic, OutputContentMode::sanitized},
        {"full_desktop", VisibilityMode::blockList, OutputFrameMode::screen, OutputContentMode::fullDesktop},
    };
    // Pools the 2500 samples of the five scenarios, so the last figure is the median of all builds
    // and not a mean of medians.
    std::vector<double> all;
    std::printf("windows=%zu\napplications=%zu\ndisplays=%zu\nrule_applications=%zu\nrule_windows=%zu\n",
                content.windows.size(), catalog.applications().size(), catalog.displays().size(),
                rules.applications.size(), rules.windows.size());
    std::printf("catalog_median_us=%.1f\n", medianMicroseconds(catalogSamples));
    for (const Scenario& s : scenarios) {
        // Both lists hold the same rules, so the mode alone separates the allow and block
        // scenarios. The policy is made outside the timed lambda.
        const VisibilityPolicy policy{s.mode, rules, rules};
        const auto samples = time(500, [&] {
            const auto result = builder.build(policy, 2u, catalog, false, s.frame, s.content);
            if (!result.plan()) std::puts("blank");
        });
        std::printf("build_%s_median_us=%.1f\n", s.name, medianMicroseconds(samples));
        all.insert(all.end(), samples.begin(), samples.end());
    }
    std::printf("build_median_us=%.1f\n", medianMicroseconds(all));
    return 0;
}

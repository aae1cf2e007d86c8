// A seeded run of window changes against the real program: no excluded pixel in any frame looked at,
// resident memory and X resources flat after warm-up, the stream alive at the end. CI runs a few
// hundred changes (one hundred in the sanitizer build); scripts/endurance runs the long form
// (QM_ENDURANCE_CHANGES) and prints its figures.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <thread>

#include "AcceptanceDesktop.h"
#include "AcceptanceScenes.h"
#include "OutputInspection.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

int changeCount() {
    if (const char* text = std::getenv("QM_ENDURANCE_CHANGES")) return std::max(1, std::atoi(text));
#ifdef __SANITIZE_ADDRESS__
    return 100;  // the sanitizer makes each change several times slower
#else
    return 300;
#endif
}

std::uint32_t seed() {
    if (const char* text = std::getenv("QM_ENDURANCE_SEED")) return std::uint32_t(std::strtoul(text, nullptr, 10));
    return 20261219u;
}

// One random change by one of the applications, named by its window slots. `keepsFirst`: its first
// window is never hidden or destroyed (the shared application keeps something to show).
std::string randomCommand(std::mt19937& random, int made, std::uint32_t colourOfPopups, bool keepsFirst) {
    const auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
    const int slot = pick(made);
    const std::string w = "@" + std::to_string(slot);
    const std::string x = std::to_string(pick(1500)), y = std::to_string(pick(800));
    switch (pick(10)) {
    case 0: return "new " + std::to_string(120 + pick(300)) + "x" + std::to_string(90 + pick(200)) + "+" + x + "+" + y;
    case 1: return "move " + w + " " + x + " " + y;
    case 2: return "raise " + w;
    case 3: return "lower " + w;
    case 4: return "popup 160x200+" + x + "+" + y + " " + SampleClient::hex(colourOfPopups);
    case 5: return "tooltip 200x30+" + x + "+" + y + " " + SampleClient::hex(colourOfPopups);
    case 6: return keepsFirst && slot == 0 ? "raise @0" : "unmap " + w;
    case 7: return "map " + w;
    case 8: return "resize " + w + " " + std::to_string(100 + pick(400)) + " " + std::to_string(80 + pick(300));
    default: return keepsFirst && slot == 0 ? "lower @0" : "destroy " + w;
    }
}

// What the server holds for the program: pixmaps, damage objects, SHM segments, redirected windows.
constexpr const char* kResourceTypes[] = {"PIXMAP", "DamageExt", "ShmSeg", "CompositeClientWindow", "PICTURE", "GC"};

std::uint32_t resource(const std::map<std::string, std::uint32_t>& counts, const std::string& name) {
    const auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

TEST(EnduranceAcceptance, SeededWindowChurnNeverLeaksAPixelAndStaysFlat) {
    const int changes = changeCount();
    std::string why;
    auto desktop = AcceptanceDesktop::start(Manager::openbox, why);
    ASSERT_TRUE(desktop) << why;
    auto* lime = desktop->addSample({kLime, colour::lime, "360x260+100+100", 1, true, colour::limeBar});
    auto* plum = desktop->addSample({kPlum, colour::plum, "320x240+700+150", 2, true, colour::plumBar});
    auto* ochre = desktop->addSample({kOchre, colour::ochre, "300x200+1200+500", 2, false, std::nullopt});
    ASSERT_TRUE(lime && plum && ochre);
    PersistedAppState state;
    state.policy.allowList.applications = {sampleApplication(kLime)};
    desktop->writeState(state);
    ASSERT_TRUE(desktop->launch(why)) << why;
    const OutputExpectation expectation{{}, {colour::plum, colour::plumBar, colour::ochre, colour::menu, colour::tip}, 0};
    ASSERT_TRUE(waitUntilShown(*desktop, {{colour::lime}, {}}, 15s)) << desktop->program()->log();

    ProgramProcess& program = *desktop->program();
    // Resident memory once the program has settled: past a discovery refresh and past the times
    // after which spare frame buffers, an outgrown shared segment and free allocator pages are
    // given back. The least of a few readings, as frames still in flight come and go.
    const auto settledResidentKiB = [&] {
        std::this_thread::sleep_for(12s);
        long least = program.residentKiB();
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(250ms);
            least = std::min(least, program.residentKiB());
        }
        return least;
    };
    const long rssWarm = settledResidentKiB();
    const auto resourcesWarm = desktop->probe().clientResources(program.pid());

    std::mt19937 random(seed());
    SampleClient* churners[] = {plum, ochre, lime};
    int made[] = {2, 2, 1};
    std::size_t excludedPixels = 0;
    int inspected = 0;
    std::string firstProblem;
    long rssMiddle = 0;
    for (int i = 0; i < changes; ++i) {
        if (i == changes / 2) rssMiddle = program.residentKiB();
        const int who = int(random() % 3);
        const std::string command =
            randomCommand(random, made[who], who == 2 ? colour::lime : who == 0 ? colour::menu : colour::tip, who == 2);
        const std::string answer = churners[who]->execute(command);
        if (command.rfind("new", 0) == 0 || command.rfind("popup", 0) == 0 || command.rfind("tooltip", 0) == 0)
            ++made[who];
        if (answer.empty()) FAIL() << "sample " << who << " stopped answering at change " << i;
        const auto result = inspectOutput(*desktop, expectation, 0ms, "endurance");
        inspected += result.frames;
        excludedPixels += result.absentPixels;
        if (firstProblem.empty() && !result.firstProblem.empty())
            firstProblem = "change " + std::to_string(i) + " (" + command + "): " + result.firstProblem;
    }
    // Back to as many windows as at the warm-up, mapped, so the resources compare like with like.
    for (int who = 0; who < 3; ++who) {
        const std::size_t initial = who == 2 ? 1 : 2;
        auto live = churners[who]->windows();
        for (std::size_t k = initial; k < live.size(); ++k) churners[who]->execute("destroy " + std::to_string(live[k]));
        for (std::size_t k = live.size(); k < initial; ++k) churners[who]->execute("new 320x240+400+400");
        for (const xcb_window_t w : churners[who]->windows()) churners[who]->execute("map " + std::to_string(w));
    }
    const long rssEnd = settledResidentKiB();
    const auto resourcesEnd = desktop->probe().clientResources(program.pid());

    // The stream is alive when the animated shared window still moves in the output.
    const auto first = desktop->outputPixels();
    std::this_thread::sleep_for(200ms);
    const auto second = desktop->outputPixels();
    const bool alive = program.isRunning() && first && second && first->pixels != second->pixels &&
                       second->count(colour::lime, kAbsentTolerance) > 0;

    std::printf("changes=%d\nseed=%u\ninspected_frames=%d\nexcluded_pixels=%zu\n", changes, seed(), inspected,
                excludedPixels);
    std::printf("rss_after_warmup_kib=%ld\nrss_halfway_kib=%ld\nrss_end_kib=%ld\nrss_growth_kib=%ld\n", rssWarm,
                rssMiddle, rssEnd, rssEnd - rssWarm);
    for (const char* name : kResourceTypes)
        std::printf("x_%s_after_warmup=%u\nx_%s_end=%u\n", name, resource(resourcesWarm, name), name,
                    resource(resourcesEnd, name));
    std::printf("stream_alive=%d\n", alive ? 1 : 0);

    EXPECT_EQ(firstProblem, "");
    EXPECT_EQ(excludedPixels, 0u);
    EXPECT_TRUE(alive);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's quarantine holds freed memory on purpose
    // Flat, whatever the number of changes: the frame buffers follow the stalls of the frames'
    // receiver, so a busy machine may hold up to three whole frames of the 1920x1080 display more
    // than at the warm-up; anything beyond that and a little slack grew with the churn.
    constexpr long kFrameKiB = 1920L * 1080 * 4 / 1024;
    EXPECT_LT(rssEnd - rssWarm, 3 * kFrameKiB + 4 * 1024)
        << "resident memory grew by " << rssEnd - rssWarm << " KiB";
#endif
    for (const char* name : kResourceTypes)
        EXPECT_LE(resource(resourcesEnd, name), resource(resourcesWarm, name)) << name;
}

}  // namespace
}  // namespace qm::test

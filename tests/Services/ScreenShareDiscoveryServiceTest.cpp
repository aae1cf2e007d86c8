/*
 * Runs the discovery service against a fake capture service, a fake desktop and a hand-driven
 * clock, and checks when it asks for content, what it publishes and how it stops. The fixture
 * subscribes to the catalog, the error text and the refreshing flag and writes them into one
 * journal, so a test can compare the order of publications across all three. Tests usually set an
 * answer's delay or script a failure, start the refresh loop, advance the clock, and then read the
 * journal, the request count or the current values. Time passes only when a test advances the
 * loop, so the expected times are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Model/IcuCollator.h"
#include "Platform/Fake/FakeApplicationActivator.h"
#include "Platform/Fake/FakeCaptureService.h"
#include "Platform/Fake/FakeManagedWindow.h"
#include "Runtime/ManualRunLoop.h"
#include "Services/ScreenShareDiscoveryService.h"
#include "Support/FakeDesktopBuilder.h"
#include "Support/LogCapture.h"

namespace qm {
namespace {

// No window on the fake desktop belongs to this process, so the process number alone cannot mark a
// window as the program's own here.
constexpr std::int32_t kSelfPID = 4242;
constexpr std::int32_t kEditorPID = 100;
constexpr std::uint32_t kDocument = 11;
constexpr std::int32_t kHelperPID = 555;
// The program's own window, which the service reports under another process.
constexpr std::uint32_t kOwnPanel = 90;

class ScreenShareDiscoveryServiceTest : public ::testing::Test {
  protected:
    // The members exist before this body runs, so the desktop is filled after the service was
    // created but before its first refresh.
    ScreenShareDiscoveryServiceTest() {
        platform.display(1, Rect{0, 0, 400, 200}, 1, "Studio")
            .app(kEditorPID, "Editor", "org.example.Editor")
            .window(kDocument, kEditorPID, Rect{10, 10, 100, 80}, "Document")
            .app(kHelperPID, "Helper")
            .window(kOwnPanel, kHelperPID, Rect{200, 10, 100, 80}, "Quillomere Output");
        // Only the number of displays is recorded: 1 for the desktop built above, 0 for an empty
        // catalog.
        subscriptions.push_back(service->catalog().subscribe([this](const ShareableCatalog& catalog) {
            journal.push_back("catalog " + std::to_string(catalog.displays().size()));
        }));
        subscriptions.push_back(
            service->lastErrorMessage().subscribe([this](const std::optional<std::string>& message) {
                journal.push_back("error " + message.value_or("none"));
            }));
        subscriptions.push_back(service->isRefreshing().subscribe(
            [this](const bool& refreshing) { journal.push_back(refreshing ? "refreshing" : "idle"); }));
        loop.runUntilIdle();
        journal.clear();  // the values current at subscription
    }
    // Counts since the log was last cleared; tests that loop over cases and count requests clear
    // it at the start of each case.
    std::size_t contentRequests() const {
        return captureService->calls().count(FakeCaptureCall::getShareableContent);
    }
    // Sets the answer for requests that have no scripted outcome. A scripted outcome takes
    // precedence for one request, after which this default applies again.
    void setLatency(int milliseconds) {
        captureService->calls().setDefault(FakeCaptureCall::getShareableContent,
                                           FakeCallOutcome{Milliseconds(milliseconds), std::nullopt, false});
    }
    // Work that falls due at the new time is finished before returning, so checks see its results.
    void advance(int milliseconds) {
        loop.advance(Milliseconds(milliseconds));
        loop.runUntilIdle();
    }
    // Empties the journal as it returns it, so each expectation covers only what was published
    // since the previous take.
    std::vector<std::string> takeJournal() { return std::exchange(journal, {}); }
    static bool containsWindow(const std::vector<CaptureWindowRef>& windows, std::uint32_t id) {
        return std::any_of(windows.begin(), windows.end(), [id](const auto& w) { return w->windowID == id; });
    }

    // The order of these members matters: later ones are built from earlier ones, and destruction
    // runs backwards, so the subscriptions go before the journal their callbacks write to.
    ManualRunLoop loop;
    test::LogCapture logs;
    test::FakeDesktopBuilder platform;
    std::shared_ptr<FakeCaptureService> captureService =
        std::make_shared<FakeCaptureService>(loop, platform.desktop);
    std::shared_ptr<WindowRegistry> registry =
        WindowRegistry::create(loop, std::make_shared<FakeApplicationActivator>());
    // The screens pointer is an aliasing shared_ptr with an empty owner: it points into `platform`
    // and never deletes it. `platform` is declared earlier and so outlives this member.
    std::shared_ptr<ScreenShareDiscoveryService> service = ScreenShareDiscoveryService::create(
        loop, captureService, registry,
        std::shared_ptr<const Screens>(std::shared_ptr<void>(), &platform.screens),
        std::make_shared<IcuCollator>(), kSelfPID, std::string("com.morvanta.Quillomere"));
    std::vector<std::string> journal;
    SubscriptionBag subscriptions;
};

// The pause is counted from the answer, not from the request. With a latency of 500 the request at
// 0 is answered at 500 and the next follows at 2500; that one is answered at 3000, which puts the
// third at 5000.
TEST_F(ScreenShareDiscoveryServiceTest, RefreshesAtOnceThenTwoSecondsAfterEachAnswer) {
    struct Case {
        int latency;
        std::vector<long> requestTimes;  // milliseconds after the start
    };
    const Case cases[] = {
        {0, {0, 2000, 4000, 6000}},
        {500, {0, 2500, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latency);
        setLatency(c.latency);
        captureService->calls().clearLog();
        // The loop's clock runs on from case to case, so times are taken relative to this point.
        const auto start = loop.elapsed();
        std::vector<long> times;
        service->startAutoRefresh();
        service->startAutoRefresh();  // one loop only
        // The count is read before each advance: step 0 sees the request made inside
        // startAutoRefresh itself, and step 60 sees the one that fell due at 6000 ms.
        for (int step = 0; step <= 60; ++step) {
            while (times.size() < contentRequests()) times.push_back((loop.elapsed() - start).count());
            advance(100);
        }
        EXPECT_EQ(times, c.requestTimes);
        for (const auto& call : captureService->calls().calls(FakeCaptureCall::getShareableContent)) {
            EXPECT_TRUE(call.excludingDesktopWindows);
            EXPECT_FALSE(call.onScreenWindowsOnly);
        }
        // Both cases end during a pause, with no answer outstanding, so nothing from this case
        // reaches the next one.
        service->stop();
        loop.runUntilIdle();
    }
}

// The order matters to subscribers: whoever sees the flag drop can already read the new catalog
// and the cleared error. The flag itself is up as soon as startAutoRefresh returns, before the
// loop has run.
TEST_F(ScreenShareDiscoveryServiceTest, ASuccessPublishesTheCatalogThenClearsTheErrorAndTheFlag) {
    setLatency(300);
    service->startAutoRefresh();
    EXPECT_TRUE(service->isRefreshing().get());
    advance(300);
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"refreshing", "catalog 1", "error none", "idle"}));
    EXPECT_EQ(service->catalog().get().displays().size(), 1u);
    EXPECT_FALSE(service->isRefreshing().get());
}

TEST_F(ScreenShareDiscoveryServiceTest, AFailedRefreshPublishesTheEmptyCatalogAndItsTextUntilTheNextSuccess) {
    struct Case {
        const char* name;
        FakeCallOutcome outcome;
        std::string text;
    };
    const Case cases[] = {
        {"error", FakeCallOutcome{Milliseconds(0), Error{"The display server went away."}, false},
         "The display server went away."},
        {"nothing returned", FakeCallOutcome{Milliseconds(0), std::nullopt, true},
         "ScreenCaptureKit did not return any shareable content."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs->clear();
        service->startAutoRefresh();
        loop.runUntilIdle();
        // The catalog must be filled first, or the later "catalog 0" would not show that a failure
        // empties it.
        ASSERT_EQ(service->catalog().get().displays().size(), 1u);
        takeJournal();

        // Scripted after the first refresh, so it applies to the request due at 2000 ms; the one
        // after that gets the default answer again.
        captureService->calls().script(FakeCaptureCall::getShareableContent, c.outcome);
        advance(2000);
        EXPECT_EQ(takeJournal(),
                  (std::vector<std::string>{"refreshing", "catalog 0", "error " + c.text, "idle"}));
        EXPECT_TRUE(service->catalog().get().displays().empty());
        EXPECT_EQ(service->lastErrorMessage().get(), c.text);
        ASSERT_EQ(logs->entries().size(), 1u);
        EXPECT_EQ(logs->entries()[0].level, LogLevel::error);
        EXPECT_EQ(logs->entries()[0].category, "Discovery");
        EXPECT_EQ(logs->entries()[0].message, "Discovery refresh failed: " + c.text);

        // The loop goes on; the next success restores the catalog, then clears the text.
        advance(2000);
        EXPECT_EQ(takeJournal(), (std::vector<std::string>{"refreshing", "catalog 1", "error none", "idle"}));
        EXPECT_EQ(service->lastErrorMessage().get(), std::nullopt);
        service->stop();
        loop.runUntilIdle();
    }
}

// Requests go out at 0 and 2000 ms, and the stop at 3000 ms comes before the one due at 4000, so
// the count stays at 2. All three values are published on stop, even though the catalog was
// already empty and the flag already down.
TEST_F(ScreenShareDiscoveryServiceTest, StopDuringThePauseEndsTheLoopAndEmptiesThePublishedState) {
    service->startAutoRefresh();
    loop.runUntilIdle();
    captureService->calls().script(FakeCaptureCall::getShareableContent,
                                   FakeCallOutcome{Milliseconds(0), Error{"Nope"}, false});
    advance(2000);  // a failure, so there is an error text to clear
    advance(1000);
    takeJournal();

    service->stop();
    EXPECT_FALSE(service->isAutoRefreshing());
    advance(10000);
    EXPECT_EQ(contentRequests(), 2u);
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"catalog 0", "error none", "idle"}));
    EXPECT_TRUE(service->catalog().get().displays().empty());
    EXPECT_EQ(service->lastErrorMessage().get(), std::nullopt);
}

TEST_F(ScreenShareDiscoveryServiceTest, StopThenStartBeginsANewLoopAtOnce) {
    service->startAutoRefresh();
    advance(1000);
    service->stop();
    service->startAutoRefresh();
    EXPECT_EQ(contentRequests(), 2u);
    loop.runUntilIdle();
    EXPECT_EQ(service->catalog().get().displays().size(), 1u);
    // The second loop began at 1000 ms, so its next request is due at 3000. This advance ends at
    // 2999, past the 2000 ms mark where the stopped loop would have made its own.
    advance(1999);
    EXPECT_EQ(contentRequests(), 2u);
    advance(1);
    EXPECT_EQ(contentRequests(), 3u);
}

// Stopping empties the published state at once but does not withdraw a request already made. Its
// answer arrives 500 ms after the start and fills the catalog again, and no further request
// follows.
TEST_F(ScreenShareDiscoveryServiceTest, ARefreshWaitingForTheServiceStillPublishesAfterStop) {
    setLatency(500);
    service->startAutoRefresh();
    advance(100);
    service->stop();
    loop.runUntilIdle();
    EXPECT_TRUE(service->catalog().get().displays().empty());
    EXPECT_FALSE(service->isRefreshing().get());
    takeJournal();

    advance(400);
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"catalog 1", "error none", "idle"}));
    advance(10000);
    EXPECT_EQ(contentRequests(), 1u);
}

TEST_F(ScreenShareDiscoveryServiceTest, ANewLoopRightAfterStopRefreshesWhileTheOldRefreshStillWaits) {
    setLatency(500);
    service->startAutoRefresh();
    advance(100);
    service->stop();
    service->startAutoRefresh();
    EXPECT_EQ(contentRequests(), 2u);
    EXPECT_TRUE(service->isRefreshing().get());
    advance(600);
    EXPECT_EQ(service->catalog().get().displays().size(), 1u);
    // Only the new loop goes on: one request every 2.5 seconds from its start.
    advance(2500 * 2);
    // One request came from the old loop at 0 ms and three from the new one, at 100, 2600 and
    // 5100. Had the old loop gone on, its requests at 2500 and 5000 would make six.
    EXPECT_EQ(contentRequests(), 4u);
}

TEST_F(ScreenShareDiscoveryServiceTest, AWindowRegisteredBetweenRefreshesIsTheProgramsOwnFromTheNextRefresh) {
    service->startAutoRefresh();
    loop.runUntilIdle();
    EXPECT_FALSE(containsWindow(service->catalog().get().selfWindows(), kOwnPanel));
    EXPECT_TRUE(containsWindow(service->catalog().get().liveWindows(), kOwnPanel));

    // The registry does not keep a window alive, so this pointer has to last until the final
    // checks.
    auto panel = std::make_shared<FakeManagedWindow>(kOwnPanel);
    registry->registerWindow(panel, ManagedWindowKind::output);
    loop.runUntilIdle();
    EXPECT_FALSE(
        containsWindow(service->catalog().get().selfWindows(), kOwnPanel));  // until the next refresh

    advance(2000);
    EXPECT_TRUE(containsWindow(service->catalog().get().selfWindows(), kOwnPanel));
    EXPECT_FALSE(containsWindow(service->catalog().get().liveWindows(), kOwnPanel));
    // A window that was not registered stays among the live ones.
    EXPECT_TRUE(containsWindow(service->catalog().get().liveWindows(), kDocument));
}

// The fixture's own service is never started here, so the counted requests all come from the one
// created in the loop. Neither a pending pause nor a late answer may lead to a second request once
// it is destroyed.
TEST_F(ScreenShareDiscoveryServiceTest, DestroyingTheServiceEndsTheLoop) {
    for (int latency : {0, 500}) {
        SCOPED_TRACE(latency);
        setLatency(latency);
        captureService->calls().clearLog();
        auto doomed = ScreenShareDiscoveryService::create(
            loop, captureService, registry,
            std::shared_ptr<const Screens>(std::shared_ptr<void>(), &platform.screens),
            std::make_shared<IcuCollator>(), kSelfPID, std::nullopt);
        doomed->startAutoRefresh();
        advance(100);  // in its pause, or still waiting for the service
        doomed.reset();
        advance(10000);
        EXPECT_EQ(contentRequests(), 1u);
    }
}

}  // namespace
}  // namespace qm

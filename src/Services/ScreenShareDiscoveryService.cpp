/*
 * Polls the capture service from a coroutine and publishes each outcome as a catalog, an error
 * message and a busy flag. A round raises the flag, awaits the content and hands it to publish,
 * which lowers the flag again. Across its waits the loop holds the object only weakly, so
 * releasing the last owner ends it at the next lock.
 */
#include "Services/ScreenShareDiscoveryService.h"

#include "Platform/CaptureAsync.h"

namespace qm {

std::shared_ptr<ScreenShareDiscoveryService> ScreenShareDiscoveryService::create(
    RunLoop& loop, std::shared_ptr<ScreenCaptureService> service,
    std::shared_ptr<const WindowRegistry> windowRegistry, std::shared_ptr<const Screens> screens,
    std::shared_ptr<const Collator> collator, std::int32_t selfProcessID,
    std::optional<std::string> selfBundleIdentifier) {
    return std::shared_ptr<ScreenShareDiscoveryService>(new ScreenShareDiscoveryService(
        loop, std::move(service), std::move(windowRegistry), std::move(screens), std::move(collator),
        selfProcessID, std::move(selfBundleIdentifier)));
}

ScreenShareDiscoveryService::ScreenShareDiscoveryService(RunLoop& loop,
                                                         std::shared_ptr<ScreenCaptureService> service,
                                                         std::shared_ptr<const WindowRegistry> windowRegistry,
                                                         std::shared_ptr<const Screens> screens,
                                                         std::shared_ptr<const Collator> collator,
                                                         std::int32_t selfProcessID,
                                                         std::optional<std::string> selfBundleIdentifier)
    : loop_(&loop),
      service_(std::move(service)),
      windowRegistry_(std::move(windowRegistry)),
      screens_(std::move(screens)),
      collator_(std::move(collator)),
      selfProcessID_(selfProcessID),
      selfBundleIdentifier_(std::move(selfBundleIdentifier)),
      catalog_(loop, ShareableCatalog::empty()),
      isRefreshing_(loop, false),
      lastErrorMessage_(loop, std::nullopt) {}

void ScreenShareDiscoveryService::startAutoRefresh() {
    // Repeated calls are harmless: only stop clears this flag and lets a new loop begin.
    if (hasRefreshTask_) return;
    // Set first: the loop runs up to its first wait inside this call.
    hasRefreshTask_ = true;
    refreshTask_ = runRefreshLoop(weak_from_this(), loop_);
}

void ScreenShareDiscoveryService::stop() {
    refreshTask_.cancel();
    hasRefreshTask_ = false;
    catalog_ = ShareableCatalog::empty();
    lastErrorMessage_ = std::nullopt;
    // A cancelled round may never reach publish; with the flag left raised, a later loop would
    // skip every round.
    isRefreshing_ = false;
}

// Both arguments are copied into the coroutine frame, so the loop can resume and find out that the
// object is gone without touching it.
Task ScreenShareDiscoveryService::runRefreshLoop(std::weak_ptr<ScreenShareDiscoveryService> weak,
                                                 RunLoop* loop) {
    for (bool isFirst = true;; isFirst = false) {
        // The first round skips the pause, so the first catalog is requested at once; later rounds
        // wait before asking again.
        if (!isFirst) {
            const bool cancelled = co_await isTaskCancelled();
            if (cancelled) co_return;
            const bool pauseRanOut = co_await sleepFor(*loop, kRefreshPause);
            if (!pauseRanOut) co_return;
        }
        // Its own reference keeps the capture service alive during the await, while self is
        // released at the end of the block.
        std::shared_ptr<ScreenCaptureService> service;
        {
            auto self = weak.lock();
            if (!self) co_return;
            // Continuing makes isFirst false, so a skipped round still pauses before the next try
            // instead of spinning.
            if (self->isRefreshing_.get()) continue;  // a refresh is in flight
            self->isRefreshing_ = true;
            service = self->service_;
        }
        // Desktop windows left out, windows off screen included.
        ShareableContentResult result = co_await tesselableContent(*service, true, false);
        // Locked anew because the owner may have let go during the await; the result is then
        // dropped.
        auto self = weak.lock();
        if (!self) co_return;
        self->publish(std::move(result));
    }
}

void ScreenShareDiscoveryService::publish(ShareableContentResult result) {
    if (result.ok()) {
        // Without a registry the set of own window numbers is empty. Screens and collator have no
        // such fallback and must be present.
        catalog_ =
            ShareableCatalog(*result.value(), selfProcessID_, selfBundleIdentifier_,
                             windowRegistry_ ? windowRegistry_->windowNumbers().get() : WindowNumberSet{},
                             *screens_, *collator_);
        lastErrorMessage_ = std::nullopt;
        // Lowered last, so whoever sees the refresh end finds the catalog and message already
        // updated.
        isRefreshing_ = false;
        return;
    }
    const std::string message = result.error().message;
    logger_.error("Discovery refresh failed: " + message);
    // A failure replaces the previous catalog with an empty one, so outdated windows are not
    // offered beside the error.
    catalog_ = ShareableCatalog::empty();
    lastErrorMessage_ = message;
    isRefreshing_ = false;
}

}  // namespace qm

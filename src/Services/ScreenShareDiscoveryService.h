#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Model/Collator.h"
#include "Model/ShareableCatalog.h"
#include "Platform/CaptureAsync.h"
#include "Platform/ScreenCaptureService.h"
#include "Platform/Screens.h"
#include "Runtime/Logger.h"
#include "Runtime/Published.h"
#include "Runtime/Task.h"
#include "Services/WindowRegistry.h"

namespace qm {

// Keeps the shareable catalog current while it runs: one refresh at once, then one after every
// pause of 2 seconds, each measured from the end of the refresh before. Main thread only.
class ScreenShareDiscoveryService : public std::enable_shared_from_this<ScreenShareDiscoveryService> {
  public:
    static constexpr Milliseconds kRefreshPause{2000};

    // The program's own process and application identifier, and the registry's window numbers read
    // on every refresh, mark what the catalog keeps apart as the program's own.
    static std::shared_ptr<ScreenShareDiscoveryService> create(
        RunLoop& loop, std::shared_ptr<ScreenCaptureService> service,
        std::shared_ptr<const WindowRegistry> windowRegistry, std::shared_ptr<const Screens> screens,
        std::shared_ptr<const Collator> collator, std::int32_t selfProcessID,
        std::optional<std::string> selfBundleIdentifier);
    ScreenShareDiscoveryService(const ScreenShareDiscoveryService&) = delete;
    ScreenShareDiscoveryService& operator=(const ScreenShareDiscoveryService&) = delete;

    // Starts the loop unless it runs.
    void startAutoRefresh();
    // Ends the loop without a further refresh and empties the published state. A refresh already
    // waiting for the service still completes and publishes.
    void stop();
    bool isAutoRefreshing() const { return hasRefreshTask_; }

    const Published<ShareableCatalog>& catalog() const { return catalog_; }
    const Published<bool>& isRefreshing() const { return isRefreshing_; }
    const Published<std::optional<std::string>>& lastErrorMessage() const { return lastErrorMessage_; }

  private:
    ScreenShareDiscoveryService(RunLoop& loop, std::shared_ptr<ScreenCaptureService> service,
                                std::shared_ptr<const WindowRegistry> windowRegistry,
                                std::shared_ptr<const Screens> screens,
                                std::shared_ptr<const Collator> collator, std::int32_t selfProcessID,
                                std::optional<std::string> selfBundleIdentifier);
    // Holds the service only between waits, so that destroying the service ends the loop.
    static Task runRefreshLoop(std::weak_ptr<ScreenShareDiscoveryService> weak, RunLoop* loop);
    void publish(ShareableContentResult result);

    RunLoop* loop_;
    std::shared_ptr<ScreenCaptureService> service_;
    std::shared_ptr<const WindowRegistry> windowRegistry_;
    std::shared_ptr<const Screens> screens_;
    std::shared_ptr<const Collator> collator_;
    Logger logger_{"Discovery"};
    std::int32_t selfProcessID_;
    std::optional<std::string> selfBundleIdentifier_;
    Published<ShareableCatalog> catalog_;
    Published<bool> isRefreshing_;
    Published<std::optional<std::string>> lastErrorMessage_;
    Task refreshTask_;
    bool hasRefreshTask_ = false;
};

}  // namespace qm

#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Model/CanvasBackgroundMode.h"
#include "Model/CapturePlan.h"
#include "Model/OutputBlankReason.h"
#include "Model/OutputContentMode.h"
#include "Model/ShareableDisplay.h"
#include "Model/StreamStatus.h"
#include "Platform/Color.h"
#include "Platform/Geometry.h"
#include "Platform/ImageLoader.h"
#include "Platform/ScreenCaptureService.h"
#include "Platform/Screens.h"
#include "Runtime/Logger.h"
#include "Runtime/Published.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/Task.h"
#include "Services/OutputRenderer.h"

namespace qm {

class StreamBridge;

// Owns the application's one screen stream: turns plans into a running stream, blanks it, passes
// its frames to the renderer and publishes what the output shows. Main thread only.
//
// Overlapping requests: the newest apply or blank always wins. Calls on the service are made one
// operation at a time, so the stream always runs what the engine recorded; a request that a newer
// one superseded before its turn does nothing, and one superseded while waiting for the service
// still records what the stream now runs but publishes no status. A blank takes effect at once
// (status, active display, renderer, the stream taken out of use) and stops the stream when the
// operation in progress is done with it.
class CaptureEngine : public std::enable_shared_from_this<CaptureEngine> {
public:
    static constexpr std::string_view kStreamName = "Quillomere Output";
    static constexpr std::string_view kSampleQueueLabel = "morvanta.Quillomere.Capture.SampleQueue";
    static Color grayCanvasBackgroundColor() { return Color::gray(0.22); }
    static Color transparentCaptureBackgroundColor() { return Color{0, 0, 0, 0}; }
    static Color opaqueCaptureBackgroundColor() { return Color{0, 0, 0, 1}; }

    // The sample queue is the serial queue, labelled kSampleQueueLabel, on which streams deliver frames.
    static std::shared_ptr<CaptureEngine> create(RunLoop& loop, std::shared_ptr<ScreenCaptureService> service,
                                                 std::shared_ptr<const Screens> screens,
                                                 std::shared_ptr<const ImageLoader> imageLoader,
                                                 std::shared_ptr<OutputRenderer> renderer,
                                                 std::shared_ptr<SerialQueue> sampleQueue);
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;
    ~CaptureEngine();

    // Both return at the first wait for the service; the outcome is published, never reported.
    void apply(CapturePlan plan);
    void blank(OutputBlankReason reason);
    void applyCanvasAppearance(OutputContentMode contentMode, CanvasBackgroundMode backgroundMode,
                               const std::optional<std::filesystem::path>& imageURL);

    StreamConfiguration makeConfiguration(const CapturePlan& plan) const;
    std::string configurationKey(const CapturePlan& plan) const;
    std::int32_t frameRate(const ShareableDisplay& display) const;

    // Called by the bridge on the main loop. The sender only identifies the stream.
    void handleSampleBuffer(const CaptureStream* sender, const SampleBuffer& buffer, StreamOutputType type);
    void handleStreamStopped(const CaptureStream* sender, const Error& error);

    // Read and subscribed to by the view models; only the engine assigns them.
    const Published<StreamStatus>& streamStatus() const { return streamStatus_; }
    const Published<std::optional<ShareableDisplay>>& activeDisplay() const { return activeDisplay_; }
    const Published<std::optional<Size>>& activeCanvasSize() const { return activeCanvasSize_; }
    const Published<OutputContentMode>& outputContentMode() const { return outputContentMode_; }
    const Published<SharedImage>& canvasBackgroundImage() const { return canvasBackgroundImage_; }
    const Published<Color>& canvasBackgroundColor() const { return canvasBackgroundColor_; }

private:
    CaptureEngine(RunLoop& loop, std::shared_ptr<ScreenCaptureService> service, std::shared_ptr<const Screens> screens,
                  std::shared_ptr<const ImageLoader> imageLoader, std::shared_ptr<OutputRenderer> renderer,
                  std::shared_ptr<SerialQueue> sampleQueue);

    // Releases the service on destruction, also when a coroutine holding it is destroyed.
    class ServiceTurn {
    public:
        explicit ServiceTurn(std::weak_ptr<CaptureEngine> engine) : engine_(std::move(engine)) {}
        ServiceTurn(const ServiceTurn&) = delete;
        ServiceTurn& operator=(const ServiceTurn&) = delete;
        ~ServiceTurn();

    private:
        std::weak_ptr<CaptureEngine> engine_;
    };

    Task runApply(CapturePlan plan, std::uint64_t generation);
    Task runStop(std::shared_ptr<CaptureStream> stream);
    CallbackAwaiter<bool> waitForServiceTurn();
    void releaseServiceTurn();
    std::shared_ptr<StreamBridge> streamBridge();
    void takeStream();
    void retire(std::shared_ptr<CaptureStream> stream);
    SharedImage loadCanvasImage(const std::filesystem::path& path);

    RunLoop* loop_;
    std::shared_ptr<ScreenCaptureService> service_;
    std::shared_ptr<const Screens> screens_;
    std::shared_ptr<const ImageLoader> imageLoader_;
    std::shared_ptr<OutputRenderer> renderer_;
    std::shared_ptr<SerialQueue> sampleQueue_;
    Logger logger_{"Capture"};

    Published<StreamStatus> streamStatus_;
    Published<std::optional<ShareableDisplay>> activeDisplay_;
    Published<std::optional<Size>> activeCanvasSize_;
    Published<OutputContentMode> outputContentMode_;
    Published<SharedImage> canvasBackgroundImage_;
    Published<Color> canvasBackgroundColor_;

    std::shared_ptr<StreamBridge> streamBridge_;
    std::shared_ptr<CaptureStream> stream_;
    std::optional<std::string> activePlanSignature_;
    std::optional<std::string> activeConfigurationKey_;

    // Raised by every apply and blank; a request whose number is no longer current is superseded.
    std::uint64_t generation_ = 0;
    bool isServiceBusy_ = false;
    std::deque<std::function<void(bool)>> serviceWaiters_;

    struct CachedCanvasImage {
        std::filesystem::path path;
        std::uintmax_t fileSize = 0;
        std::filesystem::file_time_type modified;
        SharedImage image;
    };
    std::optional<CachedCanvasImage> canvasImageCache_;
};

}  // namespace qm

/*
 * Keeps at most one screen capture stream in use, matches it to the newest plan and hands its
 * frames to the renderer. Each apply or blank takes a new generation number; the work then runs in
 * a coroutine that first waits for the single service turn, so starts, updates and stops do not
 * overlap. After a wait the coroutine compares stream_ with the stream it worked on, because a
 * blank or a stop report may have taken it away. Frames and stop reports count only when they come
 * from stream_.
 */
#include "Services/CaptureEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "Model/Text.h"
#include "Platform/CaptureAsync.h"
#include "Services/StreamBridge.h"

namespace qm {

namespace {

// Nearest integer, halves away from zero; sizes the catalog never produces (not finite, beyond the
// integer range) are clamped instead of overflowing.
int roundedInt(double value) {
    // NaN and infinities become 0, which makeConfiguration then raises to its minimum of 2 pixels.
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);
    // Converting a double outside the int range is undefined behaviour, so both ends are caught
    // before the cast.
    if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

// Pixels per point: 2880 pixels over 1440 points give 2. A size of 1 point or less returns the
// pixel count itself, which also avoids a division by zero.
double scale(double pixels, double points) { return points > 1.0 ? pixels / points : pixels; }

}  // namespace

CaptureEngine::ServiceTurn::~ServiceTurn() {
    // Runs on every way out of a coroutine that holds the turn, so an early co_return cannot leave
    // the service marked busy.
    if (const auto engine = engine_.lock()) engine->releaseServiceTurn();
}

std::shared_ptr<CaptureEngine> CaptureEngine::create(RunLoop& loop, std::shared_ptr<ScreenCaptureService> service,
                                                     std::shared_ptr<const Screens> screens,
                                                     std::shared_ptr<const ImageLoader> imageLoader,
                                                     std::shared_ptr<OutputRenderer> renderer,
                                                     std::shared_ptr<SerialQueue> sampleQueue) {
    // The engine must be owned by a shared_ptr: without one weak_from_this is empty, and every
    // request would end at its first expired() check.
    return std::shared_ptr<CaptureEngine>(new CaptureEngine(loop, std::move(service), std::move(screens),
                                                            std::move(imageLoader), std::move(renderer),
                                                            std::move(sampleQueue)));
}

CaptureEngine::CaptureEngine(RunLoop& loop, std::shared_ptr<ScreenCaptureService> service,
                             std::shared_ptr<const Screens> screens, std::shared_ptr<const ImageLoader> imageLoader,
                             std::shared_ptr<OutputRenderer> renderer, std::shared_ptr<SerialQueue> sampleQueue)
    : loop_(&loop),
      service_(std::move(service)),
      screens_(std::move(screens)),
      imageLoader_(std::move(imageLoader)),
      renderer_(std::move(renderer)),
      sampleQueue_(std::move(sampleQueue)),
      streamStatus_(loop, StreamStatus::idle()),
      activeDisplay_(loop, std::nullopt),
      activeCanvasSize_(loop, std::nullopt),
      outputContentMode_(loop, OutputContentMode::sanitized),
      canvasBackgroundImage_(loop, nullptr),
      canvasBackgroundColor_(loop, Color::black()) {}

CaptureEngine::~CaptureEngine() = default;

std::shared_ptr<StreamBridge> CaptureEngine::streamBridge() {
    // Made on first use, since weak_from_this does not work yet in the constructor. All streams of
    // the engine share this bridge, so the callbacks need the sender to tell an old stream from
    // the current one.
    if (!streamBridge_) streamBridge_ = std::make_shared<StreamBridge>(*loop_, weak_from_this());
    return streamBridge_;
}

// --- Requests ---

void CaptureEngine::apply(CapturePlan plan) { runApply(std::move(plan), ++generation_).detach(); }

void CaptureEngine::blank(OutputBlankReason reason) {
    // Makes every earlier apply stale: one still waiting for its turn ends as soon as it gets it.
    ++generation_;
    // A repeated blank publishes nothing, because Published delivers equal values to its
    // subscribers too.
    if (!stream_ && streamStatus_.get() == StreamStatus::blank(reason)) {
        renderer_->clear();
        return;
    }
    streamStatus_.set(StreamStatus::blank(reason));
    activeDisplay_.set(std::nullopt);
    activeCanvasSize_.set(std::nullopt);
    renderer_->clear();
    if (!stream_) return;
    // Out of use at once: its frames and stop report are ignored from here on.
    auto stream = std::exchange(stream_, nullptr);
    activePlanSignature_.reset();
    activeConfigurationKey_.reset();
    // The stop queues for its turn behind any service call in progress; this function returns
    // without waiting for it, with the blank state already published.
    runStop(std::move(stream)).detach();
}

// The coroutines hold the engine only weakly across a wait; once a wait ends with the engine alive,
// it stays alive until the next wait, as everything here runs on the main thread.
Task CaptureEngine::runApply(CapturePlan plan, std::uint64_t generation) {
    const std::weak_ptr<CaptureEngine> weak = weak_from_this();
    const bool granted = co_await waitForServiceTurn();
    // A queued grant arrives through a posted job, and the engine may be gone by the time that job
    // runs.
    if (!granted || weak.expired()) co_return;
    ServiceTurn turn(weak);
    // Of several requests queued behind a slow call, only the newest gets past this line. The
    // others just give the turn back.
    if (generation != generation_) co_return;

    // The stream already runs this plan, so no service call is made.
    if (stream_ && activePlanSignature_ == plan.signature) {
        streamStatus_.set(StreamStatus::running());
        co_return;
    }
    // An update leaves the status alone, because the existing stream goes on delivering frames
    // meanwhile.
    if (!stream_) streamStatus_.set(StreamStatus::starting());
    const StreamConfiguration configuration = makeConfiguration(plan);
    const std::string key = configurationKey(plan);

    // After each wait the stream may have been taken out of use by a blank or a stop report; whoever
    // took it deals with it, so this request then ends without a trace.
    std::shared_ptr<CaptureStream> stream = stream_;
    const bool isUpdate = stream != nullptr;
    std::optional<Error> failure;
    if (isUpdate) {
        // An unchanged key means that only the filter can differ, so the configuration call is
        // skipped. When both are needed the configuration goes first, and its failure skips the
        // filter.
        if (activeConfigurationKey_ != key) {
            const Status configured = co_await tesselUpdateConfiguration(stream, configuration);
            if (weak.expired() || stream_ != stream) co_return;
            if (!configured.ok()) failure = configured.error();
        }
        if (!failure) {
            const Status filtered = co_await tesselUpdateContentFilter(stream, plan.filter);
            if (weak.expired() || stream_ != stream) co_return;
            if (!filtered.ok()) failure = filtered.error();
        }
    } else {
        auto created = service_->makeStream(plan.filter, configuration, streamBridge());
        const Status added = created ? created->addStreamOutput(streamBridge(), StreamOutputType::screen, sampleQueue_)
                                     : Status(Error{"The capture service could not create a stream."});
        if (added.ok()) {
            stream = std::move(created);
            // Stored before the wait below, so that frames arriving during the start are accepted
            // and a blank can take the stream away at once.
            stream_ = stream;
            const Status started = co_await tesselStart(stream);
            if (weak.expired() || stream_ != stream) co_return;
            if (!started.ok()) failure = started.error();
        } else {
            failure = added.error();
        }
    }

    if (failure) {
        logger_.error("Capture start or update failed: " + failure->message);
        renderer_->clear();
        // Taken out of use before the wait for the stop, so late frames and a stop report from
        // this stream are ignored.
        auto failed = std::exchange(stream_, nullptr);
        activePlanSignature_.reset();
        activeConfigurationKey_.reset();
        activeDisplay_.set(std::nullopt);
        activeCanvasSize_.set(std::nullopt);
        // Nothing is stored when creating the stream or adding its output failed, so there is
        // nothing to stop.
        if (failed) {
            // Still inside this request's turn: the next request reaches the service only after
            // this stop has finished.
            const Status stopped = co_await tesselStop(failed);
            (void)stopped;  // the failure that matters is the one above
            if (weak.expired()) co_return;
            retire(std::move(failed));
        }
        // An apply or blank that came in during the stop sets its own status, which this older
        // failure must not overwrite.
        if (generation == generation_) streamStatus_.set(StreamStatus::failed(failure->message));
        co_return;
    }

    // Recorded even when superseded: the stream runs this plan now, and the newer request builds on it.
    activePlanSignature_ = plan.signature;
    activeConfigurationKey_ = key;
    activeDisplay_.set(plan.display);
    activeCanvasSize_.set(plan.canvasLogicalSize);
    // Say plan A holds generation 1 and is starting when plan B raises it to 2. A records itself
    // as the active plan and returns here; B gets the next turn, finds stream_ set and updates
    // that stream instead of creating another.
    if (generation != generation_) co_return;
    // A new stream stays in the starting state until a frame has been displayed;
    // handleSampleBuffer makes the change when the first accepted frame comes later than this
    // line.
    if (isUpdate || renderer_->hasDisplayedFrame().get()) streamStatus_.set(StreamStatus::running());
}

// Has no generation check on purpose: the stream is already out of use and has to be stopped,
// whatever was requested since.
Task CaptureEngine::runStop(std::shared_ptr<CaptureStream> stream) {
    const std::weak_ptr<CaptureEngine> weak = weak_from_this();
    const bool granted = co_await waitForServiceTurn();
    if (!granted || weak.expired()) co_return;
    ServiceTurn turn(weak);
    const Status stopped = co_await tesselStop(stream);
    if (weak.expired()) co_return;
    if (!stopped.ok()) logger_.error("Stopping capture failed while blanking output: " + stopped.error().message);
    // Retired after a failed stop as well, since frames from it may still be on their way.
    retire(std::move(stream));
}

CallbackAwaiter<bool> CaptureEngine::waitForServiceTurn() {
    return awaitCallback<bool>([this](std::function<void(bool)> granted) {
        // With the service free the callback fires inside the call, and the coroutine goes on
        // without suspending. Otherwise the callback waits in arrival order. If the engine dies
        // first, the dropped callbacks destroy their waiting coroutines.
        if (!isServiceBusy_) {
            isServiceBusy_ = true;
            granted(true);
            return;
        }
        serviceWaiters_.push_back(std::move(granted));
    });
}

void CaptureEngine::releaseServiceTurn() {
    if (serviceWaiters_.empty()) {
        isServiceBusy_ = false;
        return;
    }
    // The service stays marked busy during the hand-over. Otherwise a request made before the
    // posted job runs would find it free and work alongside the waiter.
    auto next = std::move(serviceWaiters_.front());
    serviceWaiters_.pop_front();
    // Posted rather than called, because this runs inside the destructor of the previous holder's
    // ServiceTurn.
    loop_->post([next = std::move(next)] { next(true); });
}

void CaptureEngine::retire(std::shared_ptr<CaptureStream> stream) {
    // A dropped stream stays alive until the frames it already handed over have left the sample queue
    // and the main loop, so no newer stream can be given its address while they wait.
    sampleQueue_->async([loop = loop_, stream = std::move(stream)]() mutable {
        // The empty job exists only to carry the last reference to the main loop. The outer lambda
        // is mutable so that the pointer is moved; a const capture would be copied and could be
        // released last on the sample queue.
        loop->postFromAnyThread([stream = std::move(stream)] {});
    });
}

// --- Stream callbacks ---

void CaptureEngine::handleSampleBuffer(const CaptureStream* sender, const SampleBuffer& buffer,
                                       StreamOutputType type) {
    if (type != StreamOutputType::screen || !stream_ || stream_.get() != sender) return;
    const auto status = streamStatus_.get().kind();
    if (status != StreamStatus::Case::starting && status != StreamStatus::Case::running) return;
    if (!buffer.isDataReady()) return;
    // A buffer without a frame status passes; one with a status passes only if it is complete,
    // idle or started.
    if (const auto frameStatus = buffer.screenCaptureFrameStatusRawValue()) {
        const auto value = *frameStatus;
        if (value != std::int64_t(FrameStatus::complete) && value != std::int64_t(FrameStatus::idle) &&
            value != std::int64_t(FrameStatus::started))
            return;
    }
    renderer_->enqueue(buffer);
    // Only the first accepted frame publishes, so subscribers are not notified again for each
    // frame.
    if (status == StreamStatus::Case::starting) streamStatus_.set(StreamStatus::running());
}

void CaptureEngine::handleStreamStopped(const CaptureStream* sender, const Error& error) {
    if (!stream_ || stream_.get() != sender) return;
    logger_.error("Capture stream stopped with error: " + error.message);
    renderer_->clear();
    // No stop call is needed for a stream that ended by itself. The generation stays as it is, so
    // an apply still waiting for its turn remains valid, finds no stream and starts a new one.
    auto stopped = std::exchange(stream_, nullptr);
    activePlanSignature_.reset();
    activeConfigurationKey_.reset();
    activeDisplay_.set(std::nullopt);
    activeCanvasSize_.set(std::nullopt);
    streamStatus_.set(StreamStatus::failed(error.message));
    retire(std::move(stopped));
}

// --- Configuration ---

std::int32_t CaptureEngine::frameRate(const ShareableDisplay& display) const {
    for (const auto& screen : screens_->screens()) {
        // Kept within 30 to 60: a 120 Hz screen gives 60, a reported 24 gives 30. A display
        // without a matching screen gets 60.
        if (screen.displayNumber == display.id) return std::clamp(screen.maximumFramesPerSecond, 30, 60);
    }
    return 60;
}

StreamConfiguration CaptureEngine::makeConfiguration(const CapturePlan& plan) const {
    const ShareableDisplay& display = plan.display;
    StreamConfiguration configuration;
    if (plan.isFullDesktopCapture) {
        configuration.width = std::max(2, roundedInt(display.pixelSize.width));
        configuration.height = std::max(2, roundedInt(display.pixelSize.height));
    } else {
        // The canvas is measured in points and the stream in pixels: on a display of 2880 pixels
        // over 1440 points, a canvas 1000 points wide becomes 2000 pixels. Each axis has its own
        // scale.
        const double scaleX = scale(display.pixelSize.width, display.logicalSize.width);
        const double scaleY = scale(display.pixelSize.height, display.logicalSize.height);
        configuration.width = std::max(2, roundedInt(scaleX * plan.canvasLogicalSize.width));
        configuration.height = std::max(2, roundedInt(scaleY * plan.canvasLogicalSize.height));
    }
    configuration.minimumFrameInterval = FrameInterval{1, frameRate(display)};
    configuration.pixelFormat = kPixelFormatBGRA;
    configuration.streamName = std::string(kStreamName);
    configuration.showsCursor = true;
    configuration.backgroundColor =
        plan.usesTransparentCanvas ? transparentCaptureBackgroundColor() : opaqueCaptureBackgroundColor();
    configuration.queueDepth = plan.isFullDesktopCapture ? 5 : 6;
    configuration.capturesAudio = false;
    configuration.excludesCurrentProcessAudio = true;
    configuration.captureResolution = CaptureResolution::best;
    configuration.shouldBeOpaque = !plan.usesTransparentCanvas;
    // For a full desktop these fields, the source rectangle included, keep the defaults of
    // StreamConfiguration.
    if (!plan.isFullDesktopCapture) {
        configuration.scalesToFit = true;
        configuration.preservesAspectRatio = true;
        configuration.ignoreShadowsDisplay = false;
        configuration.includeChildWindows = true;
        configuration.sourceRect = plan.sourceRect;
    }
    return configuration;
}

std::string CaptureEngine::configurationKey(const CapturePlan& plan) const {
    // Besides display, canvas, frame rate and source, the key carries everything else the
    // configuration derives from the plan (pixel size, content mode, background and opacity), so a
    // plan that needs a different configuration is never given only a new filter.
    const StreamConfiguration configuration = makeConfiguration(plan);
    // Display 7 at 60 frames with an opaque 1000x500 canvas at scale 2 gives 7:1000x500:60, then
    // the four source values, then :2000x1000:sanitized:opaque.
    std::string key = std::to_string(plan.display.id);
    key += ":" + std::to_string(roundedInt(plan.canvasLogicalSize.width)) + "x" +
           std::to_string(roundedInt(plan.canvasLogicalSize.height));
    key += ":" + std::to_string(frameRate(plan.display));
    for (const double value : {plan.sourceRect.x, plan.sourceRect.y, plan.sourceRect.width, plan.sourceRect.height})
        key += ":" + text::formatFixed2(value);
    key += ":" + std::to_string(configuration.width) + "x" + std::to_string(configuration.height);
    key += plan.isFullDesktopCapture ? ":fullDesktop" : ":sanitized";
    key += plan.usesTransparentCanvas ? ":transparent" : ":opaque";
    return key;
}

// --- Canvas ---

void CaptureEngine::applyCanvasAppearance(OutputContentMode contentMode, CanvasBackgroundMode backgroundMode,
                                          const std::optional<std::filesystem::path>& imageURL) {
    outputContentMode_.set(contentMode);
    // These defaults stand for any content mode but sanitized, and for a custom image without a
    // path: no image, on black.
    SharedImage image;
    Color color = Color::black();
    if (contentMode == OutputContentMode::sanitized) {
        switch (backgroundMode) {
            case CanvasBackgroundMode::black:
                break;
            case CanvasBackgroundMode::white:
                color = Color::white();
                break;
            case CanvasBackgroundMode::gray:
                color = grayCanvasBackgroundColor();
                break;
            case CanvasBackgroundMode::customImage:
                if (imageURL) image = loadCanvasImage(*imageURL);
                break;
        }
    }
    // Both are set on every call, so an image from an earlier mode does not linger behind a plain
    // color.
    canvasBackgroundImage_.set(std::move(image));
    canvasBackgroundColor_.set(color);
}

SharedImage CaptureEngine::loadCanvasImage(const std::filesystem::path& path) {
    // The canvas is pushed again with every catalog, about every 2 seconds: decode a file once for as
    // long as it is unchanged.
    std::error_code sizeError, timeError;
    const auto fileSize = std::filesystem::file_size(path, sizeError);
    const auto modified = std::filesystem::last_write_time(path, timeError);
    // Without size and time a change could not be noticed, so the cache is dropped and the loader
    // runs on every call until both can be read.
    if (sizeError || timeError) {
        canvasImageCache_.reset();
        return imageLoader_->load(path);
    }
    if (canvasImageCache_ && canvasImageCache_->path == path && canvasImageCache_->fileSize == fileSize &&
        canvasImageCache_->modified == modified)
        return canvasImageCache_->image;
    auto image = imageLoader_->load(path);
    // Holds one file only; another path replaces it. The loader's result is stored unchecked, so
    // the same result is returned until path, size or time differs.
    canvasImageCache_ = CachedCanvasImage{path, fileSize, modified, image};
    return image;
}

}  // namespace qm

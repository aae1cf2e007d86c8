/*
 * Runs one camera from opening to teardown and hands out its frames as BGRA images. start() builds
 * and opens the source, links the rest to suit what it offers, plays, and then starts the bus
 * watcher. Frames go from the sink's callback through deliver() to the frame handler, while the
 * watcher waits for an error or the end of the stream. Either the watcher or stop() shuts a
 * playing pipeline down; isStopped_, under stateMutex_, settles which, but the watcher leaves
 * releasing it to stop().
 */
#include "Platform/GStreamer/CameraPipeline.h"

#include "Platform/GStreamer/CameraFormat.h"

namespace qm::gstreamer {

namespace {

constexpr GstClockTime kStartTimeout = 5 * GST_SECOND;
constexpr const char* kFrameCaps = "video/x-raw,format=BGRA";
constexpr const char* kWakeMessage = "quillomere-camera-stop";

// A converted buffer mapped for reading; unmapped and released with the last holder of its image.
struct MappedFrame {
    GstSamplePtr sample;
    GstVideoFrame frame{};
    bool isMapped = false;
    Image image;

    MappedFrame() = default;
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;
    ~MappedFrame() {
        // Runs before the members are destroyed, so the buffer is unmapped while the sample still
        // holds it.
        if (isMapped) gst_video_frame_unmap(&frame);
    }
};

GstObjectPtr<GstElement> makeElement(const char* factory) {
    return adoptSinking(gst_element_factory_make(factory, nullptr));
}

std::string errorText(GstMessage* message) {
    GError* raw = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &raw, &debug);
    GErrorPtr error(raw);
    GCharPtr debugText(debug);
    return error && error->message ? std::string(error->message) : std::string("Unknown camera error.");
}

}  // namespace

CameraPipeline::CameraPipeline(CameraSourceFactory makeSource, FrameHandler onFrame, EndHandler onEnd)
    : makeSource_(std::move(makeSource)), onFrame_(std::move(onFrame)), onEnd_(std::move(onEnd)) {}

CameraPipeline::~CameraPipeline() { stop(); }

Status CameraPipeline::build() {
    if (!ensureGStreamer()) return Error{"GStreamer could not be initialised."};
    auto source = adoptSinking(makeSource_ ? makeSource_() : nullptr);
    if (!source) return Error{"The camera could not be opened."};
    auto pipeline = adoptSinking(gst_pipeline_new("quillomere-camera"));
    // The bus stays usable after the pipeline reached NULL, so stop() can wake the bus watcher.
    gst_pipeline_set_auto_flush_bus(GST_PIPELINE(pipeline.get()), FALSE);
    gst_bin_add(GST_BIN(pipeline.get()), source.get());
    source_ = source.get();  // the pipeline holds it
    bus_.reset(gst_element_get_bus(pipeline.get()));
    pipeline_ = std::move(pipeline);
    return {};
}

Status CameraPipeline::linkConverter() {
    // Opened (READY), a camera lists the formats it really gives.
    GstObjectPtr<GstPad> pad(gst_element_get_static_pad(source_, "src"));
    // Without such a pad the offer counts as ANY, for which raw is chosen.
    GstCapsPtr offered(pad ? gst_pad_query_caps(pad.get(), nullptr) : gst_caps_new_any());
    CameraFormat format = chooseCameraFormat(offered.get());

    auto cameraCaps = makeElement("capsfilter");
    auto decode = format.isJpeg ? makeElement("jpegdec") : GstObjectPtr<GstElement>();
    auto convert = makeElement("videoconvert");
    auto sink = makeElement("appsink");
    if (!cameraCaps || !convert || !sink || (format.isJpeg && !decode)) {
        return Error{"GStreamer lacks the elements that the camera needs."};
    }
    g_object_set(cameraCaps.get(), "caps", format.caps.get(), nullptr);
    gst_util_set_object_arg(G_OBJECT(convert.get()), "dither", "none");
    gst_util_set_object_arg(G_OBJECT(convert.get()), "chroma-mode", "none");
    GstCapsPtr frameCaps(gst_caps_from_string(kFrameCaps));
    // One buffer at most and dropped when late: a slow preview costs frames, never the camera's pace.
    g_object_set(sink.get(), "caps", frameCaps.get(), "max-buffers", 1u, "drop", TRUE, "sync", FALSE,
                 "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &CameraPipeline::onNewSample;
    // The sink keeps a bare pointer to this object, so streaming must end before the object goes;
    // the destructor's stop() sees to that.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);

    GstBin* bin = GST_BIN(pipeline_.get());
    gst_bin_add_many(bin, cameraCaps.get(), convert.get(), sink.get(), nullptr);
    // Raw runs source, caps filter, converter, sink; JPEG puts the decoder between filter and
    // converter. Elements must already share a bin to be linked.
    bool isLinked = gst_element_link(source_, cameraCaps.get());
    if (decode) {
        gst_bin_add(bin, decode.get());
        isLinked = isLinked && gst_element_link_many(cameraCaps.get(), decode.get(), convert.get(), nullptr);
    } else {
        isLinked = isLinked && gst_element_link(cameraCaps.get(), convert.get());
    }
    isLinked = isLinked && gst_element_link(convert.get(), sink.get());
    if (!isLinked) return Error{"The camera's elements could not be linked."};
    return {};
}

Status CameraPipeline::start() {
    // Still set after the stream ended by itself: a restart needs stop() first, else this reports
    // success and does nothing.
    if (pipeline_) return {};
    if (Status built = build(); !built) {
        pipeline_.reset();
        bus_.reset();
        return built;
    }
    {
        std::lock_guard lock(stateMutex_);
        isStopped_ = false;
    }
    auto fail = [this](std::string reason) -> Status {
        // An error on the bus tells more than the general reason, and must be taken before bus_ is
        // released.
        if (std::string posted = takeError(0); !posted.empty()) reason = std::move(posted);
        {
            std::lock_guard lock(stateMutex_);
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            isStopped_ = true;
        }
        pipeline_.reset();
        bus_.reset();
        source_ = nullptr;
        return Error{reason};
    };
    if (gst_element_set_state(pipeline_.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        return fail("The camera did not start.");
    }
    if (Status linked = linkConverter(); !linked) return fail(linked.error().message);
    GstStateChangeReturn change = gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    // A live source usually answers NO_PREROLL, which counts as started. ASYNC is given up to 5
    // seconds; if it is still ASYNC then, the start has failed.
    if (change == GST_STATE_CHANGE_ASYNC) change = gst_element_get_state(pipeline_.get(), nullptr, nullptr, kStartTimeout);
    if (change == GST_STATE_CHANGE_FAILURE || change == GST_STATE_CHANGE_ASYNC) {
        return fail("The camera did not start.");
    }
    // Started last, so that a failed start is reported by the return value alone and not through
    // onEnd_ as well.
    busWatcher_ = std::thread(&CameraPipeline::watchBus, this);
    return {};
}

// Neither handler may call this: the frame handler would wait for its own streaming thread to
// finish, and the end handler would join the thread it runs on.
void CameraPipeline::stop() {
    if (!pipeline_) return;
    {
        std::lock_guard lock(stateMutex_);
        // Returns once the streaming threads have left the sample callback.
        if (!isStopped_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        isStopped_ = true;
    }
    // A watcher that ended the stream itself has shut the pipeline down but still needs joining;
    // the wake message then stays unread.
    if (busWatcher_.joinable()) {
        gst_bus_post(bus_.get(), gst_message_new_application(nullptr, gst_structure_new_empty(kWakeMessage)));
        busWatcher_.join();
    }
    // Only after the join: on a flushing bus the watcher's wait returns null at once, and its loop
    // would spin. Flushing also drops messages left over.
    gst_bus_set_flushing(bus_.get(), TRUE);
    pipeline_.reset();
    bus_.reset();
    source_ = nullptr;
}

std::string CameraPipeline::takeError(GstClockTime wait) {
    if (!bus_) return {};
    GstMessagePtr message(gst_bus_timed_pop_filtered(bus_.get(), wait, GST_MESSAGE_ERROR));
    return message ? errorText(message.get()) : std::string();
}

void CameraPipeline::watchBus() {
    const auto types = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_APPLICATION);
    for (;;) {
        GstMessagePtr message(gst_bus_timed_pop_filtered(bus_.get(), GST_CLOCK_TIME_NONE, types));
        if (!message) continue;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_APPLICATION) return;
        const std::string reason = GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR
                                       ? errorText(message.get())
                                       : std::string("The camera stopped sending video.");
        {
            std::lock_guard lock(stateMutex_);
            // stop() came first and has shut the pipeline down, so this ending is not reported.
            if (isStopped_) return;
            gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
            isStopped_ = true;
        }
        // Called without the lock, so a stop() on another thread gets as far as the join and waits
        // there until the handler returns.
        if (onEnd_) onEnd_(reason);
        return;
    }
}

GstFlowReturn CameraPipeline::onNewSample(GstAppSink* sink, gpointer self) {
    // Never blocks: the camera's pace depends on it.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample) static_cast<CameraPipeline*>(self)->deliver(sample);
    return GST_FLOW_OK;
}

void CameraPipeline::deliver(GstSample* raw) {
    auto frame = std::make_shared<MappedFrame>();
    // Owned from here on, so each early return below releases the sample; caps and buffer are only
    // borrowed from it.
    frame->sample.reset(raw);
    GstCaps* caps = gst_sample_get_caps(raw);
    GstBuffer* buffer = gst_sample_get_buffer(raw);
    if (!caps || !buffer) return;
    // Comparing addresses is enough because lastCaps_ holds a reference: the old caps cannot be
    // freed and their address reused. The format is parsed again only when the caps object
    // changes.
    if (caps != lastCaps_.get()) {
        if (!gst_video_info_from_caps(&videoInfo_, caps)) return;
        lastCaps_.reset(gst_caps_ref(caps));
    }
    if (!gst_video_frame_map(&frame->frame, &videoInfo_, buffer, GST_MAP_READ)) return;
    frame->isMapped = true;
    frame->image.width = GST_VIDEO_FRAME_WIDTH(&frame->frame);
    frame->image.height = GST_VIDEO_FRAME_HEIGHT(&frame->frame);
    // Rows may be padded: 1280 BGRA pixels fill 5120 bytes, but the stride can be larger.
    frame->image.bytesPerRow = GST_VIDEO_FRAME_PLANE_STRIDE(&frame->frame, 0);
    frame->image.borrowedPixels = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame->frame, 0));
    if (onFrame_) onFrame_(SharedImage(frame, &frame->image));
}

}  // namespace qm::gstreamer

#include "Platform/X11/X11CaptureSession.h"

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include "Platform/Compositor.h"
#include "Platform/X11/X11Occlusion.h"

namespace qm::x11 {

using Clock = X11CaptureSession::Clock;

namespace {

using namespace std::chrono_literals;

constexpr auto kIdleInterval = 1000ms;
constexpr auto kMonitorCheckInterval = 1000ms;
// The pointer is polled at the frame rate while it moves, and this often once it rests.
constexpr auto kRestingCursorPoll = 50ms;
constexpr auto kCursorRestsAfter = 1000ms;
// Pictures and frames come and go in sizes the allocator keeps for reuse, much of it in the middle
// of its arenas; handing free pages back now and then keeps a long session to what it holds.
constexpr auto kReleaseInterval = 5s;
// How long the first frame may wait for the windows there are to paint themselves.
constexpr auto kFirstFrameWait = X11UnpaintedWindows::kClearAfter + 150ms;

// A frame interval of 1/60 s gives about 16.7 ms. A timescale of 0 yields 0 seconds, which is
// raised to 1 ms so the pacing has a step to work with.
Clock::duration intervalOf(const StreamConfiguration& configuration) {
    const double seconds = configuration.minimumFrameInterval.seconds();
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return std::max<Clock::duration>(interval, 1ms);
}

}  // namespace

// Only the wake descriptor is made here; the X connection is opened by run(). A wake sent before
// the loop starts is kept in the descriptor's counter.
X11CaptureSession::X11CaptureSession(std::string displayName, std::shared_ptr<X11StreamShared> shared)
    : displayName_(std::move(displayName)),
      shared_(std::move(shared)),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      configuration_() {}

X11CaptureSession::~X11CaptureSession() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

// Ends the loop's sleep from another thread. Wakes add up in the counter, so several before the
// loop looks cause one round. A full counter refuses the write, but the descriptor is readable
// then anyway.
void X11CaptureSession::wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

Status X11CaptureSession::setUp() {
    if (wakeFd_ < 0) return Error{"The capture thread could not be set up."};
    auto opened = X11Connection::open(displayName_);
    if (!opened) return opened.error();
    connection_ = std::move(opened).value();
    const X11Extensions& ext = connection_->extensions();
    if (const auto why = connection_->whyCannotCapture()) return Error{*why};
    xcb_connection_t* c = connection_->get();
    const xcb_window_t root = connection_->root();

    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (!succeeded(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootEvents))) {
        return Error{"The X11 display refused to report its windows for capture."};
    }
    // Automatic redirection keeps each top-level window in a pixmap of its own while the server
    // still paints the screen, and any number of clients may ask for it. Window by window, so the
    // program's own windows can be let go.
    redirections_ = std::make_unique<X11Redirections>(*connection_);
    if (!redirections_->redirectExisting()) return Error{"The X11 display refused to redirect windows for capture."};
    xcb_randr_select_input(c, root,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    if (ext.xfixes) xcb_xfixes_select_cursor_input(c, root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);

    contents_ = std::make_unique<X11WindowContents>(*connection_);
    owners_ = std::make_unique<X11WindowOwners>(*connection_, std::int32_t(getpid()));
    inner_ = std::make_unique<X11InnerWindows>(*connection_);
    vacated_ = std::make_unique<X11VacatedAreas>(*connection_);
    unpainted_ = std::make_unique<X11UnpaintedWindows>(*connection_);
    firstFramesWait_ = Clock::now() + kFirstFrameWait;
    shapes_ = std::make_unique<X11WindowShapes>(*connection_);
    cursor_ = std::make_unique<X11CursorSource>(*connection_);
    takeSettings();
    if (auto error = checkDisplay()) return *error;
    xcb_flush(c);
    return Status();
}

void X11CaptureSession::run(const std::function<void(Status)>& started,
                            const std::function<void(const Error&)>& failed) {
    const Status setup = setUp();
    started(setup);
    if (setup) {
        Clock::time_point nextFrameAt{}, lastCursorPollAt{}, lastCursorMoveAt{}, lastReleaseAt = Clock::now();
        for (;;) {
            {
                std::lock_guard lock(shared_->mutex);
                if (shared_->isStopRequested) break;
            }
            // Before the events, as what answers it may come in while it waits for replies.
            if (const auto clearAt = unpainted_->nextClearAt(); clearAt && Clock::now() >= *clearAt)
                unpainted_->clearDue(Clock::now());
            handleEvents();
            if (connection_->isBroken()) {
                failed(Error{"The connection to the X11 display was lost."});
                break;
            }
            if (takeSettings()) {
                hasChange_ = true;
                // Made under the old settings: it must not go out again as an idle frame.
                lastImage_.reset();
            }
            const auto interval = intervalOf(configuration_);
            auto now = Clock::now();
            if (areMonitorsStale_ || now - lastMonitorCheckAt_ >= kMonitorCheckInterval) {
                if (auto error = checkDisplay()) {
                    failed(*error);
                    break;
                }
            }
            const auto cursorPoll = now - lastCursorMoveAt < kCursorRestsAfter
                                        ? interval
                                        : std::max<Clock::duration>(interval, kRestingCursorPoll);
            if (configuration_.showsCursor && (cursor_->needsPoll() || now - lastCursorPollAt >= cursorPoll)) {
                lastCursorPollAt = now;
                if (cursor_->poll()) {
                    hasChange_ = true;
                    lastCursorMoveAt = now;
                }
            }
            if (hasChange_ && now >= nextFrameAt) {
                composeFrame();
                // Paced by the interval on average; a late frame may follow the one before a
                // little sooner, so jitter does not cost frames.
                nextFrameAt = std::max(nextFrameAt + interval, now + interval * 3 / 4);
            } else if (lastImage_ && now - lastDeliveryAt_ >= kIdleInterval) {
                deliver(lastImage_, FrameStatus::idle);
            }
            now = Clock::now();
            if (now - lastReleaseAt >= kReleaseInterval) {
                malloc_trim(0);
                lastReleaseAt = now;
            }
            auto deadline = std::min(lastMonitorCheckAt_ + kMonitorCheckInterval, lastDeliveryAt_ + kIdleInterval);
            if (hasChange_) deadline = std::min(deadline, nextFrameAt);
            if (configuration_.showsCursor) deadline = std::min(deadline, lastCursorPollAt + cursorPoll);
            if (const auto clearAt = unpainted_->nextClearAt()) deadline = std::min(deadline, *clearAt);
            waitForWork(deadline);
        }
    }
    // Pictures may hold the shared segment, which must go before the connection.
    pictures_.clear();
    sources_.clear();
    cursor_.reset();
    unpainted_.reset();
    shapes_.reset();
    vacated_.reset();
    inner_.reset();
    owners_.reset();
    contents_.reset();
    redirections_.reset();
    connection_.reset();
}

// Sleeps until the deadline, an X event or a wake. A deadline already reached returns at once.
void X11CaptureSession::waitForWork(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (deadline <= now) return;
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    // Whole seconds and the rest: 1.25 s becomes 1 and 250000000.
    timespec timeout{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
    pollfd fds[2] = {{connection_->fileDescriptor(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // Requests still buffered here would otherwise not reach the server during the sleep.
    xcb_flush(connection_->get());
    if (ppoll(fds, 2, &timeout, nullptr) > 0 && (fds[1].revents & POLLIN)) {
        // Reading sets the counter back to zero; left unread, it would end the following sleeps at
        // once.
        std::uint64_t count = 0;
        [[maybe_unused]] auto got = read(wakeFd_, &count, sizeof count);
    }
}

void X11CaptureSession::handleEvents() {
    while (XcbEvent event{xcb_poll_for_event(connection_->get())}) handleEvent(*event);
}

void X11CaptureSession::handleEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    const X11Extensions& ext = connection_->extensions();
    const auto isShown = [&](xcb_window_t w) {
        return std::find(shownFrames_.begin(), shownFrames_.end(), w) != shownFrames_.end();
    };
    if (handleInnerEvent(type, event)) return;
    if (xcb_window_t reshaped = XCB_NONE; shapes_->noteEvent(event, reshaped)) {
        for (const auto& w : tree_.bottomToTop) {
            if (reshaped == XCB_NONE || (w.frame != reshaped && w.client != reshaped)) continue;
            // What the shape left out before is the server's copy of the screen until drawn over.
            vacated_->noteChange(w.frame);
            if (isShown(w.frame)) hasShownChanged_ = true;
            hasChange_ = true;
        }
        return;
    }
    switch (type) {
        case 0:  // an error: a window went while we asked about it; the next scan notices
            return;
        case XCB_CREATE_NOTIFY:
            redirections_->noteCreated(reinterpret_cast<const xcb_create_notify_event_t&>(event).window);
            unpainted_->noteCreated(reinterpret_cast<const xcb_create_notify_event_t&>(event));
            isTreeStale_ = hasChange_ = true;
            return;
        case XCB_REPARENT_NOTIFY: {
            // A window put into the root is a top-level now. One taken out (a client into its
            // frame) is let go: the frame's pixmap holds its pixels.
            const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (e.parent == connection_->root()) {
                redirections_->noteCreated(e.window);
            } else {
                redirections_->letGo(e.window);
            }
            isTreeStale_ = hasChange_ = true;
            return;
        }
        case XCB_CIRCULATE_NOTIFY:
            isTreeStale_ = hasChange_ = true;
            return;
        case XCB_DESTROY_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            redirections_->forget(e.window);
            contents_->forget(e.window);
            owners_->forget(e.window);
            vacated_->forget(e.window);
            unpainted_->forget(e.window);
            shapes_->forget(e.window);
            if (isShown(e.window)) hasShownChanged_ = true;
            isTreeStale_ = hasChange_ = true;
            return;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            const xcb_window_t w = type == XCB_MAP_NOTIFY
                                       ? reinterpret_cast<const xcb_map_notify_event_t&>(event).window
                                       : reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
            contents_->noteReshaped(w);
            if (type == XCB_MAP_NOTIFY) {
                unpainted_->noteMapped(reinterpret_cast<const xcb_map_notify_event_t&>(event), Clock::now());
            } else {
                unpainted_->noteUnmapped(w);
                owners_->forget(w);
            }
            // What is inside reads differently once it is mapped or unmapped, and a picture read
            // meanwhile may hold what the windows inside showed before.
            inner_->noteChange(w);
            if (isShown(w)) hasShownChanged_ = true;
            isTreeStale_ = hasChange_ = true;
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            unpainted_->noteConfigured(e);
            for (const auto& w : tree_.bottomToTop) {
                if (w.frame == e.window && (w.frameRect.width != e.width + 2.0 * e.border_width ||
                                            w.frameRect.height != e.height + 2.0 * e.border_width)) {
                    contents_->noteReshaped(e.window);
                    // Windows inside that lay beyond its edge may show now: a picture read
                    // before the windows inside were read again must not be used.
                    if (isShown(e.window)) hasShownChanged_ = true;
                }
            }
            isTreeStale_ = hasChange_ = true;
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (e.window == connection_->root() && e.atom == connection_->atoms().netClientListStacking) {
                isTreeStale_ = hasChange_ = true;
            }
            return;
        }
        default:
            break;
    }
    if (type == ext.damageFirstEvent + XCB_DAMAGE_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
        bool painted = false;
        if (unpainted_->noteDamage(e, painted)) {
            if (painted) hasChange_ = true;
            return;
        }
        // The same drawing raises the pictures' own damage too, unless that is still pending.
        if (vacated_->noteDamage(e)) {
            if (vacated_->hasVacated(e.drawable) && isShown(e.drawable)) hasChange_ = true;
            return;
        }
        if (contents_->noteDamage(e.drawable) && isShown(e.drawable)) hasChange_ = true;
    } else if (type == ext.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
               type == ext.randrFirstEvent + XCB_RANDR_NOTIFY) {
        areMonitorsStale_ = hasChange_ = true;
    } else if (ext.xfixes && type == ext.xfixesFirstEvent + XCB_XFIXES_CURSOR_NOTIFY) {
        cursor_->noteShapeChanged();
        if (configuration_.showsCursor) hasChange_ = true;
    }
}

bool X11CaptureSession::handleInnerEvent(std::uint8_t type, const xcb_generic_event_t& event) {
    xcb_window_t parent = XCB_NONE;
    switch (type) {
        case XCB_CREATE_NOTIFY:
            parent = reinterpret_cast<const xcb_create_notify_event_t&>(event).parent;
            break;
        case XCB_DESTROY_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            parent = e.event;
            // A client inside a frame: the frame is judged by what the tree says next.
            if (parent != connection_->root()) owners_->forget(e.window);
            break;
        }
        case XCB_MAP_NOTIFY:
            parent = reinterpret_cast<const xcb_map_notify_event_t&>(event).event;
            break;
        case XCB_UNMAP_NOTIFY:
            parent = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).event;
            break;
        case XCB_REPARENT_NOTIFY:
            parent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event;
            break;
        case XCB_CONFIGURE_NOTIFY:
            parent = reinterpret_cast<const xcb_configure_notify_event_t&>(event).event;
            break;
        case XCB_CIRCULATE_NOTIFY:
            parent = reinterpret_cast<const xcb_circulate_notify_event_t&>(event).event;
            break;
        case XCB_GRAVITY_NOTIFY:
            parent = reinterpret_cast<const xcb_gravity_notify_event_t&>(event).event;
            break;
        default:
            return false;
    }
    if (parent == connection_->root()) return false;
    const xcb_window_t top = inner_->noteChange(parent);
    if (top == XCB_NONE) return true;
    vacated_->noteChange(top);
    hasChange_ = true;
    if (std::find(shownFrames_.begin(), shownFrames_.end(), top) != shownFrames_.end()) hasShownChanged_ = true;
    return true;
}

// Copies filter, configuration and generation under one lock, so they belong together. Returns
// false when the generation is the one already held; the first call, with no filter yet, copies in
// any case.
bool X11CaptureSession::takeSettings() {
    std::lock_guard lock(shared_->mutex);
    if (filter_ && generation_ == shared_->generation) return false;
    // Only another display, or a missing one on either side, forces a monitor check; a new size or
    // window choice does not.
    const bool displayChanged =
        !filter_ || !filter_->display() || !shared_->filter.display() ||
        filter_->display()->displayID != shared_->filter.display()->displayID;
    filter_ = shared_->filter;
    configuration_ = shared_->configuration;
    generation_ = shared_->generation;
    if (displayChanged) areMonitorsStale_ = true;
    return true;
}

// Finds the filter's display among the current monitors and takes over its frame. An error ends
// the capture, both when no display is set and when it is gone. A moved or resized display asks
// for a new frame.
std::optional<Error> X11CaptureSession::checkDisplay() {
    areMonitorsStale_ = false;
    lastMonitorCheckAt_ = Clock::now();
    if (!filter_ || !filter_->display()) return Error{"The stream has no display to capture."};
    for (const auto& m : readMonitors(*connection_)) {
        if (m.displayID == filter_->display()->displayID) {
            if (displayFrame_ != m.frame) hasChange_ = true;
            displayFrame_ = m.frame;
            return std::nullopt;
        }
    }
    return Error{"The display being captured was disconnected."};
}

// The source rectangle is local to the display: (100, 50) on a display at x 1920, y 0 becomes
// (2020, 50). Without one the whole display is the area.
Rect X11CaptureSession::captureArea() const {
    const Rect display = displayFrame_.value_or(Rect{});
    if (!configuration_.sourceRect) return display;
    return configuration_.sourceRect->standardized().offsetBy(display.x, display.y);
}

void X11CaptureSession::readWindows() {
    if (isTreeStale_) {
        tree_ = readWindowTree(*connection_);
        contents_->track(tree_.bottomToTop);
        owners_->update(tree_);
        redirections_->update(tree_.bottomToTop, [this](const X11TopLevel& w) { return owners_->isOwn(w); });
        inner_->track(tree_.bottomToTop);
        unpainted_->track(tree_.bottomToTop, [this](const X11TopLevel& w) { return owners_->isOwn(w); },
                          Clock::now());
        shapes_->track(tree_.bottomToTop);
        frames_.clear();
        for (const auto& w : tree_.bottomToTop) frames_.push_back(w.frame);
        vacated_->keepOnly(frames_);
        isTreeStale_ = false;
    }
    inner_->refresh();
}

bool X11CaptureSession::readShownPictures(const Rect& visibleArea) {
    // The server reports a change before it answers a later request, so once the pictures are in,
    // every window that appeared inside a shown one before they were read has been reported.
    for (int attempt = 0; attempt < 3; ++attempt) {
        readWindows();
        const ContentFilter& filter = *filter_;
        shown_.clear();
        bool waits = false;
        for (const auto& w : tree_.bottomToTop) {
            if (!w.isViewable || w.isInputOnly || !w.frameRect.intersects(visibleArea)) continue;
            // What its new pixmap holds until then may be another window's.
            if (unpainted_->isUnpainted(w.frame)) {
                std::vector<Rect> outside;
                shapes_->addTo(w, outside);
                for (Rect& r : outside) r = r.offsetBy(-w.border, -w.border);
                unpainted_->leaveOut(w.frame, outside);
            }
            if (unpainted_->isUnpainted(w.frame)) {
                waits = true;
                continue;
            }
            if (!owners_->permits(filter, w, inner_->of(w.frame))) continue;
            shown_.push_back(w);
            auto& hidden = shown_.back().hiddenParts;
            hidden = owners_->hiddenParts(filter, w, inner_->of(w.frame));
            const auto& unread = inner_->unreadParts(w.frame);
            hidden.insert(hidden.end(), unread.begin(), unread.end());
            shapes_->addTo(w, hidden);
            vacated_->addTo(w, hidden);
        }
        // The first frame waits a little for the windows to paint when asked, rather than come out bare.
        if (waits && Clock::now() < firstFramesWait_) return false;
        dropCoveredWindows(shown_, visibleArea);
        shownFrames_.clear();
        for (const auto& w : shown_) shownFrames_.push_back(w.frame);

        // Nothing is read or drawn while no frame would be taken.
        if (!canDeliver()) return false;
        pictures_ = contents_->pictures(shown_, visibleArea);
        hasShownChanged_ = false;
        while (XcbEvent event{xcb_poll_for_queued_event(connection_->get())}) handleEvent(*event);
        if (!hasShownChanged_) return true;
    }
    return false;
}

// Turns the current windows, cursor and settings into a description of the picture, and draws only
// when that differs from the last frame delivered.
void X11CaptureSession::composeFrame() {
    // Cleared before reading, so an event handled while the pictures are read can set it again and
    // bring another frame.
    hasChange_ = false;
    const Rect area = captureArea();
    // Only what lies on the display counts, even where the source rectangle reaches past it.
    const Rect visibleArea = area.intersection(displayFrame_.value_or(Rect{}));
    // Setting the flag again keeps the change waiting for the next frame time.
    if (!readShownPictures(visibleArea)) {
        hasChange_ = true;
        return;
    }
    sources_.clear();
    composition_.layers.clear();
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
        const WindowPicture& picture = pictures_[i];
        // Picture i belongs to shown window i; one without an image is left out of both lists,
        // which keeps them in step.
        if (!picture.image) continue;
        sources_.push_back(CompositeSource{picture.image, picture.frame, picture.isOpaque});
        composition_.layers.push_back({shown_[i].frame, picture.frame, picture.version, picture.isOpaque});
    }
    std::optional<CompositeSource> cursor;
    if (configuration_.showsCursor) cursor = cursor_->source();
    // A cursor outside the visible area leaves the description, so moving it there causes no new
    // frames.
    if (cursor && !cursor->frame.intersects(visibleArea)) cursor.reset();
    composition_.cursor.reset();
    if (cursor) composition_.cursor = X11Composition::Layer{0, cursor->frame, cursor_->shapeVersion(), false};
    composition_.area = area;
    composition_.width = std::max(configuration_.width, 1);
    composition_.height = std::max(configuration_.height, 1);
    composition_.generation = generation_;
    // Nothing visible changed, so no frame goes out; the idle repeat covers the silence.
    if (lastComposition_ == composition_ && lastImage_) return;

    // A buffer is drawn only where the picture it holds differs from the new one.
    pool_.setCapacity(std::size_t(std::max(configuration_.queueDepth, 1)) + 3);
    X11FramePool::Buffer buffer = pool_.take(composition_.width, composition_.height);
    // A buffer from the pool may hold an older picture than the last frame, so it is compared with
    // its own contents. Without a known difference it is drawn whole.
    const auto changes = buffer.shows ? changedAreas(*buffer.shows, composition_) : std::nullopt;
    const bool preservesAspect = configuration_.preservesAspectRatio.value_or(false);
    compositeInto(*buffer.image, sources_, area, configuration_.backgroundColor, preservesAspect,
                  cursor ? &*cursor : nullptr, changes ? &*changes : nullptr);
    // Must come before publish(), after which the image is shared and may not be altered.
    noteChangesSinceLastFrame(*buffer.image, area, preservesAspect);
    SharedImage image = pool_.publish(std::move(buffer), composition_);
    // When the frame is refused, lastImage_ and lastComposition_ keep describing the last accepted
    // one, so the next frame's changes are still counted from it.
    if (!deliver(image, FrameStatus::complete)) {
        hasChange_ = true;
        return;
    }
    lastImage_ = std::move(image);
    lastComposition_ = composition_;
}

// Tells receivers what differs from the last accepted frame. A previous serial of 0 means no
// usable predecessor, and since real serials start at 1 it matches no frame.
void X11CaptureSession::noteChangesSinceLastFrame(Image& image, const Rect& area, bool preservesAspect) {
    // Numbered across every stream of the process, so a frame is never taken for another's successor.
    static std::atomic<std::uint64_t> lastSerial{0};
    image.serial = ++lastSerial;
    // The buffer may have been used before, so its old values are cleared before the early
    // returns.
    image.previousSerial = 0;
    image.changedSincePrevious.clear();
    if (!lastImage_ || !lastComposition_) return;
    const auto since = changedAreas(*lastComposition_, composition_);
    if (!since) return;
    image.previousSerial = lastImage_->serial;
    // The areas are turned from capture space into pixels of the frame, under the same aspect rule
    // as the drawing.
    image.changedSincePrevious = destinationAreas(*since, area, image.width, image.height, preservesAspect);
}

// An early test that saves reading and drawing. deliver() tests again, because settings, a stop or
// the count can change in between.
bool X11CaptureSession::canDeliver() {
    std::lock_guard lock(shared_->mutex);
    const int depth = std::max(shared_->configuration.queueDepth, 1);
    return shared_->isDelivering && generation_ == shared_->generation && shared_->framesInFlight < depth;
}

// Queues the image for the outputs, or returns false when delivery is off, the settings are newer
// than the picture, or too many frames are in flight.
bool X11CaptureSession::deliver(SharedImage image, FrameStatus status) {
    // Set even when the frame is refused, so an idle repeat is tried again only after another full
    // interval.
    lastDeliveryAt_ = Clock::now();
    std::lock_guard lock(shared_->mutex);
    const int depth = std::max(shared_->configuration.queueDepth, 1);
    if (!shared_->isDelivering || generation_ != shared_->generation || shared_->framesInFlight >= depth) return false;
    const SampleBuffer buffer(std::move(image), std::int64_t(status), true);
    for (const auto& target : shared_->outputs) {
        if (!target.queue) continue;
        // Counted per output: with depth 3 and two outputs, two frames bring the count to 4, and
        // the next is refused until it falls below 3.
        ++shared_->framesInFlight;
        // The job holds the shared state and copies, not this session, so it may run after the
        // session is gone.
        target.queue->async([shared = shared_, output = target.output, buffer, generation = generation_] {
            std::lock_guard lock(shared->mutex);
            // Lowered before the early return, or outdated frames would use up the depth for good.
            --shared->framesInFlight;
            // Settings may have changed while the job waited, and a frame made under the old ones
            // is dropped. The lock stays held through the callback, so whoever needs this mutex
            // waits for it.
            if (!shared->isDelivering || generation != shared->generation || !shared->stream) return;
            if (auto o = output.lock()) o->didOutputSampleBuffer(*shared->stream, buffer, StreamOutputType::screen);
        });
    }
    return true;
}

}  // namespace qm::x11

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/CaptureStream.h"
#include "Platform/Compositor.h"
#include "Platform/X11/X11Composition.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11CursorSource.h"
#include "Platform/X11/X11FramePool.h"
#include "Platform/X11/X11InnerWindows.h"
#include "Platform/X11/X11Monitors.h"
#include "Platform/X11/X11Redirections.h"
#include "Platform/X11/X11StreamShared.h"
#include "Platform/X11/X11UnpaintedWindows.h"
#include "Platform/X11/X11VacatedAreas.h"
#include "Platform/X11/X11WindowContents.h"
#include "Platform/X11/X11WindowOwners.h"
#include "Platform/X11/X11WindowShapes.h"
#include "Platform/X11/X11WindowTree.h"

namespace qm::x11 {

// The capture thread's work for one stream: its own connection, every other program's top-level
// window redirected for the whole session, Damage for changes, and a frame composited from the permitted windows
// whenever something changed and the frame interval allows.
class X11CaptureSession {
public:
    using Clock = std::chrono::steady_clock;

    X11CaptureSession(std::string displayName, std::shared_ptr<X11StreamShared> shared);
    ~X11CaptureSession();
    X11CaptureSession(const X11CaptureSession&) = delete;
    X11CaptureSession& operator=(const X11CaptureSession&) = delete;

    // Capture thread. Sets up, tells `started` the outcome, then captures until a stop is asked
    // or the display goes; `failed` hears why the display went.
    void run(const std::function<void(Status)>& started, const std::function<void(const Error&)>& failed);
    // Any thread: ends a wait early so a stop or an update is seen at once.
    void wake();

private:
    Status setUp();
    void waitForWork(Clock::time_point deadline);
    void handleEvents();
    void handleEvent(const xcb_generic_event_t& event);
    // A structure event about the children of a window inside a top-level; false for the root's.
    bool handleInnerEvent(std::uint8_t type, const xcb_generic_event_t& event);
    void readWindows();
    // Chooses the windows to show and reads their pictures; false when no frame can be made now.
    bool readShownPictures(const Rect& visibleArea);
    bool takeSettings();
    std::optional<Error> checkDisplay();
    void composeFrame();
    // Numbers the frame and says where it differs from the last one delivered.
    void noteChangesSinceLastFrame(Image& image, const Rect& area, bool preservesAspect);
    // False when a frame would not be taken now: too many in flight, or the settings moved on.
    bool canDeliver();
    bool deliver(SharedImage image, FrameStatus status);
    Rect captureArea() const;

    std::string displayName_;
    std::shared_ptr<X11StreamShared> shared_;
    int wakeFd_ = -1;

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Redirections> redirections_;
    std::unique_ptr<X11WindowContents> contents_;
    std::unique_ptr<X11WindowOwners> owners_;
    std::unique_ptr<X11InnerWindows> inner_;
    std::unique_ptr<X11VacatedAreas> vacated_;
    std::unique_ptr<X11UnpaintedWindows> unpainted_;
    std::unique_ptr<X11WindowShapes> shapes_;
    std::unique_ptr<X11CursorSource> cursor_;

    // Settings as last taken from the shared state.
    std::optional<ContentFilter> filter_;
    StreamConfiguration configuration_;
    std::uint64_t generation_ = 0;
    std::optional<Rect> displayFrame_;

    X11WindowTree tree_;
    bool isTreeStale_ = true;
    bool hasChange_ = true;
    bool areMonitorsStale_ = false;
    std::vector<xcb_window_t> shownFrames_;
    std::vector<xcb_window_t> frames_;  // every top-level of the tree
    // Something changed inside a shown window since its windows were read.
    bool hasShownChanged_ = false;
    std::vector<WindowPicture> pictures_;
    // What the last frame was made of; an equal composition makes no new frame.
    std::optional<X11Composition> lastComposition_;
    X11FramePool pool_{0};
    // Kept between frames so a frame allocates nothing new.
    std::vector<X11TopLevel> shown_;
    std::vector<CompositeSource> sources_;
    X11Composition composition_;
    SharedImage lastImage_;
    Clock::time_point lastFrameAt_{};
    Clock::time_point lastDeliveryAt_{};
    Clock::time_point lastMonitorCheckAt_{};
    Clock::time_point firstFramesWait_{};
};

}  // namespace qm::x11

/*
 * Sets up one window according to its kind and keeps it in place afterwards. windowWillAppear
 * gives a first frame and posts attachToWindow, which configures the window, subscribes to its
 * events and registers it; update() runs that again when the inputs change. Every placement of the
 * Output window goes through applyOutputWindowFrame, whether it comes from a configuration, a
 * screen change, a repark or the end of a user's drag. A flag raised around the coordinator's own
 * changes keeps the event handlers from taking them for moves by the user or another program. The
 * chosen screen is held both here and in the registry, and the registry's value wins.
 */
#include "Windows/WindowConfigurationCoordinator.h"

#include <algorithm>
#include <cmath>

#include "Services/WindowRegistry.h"
#include "Windows/ScreenHelpers.h"

namespace qm {

namespace {

const char* titleFor(ManagedWindowKind kind) {
    switch (kind) {
    case ManagedWindowKind::simpleControl:
        return "Quillomere";
    case ManagedWindowKind::output:
        return "Quillomere Output";
    case ManagedWindowKind::preview:
        return "Quillomere Preview";
    }
    return "";
}

}  // namespace

// The object has to be owned by a shared_ptr from the start: the posted tasks and event handlers
// hold weak_from_this(), which is empty for an object without such an owner, and they would then
// silently do nothing.
std::shared_ptr<WindowConfigurationCoordinator> WindowConfigurationCoordinator::create(
    ManagedWindowKind kind, std::shared_ptr<WindowRegistry> registry, Platform platform) {
    return std::shared_ptr<WindowConfigurationCoordinator>(
        new WindowConfigurationCoordinator(kind, std::move(registry), std::move(platform)));
}

WindowConfigurationCoordinator::WindowConfigurationCoordinator(ManagedWindowKind kind,
                                                               std::shared_ptr<WindowRegistry> registry,
                                                               Platform platform)
    : kind_(kind), registry_(std::move(registry)), platform_(std::move(platform)) {}

WindowConfigurationCoordinator::~WindowConfigurationCoordinator() {
    removeManualOutputMoveMouseUpMonitor();
    pendingManualScreenRecenter_.cancel();
    pendingRepark_.cancel();
    pendingScreensChange_.cancel();
}

void WindowConfigurationCoordinator::windowWillAppear(const std::shared_ptr<ManagedWindow>& window) {
    if (!window) return;
    window_ = window;
    if (kind_ == ManagedWindowKind::simpleControl) applyInitialSimpleWindowFrame(*window);
    // The Output window is mapped where it belongs, parked from the start, never on screen first.
    if (kind_ == ManagedWindowKind::output) {
        // applyOutputWindowFrame dereferences inputs_, so defaults stand in when no update() has
        // come yet.
        if (!inputs_) inputs_ = WindowConfigurationInputs{};
        lockOutputScreenIfNeeded(*window);
        applyOutputWindowFrame(*window, false);
    }
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    // The rest of the setup waits for a later turn of the loop. Both the coordinator and the
    // window are held weakly until then, so either may go away first and the task ends quietly.
    platform_.loop->post([weak] {
        if (auto self = weak.lock()) self->attachToWindow();
    });
}

void WindowConfigurationCoordinator::update(const WindowConfigurationInputs& inputs) {
    inputs_ = inputs;
    // Before the first attach the inputs are only kept; after it, only a change configures again.
    if (!lastConfiguredInputs_ || *lastConfiguredInputs_ == inputs) return;
    attachToWindow();
}

// Runs once per configuration. Subscribing and the first presentation guard themselves against
// repetition, while the level, size limits and frame are worked out again each time.
void WindowConfigurationCoordinator::attachToWindow() {
    auto window = window_.lock();
    if (!window) return;
    if (!inputs_) inputs_ = WindowConfigurationInputs{};
    lastConfiguredInputs_ = inputs_;
    ++configurationCount_;
    // A new configuration restores the full number of repark attempts.
    reparksInARow_ = 0;
    // Configuring comes before subscribing, so on the first attach the handlers are not yet there
    // to react to these changes. The first presentation comes last, after the window has been
    // registered.
    configureWindow(*window);
    becomeDelegate(window);
    registry_->registerWindow(window, kind_);
    if (kind_ == ManagedWindowKind::simpleControl && !hasPerformedInitialPresentation_) {
        performInitialSimpleWindowPresentation(*window);
        hasPerformedInitialPresentation_ = true;
    }
}

void WindowConfigurationCoordinator::becomeDelegate(const std::shared_ptr<ManagedWindow>& window) {
    // Later attaches find the subscriptions in place and return, so an event does not run its
    // handler twice.
    if (!delegateSubscriptions_.empty()) return;
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    window->setCloseHandler([weak] {
        auto self = weak.lock();
        // With the coordinator gone nobody is left to hide the window instead, so the close is
        // allowed.
        return self ? self->windowShouldClose() : true;
    });
    auto on = [&](ManagedWindowEvent event, void (WindowConfigurationCoordinator::*handler)()) {
        delegateSubscriptions_.push_back(window->subscribe(event, [weak, handler] {
            if (auto self = weak.lock()) ((*self).*handler)();
        }));
    };
    on(ManagedWindowEvent::willMove, &WindowConfigurationCoordinator::windowWillMove);
    on(ManagedWindowEvent::didMove, &WindowConfigurationCoordinator::windowDidMove);
    on(ManagedWindowEvent::didChangeScreen, &WindowConfigurationCoordinator::windowDidChangeScreen);
    on(ManagedWindowEvent::didResize, &WindowConfigurationCoordinator::windowDidResize);
}

void WindowConfigurationCoordinator::configureWindow(ManagedWindow& window) {
    window.setMovableByBackground(true);
    window.setTitle(titleFor(kind_));
    switch (kind_) {
    case ManagedWindowKind::simpleControl: {
        const auto level = inputs_->isAlwaysOnTop ? WindowLevel::floating : WindowLevel::normal;
        if (window.level() != level) window.setLevel(level);
        applySimpleWindowSizeConstraints(window);
        applyPreferredSimpleWindowHeight(window);
        break;
    }
    case ManagedWindowKind::output:
        if (window.level() != WindowLevel::normal) window.setLevel(WindowLevel::normal);
        lockOutputScreenIfNeeded(window);
        applyOutputWindowFrame(window, false);
        break;
    case ManagedWindowKind::preview:
        break;
    }
}

// Outside termination a close request only hides the window through the registry and is refused,
// so the same window can be shown again. During termination it must be accepted.
bool WindowConfigurationCoordinator::windowShouldClose() {
    if (platform_.isTerminating && platform_.isTerminating()) return true;
    registry_->hide(kind_);
    return false;
}

// --- The control window -------------------------------------------------------------------------

double WindowConfigurationCoordinator::simpleHeight() const {
    return inputs_ && inputs_->preferredSimpleWindowHeight ? *inputs_->preferredSimpleWindowHeight
                                                           : kControlHeight;
}

ScreenRect WindowConfigurationCoordinator::simpleVisibleArea(const ManagedWindow& window) const {
    // Falls back from the window's own screen to the first one listed, then to the window's frame,
    // so callers always get a rectangle to place it in.
    if (auto screen = window.screen()) return screen->visibleFrame;
    if (platform_.screens) {
        const auto all = platform_.screens->screens();
        if (!all.empty()) return all.front().visibleFrame;
    }
    return window.frame();
}

void WindowConfigurationCoordinator::applyInitialSimpleWindowFrame(ManagedWindow& window) {
    if (hasPerformedInitialPresentation_) return;
    const ScreenRect area = simpleVisibleArea(window);
    const double h = simpleHeight();
    // Centred horizontally, with the offset measured up from the area's bottom edge. If the
    // control width were 400, an area 1920 wide starting at 0 would give x = 960 - 200 = 760.
    window.setFrame(ScreenRect{area.x + area.width / 2 - kControlWidth / 2, area.y + kControlBottomOffset,
                               kControlWidth, h},
                    false);
}

void WindowConfigurationCoordinator::performInitialSimpleWindowPresentation(ManagedWindow& window) {
    // The frame is worked out again because the window's screen may have changed since
    // windowWillAppear, this call having been posted.
    const ScreenRect area = simpleVisibleArea(window);
    const double h = simpleHeight();
    window.setFrame(ScreenRect{area.x + area.width / 2 - kControlWidth / 2, area.y + kControlBottomOffset,
                               kControlWidth, h},
                    false);
    std::optional<ScreenInfo> screen;
    if (platform_.screens) screen = screenWithLargestVisibleOverlap(*platform_.screens, window.frame());
    if (!screen) screen = window.screen();
    // Recorded only while the registry has none. The Output window later takes this screen as its
    // first choice in lockOutputScreenIfNeeded, and as a fallback when its locked display is
    // missing.
    if (!registry_->initialControlScreenID().get()) registry_->initialControlScreenID() = displayID(screen);
    if (platform_.activator) platform_.activator->activateIgnoringOtherApps();
    window.makeKeyAndOrderFront();
    window.orderFrontRegardless();
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    // The preview is switched on through the registry after a delay, once the control window has
    // been ordered to the front.
    platform_.loop->postAfter(kPreviewDelay, [weak] {
        if (auto self = weak.lock()) self->registry_->isPreviewVisible() = true;
    });
}

void WindowConfigurationCoordinator::applySimpleWindowSizeConstraints(ManagedWindow& window) {
    const double h = simpleHeight();
    // Equal minimum and maximum fix the size. Before the first presentation only these limits are
    // set, since the presentation sets the frame itself.
    window.setSizeLimits(Size{kControlWidth, h}, Size{kControlWidth, h});
    if (!hasPerformedInitialPresentation_) return;
    const ScreenRect f = window.frame();
    // Differences of up to 1 are tolerated, so a rounded size does not cause another frame change.
    // With y up, keeping the top edge means moving y: a frame at y = 100 and 300 high has its top
    // at 400, so a height of 340 puts y at 60.
    if (std::abs(f.width - kControlWidth) > 1 || std::abs(f.height - h) > 1) {
        // The horizontal centre and the top edge stay.
        window.setFrame(ScreenRect{f.x + f.width / 2 - kControlWidth / 2, f.maxY() - h, kControlWidth, h}, false);
    }
}

void WindowConfigurationCoordinator::applyPreferredSimpleWindowHeight(ManagedWindow& window) {
    if (!inputs_->preferredSimpleWindowHeight) return;
    const double h = std::max(*inputs_->preferredSimpleWindowHeight, kControlHeight);
    window.setSizeLimits(Size{kControlWidth, h}, Size{kControlWidth, h});
    // The first presentation will use the preferred height, so it is only remembered here; the
    // same height arriving again later then changes nothing.
    if (!hasPerformedInitialPresentation_) {
        lastAppliedSimpleWindowHeight_ = h;
        return;
    }
    if (lastAppliedSimpleWindowHeight_ == h) return;
    lastAppliedSimpleWindowHeight_ = h;
    const ScreenRect f = window.frame();
    if (std::abs(f.height - h) > 1) window.setFrame(ScreenRect{f.x, f.maxY() - h, kControlWidth, h}, true);
}

// --- The Output window --------------------------------------------------------------------------

void WindowConfigurationCoordinator::lockOutputScreenIfNeeded(ManagedWindow& window) {
    // Chooses a screen only while neither copy of the lock is set. If no display number can be
    // found, both stay empty and the next call tries again.
    if (registry_->outputScreenLockID().get() || lockedOutputScreenID_) return;
    std::optional<std::uint32_t> id = registry_->initialControlScreenID().get();
    if (!id) {
        std::optional<ScreenInfo> screen;
        if (platform_.screens) screen = screenWithLargestVisibleOverlap(*platform_.screens, window.frame());
        if (!screen) screen = window.screen();
        id = displayID(screen);
    }
    lockedOutputScreenID_ = id;
    if (!registry_->outputScreenLockID().get()) registry_->outputScreenLockID() = id;
}

std::optional<ScreenInfo> WindowConfigurationCoordinator::resolveOutputTargetScreen(ManagedWindow& window) {
    // The registry's lock replaces the local copy on each call. When its display is missing, the
    // fallbacks below change the local copy alone, so the registry's choice applies again once
    // that display is back.
    if (auto lock = registry_->outputScreenLockID().get()) lockedOutputScreenID_ = lock;
    if (lockedOutputScreenID_ && platform_.screens) {
        if (auto screen = screenForDisplayID(*platform_.screens, *lockedOutputScreenID_)) return screen;
    }
    if (auto initial = registry_->initialControlScreenID().get(); initial && platform_.screens) {
        if (auto screen = screenForDisplayID(*platform_.screens, *initial)) {
            lockedOutputScreenID_ = initial;
            return screen;
        }
    }
    std::optional<ScreenInfo> screen = window.screen();
    if (!screen && platform_.screens) screen = screenWithLargestVisibleOverlap(*platform_.screens, window.frame());
    lockedOutputScreenID_ = displayID(screen);
    return screen;
}

void WindowConfigurationCoordinator::markProgrammaticChange() {
    isApplyingProgrammaticOutputFrameChange_ = true;
    // The flag stays up until a later turn of the loop, to cover events that arrive after the
    // call. The serial handles overlapping changes: with changes 1 and 2 pending, the first task
    // sees serial 2 and leaves the flag up, and the second clears it.
    const std::uint64_t serial = ++programmaticChangeSerial_;
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    platform_.loop->post([weak, serial] {
        auto self = weak.lock();
        if (self && self->programmaticChangeSerial_ == serial) self->isApplyingProgrammaticOutputFrameChange_ = false;
    });
}

// Needs inputs_ to be set. Works out size and position first, then touches the frame only if there
// is a reason to. Returns true only when it set a frame that differs from the one before, which is
// what repark counts.
bool WindowConfigurationCoordinator::applyOutputWindowFrame(ManagedWindow& window, bool force) {
    const WindowConfigurationInputs& in = *inputs_;
    const bool hasAspect =
        in.contentAspectRatio && in.contentAspectRatio->width > 0 && in.contentAspectRatio->height > 0;
    if (hasAspect && window.contentAspectRatio() != in.contentAspectRatio) {
        markProgrammaticChange();
        window.setContentAspectRatio(in.contentAspectRatio);
    }

    std::optional<ScreenInfo> target = resolveOutputTargetScreen(window);
    // The area's screen is looked for further than the target, and target itself is left alone: a
    // screen found only by these fallbacks must not count as a screen change below.
    std::optional<ScreenInfo> areaScreen = target;
    if (!areaScreen && platform_.screens)
        areaScreen = screenWithLargestVisibleOverlap(*platform_.screens, window.frame());
    if (!areaScreen) areaScreen = window.screen();
    if (!areaScreen && platform_.screens) {
        const auto all = platform_.screens->screens();
        if (!all.empty()) areaScreen = all.front();
    }
    const ScreenRect current = window.frame();
    // With no screen at all, the window's current frame serves as the area.
    const ScreenRect area = areaScreen ? areaScreen->visibleFrame : current;

    double w = current.width, h = current.height;
    if (hasAspect) {
        const double aw = in.contentAspectRatio->width, ah = in.contentAspectRatio->height;
        // A margin of 4% is left on each side. An area of 1920 x 1080 leaves 1766.4 x 993.6; for a
        // 1920 x 1080 aspect the scale is 0.92 and the window becomes 1766 x 993. Rounding down
        // keeps it inside the margins, and without an aspect the current size stays.
        const double insetWidth = area.width - 2 * (area.width * 0.04);
        const double insetHeight = area.height - 2 * (area.height * 0.04);
        const double scale = std::min(insetWidth / aw, insetHeight / ah);
        w = std::floor(scale * aw);
        h = std::floor(scale * ah);
    }

    const bool isCentered = in.outputPresentation == OutputWindowPresentation::centered;
    const bool tokenChanged =
        isCentered && (!lastAppliedOutputRecenterToken_ || *lastAppliedOutputRecenterToken_ != in.outputRecenterToken);
    bool screenChanged = false;
    // Once the user has dragged the window, lying mostly over another screen is no longer by
    // itself a reason to move it.
    if (!hasManualOutputScreenOverride_ && target && target->displayNumber) {
        std::optional<ScreenInfo> overlapping;
        if (platform_.screens) overlapping = screenWithLargestVisibleOverlap(*platform_.screens, current);
        if (!overlapping) overlapping = window.screen();
        screenChanged = !overlapping || overlapping->displayNumber != target->displayNumber;
    }
    const bool presentationChanged =
        !lastAppliedOutputPresentation_ || *lastAppliedOutputPresentation_ != in.outputPresentation;
    const bool sizeOff = std::abs(current.width - w) > 1 || std::abs(current.height - h) > 1;

    double x, y;
    bool act;
    if (isCentered) {
        x = area.x + area.width / 2 - w / 2;
        y = area.y + area.height / 2 - h / 2;
        // A position that is merely off centre is not a reason to act, unlike in the docked case.
        // That is why performManualScreenRecenter has to pass force.
        act = force || tokenChanged || screenChanged || presentationChanged || sizeOff;
        // The inner max decides when the window is wider than the area: with an area from 0 to
        // 1000 and a width of 1200, x goes from -100 to 0 and the upper bound is 0 too, so the
        // left edge stays at the area's edge.
        x = std::min(std::max(area.minX(), x), std::max(area.minX(), area.maxX() - w));
        y = std::min(std::max(area.minY(), y), std::max(area.minY(), area.maxY() - h));
    } else {
        // Parked just beyond the visible frame's bottom-right corner; when another display lies
        // there, beyond the bottom-right corner of all of them, where no display shows it.
        x = area.maxX();
        // Y grows upwards, so this puts the window's top edge level with the bottom of the visible
        // frame.
        y = area.minY() - h;
        if (platform_.screens) {
            const auto all = platform_.screens->screens();
            const ScreenRect parked{x, y, w, h};
            // The comparisons are strict, so a screen that only touches the parked rectangle's
            // edge does not count as showing it.
            const bool isSeen = std::any_of(all.begin(), all.end(), [&](const ScreenInfo& screen) {
                const ScreenRect& f = screen.frame;
                return f.minX() < parked.maxX() && parked.minX() < f.maxX() && f.minY() < parked.maxY() &&
                       parked.minY() < f.maxY();
            });
            if (isSeen) {
                // Take a 1766 x 993 window whose target fills (0, 0) to (1920, 1080), parked at
                // (1920, -993). A second 1920 x 1080 screen at (1920, -500) overlaps it, so x
                // becomes 3840 and y becomes -500 - 993 = -1493.
                for (const auto& screen : all) {
                    x = std::max(x, screen.frame.maxX());
                    y = std::min(y, screen.frame.minY() - h);
                }
            }
        }
        // When docked, any deviation in position counts, so a window moved by another program is
        // put back exactly.
        act = force || presentationChanged || screenChanged || sizeOff || current.x != x || current.y != y;
    }
    const ScreenRect frame{x, y, w, h};
    if (act) {
        // Raised before the limits as well as the frame, since either may cause a move or resize
        // event that the handlers must ignore.
        markProgrammaticChange();
        // Not resizable: the size is the fitted one, for a window manager too.
        window.setSizeLimits(Size{w, h}, Size{w, h});
        window.setFrame(frame, false);
    }
    // Remembered even when nothing was moved, so the next call compares with these inputs.
    lastAppliedOutputRecenterToken_ = in.outputRecenterToken;
    lastAppliedOutputPresentation_ = in.outputPresentation;
    return act && frame != current;
}

// Unlike lockOutputScreenIfNeeded, this overwrites both copies of the lock. The registry has to be
// written too, because resolveOutputTargetScreen would otherwise bring the old screen back.
void WindowConfigurationCoordinator::lockToWindowScreen(ManagedWindow& window) {
    std::optional<std::uint32_t> id = displayID(window.screen());
    if (!id && platform_.screens) id = displayID(screenWithLargestVisibleOverlap(*platform_.screens, window.frame()));
    lockedOutputScreenID_ = id;
    registry_->outputScreenLockID() = id;
}

bool WindowConfigurationCoordinator::isUserDraggingWindow() const {
    return kind_ == ManagedWindowKind::output && platform_.mouse &&
           platform_.mouse->isCurrentEventLeftDragOrRelease();
}

void WindowConfigurationCoordinator::windowWillMove() {
    if (kind_ != ManagedWindowKind::output || isApplyingProgrammaticOutputFrameChange_) return;
    isTrackingManualOutputMove_ = true;
    if (window_.expired()) return;
    // The last move event can arrive while the button is still down, so the release is watched
    // separately. One monitor serves the whole drag, however many times this event comes.
    if (!manualOutputMoveMouseUpMonitor_ && platform_.mouse) {
        std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
        manualOutputMoveMouseUpMonitor_ = platform_.mouse->addLeftMouseUpMonitor([weak] {
            if (auto self = weak.lock()) self->handleManualOutputMoveMouseUp();
        });
    }
}

void WindowConfigurationCoordinator::windowDidMove() {
    if (kind_ != ManagedWindowKind::output || isApplyingProgrammaticOutputFrameChange_) return;
    auto window = window_.lock();
    if (!window) return;
    // A current drag or release event also counts as a move by the user, even if no windowWillMove
    // started the tracking. Moves from elsewhere leave a centred window where it is.
    if (!isTrackingManualOutputMove_ && !isUserDraggingWindow()) {
        // Another client (a window manager, a tool) moved the docked window: parked again at once.
        if (inputs_ && inputs_->outputPresentation == OutputWindowPresentation::docked) scheduleRepark();
        return;
    }
    hasManualOutputScreenOverride_ = true;
    lockToWindowScreen(*window);
    // While a button is held the lock keeps following the window from screen to screen. Recentring
    // waits for the release, seen by the mouse-up monitor or by a later move event.
    if (platform_.mouse && platform_.mouse->isAnyButtonPressed()) return;
    isTrackingManualOutputMove_ = false;
    scheduleManualScreenRecenter();
    removeManualOutputMoveMouseUpMonitor();
}

void WindowConfigurationCoordinator::windowDidChangeScreen() {
    if (kind_ != ManagedWindowKind::output || isApplyingProgrammaticOutputFrameChange_) return;
    auto window = window_.lock();
    if (!window) return;
    if (!isTrackingManualOutputMove_ && !isUserDraggingWindow()) return;
    hasManualOutputScreenOverride_ = true;
    lockToWindowScreen(*window);
    if (!platform_.mouse || !platform_.mouse->isAnyButtonPressed()) {
        isTrackingManualOutputMove_ = false;
        removeManualOutputMoveMouseUpMonitor();
    }
    // Scheduled even with a button still down, because performManualScreenRecenter puts itself off
    // until the release.
    scheduleManualScreenRecenter();
}

void WindowConfigurationCoordinator::windowDidResize() {
    if (kind_ != ManagedWindowKind::output || isApplyingProgrammaticOutputFrameChange_) return;
    // Only the coordinator sizes the Output window: a size from elsewhere is undone.
    if (!isTrackingManualOutputMove_) scheduleRepark();
}

void WindowConfigurationCoordinator::scheduleRepark() {
    // Before the first attach there is no configuration to restore. The limit ends a tug-of-war
    // with a program that keeps moving the window back.
    if (!lastConfiguredInputs_ || reparksInARow_ >= kMaxReparks) return;
    // Each new event restarts the delay, so a burst of moves ends in one repark.
    pendingRepark_.cancel();
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    pendingRepark_ = platform_.loop->postAfter(kReparkDelay, [weak] {
        if (auto self = weak.lock()) self->repark();
    });
}

void WindowConfigurationCoordinator::repark() {
    auto window = window_.lock();
    if (!window || !inputs_) return;
    // A window manager that keeps undoing it is left alone after a few tries, until the next
    // configuration.
    if (applyOutputWindowFrame(*window, false))
        ++reparksInARow_;
    else
        reparksInARow_ = 0;
}

void WindowConfigurationCoordinator::screensDidChange() {
    if (!lastConfiguredInputs_) return;
    // Screens come and go in several steps (geometry, then the work area): act once they settle.
    pendingScreensChange_.cancel();
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    pendingScreensChange_ = platform_.loop->postAfter(kReparkDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto window = self->window_.lock();
        if (!window || !self->inputs_) return;
        // Attempts used up under the old screen layout do not count against the new one.
        self->reparksInARow_ = 0;
        if (self->kind_ == ManagedWindowKind::simpleControl) self->keepControlWindowOnItsScreen(*window);
        if (self->kind_ == ManagedWindowKind::output) self->applyOutputWindowFrame(*window, false);
    });
}

void WindowConfigurationCoordinator::keepControlWindowOnItsScreen(ManagedWindow& window) {
    if (!platform_.screens) return;
    const ScreenRect f = window.frame();
    std::optional<ScreenInfo> screen = screenWithLargestVisibleOverlap(*platform_.screens, f);
    // A window that overlaps no visible frame, for instance after its display was unplugged, goes
    // to the first screen.
    if (!screen) {
        const auto all = platform_.screens->screens();
        if (all.empty()) return;
        screen = all.front();
    }
    const ScreenRect area = screen->visibleFrame;
    // Moves the window just far enough to fit, keeping its size: 400 wide at x = 1800 in an area
    // from 0 to 1920 goes to 1520. If it is larger than the area, the lower bound wins and it
    // starts at the area's left or bottom edge.
    const double x = std::max(area.minX(), std::min(f.x, area.maxX() - f.width));
    const double y = std::max(area.minY(), std::min(f.y, area.maxY() - f.height));
    if (x != f.x || y != f.y) window.setFrame(ScreenRect{x, y, f.width, f.height}, false);
}

void WindowConfigurationCoordinator::handleManualOutputMoveMouseUp() {
    auto window = window_.lock();
    if (!window) return;
    if (kind_ != ManagedWindowKind::output) {
        removeManualOutputMoveMouseUpMonitor();
        return;
    }
    // windowDidMove or windowDidChangeScreen may have finished the drag already; then only the
    // monitor is left to remove.
    if (isTrackingManualOutputMove_) {
        hasManualOutputScreenOverride_ = true;
        lockToWindowScreen(*window);
        isTrackingManualOutputMove_ = false;
        scheduleManualScreenRecenter();
    }
    removeManualOutputMoveMouseUpMonitor();
}

void WindowConfigurationCoordinator::scheduleManualScreenRecenter() {
    // A further move replaces the pending recentring, so it runs once, a full delay after the last
    // request.
    pendingManualScreenRecenter_.cancel();
    std::weak_ptr<WindowConfigurationCoordinator> weak = weak_from_this();
    pendingManualScreenRecenter_ = platform_.loop->postAfter(kRecenterDelay, [weak] {
        if (auto self = weak.lock()) self->performManualScreenRecenter();
    });
}

void WindowConfigurationCoordinator::performManualScreenRecenter() {
    auto window = window_.lock();
    if (!window) return;
    // A button pressed again during the delay may mean a new drag, so the window is not pulled
    // away; the check repeats after another delay.
    if (platform_.mouse && platform_.mouse->isAnyButtonPressed()) {
        scheduleManualScreenRecenter();
        return;
    }
    if (!inputs_) inputs_ = WindowConfigurationInputs{};
    applyOutputWindowFrame(*window, true);
}

// Emptying the slot also lets the next windowWillMove install a new monitor.
void WindowConfigurationCoordinator::removeManualOutputMoveMouseUpMonitor() {
    // Ending the subscription from inside its own handler is safe: handlers are copied before running.
    manualOutputMoveMouseUpMonitor_.reset();
}

}  // namespace qm

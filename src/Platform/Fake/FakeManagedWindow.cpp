/*
 * Simulates a window whose state changes reach subscribers synchronously, before the call that
 * caused them returns. setFrame, dragTo and moveBySystem all go through applyFrame, which moves
 * the children, works out the screen and sends the matching events. Subscriptions live in a shared
 * list that notify copies from before it runs any handler.
 */
#include "Platform/Fake/FakeManagedWindow.h"

#include <algorithm>

namespace qm {

namespace {

// Both sides must be positive: for rectangles apart in both directions, two negative lengths would
// multiply to a positive area. Rectangles that only touch give 0.
double overlapArea(const ScreenRect& a, const ScreenRect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return (w > 0 && h > 0) ? w * h : 0;
}

}  // namespace

FakeManagedWindow::FakeManagedWindow(std::uint32_t windowNumber, std::string name, Journal journal)
    : windowNumber_(windowNumber), name_(std::move(name)), journal_(std::move(journal)) {}

void FakeManagedWindow::note(const char* call) {
    if (journal_) journal_->push_back(name_ + ":" + call);
}

void FakeManagedWindow::deminiaturize() {
    note("deminiaturize");
    // The call is journaled even when the window isn't miniaturized, but the event is sent only on
    // a real change.
    if (!isMiniaturized_) return;
    isMiniaturized_ = false;
    notify(ManagedWindowEvent::didDeminiaturize);
}

void FakeManagedWindow::makeKeyAndOrderFront() {
    note("makeKeyAndOrderFront");
    isVisible_ = true;
    isKey_ = true;
}

void FakeManagedWindow::orderFrontRegardless() {
    note("orderFrontRegardless");
    isVisible_ = true;
}

void FakeManagedWindow::orderOut() {
    note("orderOut");
    isVisible_ = false;
    isKey_ = false;
}

// Once screens are given, a frame that overlaps none of them has no screen, and screen_ is not
// consulted. On equal areas the earlier screen wins.
std::optional<ScreenInfo> FakeManagedWindow::screen() const {
    if (!screens_) return screen_;
    std::optional<ScreenInfo> best;
    double bestArea = 0;
    for (const auto& s : screens_->screens()) {
        const double area = overlapArea(s.frame, frame_);
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

void FakeManagedWindow::applyFrame(const ScreenRect& frame) {
    const ScreenRect old = frame_;
    // Must be read before frame_ changes, since screen() computes its answer from the current
    // frame.
    const auto oldScreen = screen();
    frame_ = frame;
    if (old.x != frame.x || old.y != frame.y) {
        // Children shift by the same distance and keep their size: if the parent goes from x 10 to
        // 30, a child at 50 goes to 70. This happens before the parent's didMove, so its handlers
        // see the children already moved. A pure resize leaves them in place.
        for (const auto& weak : children_) {
            if (auto child = weak.lock()) {
                ScreenRect f = child->frame();
                f.x += frame.x - old.x;
                f.y += frame.y - old.y;
                child->setFrame(f, false);
            }
        }
        notify(ManagedWindowEvent::didMove);
    }
    if (old.width != frame.width || old.height != frame.height) notify(ManagedWindowEvent::didResize);
    const auto newScreen = screen();
    // Moving onto or off all screens counts as a change too. Otherwise only the display number
    // matters.
    if (oldScreen.has_value() != newScreen.has_value() ||
        (oldScreen && newScreen && oldScreen->displayNumber != newScreen->displayNumber))
        notify(ManagedWindowEvent::didChangeScreen);
}

void FakeManagedWindow::setFrame(const ScreenRect& frame, bool animate) {
    note("setFrame");
    ++setFrameCount_;
    lastFrameAnimated_ = animate;
    applyFrame(frame);
}

void FakeManagedWindow::setContentAspectRatio(std::optional<Size> ratio) {
    ++setAspectCount_;
    aspect_ = ratio;
}

void FakeManagedWindow::setSizeLimits(Size minimum, Size maximum) {
    minimumSize_ = minimum;
    maximumSize_ = maximum;
}

void FakeManagedWindow::setLevel(WindowLevel level) {
    ++setLevelCount_;
    level_ = level;
}

void FakeManagedWindow::addChildWindow(const std::shared_ptr<ManagedWindow>& child) {
    // Removing first keeps a child from being listed twice, which would shift it twice per move.
    // It also drops children that no longer exist.
    removeChildWindow(child);
    children_.push_back(child);
}

void FakeManagedWindow::removeChildWindow(const std::shared_ptr<ManagedWindow>& child) {
    std::erase_if(children_, [&](const std::weak_ptr<ManagedWindow>& w) {
        auto locked = w.lock();
        return !locked || locked == child;
    });
}

// Bypasses setFrame, so this window's journal, frame count and animation flag stay as they were.
// willMove is sent even if the origin turns out the same.
void FakeManagedWindow::dragTo(double x, double y) {
    notify(ManagedWindowEvent::willMove);
    applyFrame(ScreenRect{x, y, frame_.width, frame_.height});
}

void FakeManagedWindow::moveBySystem(double x, double y) {
    applyFrame(ScreenRect{x, y, frame_.width, frame_.height});
}

void FakeManagedWindow::changeWindowNumber(std::uint32_t windowNumber) {
    windowNumber_ = windowNumber;
    notify(ManagedWindowEvent::didChangeWindowNumber);
}

void FakeManagedWindow::miniaturize() {
    if (isMiniaturized_) return;
    isMiniaturized_ = true;
    isKey_ = false;
    notify(ManagedWindowEvent::didMiniaturize);
}

void FakeManagedWindow::close() {
    // Sent before the flags change, so handlers still see the window's state from before closing.
    notify(ManagedWindowEvent::willClose);
    isVisible_ = false;
    isKey_ = false;
}

bool FakeManagedWindow::requestClose() {
    // Without a handler the request is granted. close() itself never asks.
    if (closeHandler_ && !closeHandler_()) return false;
    close();
    return true;
}

Subscription FakeManagedWindow::subscribe(ManagedWindowEvent event, std::function<void()> handler) {
    // Numbers aren't reused, so ending one subscription can't remove another's entry, whatever its
    // position in the list.
    const auto id = observers_->nextId++;
    observers_->list.push_back(Observer{id, event, std::move(handler)});
    std::weak_ptr<Observers> weak = observers_;
    return Subscription([weak, id] {
        if (auto observers = weak.lock())
            std::erase_if(observers->list, [id](const Observer& o) { return o.id == id; });
    });
}

std::size_t FakeManagedWindow::observerCount(ManagedWindowEvent event) const {
    return static_cast<std::size_t>(std::count_if(observers_->list.begin(), observers_->list.end(),
                                                  [event](const Observer& o) { return o.event == event; }));
}

void FakeManagedWindow::notify(ManagedWindowEvent event) {
    // Handlers may subscribe or end subscriptions, which changes the list, so the matching ones
    // are copied first. A handler removed during the round still runs in it; one added waits for
    // the next event.
    std::vector<std::function<void()>> handlers;
    for (const auto& o : observers_->list)
        if (o.event == event) handlers.push_back(o.handler);
    for (const auto& handler : handlers) handler();
}

}  // namespace qm

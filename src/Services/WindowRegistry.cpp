/*
 * Keeps at most one record per window kind, holding the window weakly, and derives two published
 * sets from the records: the window numbers and the kinds now visible. Registering subscribes to
 * the window's events; their handlers post to the run loop, and the posted work returns to
 * unregister or to one of the two refreshes, which rebuild their set from scratch. The Output
 * window is treated apart: its shared presentation value, centered or docked, tells whether it
 * counts as showing, while other windows are ordered in and out.
 */
#include "Services/WindowRegistry.h"

namespace qm {

std::shared_ptr<WindowRegistry> WindowRegistry::create(RunLoop& loop,
                                                       std::shared_ptr<ApplicationActivator> activator) {
    return std::shared_ptr<WindowRegistry>(new WindowRegistry(loop, std::move(activator)));
}

WindowRegistry::WindowRegistry(RunLoop& loop, std::shared_ptr<ApplicationActivator> activator)
    : loop_(&loop),
      activator_(std::move(activator)),
      windowNumbers_(loop, {}),
      visibleKinds_(loop, {}),
      preferredControlKind_(loop, ManagedWindowKind::simpleControl),
      initialControlScreenID_(loop, std::nullopt),
      outputScreenLockID_(loop, std::nullopt),
      outputPresentation_(loop, OutputWindowPresentation::docked),
      isPreviewVisible_(loop, false) {}

void WindowRegistry::registerWindow(const std::shared_ptr<ManagedWindow>& window, ManagedWindowKind kind) {
    if (!window) return;
    // An expired record locks to null and so never equals the window given, which then gets a
    // fresh record and fresh subscriptions.
    if (auto it = records_.find(kind); it != records_.end() && it->second.window.lock() == window) {
        refreshWindowNumbers();
        refreshVisibility();
        return;
    }
    // Replacing the record ends the earlier window's registrations.
    Record record;
    // Guards against a late close. If window 1 closes and its replacement is registered as serial
    // 2 before the posted turn runs, unregister(kind, 1) finds serial 2 and leaves the new record
    // alone.
    record.serial = nextSerial_++;
    record.window = window;
    // The handlers hold the registry weakly, so neither a subscription nor a posted turn keeps it
    // alive, and a turn that runs after its end does nothing.
    std::weak_ptr<WindowRegistry> weak = weak_from_this();
    RunLoop* loop = loop_;
    const std::uint64_t serial = record.serial;
    // Each handler defers its work to a later turn, as window notifications are handled elsewhere.
    record.registrations.push_back(
        window->subscribe(ManagedWindowEvent::willClose, [weak, loop, kind, serial] {
            loop->post([weak, kind, serial] {
                if (auto self = weak.lock()) self->unregister(kind, serial);
            });
        }));
    for (auto event : {ManagedWindowEvent::didMiniaturize, ManagedWindowEvent::didDeminiaturize}) {
        record.registrations.push_back(window->subscribe(event, [weak, loop] {
            loop->post([weak] {
                if (auto self = weak.lock()) self->refreshVisibility();
            });
        }));
    }
    // The system can recreate a window under a new number; the set of numbers must follow it.
    record.registrations.push_back(window->subscribe(ManagedWindowEvent::didChangeWindowNumber, [weak, loop] {
        loop->post([weak] {
            if (auto self = weak.lock()) self->refreshWindowNumbers();
        });
    }));
    // The record must be stored before the refreshes, since both read records_.
    records_[kind] = std::move(record);
    refreshWindowNumbers();
    refreshVisibility();
}

void WindowRegistry::unregister(ManagedWindowKind kind, std::uint64_t serial) {
    auto it = records_.find(kind);
    if (it == records_.end() || it->second.serial != serial) return;
    records_.erase(it);
    refreshWindowNumbers();
    refreshVisibility();
}

std::shared_ptr<ManagedWindow> WindowRegistry::liveWindow(ManagedWindowKind kind) const {
    auto it = records_.find(kind);
    return it == records_.end() ? nullptr : it->second.window.lock();
}

bool WindowRegistry::hasWindow(ManagedWindowKind kind) const { return liveWindow(kind) != nullptr; }

std::shared_ptr<ManagedWindow> WindowRegistry::window(ManagedWindowKind kind) const {
    return liveWindow(kind);
}

// A window that is gone adds no number, even while its record still waits to be removed.
void WindowRegistry::refreshWindowNumbers() {
    std::set<std::uint32_t> numbers;
    for (const auto& [kind, record] : records_) {
        if (auto window = record.window.lock()) numbers.insert(window->windowNumber());
    }
    windowNumbers_ = std::move(numbers);
}

// A docked Output window still counts here while it is on screen and not miniaturized; isShowing
// draws the finer distinction.
void WindowRegistry::refreshVisibility() {
    std::set<ManagedWindowKind> kinds;
    for (const auto& [kind, record] : records_) {
        auto window = record.window.lock();
        if (window && window->isVisible() && !window->isMiniaturized()) kinds.insert(kind);
    }
    visibleKinds_ = std::move(kinds);
}

void WindowRegistry::show(ManagedWindowKind kind, bool activate) {
    auto window = liveWindow(kind);
    if (!window) return;
    if (window->isMiniaturized()) window->deminiaturize();
    if (activate && activator_) activator_->activateIgnoringOtherApps();
    if (kind == ManagedWindowKind::output) outputPresentation_ = OutputWindowPresentation::centered;
    window->makeKeyAndOrderFront();
    window->orderFrontRegardless();
    refreshVisibility();
}

void WindowRegistry::hide(ManagedWindowKind kind) {
    auto window = liveWindow(kind);
    if (!window) return;
    // Docking changes only the published presentation and leaves the window itself untouched.
    if (kind == ManagedWindowKind::output) {
        outputPresentation_ = OutputWindowPresentation::docked;
    } else {
        window->orderOut();
    }
    refreshVisibility();
}

// Other kinds answer from the set of the last refresh. The Output window is asked directly and
// must also be centered, so it can be in visibleKinds and still not be showing.
bool WindowRegistry::isShowing(ManagedWindowKind kind) const {
    if (kind != ManagedWindowKind::output) return visibleKinds_.get().contains(kind);
    auto window = liveWindow(kind);
    return window && window->isVisible() && !window->isMiniaturized() &&
           outputPresentation_.get() == OutputWindowPresentation::centered;
}

}  // namespace qm

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "Platform/ApplicationActivator.h"
#include "Platform/ManagedWindow.h"
#include "Runtime/Published.h"
#include "Runtime/Subscription.h"
#include "Services/ManagedWindowKind.h"
#include "Services/OutputWindowPresentation.h"

namespace qm {

// Records the control window and the Output window by kind, without keeping either alive, and holds
// the window state that several parts share. Main thread only.
class WindowRegistry : public std::enable_shared_from_this<WindowRegistry> {
  public:
    static std::shared_ptr<WindowRegistry> create(RunLoop& loop,
                                                  std::shared_ptr<ApplicationActivator> activator);
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Registering the recorded window again only refreshes; another window replaces the record.
    void registerWindow(const std::shared_ptr<ManagedWindow>& window, ManagedWindowKind kind);
    bool hasWindow(ManagedWindowKind kind) const;
    // The recorded window of the kind while it exists.
    std::shared_ptr<ManagedWindow> window(ManagedWindowKind kind) const;
    void show(ManagedWindowKind kind, bool activate);
    // The Output window is only docked, never ordered out.
    void hide(ManagedWindowKind kind);
    bool isShowing(ManagedWindowKind kind) const;

    // Assigned by the registry alone.
    const Published<std::set<std::uint32_t>>& windowNumbers() const { return windowNumbers_; }
    const Published<std::set<ManagedWindowKind>>& visibleKinds() const { return visibleKinds_; }
    const Published<ManagedWindowKind>& preferredControlKind() const { return preferredControlKind_; }
    const Published<OutputWindowPresentation>& outputPresentation() const { return outputPresentation_; }
    // Written by the window configuration bridge and the control window's root.
    Published<std::optional<std::uint32_t>>& initialControlScreenID() { return initialControlScreenID_; }
    const Published<std::optional<std::uint32_t>>& initialControlScreenID() const {
        return initialControlScreenID_;
    }
    Published<std::optional<std::uint32_t>>& outputScreenLockID() { return outputScreenLockID_; }
    const Published<std::optional<std::uint32_t>>& outputScreenLockID() const { return outputScreenLockID_; }
    Published<bool>& isPreviewVisible() { return isPreviewVisible_; }
    const Published<bool>& isPreviewVisible() const { return isPreviewVisible_; }

  private:
    struct Record {
        std::uint64_t serial = 0;  // tells a record apart from a later one of the same kind
        std::weak_ptr<ManagedWindow> window;
        SubscriptionBag registrations;
    };

    WindowRegistry(RunLoop& loop, std::shared_ptr<ApplicationActivator> activator);
    std::shared_ptr<ManagedWindow> liveWindow(ManagedWindowKind kind) const;
    // Drops the record only while it is still the one that was made under this serial.
    void unregister(ManagedWindowKind kind, std::uint64_t serial);
    void refreshWindowNumbers();
    void refreshVisibility();

    RunLoop* loop_;
    std::shared_ptr<ApplicationActivator> activator_;
    Published<std::set<std::uint32_t>> windowNumbers_;
    Published<std::set<ManagedWindowKind>> visibleKinds_;
    Published<ManagedWindowKind> preferredControlKind_;
    Published<std::optional<std::uint32_t>> initialControlScreenID_;
    Published<std::optional<std::uint32_t>> outputScreenLockID_;
    Published<OutputWindowPresentation> outputPresentation_;
    Published<bool> isPreviewVisible_;
    std::map<ManagedWindowKind, Record> records_;
    std::uint64_t nextSerial_ = 1;
};

}  // namespace qm

#pragma once

// A view over published state writes that state into its existing widgets in one sync() that runs at
// most once per turn of the event loop, on the turn after the first change: never synchronously inside
// a widget's own signal (a rebuild from inside clicked() would delete the emitting widget), and once
// for a burst of changes (a catalog publishes several values at once).
//
// Use:
//   sync_ = new CoalescedSync(this, [this] { sync(); });
//   sync_->watch(viewModel->policy());          // any Published<T>, read-only views included
//   sync_->watch(registry->isPreviewVisible());
//   sync_->syncNow();                            // the first fill, before the view shows
// Watching subscribes through the core's run loop; the subscriptions end with this object.
// In sync(), write values under a QSignalBlocker and react only to user signals.

#include <QObject>
#include <functional>

#include "Runtime/Published.h"
#include "Runtime/Subscription.h"

namespace qm {

class CoalescedSync : public QObject {
    Q_OBJECT

  public:
    CoalescedSync(QObject* owner, std::function<void()> sync);

    template <class T>
    void watch(const Published<T>& value) {
        subscriptions_.push_back(value.subscribe([this](const T&) { markDirty(); }));
    }

    // Schedules one sync on the next turn; further calls before it runs add nothing.
    void markDirty();
    // Runs the sync now and drops a scheduled one.
    void syncNow();
    bool isPending() const { return isPending_; }
    int syncCount() const { return syncCount_; }

  private:
    void runPending();

    std::function<void()> sync_;
    SubscriptionBag subscriptions_;
    bool isPending_ = false;
    int syncCount_ = 0;
};

}  // namespace qm

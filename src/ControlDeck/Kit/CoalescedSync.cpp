/*
 * Collapses bursts of change marks into one queued callback.
 */
#include "ControlDeck/Kit/CoalescedSync.h"

#include <QMetaObject>

namespace qm {

CoalescedSync::CoalescedSync(QObject* owner, std::function<void()> sync) : QObject(owner), sync_(std::move(sync)) {}

void CoalescedSync::markDirty() {
    if (isPending_) return;
    isPending_ = true;
    QMetaObject::invokeMethod(this, &CoalescedSync::runPending, Qt::QueuedConnection);
}

void CoalescedSync::runPending() {
    // A syncNow() in between has already done the work.
    if (!isPending_) return;
    syncNow();
}

void CoalescedSync::syncNow() {
    // Cleared first, so a change made during sync_() schedules another run.
    isPending_ = false;
    ++syncCount_;
    sync_();
}

}  // namespace qm

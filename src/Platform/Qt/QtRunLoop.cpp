/*
 * Hands work to Qt's event loop through one context object, so jobs still waiting when that object
 * is destroyed are dropped by Qt.
 */
#include "Platform/Qt/QtRunLoop.h"

#include <QMetaObject>
#include <QTimer>

namespace qm {

QtRunLoop::QtRunLoop() = default;
QtRunLoop::~QtRunLoop() = default;

void QtRunLoop::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}

// Cancelling sets the shared flag; the timer still fires but skips the job. A delay of -5 ms
// becomes 0, which still waits for the event loop.
TimerHandle QtRunLoop::postAfter(Milliseconds delay, std::function<void()> fn) {
    auto cancelled = std::make_shared<bool>(false);
    const int ms = static_cast<int>(std::max<Milliseconds::rep>(0, delay.count()));
    QTimer::singleShot(ms, Qt::PreciseTimer, &context_, [cancelled, fn = std::move(fn)] {
        if (!*cancelled) fn();
    });
    return TimerHandle(cancelled);
}

void QtRunLoop::postFromAnyThread(std::function<void()> fn) {
    // A queued call to an object of the main thread is Qt's thread-safe hand-over.
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}

MonotonicTime QtRunLoop::now() const { return std::chrono::steady_clock::now(); }

}  // namespace qm

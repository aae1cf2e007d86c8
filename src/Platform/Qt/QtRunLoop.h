#pragma once

// QtRunLoop: the core's RunLoop on Qt's event loop. Posts are queued calls on one context object,
// so they run in posting order, also those from other threads; delayed jobs are precise timers.

#include <QObject>

#include "Runtime/RunLoop.h"

namespace qm {

// Create it on the main thread once the QApplication exists.
class QtRunLoop final : public RunLoop {
  public:
    QtRunLoop();
    ~QtRunLoop() override;

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(Milliseconds delay, std::function<void()> fn) override;
    void postFromAnyThread(std::function<void()> fn) override;
    MonotonicTime now() const override;

  private:
    QObject context_;
};

}  // namespace qm

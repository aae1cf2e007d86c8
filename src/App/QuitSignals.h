#pragma once

// QuitSignals: SIGTERM, SIGINT and SIGHUP end the program the way Quit does (pending save written),
// handed from the signal handler to the event loop through a pipe.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace qm {

class QuitSignals final : public QObject {
    Q_OBJECT
  public:
    explicit QuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
    ~QuitSignals() override;

  private:
    std::function<void()> onQuit_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qm

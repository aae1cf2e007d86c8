#pragma once

// SingleInstance: one running program per user and X display. A second launch connects to the
// running one's local socket and asks it to reopen (show its control window), then exits; the
// running one answers as a click on the program's icon would.

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace qm {

class SingleInstance final : public QObject {
    Q_OBJECT
  public:
    // In $XDG_RUNTIME_DIR (private to the user) when set, else Qt's temporary folder with the user id
    // in the name; one per X display.
    static QString serverName();
    // True when a running instance took the request.
    static bool handOverToRunningInstance(int timeoutMs = 1000);

    explicit SingleInstance(std::function<void()> onReopen, QObject* parent = nullptr);
    // False when the socket cannot be created.
    bool listen();

  private:
    std::function<void()> onReopen_;
    QLocalServer* server_;
};

}  // namespace qm

#pragma once

// QuillomereApp: the application: its platform, the composition root, the lifecycle controller,
// the two windows ("scenes": the control window and the Output window, at most one each, reopened
// rather than duplicated), the command menu they carry, the single-instance socket and the quit
// signals. Members are declared in creation order, so the windows go before the environment.
//
// Plugging in: controlWindow()->root()->setDeck(deck) puts the control deck in; outputWindow()->
// setContent(view) the Output window's content; lifecycle().terminate() is the one way to quit.

#include <QObject>
#include <memory>

#include "App/AppEnvironment.h"
#include "App/AppLifecycleController.h"
#include "App/QtAppPlatform.h"
#include "Services/ManagedWindowKind.h"
#include "Windows/WindowConfigurationCoordinator.h"

class QApplication;
class QSystemTrayIcon;

namespace qm {

class CommandMenu;
class ControlWindow;
class OutputWindow;
class QuitSignals;
class SingleInstance;

class QuillomereApp final : public QObject {
    Q_OBJECT
  public:
    // The whole program on an existing QApplication: hands over to a running instance, or starts and
    // runs the event loop. Returns the exit code.
    static int run(QApplication& application);

    QuillomereApp();
    ~QuillomereApp() override;

    // Launch: activation, then the control window (whose root opens the Output window).
    void start();
    void openWindow(ManagedWindowKind kind);

    AppEnvironment& environment() { return *environment_; }
    AppLifecycleController& lifecycle() { return *lifecycle_; }
    CommandMenu* commandMenu() const { return commandMenu_; }
    ControlWindow* controlWindow() const { return controlWindow_.get(); }
    OutputWindow* outputWindow() const { return outputWindow_.get(); }

  private:
    WindowConfigurationCoordinator::Platform coordinatorPlatform() const;

    QtAppPlatform platform_;
    std::unique_ptr<AppEnvironment> environment_;
    std::unique_ptr<AppLifecycleController> lifecycle_;
    CommandMenu* commandMenu_ = nullptr;
    SingleInstance* singleInstance_ = nullptr;
    QuitSignals* quitSignals_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<ControlWindow> controlWindow_;
    std::unique_ptr<OutputWindow> outputWindow_;
};

}  // namespace qm

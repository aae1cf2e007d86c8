#pragma once

// AppLifecycleController: the application's answers to launch, reopen, last-window and termination,
// and the one way to quit.
//
// terminate() is every quit: the control deck's confirmed Quit, Ctrl+Q, the command menu, a signal,
// the session's end. It sets isTerminating first, so no window of ours can cancel the quit by
// refusing to close (Qt's quit asks every window), writes a state save still waiting in its pause,
// then quits the event loop.

#include <functional>
#include <memory>

namespace qm {

class ApplicationActivator;
class WindowRegistry;

class AppLifecycleController {
  public:
    // Process-wide, main thread only.
    static inline bool isTerminating = false;
    static inline std::weak_ptr<WindowRegistry> sharedWindowRegistry;

    struct Hooks {
        std::shared_ptr<ApplicationActivator> activator;
        // Writes a state save that is still waiting.
        std::function<void()> savePendingState;
        // Ends the event loop.
        std::function<void()> quitApplication;
    };
    explicit AppLifecycleController(Hooks hooks) : hooks_(std::move(hooks)) {}

    void applicationDidFinishLaunching();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // A second launch or a click on the program's icon: shows the control window while the registry
    // records one. True when a window was shown.
    static bool applicationShouldHandleReopen();
    // Sets the terminating flag; the answer is always to terminate now.
    static bool applicationShouldTerminate();

    void terminate();
    // For a way out that is already under way (the event loop ending, the session closing).
    void flushPendingState();

  private:
    Hooks hooks_;
};

}  // namespace qm

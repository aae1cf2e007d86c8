/*
 * Carries out launch, reopen and quit through optional hooks, each tested before use, so an empty
 * hook just skips its step. Reopen is static and finds its registry through the shared weak
 * pointer, which needs no controller instance.
 */
#include "App/AppLifecycleController.h"

#include "Platform/ApplicationActivator.h"
#include "Services/WindowRegistry.h"

namespace qm {

void AppLifecycleController::applicationDidFinishLaunching() {
    if (hooks_.activator) hooks_.activator->activateIgnoringOtherApps();
}

bool AppLifecycleController::applicationShouldHandleReopen() {
    auto registry = sharedWindowRegistry.lock();
    // The lock fails before the environment has stored a registry and after the last owner has
    // gone.
    if (!registry) return false;
    const auto kind = registry->preferredControlKind().get();
    if (!registry->hasWindow(kind)) return false;
    registry->show(kind, true);
    return true;
}

bool AppLifecycleController::applicationShouldTerminate() {
    isTerminating = true;
    return true;
}

void AppLifecycleController::flushPendingState() {
    if (hooks_.savePendingState) hooks_.savePendingState();
}

void AppLifecycleController::terminate() {
    if (!applicationShouldTerminate()) return;
    flushPendingState();
    if (hooks_.quitApplication) hooks_.quitApplication();
}

}  // namespace qm

#include "App/QuillomereApp.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

#include "App/CommandMenu.h"
#include "ControlDeck/CameraAccessPort.h"
#include "ControlDeck/ImageFilePicker.h"
#include "ControlDeck/SimpleControlDeckView.h"
#include "App/QuitSignals.h"
#include "App/SingleInstance.h"
#include "Platform/Qt/QtManagedWindow.h"
#include "Platform/Qt/QtScreens.h"
#include "ViewModels/MainViewModel.h"
#include "Windows/ControlWindow.h"
#include "Windows/OutputWindow.h"
#include "Windows/OutputWindowView.h"
#include "Windows/PreviewPanel.h"

// Resources of a static library are registered by hand; outside any namespace, as Qt requires.
static void registerResources() { Q_INIT_RESOURCE(App); }

namespace qm {

// The order matters: resources are registered before the icon is loaded from them, and the
// hand-over is tried before any service is built, so a second launch leaves without opening a
// window or starting a thread of its own.
int QuillomereApp::run(QApplication& application) {
    registerResources();
    QApplication::setApplicationName(QStringLiteral("Quillomere"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillomere"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/quillomere.svg")));
    // Closing the last window does not end the program.
    QApplication::setQuitOnLastWindowClosed(AppLifecycleController::applicationShouldTerminateAfterLastWindowClosed());
    if (SingleInstance::handOverToRunningInstance()) return 0;
    // The composition root lives as long as the process. Tearing it down after the loop ends would race
    // the capture and camera threads, which may still hand a frame to a run loop already gone; the
    // pending save has been written by then (aboutToQuit), so the process ends here, threads and all.
    auto* app = new QuillomereApp;
    app->start();
    const int code = application.exec();
    // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
    // written out first.
    std::fflush(nullptr);
    std::_Exit(code);
}

QuillomereApp::QuillomereApp()
    : environment_(std::make_unique<AppEnvironment>(platform_.platform())) {
    auto viewModel = environment_->mainViewModel;
    lifecycle_ = std::make_unique<AppLifecycleController>(AppLifecycleController::Hooks{
        platform_.platform().activator, [viewModel] { viewModel->savePendingStateNow(); },
        [] { QCoreApplication::quit(); }});
    commandMenu_ = new CommandMenu(viewModel, [this] { lifecycle_->terminate(); }, this);
    // The preview panel is made when it first shows, deep in the control window.
    commandMenu_->attachWhenShown([](const QWidget* window) { return qobject_cast<const PreviewPanel*>(window) != nullptr; });
    singleInstance_ = new SingleInstance([] { AppLifecycleController::applicationShouldHandleReopen(); }, this);
    quitSignals_ = new QuitSignals([this] { lifecycle_->terminate(); }, this);
    // Any other way out still writes a save that is waiting.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { lifecycle_->flushPendingState(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { lifecycle_->flushPendingState(); });
}

QuillomereApp::~QuillomereApp() {
    // The windows are closed down first, while the environment and lifecycle controller their
    // callbacks use still exist. Child objects such as the command menu go last, when the QObject
    // base deletes them.
    outputWindow_.reset();
    controlWindow_.reset();
}

WindowConfigurationCoordinator::Platform QuillomereApp::coordinatorPlatform() const {
    WindowConfigurationCoordinator::Platform p;
    p.loop = platform_.platform().loop;
    p.screens = platform_.platform().windowScreens;
    p.mouse = platform_.platform().mouse;
    p.activator = platform_.platform().activator;
    // The flag is read at each call rather than copied here, so a window made long before the quit
    // still sees it become true.
    p.isTerminating = [] { return AppLifecycleController::isTerminating; };
    return p;
}

void QuillomereApp::start() {
    // Listening starts before the window is built, so a launch that follows closely can already
    // connect; its request is handled once the event loop runs.
    singleInstance_->listen();
    lifecycle_->applicationDidFinishLaunching();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/app/quillomere.svg")), this);
        tray_->setToolTip(QStringLiteral("Quillomere"));
        // The tray icon does not take ownership of the menu, which stays with CommandMenu.
        tray_->setContextMenu(commandMenu_->menu());
        tray_->show();
    }
    openWindow(ManagedWindowKind::simpleControl);
}

void QuillomereApp::openWindow(ManagedWindowKind kind) {
    switch (kind) {
    case ManagedWindowKind::simpleControl:
        if (!controlWindow_) {
            // The last argument leads back into openWindow(), which is how the control window can
            // ask for another kind of window.
            controlWindow_ = std::make_unique<ControlWindow>(environment_->mainViewModel, platform_.screens(),
                                                             coordinatorPlatform(),
                                                             [this](ManagedWindowKind k) { openWindow(k); });
            // Attaching happens only on creation; doing it at each open would connect the context
            // menu handler again and again.
            commandMenu_->attach(controlWindow_.get());
            ControlDeckEnvironment deck;
            deck.popoverContext.viewModel = environment_->mainViewModel;
            deck.popoverContext.registry = environment_->windowRegistry;
            // This is a plain pointer into the environment, one reason the control window must be
            // destroyed first.
            deck.popoverContext.notifications = &environment_->notifications;
            deck.popoverContext.cameras =
                std::make_shared<ServiceCameraAccessPort>(platform_.platform().cameraService);
            deck.popoverContext.settingsOpener = platform_.platform().settingsOpener;
            deck.popoverContext.imagePicker = std::make_shared<QtImageFilePicker>();
            deck.onTogglePreviewWindow = [root = controlWindow_->root()] { root->togglePreviewWindow(); };
            deck.terminate = [this] { lifecycle_->terminate(); };
            // The deck is put in before present(), so the window has its content when it is first
            // shown.
            controlWindow_->root()->setDeck(new SimpleControlDeckView(std::move(deck)));
        }
        controlWindow_->present();
        break;
    case ManagedWindowKind::output:
        if (!outputWindow_) {
            outputWindow_ = std::make_unique<OutputWindow>(environment_->outputViewModel, platform_.screens(),
                                                           coordinatorPlatform());
            outputWindow_->setContent(new OutputWindowView(*platform_.platform().loop, environment_->outputViewModel));
            commandMenu_->attach(outputWindow_.get());
        }
        outputWindow_->present();
        break;
    case ManagedWindowKind::preview:
        // Nothing is opened here for the preview; its controller belongs to the environment.
        break;
    }
}

}  // namespace qm

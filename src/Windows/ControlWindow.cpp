/*
 * Builds the frameless control window around a single root view and passes screen changes on to
 * that view's coordinator. Construction only wires the parts; the coordinator first receives the
 * window in present(), which can be called again to bring the window back to the front.
 */
#include "Windows/ControlWindow.h"

#include <QVBoxLayout>

#include "Platform/Qt/QtManagedWindow.h"
#include "Platform/Qt/QtScreens.h"

namespace qm {

ControlWindow::ControlWindow(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<QtScreens> screens,
                             WindowConfigurationCoordinator::Platform platform,
                             MainControlView::OpenWindow openWindow)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Quillomere"));
    setObjectName(QStringLiteral("simpleControl"));
    setAutoFillBackground(true);
    resize(kDefaultWidth, kDefaultHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root_ = new MainControlView(std::move(viewModel), std::move(platform), std::move(openWindow), this);
    layout->addWidget(root_);
    managedWindow_ = std::make_shared<QtManagedWindow>(this, std::move(screens));
    // The callback holds a bare `this`. root_ stays valid while the members are destroyed, because
    // Qt deletes child widgets later, in the QWidget base destructor.
    screensChange_ = QtScreens::subscribeToChanges([this] { root_->coordinator()->screensDidChange(); });
}

ControlWindow::~ControlWindow() = default;

void ControlWindow::present() {
    if (!hasAppeared_) {
        // Set before the coordinator calls, so a nested present() would not repeat them.
        hasAppeared_ = true;
        // The coordinator gets the current inputs before the window, and both before show().
        root_->coordinator()->update(root_->currentInputs());
        root_->coordinator()->windowWillAppear(managedWindow_);
    }
    show();
    raise();
    activateWindow();
}

}  // namespace qm

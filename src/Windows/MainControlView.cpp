/*
 * Keeps the control window's configuration in step with the view model and runs the launch steps
 * once. Four observed values share one callback, which builds a fresh set of inputs and hands it
 * to the coordinator. The first showEvent posts prepareLaunchWindows to the run loop, guarded by
 * alive_, which the destructor clears.
 */
#include "Windows/MainControlView.h"

#include "Services/WindowRegistry.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

// registry_ is initialised through viewModel_, so the class must keep declaring viewModel_ first,
// and the view model must not be null.
MainControlView::MainControlView(std::shared_ptr<MainViewModel> viewModel,
                                 WindowConfigurationCoordinator::Platform platform, OpenWindow openWindow,
                                 QWidget* parent)
    : QWidget(parent),
      viewModel_(std::move(viewModel)),
      registry_(viewModel_->windowRegistry()),
      loop_(platform.loop),
      openWindow_(std::move(openWindow)) {
    setObjectName(QStringLiteral("MainControlView"));
    deckLayout_ = new QVBoxLayout(this);
    deckLayout_->setContentsMargins(0, 0, 0, 0);
    deckLayout_->setSpacing(0);
    // loop_ has already been taken from platform, so it can be moved away here. The coordinator is
    // created before the subscriptions because their callback dereferences it unchecked.
    coordinator_ = WindowConfigurationCoordinator::create(ManagedWindowKind::simpleControl, registry_,
                                                          std::move(platform));
    // The parameter is generic because the observed values differ in type. It is ignored:
    // currentInputs rereads everything from the view model.
    auto changed = [this](const auto&) { inputsMayHaveChanged(); };
    subscriptions_.push_back(viewModel_->permissionState().subscribe(changed));
    subscriptions_.push_back(viewModel_->discoveryErrorMessage().subscribe(changed));
    subscriptions_.push_back(viewModel_->streamStatus().subscribe(changed));
    subscriptions_.push_back(viewModel_->isAlwaysOnTop().subscribe(changed));
}

// A launch task still queued finds the flag false or the weak pointer expired, and does not touch
// the destroyed view.
MainControlView::~MainControlView() { *alive_ = false; }

void MainControlView::setDeck(QWidget* deck) {
    // Without this return, setting the same deck again would schedule the deck in use for
    // deletion.
    if (deck == deck_) return;
    if (deck_) deck_->deleteLater();
    deck_ = deck;
    deckLayout_->addWidget(deck);
}

bool MainControlView::needsExpandedHeight() const {
    if (viewModel_->permissionState().get() == ScreenRecordingPermissionState::missing) return true;
    // A message that is present but empty does not count as a notice.
    if (const auto& message = viewModel_->discoveryErrorMessage().get(); message && !message->empty()) return true;
    return viewModel_->streamStatus().get().is(StreamStatus::Case::failed);
}

WindowConfigurationInputs MainControlView::currentInputs() const {
    WindowConfigurationInputs inputs;
    inputs.outputPresentation = OutputWindowPresentation::centered;
    inputs.isAlwaysOnTop = viewModel_->isAlwaysOnTop().get();
    inputs.preferredSimpleWindowHeight = needsExpandedHeight() ? kExpandedHeight : kCompactHeight;
    return inputs;
}

void MainControlView::inputsMayHaveChanged() { coordinator_->update(currentInputs()); }

void MainControlView::togglePreviewWindow() { registry_->isPreviewVisible() = !registry_->isPreviewVisible().get(); }

void MainControlView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown; the flag lets only the first one post
    // the launch task.
    if (hasScheduledLaunch_) return;
    hasScheduledLaunch_ = true;
    std::weak_ptr<bool> alive = alive_;
    loop_->post([this, alive] {
        if (auto a = alive.lock(); a && *a) prepareLaunchWindows();
    });
}

void MainControlView::prepareLaunchWindows() {
    // This method is public and can also be called directly, so it has its own flag: whichever
    // call comes first does the work, and the posted one may find nothing left to do. Setting it
    // before the work also stops re-entry.
    if (hasPreparedLaunchWindows_) return;
    hasPreparedLaunchWindows_ = true;
    viewModel_->start();
    if (!registry_->isShowing(ManagedWindowKind::simpleControl)) {
        if (registry_->hasWindow(ManagedWindowKind::simpleControl))
            registry_->show(ManagedWindowKind::simpleControl, true);
        else if (openWindow_)
            openWindow_(ManagedWindowKind::simpleControl);
    }
    // An existing Output window is not opened again, but the hide below is requested in either
    // case.
    if (!registry_->hasWindow(ManagedWindowKind::output) && openWindow_) openWindow_(ManagedWindowKind::output);
    registry_->hide(ManagedWindowKind::output);
}

}  // namespace qm

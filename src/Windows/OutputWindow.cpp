/*
 * Builds the output's top-level window and turns changes in the view model, the registry and the
 * screens into calls on its coordinator. The content sits in a margin-free layout and can be
 * swapped later. Inputs are read afresh on each change, and present() hands the window itself to
 * the coordinator the first time it is called.
 */
#include "Windows/OutputWindow.h"

#include <QVBoxLayout>

#include "Platform/Qt/QtManagedWindow.h"
#include "Platform/Qt/QtScreens.h"
#include "Services/WindowRegistry.h"
#include "ViewModels/OutputViewModel.h"

namespace qm {

OutputWindow::OutputWindow(std::shared_ptr<OutputViewModel> viewModel, std::shared_ptr<QtScreens> screens,
                           WindowConfigurationCoordinator::Platform platform)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), viewModel_(std::move(viewModel)) {
    setWindowTitle(QStringLiteral("Quillomere Output"));
    setObjectName(QStringLiteral("output"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    resize(kDefaultWidth, kDefaultHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* placeholder = new QWidget(this);
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(placeholder);
    content_ = placeholder;

    managedWindow_ = std::make_shared<QtManagedWindow>(this, std::move(screens));
    coordinator_ = WindowConfigurationCoordinator::create(ManagedWindowKind::output, viewModel_->windowRegistry(),
                                                          std::move(platform));
    // The configuration's inputs: the canvas aspect, the recentre token and the presentation.
    auto changed = [this](const auto&) { inputsMayHaveChanged(); };
    // The handler ignores the published value and gathers all inputs again, so whichever source
    // changes, the coordinator gets a full set.
    subscriptions_.push_back(viewModel_->activeCanvasSize().subscribe(changed));
    subscriptions_.push_back(viewModel_->activeDisplay().subscribe(changed));
    subscriptions_.push_back(viewModel_->preferredDisplay().subscribe(changed));
    subscriptions_.push_back(viewModel_->outputRecenterToken().subscribe(changed));
    subscriptions_.push_back(viewModel_->windowRegistry()->outputPresentation().subscribe(changed));
    // Screen changes are not among the inputs, so they reach the coordinator by a call of their
    // own.
    subscriptions_.push_back(QtScreens::subscribeToChanges([this] { coordinator_->screensDidChange(); }));
}

OutputWindow::~OutputWindow() = default;

void OutputWindow::setContent(QWidget* content) {
    // Setting the same widget again must stop here, or the lines below would schedule the live
    // content for deletion.
    if (content == content_) return;
    if (content_) content_->deleteLater();
    content->setParent(this);
    layout()->addWidget(content);
    content_ = content;
    content->show();
}

WindowConfigurationInputs OutputWindow::currentInputs() const {
    WindowConfigurationInputs inputs;
    inputs.contentAspectRatio = viewModel_->outputCanvasSize();
    inputs.outputRecenterToken = viewModel_->outputRecenterToken().get();
    inputs.outputPresentation = viewModel_->windowRegistry()->outputPresentation().get();
    inputs.isAlwaysOnTop = false;
    return inputs;
}

void OutputWindow::inputsMayHaveChanged() { coordinator_->update(currentInputs()); }

void OutputWindow::present() {
    // Later calls only show the window. The inputs go in first, so the coordinator has been given
    // them before it receives the window, and both steps come before show().
    if (!hasAppeared_) {
        hasAppeared_ = true;
        coordinator_->update(currentInputs());
        coordinator_->windowWillAppear(managedWindow_);
    }
    show();
}

}  // namespace qm

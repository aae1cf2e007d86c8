#pragma once

// A started session on the sample desktop with its stream running, and one popover content hosted
// as the deck hosts it: 340 wide with a 12-point inset, in the light or dark palette.

#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "ControlDeck/Kit/Theme.h"
#include "Support/CoreFixture.h"
#include "Ui/ControlDeckFixture.h"
#include "Ui/ControlDeckTestSupport.h"

namespace qm::test {

class RunningSessionFixture {
  public:
    explicit RunningSessionFixture(bool dark = false) {
        core.addSampleDesktop();
        PersistedAppState state;
        state.policy.allowList.applications = {CoreFixture::editor()};
        state.selectedDisplayID = CoreFixture::kStudio;
        core.writeStateFile(CoreFixture::stateJson(state));
        core.compose();
        core.pump();
        core.mainViewModel->start();
        core.advance(120);
        core.deliverFrame();
        core.advance(1000);
        // Every catalog asks for a capture update; with the refresh stopped, any request comes from a control.
        core.discoveryService->stop();
        core.advance(3000);
        core.captureService->calls().clearLog();
        window = std::make_unique<QWidget>();
        window->setPalette(Theme::palette(dark));
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        window->setFixedWidth(340);
    }
    ~RunningSessionFixture() {
        window.reset();
        processEvents();
    }

    // Puts the content in the window and shows it, as the deck opens a popover.
    template <class Content>
    Content* host(Content* content) {
        content->setFixedWidth(340 - 24);
        window->layout()->addWidget(content);
        window->show();
        settle();
        return content;
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            core.pump();
            processEvents();
        }
    }
    void advance(int milliseconds) {
        core.advance(milliseconds);
        settle();
    }
    MainViewModel& model() { return *core.mainViewModel; }
    std::size_t captureServiceCalls() const { return core.captureService->calls().log().size(); }
    // Whether a save ran since the state file was last removed.
    void forgetStateFile() { std::filesystem::remove(core.stateFilePath()); }
    bool wasSaved() const { return core.stateFileBytes().has_value(); }

    CoreFixture core;
    std::unique_ptr<QWidget> window;
};

}  // namespace qm::test

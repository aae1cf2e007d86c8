#pragma once

// The control deck on the whole core over the fake desktop: a real MainViewModel and registry, the
// deck in a 520-wide window, and a notification centre the preview panel would post to.

#include <QApplication>
#include <QDir>
#include <functional>
#include <memory>

#include "ControlDeck/SimpleControlDeckView.h"
#include "Runtime/NotificationCenter.h"
#include "Support/CoreFixture.h"
#include "Ui/ControlDeckTestSupport.h"

namespace qm::test {

class ControlDeckFixture {
  public:
    // setUp runs on the platform before the core is composed (the desktop, the permission, the state file).
    explicit ControlDeckFixture(bool dark = false, const std::function<void(CoreFixture&)>& setUp = {}) {
        core.addSampleDesktop();
        if (setUp) setUp(core);
        core.compose();
        window = std::make_unique<QWidget>();
        window->setPalette(Theme::palette(dark));
        window->setGeometry(140, 420, SimpleControlDeckView::kWidth, SimpleControlDeckView::kCompactHeight);
        ControlDeckEnvironment environment;
        environment.popoverContext.viewModel = core.mainViewModel;
        environment.popoverContext.registry = core.windowRegistry;
        environment.popoverContext.notifications = &notifications;
        environment.onTogglePreviewWindow = [this] {
            ++previewToggles;
            core.windowRegistry->isPreviewVisible() = !core.windowRegistry->isPreviewVisible().get();
        };
        environment.terminate = [this] { ++terminations; };
        deck = new SimpleControlDeckView(std::move(environment), window.get());
        deck->setGeometry(window->rect());
        window->show();
        settle();
    }
    ~ControlDeckFixture() {
        window.reset();
        processEvents();
    }

    // Delivers what the core published, then lets the deck's syncs and deletions run.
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
    void setHeight(int height) {
        window->resize(SimpleControlDeckView::kWidth, height);
        deck->setGeometry(window->rect());
        settle();
    }
    MainViewModel& model() { return *core.mainViewModel; }

    CoreFixture core;
    NotificationCenter notifications;
    std::unique_ptr<QWidget> window;
    SimpleControlDeckView* deck = nullptr;
    int previewToggles = 0;
    int terminations = 0;
};

inline QString screenshotPath(const QString& name) {
    const QString dir = QStringLiteral(QM_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/") + name + QStringLiteral(".png");
}

}  // namespace qm::test

// The Output window and the preview panel on a real X server with the real X11 capture: what the
// user allows reaches the Output window's own pixels, what the user excludes never does, and the
// preview panel (one of this process's windows) never reaches a captured frame.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>

#include "App/AppEnvironment.h"
#include "App/QtAppPlatform.h"
#include "Platform/Fake/FakeDisplayLayer.h"
#include "Services/OutputRenderer.h"
#include "Support/TemporaryDirectory.h"
#include "UiSupport/WidgetPump.h"
#include "ViewModels/MainViewModel.h"
#include "ViewModels/OutputViewModel.h"
#include "Windows/OutputWindowView.h"
#include "Windows/PreviewContentView.h"
#include "Windows/PreviewPanel.h"

namespace qm {
namespace {

// Qt events are processed between checks, so window, capture and process work that runs on this
// thread can move on while the test waits. The condition is tried first, so one that already holds
// returns true without processing any event.
bool waitFor(const std::function<bool()>& cond, int milliseconds = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs for the whole time instead of stopping at a condition, calling the callback after each
// round of events. That lets a test look at many moments in between and not just at the end state.
void spin(int milliseconds, const std::function<void()>& each = {}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (each) each();
    }
}

// How many sampled pixels of the image are that colour.
int countColor(const QImage& image, QRgb color, int step = 4) {
    int count = 0;
    // With the default step one pixel in sixteen is read, so a 400 by 300 area of one colour gives
    // 7500 hits. The mask drops the alpha byte, and an image without pixels counts 0.
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            if ((image.pixel(x, y) & 0xffffff) == (color & 0xffffff)) ++count;
    return count;
}

class OutputCaptureXvfbTest : public ::testing::Test {
  protected:
    OutputCaptureXvfbTest() {
        // Set before the platform and the environment are built, so that a lookup of the data
        // folder during their construction already finds the temporary one.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string()));
        platform = std::make_unique<QtAppPlatform>();
        environment = std::make_unique<AppEnvironment>(platform->platform());
        output = std::make_unique<OutputWindowView>(*platform->platform().loop, environment->outputViewModel);
        output->setWindowTitle(QStringLiteral("Quillomere Output"));
        // Spans x 620 to 1900 and y 280 to 1060. The red and blue samples end at x 500 and 400, so
        // the Output window does not cover them.
        output->setGeometry(620, 280, 1280, 780);
        output->show();
        // The recorder keeps the frames the renderer hands out, so a test can check them one by
        // one, apart from what is on screen.
        environment->outputRenderer->attach(recorder);
    }
    ~OutputCaptureXvfbTest() override {
        // The samples are separate processes. Waiting after the kill, up to 2 seconds for each,
        // keeps their windows from still being on the display when the next test starts.
        for (auto& process : samples) {
            process->kill();
            process->waitForFinished(2000);
        }
        // Reverse order of construction: the view was given the platform's loop and the
        // environment's view model, and the environment was given the platform.
        output.reset();
        environment.reset();
        platform.reset();
    }
    // The geometry is WIDTHxHEIGHT+X+Y. Success means the process has started, not that its window
    // is mapped, so tests wait for listed() before they use the sample.
    void startSample(const QString& title, const QString& color, const QString& geometry) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(QM_SAMPLES_DIR "/quillomere-sample-app"),
                       {"--title", title, "--color", color, "--geometry", geometry});
        ASSERT_TRUE(process->waitForStarted(5000));
        samples.push_back(std::move(process));
    }
    MainViewModel& model() { return *environment->mainViewModel; }
    // The listed application with a window of that title.
    std::optional<ShareableApp> listed(const std::string& title) {
        for (const auto& app : model().appListViewModel().applications().get())
            for (const auto& window : app.windows)
                if (window.title == title) return app;
        return std::nullopt;
    }
    // What included means depends on the mode in force: on the allow list it shows the
    // application, on the block list it hides it. The policy is edited as a copy and set back
    // whole, and the capture update is then scheduled, so callers wait for pixels instead of
    // reading them at once.
    void setIncluded(const ShareableApp& app, bool included) {
        VisibilityPolicy policy = model().policy().get();
        policy.setApplication(app.identity, model().windowIdentities(app), included);
        model().policy().set(policy);
        model().syncAppList();
        model().scheduleCaptureUpdate();
    }
    // The Output window as the X server holds it.
    QImage outputPixels() const {
        return QGuiApplication::primaryScreen()->grabWindow(output->winId()).toImage();
    }

    test::TemporaryDirectory folder;
    std::unique_ptr<QtAppPlatform> platform;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<OutputWindowView> output;
    std::shared_ptr<FakeDisplayLayer> recorder = std::make_shared<FakeDisplayLayer>("recorder");
    std::vector<std::unique_ptr<QProcess>> samples;
};

TEST_F(OutputCaptureXvfbTest, AnAllowedWindowShowsInTheOutputWindowAndAnExcludedOneNever) {
    // The same values as the --color arguments, with an opaque alpha byte. countColor wants an
    // exact match, so blended edge pixels do not count.
    constexpr QRgb kRed = 0xffd02020, kBlue = 0xff2040d0;
    startSample("Sample Red", "d02020", "400x300+100+100");
    startSample("Sample Blue", "2040d0", "300x200+100+600");
    model().start();
    // Both must be listed first: listed() is dereferenced below, and the absence of blue proves
    // something only once its window exists.
    ASSERT_TRUE(waitFor([&] { return listed("Sample Red") && listed("Sample Blue"); }));

    setIncluded(*listed("Sample Red"), true);
    // Even drawn at half size, 200 by 150, the red window would give about 1875 hits, far above
    // the threshold.
    ASSERT_TRUE(waitFor([&] { return countColor(outputPixels(), kRed) > 100; }))
        << "the allowed window never reached the Output window";
    EXPECT_EQ(countColor(outputPixels(), kBlue), 0);
    test::saveScreenshot(outputPixels(), "xvfb-output-allowed");

    // The block list, with the red sample blocked: the rest of the display shows, red never.
    model().setVisibilityMode(VisibilityMode::blockList);
    setIncluded(*listed("Sample Red"), true);
    // Blue has to appear as well, since an empty output would also have no red.
    ASSERT_TRUE(waitFor([&] { return countColor(outputPixels(), kRed) == 0 && countColor(outputPixels(), kBlue) > 100; }));
    ASSERT_TRUE(waitFor([&] { return environment->outputViewModel->streamStatus().get().is(StreamStatus::Case::running); }));
    // Earlier frames come from the time when red was allowed, so the check below starts after
    // them.
    const std::size_t framesBefore = recorder->renderedFrames().size();
    int redSightings = 0;
    spin(1500, [&] { redSightings += countColor(outputPixels(), kRed) > 0; });
    EXPECT_EQ(redSightings, 0);
    // Looking at the screen can miss a frame that is replaced between two looks, so the recorded
    // frames are searched too.
    for (std::size_t i = framesBefore; i < recorder->renderedFrames().size(); ++i) {
        const SharedImage& frame = recorder->renderedFrames()[i].image();
        if (!frame) continue;
        int red = 0;
        for (int y = 0; y < frame->height; y += 8)
            for (int x = 0; x < frame->width; x += 8) red += (frame->pixel(x, y) & 0xffffff) == (kRed & 0xffffff);
        EXPECT_EQ(red, 0) << "frame " << i;
    }
    test::saveScreenshot(outputPixels(), "xvfb-output-blocked");
}

TEST_F(OutputCaptureXvfbTest, ThePreviewPanelNeverReachesACapturedFrame) {
    constexpr std::uint32_t kGreen = 0xff20b040;
    startSample("Sample Green", "20b040", "600x400+60+560");
    model().start();
    ASSERT_TRUE(waitFor([&] { return listed("Sample Green").has_value(); }));
    // Mapped after the sample's window, the panel lies over it.
    auto* panel = new PreviewPanel();
    panel->setContent(new PreviewContentView(*platform->platform().loop, environment->outputViewModel,
                                             environment->mainViewModel));
    // Spans x 100 to 620 and y 600 to 893, wholly inside the green window, which spans 60 to 660
    // and 560 to 960.
    panel->setGeometry(100, 600, 520, 293);
    panel->show();
    // A local owner destroys the panel when the test body ends, before the fixture resets the
    // environment whose view models the panel's content was given.
    std::unique_ptr<PreviewPanel> owner(panel);
    ASSERT_TRUE(waitFor([&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, 100, 600, 520, 293).toImage();
        return countColor(screen, kGreen) == 0;
    })) << "the panel does not cover the window";

    model().setVisibilityMode(VisibilityMode::blockList);  // the whole display, nothing blocked
    ASSERT_TRUE(waitFor([&] { return recorder->renderedFrames().size() >= 3; }));
    spin(1000);
    test::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "xvfb-preview-panel-screen");

    // Where the panel lies on screen, every frame shows the green window under it.
    int checked = 0;
    for (const auto& buffer : recorder->renderedFrames()) {
        const SharedImage& frame = buffer.image();
        // Screen coordinates can be used as frame coordinates only at the full 1920 by 1080 size.
        // Other frames are skipped, and the count at the end makes sure that some were really
        // checked.
        if (!frame || frame->width != 1920 || frame->height != 1080) continue;
        ++checked;
        // The points run from 105 to 605 across and 605 to 885 down, which keeps them inside the
        // panel's edges and left of the Output window at x 620.
        for (int y = 605; y < 890; y += 10)
            for (int x = 105; x < 615; x += 10)
                ASSERT_EQ(frame->pixel(x, y) & 0xffffff, kGreen & 0xffffff) << "at " << x << "," << y;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qm

// Frames on screen: 1920x1080 frames that change 60 times a second for 10 seconds, shown at once in
// the Output window's content (1280x780) and in the preview panel (520x293), on the real views over
// the core built on the fake platform. The frames are clear around their windows, as sanitized output
// is, so the canvas shows there: `bench_output_paint [black|white|image]` (black when not given). Run
// under scripts/with-xvfb. Prints name=value lines:
//   canvas                             the canvas the frames were shown on
//   output_fps, preview_fps            distinct frames painted per second in each view
//   paint_main_thread_cpu_ms           main-thread CPU per frame for both views together (median)
//   paint_main_thread_ms_p99           main-thread busy wall time per frame, event handling and the
//                                      backing store's flush included (99th percentile)
//   frame_age_ms_p99                   from a frame's making to its paint, both views (99th percentile)

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "App/AppEnvironment.h"
#include "Model/IcuCollator.h"
#include "Platform/Fake/FakeApplicationActivator.h"
#include "Platform/Fake/FakeApplicationEvents.h"
#include "Platform/Fake/FakeCameraCaptureService.h"
#include "Platform/Fake/FakeCaptureService.h"
#include "Platform/Fake/FakeDesktop.h"
#include "Platform/Fake/FakeMouse.h"
#include "Platform/Fake/FakePermissionProbe.h"
#include "Platform/Fake/FakeScreens.h"
#include "Platform/Fake/FakeSettingsOpener.h"
#include "Platform/PosixFileSystem.h"
#include "Platform/Qt/QtImageLoader.h"
#include "Platform/Qt/QtRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/WallClock.h"
#include "Services/OutputRenderer.h"
#include "ViewModels/MainViewModel.h"
#include "Windows/OutputRendererView.h"
#include "Windows/OutputWindowView.h"
#include "Windows/PreviewContentView.h"
#include "Windows/PreviewPanel.h"
#include "Windows/SampleBufferDisplayView.h"

using namespace qm;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 600;  // 10 seconds at 60
// Frames 0 to 29 are shown but not counted. Frame 30 opens the measurement and frame 630 closes
// it, so the producer posts 631 frames for 600 measured intervals.
constexpr int kWarmUpFrames = 30;
constexpr auto kInterval = std::chrono::microseconds(16667);

// The clock covers only the calling thread, so this has to be called on the main thread for its
// figure to be the painting cost. The producer's time and the queues' threads stay out of it.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest rank, with p from 0 to 1. For 600 values and p = 0.99 the index is 0.99 * 599 + 0.5 =
// 593.51, cut to 593. The vector is taken by value, so sorting leaves the caller's samples in
// order; no samples give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

// Frames with a bar that moves and a ground that changes shade, so every frame differs; the ground is
// clear beside two shared windows, and half clear along their edges as a window's shadow is.
std::vector<SharedImage> makeFrames(int count) {
    std::vector<SharedImage> frames;
    // Upper bounds are exclusive: the windows are 900x710 at (120, 90) and 700x700 at (1100, 300).
    const auto inWindow = [](int x, int y) {
        return (x >= 120 && x < 1020 && y >= 90 && y < 800) || (x >= 1100 && x < 1800 && y >= 300 && y < 1000);
    };
    for (int i = 0; i < count; ++i) {
        auto image = Image::make(1920, 1080);
        // Each step adds 10, 6 and 4 to the three colour bytes, and the row term below adds at
        // most 9 to the highest of them. With eight frames that byte peaks at 32 + 70 + 9 = 111.
        // From the 23rd frame (i = 22) it would pass 255 and carry into the alpha byte.
        const std::uint32_t ground = 0xff203040u + std::uint32_t(i * 0x000a0604);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                // The picture is 48 columns of 40 pixels, and every twelfth is a bar. Frame 0 has
                // bars in columns 0, 12, 24 and 36, frame 1 in 11, 23, 35 and 47, so they move
                // left by 40 pixels a frame.
                std::uint32_t p = (x / 40 + i) % 12 == 0 ? 0xffe0c020u : ground + std::uint32_t((y / 108) << 16);
                // A pixel outside the windows is shadow if the point 12 pixels up and left of it
                // is inside one. That gives a band along the right and bottom edges: (1025, 400)
                // looks at (1013, 388) and is shadow. Everything else is fully clear.
                if (!inWindow(x, y)) p = inWindow(x - 12, y - 12) ? 0x60000000u : 0;
                image.setPixel(x, y, p);
            }
        frames.push_back(std::make_shared<const Image>(std::move(image)));
    }
    return frames;
}

// Main-thread time spent handling events, outermost calls only.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    // A handler that sends another event comes back in here, and timing both calls would count the
    // inner one twice. Only the call at depth 0 adds to busy: an inner 2 ms inside an outer 5 ms
    // counts as 5.
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const auto start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        // Added only once the outermost handler returns, so code reading busy from inside a
        // handler does not see the event still under way.
        busy += Clock::now() - start;
        --depth_;
        return handled;
    }
    Clock::duration busy{};

  private:
    int depth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    const std::string canvas = argc > 1 ? argv[1] : "black";
    if (canvas != "black" && canvas != "white" && canvas != "image") {
        std::fprintf(stderr, "usage: %s [black|white|image]\n", argv[0]);
        return 2;
    }
    QtRunLoop loop;
    // The process id in the name keeps runs at the same time out of each other's files. The folder
    // is removed at the end of main.
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-output-" + std::to_string(::getpid()));

    FakeScreens screens;
    auto desktop = std::make_shared<FakeDesktop>();
    AppPlatform platform;
    platform.loop = &loop;
    // The aliasing constructor with an empty owner gives a pointer that never deletes screens,
    // which lives on the stack. It must therefore outlive the environment, as must loop, which is
    // passed as a plain pointer.
    platform.displays = std::shared_ptr<const Screens>(std::shared_ptr<void>(), &screens);
    platform.windowScreens = platform.displays;
    platform.captureService = std::make_shared<FakeCaptureService>(loop, desktop);
    platform.permissionProbe = std::make_shared<FakePermissionProbe>(true);
    platform.applicationEvents = std::make_shared<FakeApplicationEvents>();
    platform.activator = std::make_shared<FakeApplicationActivator>();
    platform.settingsOpener = std::make_shared<FakeSettingsOpener>();
    platform.cameraService = std::make_shared<FakeCameraCaptureService>();
    platform.imageLoader = std::make_shared<QtImageLoader>();
    platform.fileSystem = std::make_shared<PosixFileSystem>(PosixFileSystem::Locations{folder / "data", folder / "tmp"});
    platform.wallClock = std::make_shared<SystemWallClock>();
    platform.collator = std::make_shared<IcuCollator>();
    platform.mouse = std::make_shared<FakeMouse>();
    platform.permissionQueue = std::make_shared<ThreadSerialQueue>("permission");
    platform.sampleQueue = std::make_shared<ThreadSerialQueue>("samples");
    platform.cameraQueue = std::make_shared<ThreadSerialQueue>("camera");
    auto environment = std::make_unique<AppEnvironment>(platform);
    // Black sets nothing and relies on the mode a new environment starts with.
    if (canvas == "white") environment->mainViewModel->setCanvasBackgroundMode(CanvasBackgroundMode::white);
    if (canvas == "image") {
        // A photo-like picture: a gradient with a few shapes, not one colour.
        QImage picture(1600, 900, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 900, 140));
        QPainter shapes(&picture);
        shapes.setBrush(QColor(250, 240, 200));
        for (int k = 0; k < 12; ++k) shapes.drawEllipse(QPoint(100 + k * 130, 200 + (k % 3) * 220), 60, 60);
        // Painting has to be finished before the picture is saved.
        shapes.end();
        std::filesystem::create_directories(folder);
        const auto path = folder / "canvas.png";
        picture.save(QString::fromStdString(path.string()));
        environment->mainViewModel->setCanvasBackgroundMode(CanvasBackgroundMode::customImage);
        if (!environment->mainViewModel->importCanvasBackground(path)) {
            std::fprintf(stderr, "the canvas image could not be imported\n");
            return 1;
        }
    }

    auto* output = new OutputWindowView(loop, environment->outputViewModel);
    output->setWindowTitle(QStringLiteral("Quillomere Output"));
    // The panel below starts at x = 1300, 20 pixels past this window's right edge, so neither view
    // covers the other.
    output->setGeometry(0, 0, 1280, 780);
    output->show();
    auto* panel = new PreviewPanel();
    auto* preview = new PreviewContentView(loop, environment->outputViewModel, environment->mainViewModel);
    panel->setContent(preview);
    panel->setGeometry(1300, 0, 520, 293);
    panel->show();

    // Built before the clock starts and then shown in rotation, so drawing the pixels is not part
    // of any figure.
    const auto frames = makeFrames(8);
    // Keyed by image address, which comes round again after eight frames, about 133 ms. An age is
    // right as long as the paint comes before its frame is enqueued again.
    std::map<const Image*, Clock::time_point> births;
    struct ViewCount {
        const Image* last = nullptr;
        int painted = 0;
    };
    ViewCount outputCount, previewCount;
    std::vector<double> ages, cpuPerFrame, busyPerFrame;
    bool measuring = false;
    double lastCpu = 0;
    Clock::duration lastBusy{};
    Clock::time_point measureStart, measureEnd;

    // Both parameters refer to objects in main, so capturing them by reference stays valid after
    // this call returns. A repaint of the frame already counted is skipped, which makes painted a
    // count of new frames and not of paint events.
    const auto watchPaints = [&](SampleBufferDisplayView& view, ViewCount& count) {
        QObject::connect(&view, &SampleBufferDisplayView::framePainted, [&view, &count, &births, &ages, &measuring] {
            const Image* frame = view.displayLayer()->paintedFrame();
            if (!measuring || !frame || frame == count.last) return;
            count.last = frame;
            ++count.painted;
            if (auto it = births.find(frame); it != births.end()) ages.push_back(ms(Clock::now() - it->second));
        });
    };
    watchPaints(output->framesView()->displayView(), outputCount);
    watchPaints(preview->framesView()->displayView(), previewCount);

    // Runs on the main loop once per frame. It reads the counters before enqueuing, so the
    // difference between two calls covers everything the main thread did for the frame before: the
    // enqueue, both paints and other events.
    const auto onFrame = [&](int index, Clock::time_point birth) {
        const double cpu = threadCpuMs();
        // The first measured call has no measured frame behind it, so it only sets the start.
        // Samples come from calls 31 to 630, 600 in all.
        if (index == kWarmUpFrames) {
            measuring = true;
            measureStart = Clock::now();
        } else if (measuring) {
            cpuPerFrame.push_back(cpu - lastCpu);
            busyPerFrame.push_back(ms(app.busy - lastBusy));
        }
        lastCpu = cpu;
        lastBusy = app.busy;
        const SharedImage& frame = frames[std::size_t(index) % frames.size()];
        // Recorded before the enqueue, so that the time is there whenever the paint looks it up.
        births[frame.get()] = birth;
        environment->outputRenderer->enqueue(SampleBuffer(frame, std::int64_t(FrameStatus::complete)));
        // Measuring stops before this last frame can be painted, so the frames that count are 30
        // to 629, matching the 600 intervals between the two time points.
        if (index == kWarmUpFrames + kFrames) {
            measuring = false;
            measureEnd = Clock::now();
            QTimer::singleShot(200, &app, &QCoreApplication::quit);
        }
    };

    std::atomic<bool> stop = false;
    std::thread producer;
    // Fires once app.exec runs, which leaves the new windows half a second to appear before frames
    // arrive.
    QTimer::singleShot(500, [&] {
        producer = std::thread([&] {
            auto next = Clock::now();
            for (int i = 0; i <= kWarmUpFrames + kFrames && !stop; ++i) {
                std::this_thread::sleep_until(next);
                // Taken on the producer's thread, so a frame's age includes its wait for a busy
                // main loop.
                const auto birth = Clock::now();
                loop.postFromAnyThread([&onFrame, i, birth] { onFrame(i, birth); });
                // Counted from the planned time and not from the wake-up, so one late frame does
                // not delay all that follow.
                next += kInterval;
            }
        });
    });
    app.exec();
    stop = true;
    // The thread uses loop and onFrame, so it must end before they do. It was never started if the
    // application quit within the first half second.
    if (producer.joinable()) producer.join();

    const double seconds = ms(measureEnd - measureStart) / 1000.0;
    std::printf("canvas=%s\n", canvas.c_str());
    std::printf("output_fps=%.1f\n", outputCount.painted / seconds);
    std::printf("preview_fps=%.1f\n", previewCount.painted / seconds);
    std::printf("paint_main_thread_cpu_ms=%.2f\n", percentile(cpuPerFrame, 0.5));
    std::printf("paint_main_thread_ms_p99=%.2f\n", percentile(busyPerFrame, 0.99));
    std::printf("frame_age_ms_p99=%.2f\n", percentile(ages, 0.99));
    std::fflush(stdout);

    // The views have no parent to delete them, and they go before the environment whose view
    // models they were given. The folder goes last, after the file system's user.
    delete panel;
    delete output;
    environment.reset();
    std::filesystem::remove_all(folder);
    return 0;
}

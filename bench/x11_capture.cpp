// Frame rate and CPU cost of the X11 capture stream against ffmpeg's x11grab, on a private Xvfb.
// Prints one figure per line as name=value. Installs nothing: says so when Xvfb or ffmpeg is missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/Compositor.h"
#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "X11Grab.h"
#include "X11RenderPath.h"

using namespace qm;
using namespace std::chrono_literals;

namespace {

// The stream and x11grab are measured for the same time, so their figures can be compared.
constexpr auto kMeasure = 10s;
constexpr auto kRenderPathMeasure = 5s;

// The name goes into the shell line unquoted, so pass only plain program names. A shell that
// cannot be run counts as not found.
bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Lets Xvfb pick a free display: with -displayfd it writes the number and a newline to the pipe
// once it is ready for clients. Reading that line is therefore also the wait for start-up. Returns
// the child's pid and sets display, for example to ":99", or returns -1 when no number came.
pid_t startXvfb(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing of the bench outlives it, even when it is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // The write end stays open across exec, and Xvfb is told its descriptor number.
        const std::string fd = std::to_string(fds[1]);
        // The screen has the size of the streamed frame, so no scaling enters the comparison. With
        // -noreset the server keeps its state when its last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the stdio flush, so output the parent had
        // buffered before the fork is not printed a second time.
        _exit(127);
    }
    // Without this the parent would hold a write end itself, and the read below would wait forever
    // if the child died without writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    display = ":" + number;
    return number.empty() ? -1 : pid;
}

// CPU seconds a process has used, from /proc.
double processCpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The second field is the program's name in parentheses and may hold spaces or parentheses
    // itself, so parsing starts after the last one, at field 3. Fields 14 and 15 are user and
    // system time in clock ticks: at 100 ticks a second, 250 ticks are 2.5 seconds.
    std::istringstream in(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Covers all threads of the bench but not its child processes, so the drawing clients' own time
// stays out of the figures.
double selfCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The server fills the window with its background pixel by itself, so the clients need not handle
// expose events. The requests are only queued here; the caller has to flush.
xcb_window_t makeWindow(xcb_connection_t* c, xcb_screen_t* s, int x, int y, int w, int h, std::uint32_t rgb) {
    const xcb_window_t id = xcb_generate_id(c);
    const std::uint32_t values[] = {rgb};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, s->root, std::int16_t(x), std::int16_t(y), std::uint16_t(w),
                      std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, values);
    // WM_CLASS holds two strings, each ended by a zero byte. sizeof counts the final zero too,
    // giving 12 bytes.
    const char cls[] = "Bench\0Bench";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof cls, cls);
    xcb_map_window(c, id);
    return id;
}

// A process with ten windows that never change; the stream never shows a window of its own process.
pid_t startStillWindows(const std::string& display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (int i = 0; i < 10; ++i) {
        // Five columns and two rows without overlap: window 7 is at (780, 560). The last one ends
        // at (1880, 1040), inside the screen.
        makeWindow(c, s, 40 + (i % 5) * 370, 40 + (i / 5) * 520, 360, 480, 0x203040u + std::uint32_t(i) * 0x101010u);
    }
    xcb_flush(c);
    // The process has to stay, because the server destroys a client's windows when its connection
    // closes.
    for (;;) {
        pause();
    }
}

// A process with two windows that repaint 60 times a second until it is stopped.
pid_t startAnimator(const std::string& display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t a = makeWindow(c, s, 200, 200, 320, 240, 0xff0000);
    const xcb_window_t b = makeWindow(c, s, 1200, 600, 320, 240, 0x0000ff);
    auto next = std::chrono::steady_clock::now();
    for (std::uint32_t frame = 0;; ++frame) {
        for (const xcb_window_t w : {a, b}) {
            // The odd multiplier gives a new 24-bit colour each frame, with no repeat for 2^24
            // frames, so every repaint really changes pixels.
            const std::uint32_t colour[] = {(frame * 40503u) & 0xffffffu};
            xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, colour);
            // Changing the background pixel alone shows nothing; clearing paints it. A width and
            // height of 0 mean the whole window, and the first 0 asks for no expose events.
            xcb_clear_area(c, 0, w, 0, 0, 0, 0);
        }
        xcb_flush(c);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        if (xcb_connection_has_error(c)) _exit(0);
    }
}

class Counter final : public StreamOutput {
public:
    void didOutputSampleBuffer(CaptureStream&, const SampleBuffer& buffer, StreamOutputType) override {
        // Only complete frames count towards the rate; buffers with another status are passed
        // over. The counter is atomic because frames arrive while the main thread sleeps in
        // measureStream.
        if (buffer.screenCaptureFrameStatusRawValue() == std::int64_t(FrameStatus::complete)) ++frames;
    }
    std::atomic<long> frames{0};
};

struct Figures {
    double fps = 0;
    double cpuPerFrameMs = 0;
    double cpuPercent = 0;
    double serverShare = 0;  // of the CPU time, the X server's part
};

// Charges a frame with the bench's own CPU time plus the X server's, since the capture makes both
// work. 600 frames in 10 seconds for 1.2 CPU seconds give 60 fps, 2 ms a frame and 12 percent of
// one core. All figures are zero if the output is not accepted.
Figures measureStream(ManualRunLoop& loop, X11ScreenCaptureService& service, ContentFilter filter, pid_t server) {
    StreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.minimumFrameInterval = FrameInterval{1, 60};
    configuration.showsCursor = true;
    configuration.backgroundColor = Color::clear();
    configuration.queueDepth = 6;
    auto counter = std::make_shared<Counter>();
    auto queue = std::make_shared<ThreadSerialQueue>("bench.samples");
    auto stream = service.makeStream(std::move(filter), configuration, {});
    if (!stream->addStreamOutput(counter, StreamOutputType::screen, queue)) return {};
    bool started = false;
    stream->startCapture([&](Status) { started = true; });
    loop.waitUntil([&] { return started; }, 10s);
    std::this_thread::sleep_for(1s);  // settle
    // Counters are read as differences from here, so start-up and the settling second are left
    // out.
    const long frames0 = counter->frames;
    const double self0 = selfCpu(), server0 = processCpu(server);

    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kMeasure);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Frames and CPU time are read before the stream is stopped, so the cost of stopping is not
    // counted.
    const long frames = counter->frames - frames0;
    const double serverCpu = processCpu(server) - server0;
    const double cpu = selfCpu() - self0 + serverCpu;
    bool stopped = false;
    stream->stopCapture([&](Status) { stopped = true; });
    // The completion writes to a local variable, so the function waits for it before returning,
    // for up to 10 seconds.
    loop.waitUntil([&] { return stopped; }, 10s);
    Figures f;
    f.fps = frames / seconds;
    f.cpuPerFrameMs = frames > 0 ? cpu * 1000 / double(frames) : 0;
    f.cpuPercent = cpu / seconds * 100;
    f.serverShare = cpu > 0 ? serverCpu / cpu : 0;
    return f;
}

// The server's time is taken around the whole run and added to ffmpeg's, to match what
// measureStream counts. On failure f is left as it was.
bool measureX11grab(const std::string& display, pid_t server, Figures& f) {
    const double server0 = processCpu(server);
    const bench::X11GrabRun run = bench::runX11grab(display, kMeasure);
    const double serverCpu = processCpu(server) - server0;
    if (!run.succeeded) return false;
    const double cpu = run.ffmpegCpuSeconds + serverCpu;
    f.fps = run.frames / double(std::chrono::seconds(kMeasure).count());
    f.cpuPerFrameMs = run.frames > 0 ? cpu * 1000 / double(run.frames) : 0;
    f.cpuPercent = cpu / run.wallSeconds * 100;
    f.serverShare = cpu > 0 ? serverCpu / cpu : 0;
    return true;
}

// The compositing step alone: twelve windows into a 1920x1080 frame, made anew; and redrawing
// only two changed windows in a frame used before, as the stream does.
std::pair<double, double> compositeMilliseconds() {
    std::vector<CompositeSource> sources;
    for (int i = 0; i < 12; ++i) {
        // Four columns and three rows of windows that do not overlap; the last ends at (1810,
        // 1020), inside the frame.
        sources.push_back({solidImage(400, 300, Color{0.1 * i, 0.5, 0.2, 1}),
                           Rect{double(60 + (i % 4) * 450), double(60 + (i / 4) * 330), 400, 300}, true});
    }
    const int rounds = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        const Image image = composite(sources, Rect{0, 0, 1920, 1080}, 1920, 1080, Color::clear(), true);
        if (image.width != 1920) return {-1, -1};
    }
    const auto t1 = std::chrono::steady_clock::now();
    // Kept across all rounds, so the second figure has no allocation of a new frame in it. Only
    // the areas of windows 1 and 6 are passed as changed.
    Image reused = Image::make(1920, 1080);
    const std::vector<Rect> changed = {sources[1].frame, sources[6].frame};
    for (int i = 0; i < rounds; ++i) {
        compositeInto(reused, sources, Rect{0, 0, 1920, 1080}, Color::clear(), true, nullptr, &changed);
    }
    const auto t2 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count() / rounds,
            std::chrono::duration<double, std::milli>(t2 - t1).count() / rounds};
}

}  // namespace

int main() {
    // Needs no X server, so these two figures are printed even where Xvfb is missing.
    const auto [whole, damaged] = compositeMilliseconds();
    std::printf("composite_12_windows_1080p_ms=%.3f\ncomposite_2_changed_windows_1080p_ms=%.3f\n", whole, damaged);
    if (!onPath("Xvfb")) {
        std::printf("xvfb=missing (install the xvfb package to measure the stream)\n");
        // The ratio's line is printed on the early exits too, so a reader of the output finds the
        // name in each case. A missing Xvfb still exits with 0, one that fails to start with 1.
        std::printf("allowlist_cpu_ratio_vs_x11grab=unavailable\n");
        return 0;
    }
    std::string display;
    const pid_t server = startXvfb(display);
    if (server <= 0) {
        std::printf("xvfb=failed to start\nallowlist_cpu_ratio_vs_x11grab=unavailable\n");
        return 1;
    }
    // Both children are forked before the loop and the service exist, so they inherit nothing of
    // either. The pause after them gives their windows time to appear, because the content is
    // asked for only once.
    const pid_t stillWindows = startStillWindows(display);
    const pid_t animator = startAnimator(display);
    std::this_thread::sleep_for(500ms);

    ManualRunLoop loop;
    X11ScreenCaptureService service(loop, display);
    std::shared_ptr<const ShareableContent> content;
    service.getShareableContent(false, false, [&](auto got, auto) { content = got; });
    loop.waitUntil([&] { return content != nullptr; }, 10s);
    if (!content || content->displays.empty()) {
        std::printf("discovery=failed\nallowlist_cpu_ratio_vs_x11grab=unavailable\n");
        // The children need no kill here: their parent-death signal ends them when the bench
        // exits.
        return 1;
    }
    CaptureApplicationRef animated;
    for (const auto& app : content->applications) {
        // The animator is told from the still windows by its process id, the one fork returned.
        if (app->processID == animator) animated = app;
    }
    // Bottom to top; without a window manager a window's number is its X window.
    std::vector<xcb_window_t> allWindows, animatedWindows;
    for (auto it = content->windows.rbegin(); it != content->windows.rend(); ++it) {
        allWindows.push_back((*it)->windowID);
        if ((*it)->owningApplication && (*it)->owningApplication->processID == animator) {
            animatedWindows.push_back((*it)->windowID);
        }
    }
    const auto display0 = content->displays.front();

    // The first case shows just the animator's two windows. The second excludes nothing, so the
    // ten still windows are in the picture as well.
    const Figures allow =
        measureStream(loop, service, ContentFilter::includingApplications(display0, {animated}, {}), server);
    std::printf("allowlist_fps=%.1f\nallowlist_cpu_ms_per_frame=%.3f\nallowlist_server_share=%.2f\n", allow.fps,
                allow.cpuPerFrameMs, allow.serverShare);
    const Figures full = measureStream(loop, service, ContentFilter::excludingWindows(display0, {}), server);
    std::printf("fulldesktop_fps=%.1f\nfulldesktop_cpu_ms_per_frame=%.3f\nfulldesktop_server_share=%.2f\n", full.fps,
                full.cpuPerFrameMs, full.serverShare);

    // The server-side alternative, for the same two cases.
    const auto serverCpu = [server] { return processCpu(server); };
    const auto renderFull = bench::measureRenderPath(display, allWindows, false, kRenderPathMeasure, serverCpu);
    const auto renderDamaged = bench::measureRenderPath(display, allWindows, true, kRenderPathMeasure, serverCpu);
    const auto renderAllow = bench::measureRenderPath(display, animatedWindows, true, kRenderPathMeasure, serverCpu);
    std::printf("render_path_fulldesktop_whole_frame_cpu_ms_per_frame=%.3f\n", renderFull.cpuPerFrameMs);
    std::printf("render_path_fulldesktop_changed_parts_cpu_ms_per_frame=%.3f\n", renderDamaged.cpuPerFrameMs);
    std::printf("render_path_allowlist_changed_parts_cpu_ms_per_frame=%.3f\n", renderAllow.cpuPerFrameMs);

    Figures grab;
    // ffmpeg is run only if it is found. The lookup is repeated below to tell a failed run from a
    // missing program.
    const bool hasGrab = onPath("ffmpeg") && measureX11grab(display, server, grab);
    if (hasGrab) {
        std::printf("x11grab_fps=%.1f\nx11grab_cpu_ms_per_frame=%.3f\nx11grab_server_share=%.2f\n", grab.fps,
                    grab.cpuPerFrameMs, grab.serverShare);
    } else {
        std::printf("x11grab=%s\n", onPath("ffmpeg") ? "failed" : "missing (install ffmpeg to compare)");
    }

    // Stopped and not killed: its connection stays open, so both windows remain on screen but no
    // longer change. What is left is the stream's cost on a still desktop, given as a share of a
    // core because there may be no frames to divide by.
    kill(animator, SIGSTOP);
    const Figures still = measureStream(loop, service, ContentFilter::excludingWindows(display0, {}), server);
    std::printf("static_cpu_percent_of_one_core=%.3f\n", still.cpuPercent);
    for (const pid_t child : {animator, stillWindows}) {
        // SIGKILL also ends the stopped animator, where SIGTERM would stay pending until it was
        // continued. waitpid then reaps each child.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    // Both sides include the server's time, so below 1 the stream is the cheaper one: 1.5 ms
    // against 3 ms gives 0.5. The check on the divisor covers a grab that delivered no frames.
    if (hasGrab && grab.cpuPerFrameMs > 0) {
        std::printf("fulldesktop_cpu_ratio_vs_x11grab=%.3f\n", full.cpuPerFrameMs / grab.cpuPerFrameMs);
        std::printf("allowlist_cpu_ratio_vs_x11grab=%.3f\n", allow.cpuPerFrameMs / grab.cpuPerFrameMs);
    } else {
        std::printf("allowlist_cpu_ratio_vs_x11grab=unavailable\n");
    }
    return 0;
}

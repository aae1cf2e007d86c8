/*
 * Runs the program under test on a virtual X display and drives it from outside with synthetic
 * input. start() brings up the server, then the optional window manager, then the probe, which the
 * window searches and pixel reads go through. launch() starts the program and records its two
 * window ids, which the key, menu and pixel helpers then use, so these need a successful launch
 * first. Processes and windows are watched by polling against steady-clock deadlines, so a wait
 * ends as soon as its condition holds.
 */
#include "AcceptanceDesktop.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

namespace qm::test {

namespace {

using namespace std::chrono_literals;

// The environment variable wins over the path compiled in, so the same test binary can be pointed
// at another build.
std::string appPath() {
    if (const char* path = std::getenv("QM_APP_PATH")) return path;
    return QM_APP_PATH;
}

}  // namespace

std::string nameOf(Manager manager) { return manager == Manager::none ? "NoWindowManager" : "Openbox"; }

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last pause.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// Titles are not unique on a display, so the process id decides; the first match wins.
xcb_window_t AcceptanceDesktop::programWindowTitled(const std::string& title) {
    if (!program_) return 0;
    for (const xcb_window_t w : probe_->windowsTitled(title))
        if (probe_->processID(w) == std::uint32_t(program_->pid())) return w;
    return 0;
}

// Parameterised tests have slashes in their names, which would act as folder separators in a path:
// "Suite.Case/Openbox" becomes "Suite.Case_Openbox". Outside a running test a fixed name is used.
std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "acceptance";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::unique_ptr<AcceptanceDesktop> AcceptanceDesktop::start(Manager manager, std::string& why,
                                                            const std::vector<std::string>& serverArguments) {
    // The constructor is private, which rules out std::make_unique. Each early return below
    // destroys the half-built desktop along with what it has started.
    std::unique_ptr<AcceptanceDesktop> desktop(new AcceptanceDesktop());
    std::vector<std::string> arguments = {"+extension", "Composite", "+extension", "DAMAGE", "+extension", "RANDR"};
    arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
    desktop->server_ = XvfbServer::start(arguments);
    if (!desktop->server_) {
        why = "Xvfb could not be started";
        return nullptr;
    }
    if (manager == Manager::openbox) {
        desktop->windowManager_ = startOpenbox(desktop->display());
        if (!desktop->windowManager_) {
            why = "openbox is not installed or did not start";
            return nullptr;
        }
    }
    desktop->probe_ = DisplayProbe::connect(desktop->display());
    if (!desktop->probe_) {
        why = "the display lacks Composite or X-Resource";
        return nullptr;
    }
    // These are the folders programEnvironment() names. The XDG rules want the runtime folder open
    // to its owner alone, hence mode 0700.
    for (const char* folder : {"data", "config", "cache", "runtime"})
        std::filesystem::create_directories(desktop->home_ / folder);
    ::chmod((desktop->home_ / "runtime").c_str(), 0700);
    return desktop;
}

std::filesystem::path AcceptanceDesktop::stateFolder() const { return home_ / "data" / "Quillomere"; }
std::filesystem::path AcceptanceDesktop::stateFile() const { return stateFolder() / "QuillomereState.json"; }

void AcceptanceDesktop::writeState(const PersistedAppState& state) {
    const nlohmann::json json = state;
    writeStateText(json.dump(2));
}

void AcceptanceDesktop::writeStateText(const std::string& text) { writeBytes(stateFile(), text); }

// Malformed JSON or a field of the wrong type throws inside the library and comes out here as an
// empty result, so a caller can poll this without handling exceptions.
std::optional<PersistedAppState> AcceptanceDesktop::readState() const {
    try {
        return nlohmann::json::parse(readBytes(stateFile())).get<PersistedAppState>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The desktop keeps ownership. The returned pointer survives later additions, because a growing
// vector moves the unique_ptrs and not the samples they own.
SampleClient* AcceptanceDesktop::addSample(const SampleClient::Options& options) {
    auto sample = SampleClient::start(display(), options);
    if (!sample) return nullptr;
    samples_.push_back(std::move(sample));
    return samples_.back().get();
}

std::map<std::string, std::string> AcceptanceDesktop::programEnvironment() const {
    return {{"DISPLAY", display()},
            {"HOME", home_.path().string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()},
            {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"WAYLAND_DISPLAY", ""},
            {"XDG_SESSION_TYPE", ""}};
}

// The window ids belong to the previous run and are cleared first. Each start within a test gets
// its own numbered log (.launch1.log, .launch2.log), and one left by an earlier test run is
// removed.
ProgramProcess* AcceptanceDesktop::startProgram() {
    control_ = output_ = 0;
    const auto log = std::filesystem::path(QM_TEST_OUTPUT_DIR) / "acceptance" /
                     (currentTestName() + ".launch" + std::to_string(++launches_) + ".log");
    std::filesystem::create_directories(log.parent_path());
    std::filesystem::remove(log);
    program_ = ProgramProcess::start({appPath()}, programEnvironment(), log);
    return program_.get();
}

bool AcceptanceDesktop::launch(std::string& why, std::chrono::milliseconds timeout) {
    if (!startProgram()) {
        why = "quillomere could not be started";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto ours = [this](xcb_window_t w) { return probe_->processID(w) == std::uint32_t(program_->pid()); };
    // Ends early when the program exits, so a crash at startup is reported without sitting out the
    // timeout.
    while (std::chrono::steady_clock::now() < deadline && program_->isRunning() && (!control_ || !output_)) {
        for (const xcb_window_t w : probe_->windowsTitled(kControlTitle)) {
            // A match must also be over 100 pixels wide: one of 100 is passed over and looked for
            // again on the next round.
            const auto place = probe_->placement(w);
            if (ours(w) && place && place->width > 100) control_ = w;
        }
        for (const xcb_window_t w : probe_->windowsTitled(kOutputTitle))
            if (ours(w)) output_ = w;
        if (!control_ || !output_) std::this_thread::sleep_for(20ms);
    }
    if (control_ && output_) {
        // Their configuration moves them once more after they appear; input waits for that.
        std::optional<DisplayProbe::Placement> last;
        // The placement must stay the same for more than 250 ms. Any change in position or size,
        // or a failed reading, restarts that period, as does the first pass, which has nothing to
        // compare with.
        auto stableSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            const auto now = probe_->placement(control_);
            const bool same = now && last && now->x == last->x && now->y == last->y && now->width == last->width &&
                              now->height == last->height;
            if (!same) stableSince = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - stableSince > 250ms) return true;
            last = now;
            std::this_thread::sleep_for(20ms);
        }
        // Time ran out while the windows were still settling; both exist, so this counts as
        // launched.
        return true;
    }
    why = std::string("the program's windows did not come up (control ") + (control_ ? "up" : "missing") +
          ", output " + (output_ ? "up" : "missing") + (program_->isRunning() ? "" : ", the program ended") +
          "); its log:\n" + program_->log();
    return false;
}

bool AcceptanceDesktop::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(argv, display()) == 0;
}

bool AcceptanceDesktop::pressKeys(const std::string& keys) {
    const std::string window = std::to_string(control_);
    // The keys go to whichever window has the focus, so they are sent only once the focus change
    // succeeded.
    return xdotool({"windowfocus", "--sync", window}) && xdotool({"key", "--clearmodifiers", keys});
}

// An open menu is recognised by the program owning an override-redirect window. The pointer goes
// to the corner first because a synchronous move to where it already is would never return.
bool AcceptanceDesktop::chooseCommandMenuItem(int index) {
    const auto place = probe_->placement(control_);
    if (!place) return false;
    const std::string window = std::to_string(control_);
    const pid_t pid = program_->pid();
    bool isOpen = false;
    // A right-click soon after the previous menu closed opens nothing now and then; it is tried again.
    for (int attempt = 0; attempt < 4 && !isOpen; ++attempt) {
        // Near the top-left corner of the control window, clear of the deck's tiles.
        if (!xdotool({"mousemove", "--sync", "0", "0", "mousemove", "--window", window, "--sync", "6", "6", "click", "3"})) return false;
        const auto until = std::chrono::steady_clock::now() + 700ms;
        // The assignment keeps the latest poll's answer, so after 700 ms without a menu isOpen is
        // false and the next attempt clicks again.
        while (!(isOpen = !probe_->overrideRedirectWindowsOf(pid).empty()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
    }
    if (!isOpen) return ADD_FAILURE() << "the command menu did not open", false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::vector<std::string> keys = {"key"};
    // The first Down highlights the top row, so index 0 takes one Down and index 2 takes three
    // before Return.
    for (int i = 0; i <= index; ++i) keys.push_back("Down");
    keys.push_back("Return");
    if (!xdotool(keys)) return false;
    // Waiting for the menu to go keeps the next call from taking this one for its own.
    while (!probe_->overrideRedirectWindowsOf(pid).empty()) {
        if (std::chrono::steady_clock::now() > deadline) return ADD_FAILURE() << "the command menu did not close", false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Empty both when the keys could not be sent and when the program outlived the timeout.
std::optional<int> AcceptanceDesktop::quitWithKeys(std::chrono::milliseconds timeout) {
    if (!pressKeys("ctrl+q")) return std::nullopt;
    return program_->waitForExit(timeout);
}

std::optional<RgbImage> AcceptanceDesktop::outputPixels() { return probe_->readPixels(output_); }

// On timeout the last image read is returned although it was not accepted, so callers must check
// it themselves. A failed read keeps the earlier image; the result is empty only if no read
// succeeded.
std::optional<RgbImage> AcceptanceDesktop::waitForOutput(const std::function<bool(const RgbImage&)>& accept,
                                                         std::chrono::milliseconds timeout,
                                                         std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<RgbImage> last;
    for (;;) {
        if (auto image = outputPixels()) {
            last = std::move(image);
            if (accept(*last)) return last;
        }
        if (std::chrono::steady_clock::now() > deadline) return last;
        std::this_thread::sleep_for(pause);
    }
}

std::filesystem::path AcceptanceDesktop::saveImage(const RgbImage& image, const std::string& name) const {
    const auto path = std::filesystem::path(QM_TEST_OUTPUT_DIR) / "acceptance" / (currentTestName() + "." + name + ".ppm");
    image.writePpm(path);
    return path;
}

}  // namespace qm::test

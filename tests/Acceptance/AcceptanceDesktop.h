#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/PersistedAppState.h"
#include "Support/TemporaryDirectory.h"
#include "Support/X11/DisplayProbe.h"
#include "Support/X11/ProgramProcess.h"
#include "Support/X11/SampleClient.h"
#include "Support/X11/XvfbServer.h"

namespace qm::test {

enum class Manager { none, openbox };
std::string nameOf(Manager manager);

// The whole program on a private 1920x1080 display of its own, with or without a window manager:
// a home folder of its own (so its state file, sockets and settings are the test's), sample
// applications beside it, synthetic input, and the Output window's pixels read from outside.
class AcceptanceDesktop {
public:
    static constexpr char kControlTitle[] = "Quillomere";
    static constexpr char kOutputTitle[] = "Quillomere Output";

    // Null, with the reason in `why`, when Xvfb or the window manager cannot run here. The server's
    // arguments come after the usual ones, so they can take an extension away again.
    static std::unique_ptr<AcceptanceDesktop> start(Manager manager, std::string& why,
                                                    const std::vector<std::string>& serverArguments = {});

    const std::string& display() const { return server_->display(); }
    DisplayProbe& probe() { return *probe_; }

    // The state file and its folder ("Quillomere" in the test's XDG_DATA_HOME).
    std::filesystem::path stateFolder() const;
    std::filesystem::path stateFile() const;
    void writeState(const PersistedAppState& state);
    void writeStateText(const std::string& text);
    // The state file as the program's own reader takes it; empty when it is missing or unreadable.
    std::optional<PersistedAppState> readState() const;

    SampleClient* addSample(const SampleClient::Options& options);

    // Starts quillomere and waits until both of its windows are up; false (with its log in `why`)
    // when they do not come within the time.
    bool launch(std::string& why, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Starts it without waiting for anything.
    ProgramProcess* startProgram();
    ProgramProcess* program() { return program_.get(); }
    // A window of the running program with that title; 0 when it has none.
    xcb_window_t programWindowTitled(const std::string& title);
    xcb_window_t controlWindow() const { return control_; }
    xcb_window_t outputWindow() const { return output_; }

    // xdotool with these arguments; true when it succeeded.
    bool xdotool(const std::vector<std::string>& arguments);
    // Gives the control window the keyboard and types the keys there (xdotool key names).
    bool pressKeys(const std::string& keys);
    // Picks the item of the command menu (the control window's context menu) that is `index` rows
    // down from its top, counting items only.
    bool chooseCommandMenuItem(int index);
    // Ctrl+Q; the wait status when the program ended within the time.
    std::optional<int> quitWithKeys(std::chrono::milliseconds timeout);

    std::optional<RgbImage> outputPixels();
    // Polls the Output window until `accept` holds for its pixels or the time is up; the last image.
    std::optional<RgbImage> waitForOutput(const std::function<bool(const RgbImage&)>& accept,
                                          std::chrono::milliseconds timeout,
                                          std::chrono::milliseconds pause = std::chrono::milliseconds(30));
    // Saves the image for a person under the build's screenshot folder; its path.
    std::filesystem::path saveImage(const RgbImage& image, const std::string& name) const;

private:
    AcceptanceDesktop() = default;
    std::map<std::string, std::string> programEnvironment() const;

    TemporaryDirectory home_;
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::unique_ptr<DisplayProbe> probe_;
    std::vector<std::unique_ptr<SampleClient>> samples_;
    std::unique_ptr<ProgramProcess> program_;
    xcb_window_t control_ = 0;
    xcb_window_t output_ = 0;
    int launches_ = 0;
};

// Polls until the condition holds; false when the time ran out first.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds pause = std::chrono::milliseconds(20));

// The name of the running test, for file names.
std::string currentTestName();

}  // namespace qm::test

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace qm::test {

// One quillomere-sample-app process on a display, driven through its stdin commands. Every
// command has reached the server when it returns. The process is killed when this goes.
class SampleClient {
public:
    struct Options {
        std::string title = "Sample";
        std::uint32_t color = 0x808080;
        std::string geometry = "200x150+100+100";
        int windows = 1;
        bool animate = false;
        std::optional<std::uint32_t> barColor;
        bool animateAll = false;  // every pixel changes every frame, instead of a sliding bar
        // Windows without a background, which the program fills itself that long after each Expose.
        std::optional<int> paintAfterMs{};
    };
    // Null when the program cannot be started; its windows are mapped when it returns.
    static std::unique_ptr<SampleClient> start(const std::string& display, const Options& options);
    ~SampleClient();
    SampleClient(const SampleClient&) = delete;
    SampleClient& operator=(const SampleClient&) = delete;

    // One command line and its answer ("ok", a window number or "error ...").
    std::string execute(const std::string& line);
    // A command that makes a window; its number, 0 on an error.
    xcb_window_t make(const std::string& line);
    std::vector<xcb_window_t> windows();
    pid_t pid() const { return pid_; }
    // Asks the program to leave and waits for it: its windows go with its connection.
    void quit();
    // Ends it at once, as a crash would.
    void kill();

    static std::string hex(std::uint32_t rgb);

private:
    SampleClient(pid_t pid, int in, int out) : pid_(pid), in_(in), out_(out) {}
    pid_t pid_;
    int in_, out_;
    std::string buffer_;
};

// The sample program beside this test program's build.
std::string sampleAppPath();

}  // namespace qm::test

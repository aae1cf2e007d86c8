#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "Platform/Geometry.h"

namespace qm::test {

// Makes plain windows filled with one colour. Every call has reached the server when it returns.
// Flags (comma-separated, "-" for none): "or" bypasses the window manager, "dock" and "desktop"
// set the window type, "legacy" names the window by a Latin-1 WM_NAME only, "bare" gives it no
// background (fill it once mapped).
class WindowMaker {
public:
    virtual ~WindowMaker() = default;
    // One command line, answered with "ok" or a window number.
    virtual std::string execute(const std::string& line) = 0;

    xcb_window_t create(Rect frame, std::uint32_t rgb, const std::string& className, const std::string& title,
                        const std::string& flags = "-");
    void map(xcb_window_t w) { execute("map " + std::to_string(w)); }
    void unmap(xcb_window_t w) { execute("unmap " + std::to_string(w)); }
    void move(xcb_window_t w, int x, int y) { execute(cmd("move", w, x, y)); }
    void resize(xcb_window_t w, int width, int height) { execute(cmd("resize", w, width, height)); }
    void raise(xcb_window_t w) { execute("raise " + std::to_string(w)); }
    void destroy(xcb_window_t w) { execute("destroy " + std::to_string(w)); }
    void paint(xcb_window_t w, std::uint32_t rgb) { execute(cmd("color", w, int(rgb), 0)); }
    void focus(xcb_window_t w) { execute("focus " + std::to_string(w)); }
    // A mapped child of `parent` (which may be another process's window), at `frame` inside it,
    // filled with the colour; with `bare`, it has no background and is filled once by drawing.
    xcb_window_t child(xcb_window_t parent, Rect frame, std::uint32_t rgb, bool bare = false);
    // Fills the whole window by drawing into it, as a window without background repaints.
    void fill(xcb_window_t w, std::uint32_t rgb) { execute(cmd("fill", w, int(rgb), 0)); }

private:
    static std::string cmd(const char* name, xcb_window_t w, int a, int b) {
        return std::string(name) + " " + std::to_string(w) + " " + std::to_string(a) + " " + std::to_string(b);
    }
};

// Windows of this process.
class LocalWindows final : public WindowMaker {
public:
    explicit LocalWindows(const std::string& display);
    ~LocalWindows() override;
    std::string execute(const std::string& line) override;
    xcb_connection_t* connection() const { return c_; }
    // Where the window's own area lies on the root (inside any frame a window manager added).
    Rect rootRect(xcb_window_t w) const;

private:
    xcb_atom_t atom(const char* name) const;
    void fillWindow(xcb_window_t w, std::uint32_t rgb);
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

// Windows of another process: this test program run again as a window client.
class WindowClient final : public WindowMaker {
public:
    static std::unique_ptr<WindowClient> start(const std::string& display);
    ~WindowClient() override;
    std::string execute(const std::string& line) override;
    pid_t pid() const { return pid_; }
    // Ends the process; its windows go with its connection.
    void quit();

private:
    WindowClient(pid_t pid, int in, int out) : pid_(pid), in_(in), out_(out) {}
    pid_t pid_;
    int in_, out_;
    std::string buffer_;
};

}  // namespace qm::test

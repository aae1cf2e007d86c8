/*
 * Turns requests for X11 test windows into one-line text commands and carries them out over xcb,
 * in this process or in a child that runs the same executable. WindowMaker writes the line,
 * LocalWindows parses it and talks to the server, and WindowClient sends it down a pipe and waits
 * for one line back. LocalWindows answers only after a server round trip, so other connections can
 * see the effect once the call returns.
 */
#include "TestWindows.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

namespace qm::test {

// The title goes last because it may hold spaces; className and flags are read back as single
// words, so neither may be empty or contain a space. A frame of 10, 20, 300, 200 with colour 255
// gives "create 10 20 300 200 255 Editor bare Notes 1". The window stays unmapped until a "map"
// command.
xcb_window_t WindowMaker::create(Rect frame, std::uint32_t rgb, const std::string& className,
                                 const std::string& title, const std::string& flags) {
    std::ostringstream line;
    line << "create " << int(frame.x) << ' ' << int(frame.y) << ' ' << int(frame.width) << ' ' << int(frame.height)
         << ' ' << rgb << ' ' << className << ' ' << flags << ' ' << title;
    return xcb_window_t(std::stoul(execute(line.str())));
}

xcb_window_t WindowMaker::child(xcb_window_t parent, Rect frame, std::uint32_t rgb, bool bare) {
    std::ostringstream line;
    line << "child " << parent << ' ' << int(frame.x) << ' ' << int(frame.y) << ' ' << int(frame.width) << ' '
         << int(frame.height) << ' ' << rgb << ' ' << (bare ? 1 : 0);
    return xcb_window_t(std::stoul(execute(line.str())));
}

LocalWindows::LocalWindows(const std::string& display)
    : c_(xcb_connect(display.c_str(), nullptr)), screen_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data) {}

LocalWindows::~LocalWindows() { xcb_disconnect(c_); }

xcb_atom_t LocalWindows::atom(const char* name) const {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Geometry gives a position relative to the parent, which may be a window manager's frame, so the
// origin is translated to root coordinates. If either reply is missing, the result is a default
// Rect.
Rect LocalWindows::rootRect(xcb_window_t w) const {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, screen_->root, 0, 0), nullptr);
    Rect r;
    if (g && t) r = Rect{double(t->dst_x), double(t->dst_y), double(g->width), double(g->height)};
    std::free(g);
    std::free(t);
    return r;
}

std::string LocalWindows::execute(const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::uint32_t w = 0;
    if (name == "create") {
        int x, y, width, height;
        std::uint32_t rgb;
        std::string className, flags;
        in >> x >> y >> width >> height >> rgb >> className >> flags;
        std::string title;
        std::getline(in, title);
        if (!title.empty() && title.front() == ' ') title.erase(0, 1);
        const bool bypass = flags.find("or") != std::string::npos;
        const bool bare = flags.find("bare") != std::string::npos;
        w = xcb_generate_id(c_);
        // xcb wants the values in the order of the mask bits, back pixel before override-redirect.
        // A bare window sets no back pixel, so its list starts at the second value.
        const std::uint32_t values[] = {rgb, bypass ? 1u : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, (bare ? 0 : XCB_CW_BACK_PIXEL) | XCB_CW_OVERRIDE_REDIRECT,
                          bare ? values + 1 : values);
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        if (flags.find("legacy") != std::string::npos) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                std::uint32_t(title.size()), title.data());
        } else {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), utf8, 8,
                                std::uint32_t(title.size()), title.data());
        }
        // WM_CLASS holds the instance and the class name, each ended by a null byte that the
        // length must count: "Editor" takes 14 bytes.
        const std::string wmClass = className + '\0' + className + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(wmClass.size()), wmClass.data());
        // Through WindowClient this is the child's process ID, so the window belongs to another
        // process than the test.
        const std::uint32_t pid = std::uint32_t(getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        // Program-given position, so a window manager keeps it: flags, x, y, width, height.
        std::uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8;  // USPosition | USSize | PPosition | PSize
        hints[1] = std::uint32_t(x);
        hints[2] = std::uint32_t(y);
        hints[3] = std::uint32_t(width);
        hints[4] = std::uint32_t(height);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        const std::pair<const char*, const char*> types[] = {{"dock", "_NET_WM_WINDOW_TYPE_DOCK"},
                                                             {"desktop", "_NET_WM_WINDOW_TYPE_DESKTOP"}};
        for (const auto& [flag, typeName] : types) {
            if (flags.find(flag) == std::string::npos) continue;
            const xcb_atom_t value = atom(typeName);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                                &value);
        }
    } else if (name == "child") {
        xcb_window_t parent = 0;
        int x, y, width, height, bare;
        std::uint32_t rgb;
        in >> parent >> x >> y >> width >> height >> rgb >> bare;
        w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, bare ? 0 : XCB_CW_BACK_PIXEL, &rgb);
        xcb_map_window(c_, w);
        // Without a background the server paints nothing, so the colour is drawn by hand, and
        // after mapping because drawing to an unmapped window is lost.
        if (bare) fillWindow(w, rgb);
    } else {
        in >> w;
        // Arguments a command leaves out stay 0. "move 5 -20 30" sends x as 0xFFFFFFEC, which the
        // server reads as a signed 16-bit -20.
        long a = 0, b = 0;
        in >> a >> b;
        if (name == "map") {
            xcb_map_window(c_, w);
        } else if (name == "unmap") {
            xcb_unmap_window(c_, w);
        } else if (name == "move") {
            const std::uint32_t v[] = {std::uint32_t(a), std::uint32_t(b)};
            xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
        } else if (name == "resize") {
            const std::uint32_t v[] = {std::uint32_t(a), std::uint32_t(b)};
            xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
        } else if (name == "raise") {
            const std::uint32_t v[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, v);
        } else if (name == "destroy") {
            xcb_destroy_window(c_, w);
        } else if (name == "color") {
            const std::uint32_t v[] = {std::uint32_t(a)};
            xcb_change_window_attributes(c_, w, XCB_CW_BACK_PIXEL, v);
            // A new back pixel alone repaints nothing; clearing with width and height 0 covers the
            // whole window with it.
            xcb_clear_area(c_, 0, w, 0, 0, 0, 0);
        } else if (name == "fill") {
            fillWindow(w, std::uint32_t(a));
        } else if (name == "focus") {
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
            // A window manager takes activation requests as a pager's (source 2) at face value.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = w;
            message.type = atom("_NET_ACTIVE_WINDOW");
            message.data.data32[0] = 2;
            xcb_send_event(c_, 0, screen_->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        }
    }
    // This reply comes after the server has handled every earlier request on the connection, and
    // waiting for it also flushes them.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return name == "create" || name == "child" ? std::to_string(w) : "ok";
}

void LocalWindows::fillWindow(xcb_window_t w, std::uint32_t rgb) {
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, w, XCB_GC_FOREGROUND, &rgb);
    // Not larger: the server's damage adds the window's place to it in 16 bits.
    const xcb_rectangle_t all{0, 0, 4096, 4096};
    xcb_poly_fill_rectangle(c_, w, gc, 1, &all);
    xcb_free_gc(c_, gc);
}

namespace {

constexpr const char* kClientVariable = "QM_X11_WINDOW_CLIENT";

// Run again with the variable set, this program serves window commands on stdin and leaves.
[[maybe_unused]] const bool isWindowClient = [] {
    // As a static initialiser this runs before main, so the child never reaches the tests.
    const char* display = std::getenv(kClientVariable);
    if (!display) return false;
    {
        // The inner block closes the connection before std::_Exit, which runs no destructors. Each
        // answer is flushed by std::endl, as the parent blocks until a full line arrives.
        LocalWindows windows(display);
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") std::cout << windows.execute(line) << std::endl;
    }
    std::_Exit(0);
}();

}  // namespace

std::unique_ptr<WindowClient> WindowClient::start(const std::string& display) {
    int toChild[2], fromChild[2];
    // dup2 clears close-on-exec on its copies, so the child keeps them as stdin and stdout, while
    // the original pipe ends close at exec and cannot hold off end of file.
    if (pipe2(toChild, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(fromChild, O_CLOEXEC) != 0) return nullptr;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        setenv(kClientVariable, display.c_str(), 1);
        execl("/proc/self/exe", "window-client", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end open, its read would never report end of file after the
    // child has gone.
    close(fromChild[1]);
    return std::unique_ptr<WindowClient>(new WindowClient(pid, fromChild[0], toChild[1]));
}

// One line out must bring one line back, so line may not contain a newline, or later answers fall
// out of step. A failed write, end of file or read error gives an empty string.
std::string WindowClient::execute(const std::string& line) {
    const std::string command = line + "\n";
    if (write(out_, command.data(), command.size()) != ssize_t(command.size())) return {};
    for (;;) {
        // A read may end inside an answer: "41943" and then "05" with its newline give "4194305".
        // Bytes after the newline stay for the next call.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string answer = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return answer;
        }
        char chunk[256];
        const ssize_t n = read(in_, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffer_.append(chunk, std::size_t(n));
    }
}

void WindowClient::quit() {
    if (pid_ <= 0) return;
    [[maybe_unused]] auto written = write(out_, "quit\n", 5);
    // Closing the pipe ends the child's loop even if the quit line did not arrive, so waitpid can
    // return.
    close(out_);
    close(in_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

WindowClient::~WindowClient() { quit(); }

}  // namespace qm::test

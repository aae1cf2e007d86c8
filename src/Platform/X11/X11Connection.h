#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/X11/X11Atoms.h"
#include "Platform/X11/X11PixelFormat.h"
#include "Runtime/Result.h"

namespace qm::x11 {

// The extensions the capture side uses and where their events start.
struct X11Extensions {
    bool composite = false;
    bool damage = false;
    bool shm = false;
    bool randr = false;  // 1.5 or later: monitors
    bool xfixes = false;
    bool render = false;
    bool res = false;  // 1.2 or later: client process ids
    std::uint8_t damageFirstEvent = 0;
    std::uint8_t randrFirstEvent = 0;
    std::uint8_t xfixesFirstEvent = 0;

    // The process of a window's maker is known only through X-Resource: _NET_WM_PID is a
    // property any client may set on any window, so it cannot tell a hidden window's owner.
    bool canCapture() const { return composite && damage && shm && randr && res; }
    // The protocol names of the extensions capture needs and the display lacks.
    std::vector<std::string> missingForCapture() const;
    // Why capture cannot run here, naming the missing extensions; none when it can.
    std::optional<std::string> missingMessage() const;
};

// Logs by name each extension capture needs that the display lacks, once while it stays missing:
// call it on every check, those that find nothing missing included.
void logMissingExtensions(const X11Extensions& extensions);

// One connection to the X server with its default screen. Each worker owns its own; xcb itself is
// thread-safe, but a connection's event queue belongs to one reader.
class X11Connection {
public:
    // An empty name means $DISPLAY.
    static Result<std::unique_ptr<X11Connection>> open(const std::string& displayName = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return c_; }
    xcb_window_t root() const { return screen_->root; }
    const xcb_screen_t& screen() const { return *screen_; }
    const X11Atoms& atoms() const { return atoms_; }
    const X11Extensions& extensions() const { return extensions_; }
    bool isBroken() const { return xcb_connection_has_error(c_) != 0; }
    int fileDescriptor() const { return xcb_get_file_descriptor(c_); }
    std::uint32_t generateId() const { return xcb_generate_id(c_); }
    // How pictures of windows with this visual are read; null when they cannot be.
    const X11PixelFormat* pixelFormat(xcb_visualid_t visual) const { return pixelFormats_.of(visual); }
    // Why a stream cannot capture this display (an extension missing, or a screen whose pixels
    // cannot be read); none when it can. Logs the missing extensions as logMissingExtensions does.
    std::optional<std::string> whyCannotCapture() const;

private:
    X11Connection(xcb_connection_t* c, xcb_screen_t* screen);
    void queryExtensions();

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    X11Atoms atoms_;
    X11Extensions extensions_;
    X11PixelFormats pixelFormats_;
};

}  // namespace qm::x11

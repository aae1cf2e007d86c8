#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/X11/XcbHandles.h"

namespace qm::x11 {

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Requests a whole property (up to 1 MiB); pair with takeProperty so many requests share a round trip.
xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
PropertyReply takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

// The property's bytes as text when it holds 8-bit data; none when it is missing.
std::optional<std::string> propertyBytes(const PropertyReply& reply);
// The property as valid UTF-8: STRING is Latin-1 by the ICCCM, anything else is read as UTF-8.
std::optional<std::string> propertyText(const PropertyReply& reply);
// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
// The property's 32-bit items (CARDINAL, WINDOW, ATOM); empty when missing or of another format.
std::vector<std::uint32_t> propertyWords(const PropertyReply& reply);
// WM_CLASS holds "instance\0class\0": the class part, as UTF-8.
std::optional<std::string> wmClassName(const PropertyReply& reply);

}  // namespace qm::x11

/*
 * Asks the X server for window properties and turns the raw replies into strings or 32-bit words.
 * A cookie from requestProperty goes to takeProperty, whose reply may be null; the readers accept
 * that null and answer with none or an empty list. Text passes through propertyBytes first and is
 * then converted according to its X type.
 */
#include "Platform/X11/X11Properties.h"

#include <cstring>

#include "Model/Text.h"

namespace qm::x11 {

xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type) {
    // The length counts 4-byte units, so 1 << 18 asks for 1,048,576 bytes; a longer value is cut
    // there.
    return xcb_get_property(c, 0, window, property, type, 0, 1u << 18);
}

PropertyReply takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto r = reply<xcb_get_property_reply_t>(c, xcb_get_property_reply, cookie);
    // The server answers with type None when the window lacks the property, so absence and a
    // failed request both become null.
    if (r && r->type == XCB_ATOM_NONE) return nullptr;
    return r;
}

std::optional<std::string> propertyBytes(const PropertyReply& reply) {
    if (!reply || reply->format != 8) return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    std::string text(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // Some clients count a terminating NUL in the length.
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go in the lead byte, the low six in the
            // second.
            out.push_back(char(0xC0 | (b >> 6)));
            out.push_back(char(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> propertyText(const PropertyReply& reply) {
    auto bytes = propertyBytes(reply);
    if (!bytes) return std::nullopt;
    if (reply->type == XCB_ATOM_STRING) return latin1ToUtf8(*bytes);
    return text::makeValidUtf8(*bytes);
}

std::vector<std::uint32_t> propertyWords(const PropertyReply& reply) {
    if (!reply || reply->format != 32) return {};
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    std::vector<std::uint32_t> words(count);
    // An empty vector may have a null data(), which memcpy must not be given.
    if (count) std::memcpy(words.data(), xcb_get_property_value(reply.get()), count * 4);
    return words;
}

// propertyBytes has stripped the trailing NULs: "term\0Term\0" arrives as "term\0Term", the split
// is at 4 and the result is "Term". An instance alone leaves no NUL to split at and gives none.
std::optional<std::string> wmClassName(const PropertyReply& reply) {
    auto bytes = propertyText(reply);
    if (!bytes) return std::nullopt;
    const auto split = bytes->find('\0');
    if (split == std::string::npos) return std::nullopt;
    std::string name = bytes->substr(split + 1);
    if (const auto end = name.find('\0'); end != std::string::npos) name.resize(end);
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace qm::x11

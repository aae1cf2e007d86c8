#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include "Model/Text.h"
#include "Platform/CaptureAsync.h"
#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A client may set a title or class of a megabyte; what the service reports is cut where it is read.
TEST(X11LongNamesTest, TitlesAndClassNamesAreCutWhereTheyAreRead) {
    std::string why;
    auto desktop = X11TestDesktop::start(WindowManager::none, why);
    ASSERT_TRUE(desktop) << why;
    LocalWindows local(desktop->display());
    const auto window = local.create({10, 10, 200, 100}, 0x336699, "Short", "Short");
    xcb_connection_t* c = local.connection();
    const std::string title(200'000, '\x01');
    const std::string className(300'000, 'C');
    const std::string wmClass = "instance" + std::string(1, '\0') + className + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_NAME"), intern(c, "UTF8_STRING"), 8,
                        std::uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(wmClass.size()), wmClass.data());
    local.map(window);

    ManualRunLoop loop;
    X11ScreenCaptureService service(loop, desktop->display());
    std::shared_ptr<const ShareableContent> content;
    service.getShareableContent(false, false, [&](std::shared_ptr<const ShareableContent> c, std::optional<Error>) {
        content = std::move(c);
    });
    ASSERT_TRUE(loop.waitUntil([&] { return content != nullptr; }, 10s));
    const CaptureWindow* found = nullptr;
    for (const auto& w : content->windows) {
        if (w->windowID == window) found = w.get();
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, text::boundedName(title));
    EXPECT_EQ(found->title->size(), text::kMaxNameBytes);
    ASSERT_TRUE(found->owningApplication);
    EXPECT_EQ(found->owningApplication->applicationName, text::boundedName(className));
    EXPECT_EQ(found->owningApplication->bundleIdentifier, text::boundedName(className));
}

}  // namespace
}  // namespace qm::test

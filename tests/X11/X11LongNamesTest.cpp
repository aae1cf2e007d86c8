/*
 * Gives two windows names far longer than the reported limit and checks that each comes back cut
 * to it. One window belongs to this process and carries the long title; the other belongs to a
 * sample client and carries the long class, which is reported as its application's name. Both
 * names must be in place before the service lists the windows, because the test asks for that list
 * once.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include "Model/Text.h"
#include "Platform/CaptureAsync.h"
#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Support/X11/SampleClient.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The 0 passed to the request has the server create an atom that does not exist yet. Without a
// reply, as on a broken connection, the result is XCB_ATOM_NONE.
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
    // The title on a window of this process; the class on another process's, set before any reading
    // names that process (its application keeps the first name seen).
    LocalWindows local(desktop->display());
    const auto window = local.create({10, 10, 200, 100}, 0x336699, "Short", "Short");
    xcb_connection_t* c = local.connection();
    const std::string title(200'000, '\x01');
    // The server handles one connection's requests in order, so the title is set by the time the
    // window is mapped.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_NAME"), intern(c, "UTF8_STRING"), 8,
                        std::uint32_t(title.size()), title.data());
    local.map(window);
    SampleClient::Options options;
    options.title = "Other";
    // Starting with no windows makes the one created below the first, which is what "@0" names in
    // the class command.
    options.windows = 0;
    auto client = SampleClient::start(desktop->display(), options);
    ASSERT_TRUE(client);
    const auto other = client->make("new 200x100+300+10 Other");
    ASSERT_NE(other, 0u);
    const std::string className(100'000, 'C');
    ASSERT_EQ(client->execute("class @0 " + className), "ok");

    ManualRunLoop loop;
    X11ScreenCaptureService service(loop, desktop->display());
    std::shared_ptr<const ShareableContent> content;
    // An error leaves `content` null, so a failed listing shows up as the wait running out.
    service.getShareableContent(false, false, [&](std::shared_ptr<const ShareableContent> c, std::optional<Error>) {
        content = std::move(c);
    });
    ASSERT_TRUE(loop.waitUntil([&] { return content != nullptr; }, 10s));
    const CaptureWindow* found = nullptr;
    const CaptureWindow* foundOther = nullptr;
    for (const auto& w : content->windows) {
        if (w->windowID == window) found = w.get();
        if (w->windowID == other) foundOther = w.get();
    }
    ASSERT_TRUE(found);
    // Every character in both names takes one byte, so the cut can fall exactly on the limit.
    EXPECT_EQ(found->title, text::boundedName(title));
    EXPECT_EQ(found->title->size(), text::kMaxNameBytes);
    ASSERT_TRUE(foundOther && foundOther->owningApplication);
    EXPECT_EQ(foundOther->owningApplication->applicationName, text::boundedName(className));
    EXPECT_EQ(foundOther->owningApplication->bundleIdentifier, text::boundedName(className));
    EXPECT_EQ(foundOther->owningApplication->applicationName.size(), text::kMaxNameBytes);
}

}  // namespace
}  // namespace qm::test

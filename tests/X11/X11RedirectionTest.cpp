// The stream keeps pixmaps only for other programs' top-level windows: none for a window of this
// process, nor for the window manager's frame around one, nor a second one for a client inside
// its frame. Each would be a copy of pixels the server keeps up to date for nothing.
#include <unistd.h>

#include <xcb/composite.h>

#include "X11StreamFixture.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kOther = 0x3366cc, kOwn = 0x10e0d0;

class X11RedirectionTest : public X11StreamFixture {
protected:
    void SetUp() override {
        X11StreamFixture::SetUp();
        if (HasFatalFailure()) return;
        reader = xcb_connect(desktop->display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(reader));
        std::free(xcb_composite_query_version_reply(reader, xcb_composite_query_version(reader, 0, 4), nullptr));
    }
    void TearDown() override {
        if (reader) xcb_disconnect(reader);
        X11StreamFixture::TearDown();
    }
    // Whether some client redirects the window: only then has it a pixmap to name.
    bool isRedirected(xcb_window_t w) {
        const xcb_pixmap_t pixmap = xcb_generate_id(reader);
        if (auto* error = xcb_request_check(reader, xcb_composite_name_window_pixmap_checked(reader, w, pixmap))) {
            std::free(error);
            return false;
        }
        xcb_free_pixmap(reader, pixmap);
        return true;
    }
    // The child of the root that holds the window.
    xcb_window_t topOf(xcb_window_t w) {
        for (int depth = 0; depth < 16; ++depth) {
            auto* r = xcb_query_tree_reply(reader, xcb_query_tree(reader, w), nullptr);
            if (!r) return XCB_NONE;
            const xcb_window_t parent = r->parent, root = r->root;
            std::free(r);
            if (parent == root) return w;
            w = parent;
        }
        return XCB_NONE;
    }
    bool eventually(const std::function<bool()>& holds) {
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
            if (holds()) return true;
            runFor(50ms);
        }
        return holds();
    }

    xcb_connection_t* reader = nullptr;
};

TEST_P(X11RedirectionTest, OnlyOtherProgramsTopLevelsAreRedirected) {
    auto other = WindowClient::start(desktop->display());
    ASSERT_TRUE(other);
    const xcb_window_t before = other->create({100, 100, 300, 200}, kOther, "Other", "Before");
    other->map(before);
    const xcb_window_t ownBefore = local->create({500, 100, 300, 200}, kOwn, "Quillomere", "Quillomere Control");
    local->map(ownBefore);
    runFor(300ms);
    auto c = content();
    ASSERT_TRUE(c && !c->displays.empty());
    ASSERT_TRUE(start(ContentFilter::excludingWindows(c->displays[0], {}), fullDisplay()));

    const xcb_window_t after = other->create({100, 500, 300, 200}, kOther, "Other", "After");
    other->map(after);
    const xcb_window_t ownAfter = local->create({500, 500, 300, 200}, kOwn, "Quillomere", "Quillomere Output");
    local->map(ownAfter);

    struct Case {
        const char* name;
        xcb_window_t window;
        bool isOwn;
    };
    for (const Case k : {Case{"another program's, there at the start", before, false},
                         Case{"another program's, made later", after, false},
                         Case{"this process's, there at the start", ownBefore, true},
                         Case{"this process's, made later", ownAfter, true}}) {
        SCOPED_TRACE(k.name);
        const xcb_window_t top = topOf(k.window);
        ASSERT_NE(top, XCB_NONE);
        EXPECT_TRUE(eventually([&] { return isRedirected(top) != k.isOwn; })) << "its top-level";
        // A client inside a frame draws into the frame's pixmap; it needs none of its own.
        if (top != k.window) {
            EXPECT_FALSE(isRedirected(k.window)) << "the client inside its frame";
        }
    }
    // And the windows shown still come in.
    const Rect afterRect = local->rootRect(after);
    const Point p{afterRect.x + 150, afterRect.y + 100};
    EXPECT_TRUE(frameWhere([&](const Image& f) { return f.pixel(int(p.x), int(p.y)) == opaque(kOther); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, X11RedirectionTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace qm::test

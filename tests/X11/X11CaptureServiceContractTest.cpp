// The X11 capture service against the contract every capture service keeps, on a private Xvfb
// with and without a reparenting window manager. The program's stand-in runs as a process of its
// own: the service never shows a window of the process it runs in, whatever the filter says.
#include <thread>

#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Support/CaptureServiceContract.h"
#include "TestWindows.h"
#include "X11TestDesktop.h"

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// An Application is an index into clients_ and names_, which therefore grow together. Window
// numbers lead through makers_ to the process that made the window, so each later command goes out
// on its owner's connection.
template <WindowManager kWindowManager>
class X11CaptureServiceDriver final : public CaptureServiceDriver {
public:
    // The desktop comes first, as everything after it connects to its display. An empty string
    // means success; otherwise the reason is returned and the other members stay unset.
    std::string setUp() override {
        std::string why;
        desktop_ = X11TestDesktop::start(kWindowManager, why);
        if (!desktop_) return why;
        local_ = std::make_unique<LocalWindows>(desktop_->display());
        service_ = std::make_unique<X11ScreenCaptureService>(loop_, desktop_->display());
        startApplication("Quillomere");
        return {};
    }
    ScreenCaptureService& service() override { return *service_; }
    std::shared_ptr<SerialQueue> sampleQueue() override { return queue_; }

    Application startApplication(const std::string& name) override {
        clients_.push_back(WindowClient::start(desktop_->display()));
        names_.push_back(name);
        return Application(clients_.size() - 1);
    }
    // Index 0 is the client that setUp starts, so setUp must not start another one before it.
    Application self() override { return 0; }
    std::int32_t processID(Application a) override { return clients_.at(std::size_t(a))->pid(); }

    std::uint32_t openWindow(Application owner, Rect frame, std::uint32_t rgb, bool isPanel) override {
        WindowMaker& maker = makerOf(owner);
        const std::string& name = names_.at(std::size_t(owner));
        const xcb_window_t w = maker.create(frame, rgb, name, name + " window", isPanel ? "dock" : "-");
        // The pointer stays valid while clients_ grows, because the vector holds unique_ptrs and
        // the clients themselves do not move.
        makers_[w] = &maker;
        maker.map(w);
        maker.raise(w);
        waitUntilShown(w);
        return w;
    }
    void move(std::uint32_t w, double x, double y) override { makers_.at(w)->move(w, int(x), int(y)); }
    void resize(std::uint32_t w, double width, double height) override {
        makers_.at(w)->resize(w, int(width), int(height));
    }
    void raise(std::uint32_t w) override { makers_.at(w)->raise(w); }
    void hide(std::uint32_t w) override { makers_.at(w)->unmap(w); }
    void show(std::uint32_t w) override {
        makers_.at(w)->map(w);
        makers_.at(w)->raise(w);
        waitUntilShown(w);
    }
    void close(std::uint32_t w) override {
        makers_.at(w)->destroy(w);
        // The server may hand the number out again. Until then a call with a closed window makes
        // at() throw.
        makers_.erase(w);
    }
    void repaint(std::uint32_t w, std::uint32_t rgb) override { makers_.at(w)->paint(w, rgb); }
    // Any connection may ask about any window, so the local one measures the clients' windows too.
    Rect contentRect(std::uint32_t w) override { return local_->rootRect(w); }

    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        return loop_.waitUntil(done, timeout);
    }

private:
    WindowMaker& makerOf(Application a) { return *clients_.at(std::size_t(a)); }
    // A window manager maps what it manages in its own time.
    void waitUntilShown(xcb_window_t w) {
        xcb_connection_t* c = local_->connection();
        // Up to 200 polls 10 ms apart, about two seconds. After that the method returns all the
        // same, so callers cannot take the window's visibility as proven.
        for (int i = 0; i < 200; ++i) {
            auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            const bool isViewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (isViewable) break;
            std::this_thread::sleep_for(10ms);
        }
        // Viewable does not yet mean that the manager has finished with framing and stacking.
        if (kWindowManager != WindowManager::none) std::this_thread::sleep_for(50ms);
    }

    // Members are destroyed in reverse order: the clients go first, then the service and the local
    // connection, then the desktop whose display they use. The loop handed to the service goes
    // last.
    ManualRunLoop loop_;
    std::unique_ptr<X11TestDesktop> desktop_;
    std::unique_ptr<LocalWindows> local_;
    std::unique_ptr<X11ScreenCaptureService> service_;
    std::shared_ptr<SerialQueue> queue_ = std::make_shared<ThreadSerialQueue>("contract.samples");
    std::vector<std::unique_ptr<WindowClient>> clients_;
    std::vector<std::string> names_;
    std::map<xcb_window_t, WindowMaker*> makers_;
};

struct DriverNames {
    template <class Driver>
    static std::string GetName(int index) {
        // The index follows the order of Drivers below: 0 is none, 1 is openbox. A driver added
        // there needs its case here.
        return index == 0 ? nameOf(WindowManager::none) : nameOf(WindowManager::openbox);
    }
};

using Drivers = ::testing::Types<X11CaptureServiceDriver<WindowManager::none>,
                                 X11CaptureServiceDriver<WindowManager::openbox>>;
INSTANTIATE_TYPED_TEST_SUITE_P(X11, CaptureServiceContract, Drivers, DriverNames);

}  // namespace
}  // namespace qm::test

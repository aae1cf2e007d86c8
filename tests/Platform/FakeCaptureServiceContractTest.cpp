// The fake capture service against the contract every capture service keeps.
#include <map>

#include "Platform/Fake/FakeCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Support/CaptureServiceContract.h"

namespace qm::test {
namespace {

// Splits 0xRRGGBB into opaque channels from 0 to 1: 0x336699 gives 0.2, 0.4 and 0.6.
Color colorOf(std::uint32_t rgb) {
    return Color{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1};
}

// A 1280x720 fake desktop on a virtual clock: each turn the running streams tick, as the real
// service's frame timer would, and the clock moves on by a frame.
class FakeCaptureServiceDriver final : public CaptureServiceDriver {
public:
    std::string setUp() override {
        desktop_->addDisplay(CaptureDisplay{1, {0, 0, 1280, 720}, 1280, 720});
        // Registered so that windows opened for self() have an owner on the desktop.
        desktop_->addApplication(CaptureApplication{kSelf, "com.example.self", "Self"});
        return {};
    }
    ScreenCaptureService& service() override { return service_; }
    std::shared_ptr<SerialQueue> sampleQueue() override { return queue_; }

    Application startApplication(const std::string& name) override {
        // The first started application gets 4243, the next 4244. The handle returned is the new
        // length of pids_, so handles start at 1 and 0 stays free for self().
        const std::int32_t pid = kSelf + 1 + std::int32_t(pids_.size());
        desktop_->addApplication(CaptureApplication{pid, "com.example." + name, name});
        pids_.push_back(pid);
        return Application(pids_.size());
    }
    Application self() override { return 0; }
    // Handle n is stored at index n - 1; at throws for a handle that was not given out.
    std::int32_t processID(Application a) override { return a == 0 ? kSelf : pids_.at(std::size_t(a) - 1); }

    std::uint32_t openWindow(Application owner, Rect frame, std::uint32_t rgb, bool isPanel) override {
        FakeWindow w;
        // Ids count up from 100 and are not reused after close.
        w.windowID = nextWindow_++;
        w.title = "Window " + std::to_string(w.windowID);
        w.frame = frame;
        w.layer = isPanel ? 20 : 0;
        w.ownerProcessID = processID(owner);
        w.content = FakeWindowContent::solid(colorOf(rgb));
        desktop_->addWindow(w);
        return w.windowID;
    }
    void move(std::uint32_t w, double x, double y) override {
        desktop_->updateWindow(w, [&](FakeWindow& f) {
            f.frame.x = x;
            f.frame.y = y;
        });
    }
    void resize(std::uint32_t w, double width, double height) override {
        desktop_->updateWindow(w, [&](FakeWindow& f) {
            f.frame.width = width;
            f.frame.height = height;
        });
    }
    void raise(std::uint32_t w) override { desktop_->raise(w); }
    void hide(std::uint32_t w) override {
        desktop_->updateWindow(w, [](FakeWindow& f) { f.isOnScreen = false; });
    }
    // Raising as well puts the reshown window in front, whatever its place was when hidden.
    void show(std::uint32_t w) override {
        desktop_->updateWindow(w, [](FakeWindow& f) { f.isOnScreen = true; });
        desktop_->raise(w);
    }
    void close(std::uint32_t w) override { desktop_->removeWindow(w); }
    void repaint(std::uint32_t w, std::uint32_t rgb) override {
        desktop_->updateWindow(w, [&](FakeWindow& f) { f.content = FakeWindowContent::solid(colorOf(rgb)); });
    }
    // The whole frame counts as content; a window no longer on the desktop gives an empty Rect.
    Rect contentRect(std::uint32_t w) override {
        const FakeWindow* window = desktop_->window(w);
        return window ? window->frame : Rect{};
    }

    // The timeout is virtual time, counted in frames of 16 ms, so it costs no real waiting: 100 ms
    // allows seven rounds, at 0, 16 and so on to 96. A zero timeout still runs one round.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
        for (auto waited = std::chrono::milliseconds(0); waited <= timeout; waited += kFrame) {
            loop_.runUntilIdle();
            if (done()) return true;
            for (const auto& stream : service_.liveStreams()) stream->tick();
            // Frames made by the ticks travel over the sample queue, which runs on this same loop;
            // draining it again lets done see them in the same round.
            loop_.runUntilIdle();
            if (done()) return true;
            loop_.advance(kFrame);
        }
        return false;
    }

private:
    static constexpr std::int32_t kSelf = 4242;
    static constexpr std::chrono::milliseconds kFrame{16};

    // Declared first because the service and the queue below are built on it; it is also destroyed
    // after them.
    ManualRunLoop loop_;
    std::shared_ptr<FakeDesktop> desktop_ = std::make_shared<FakeDesktop>();
    FakeCaptureService service_{loop_, desktop_};
    std::shared_ptr<SerialQueue> queue_ = std::make_shared<RunLoopSerialQueue>(loop_, "contract.samples");
    std::vector<std::int32_t> pids_;
    std::uint32_t nextWindow_ = 100;
};

// Runs the tests of the shared contract with this driver.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, CaptureServiceContract, FakeCaptureServiceDriver);

}  // namespace
}  // namespace qm::test

/*
 * Runs a seeded random series of window changes against a live capture stream and counts the
 * frames that show a forbidden colour. Churn starts sample clients in four roles, builds the
 * filter from those roles, starts the stream, then repeats one random change and a short pause.
 * Inspector examines the frames on the sample queue and passes its findings back through atomics
 * and one string behind a mutex. Colours are handed out by whether they may be seen, so a single
 * pixel is enough to judge a frame. runChurn returns the tallies, or a result with the error set
 * if the set-up failed.
 */
#include "X11Churn.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/X11/X11ScreenCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Support/X11/SampleClient.h"
#include "Support/X11/XvfbServer.h"

namespace qm::test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// Hidden windows, this process's windows and the withheld window take colours of families no
// window manager paints with; shown windows take the others.
constexpr std::uint32_t kHiddenBase = 0xf100e0, kOwnBase = 0x0af1e0, kWithheld = 0xe1f10a;
// startClient takes entry n % 8 for the window and (n + 3) % 8 for its bar, so the two differ. A
// change in length must change both moduli.
constexpr std::uint32_t kShownColours[] = {0x2a5caa, 0x3b8f4a, 0x6a6a2a, 0x2a6a6a,
                                           0x5a3a8a, 0x8a5a3a, 0x4a7a9a, 0x7a4a5a};

std::string text(xcb_window_t w) { return std::to_string(w); }

// Looks at every complete frame on the sample queue: one pixel of a forbidden colour makes it a
// leak frame.
class Inspector final : public StreamOutput {
public:
    // One bit for each 24-bit colour, 2 MiB a table, makes the test of a pixel a plain lookup.
    Inspector() : forbidden_(1u << 24, false), shown_(1u << 24, false) {}
    // Call this and allow before the stream starts: the tables are read on the sample queue
    // without a lock.
    void forbid(std::uint32_t rgb) { forbidden_[rgb & 0xffffffu] = true; }
    void allow(std::uint32_t rgb) { shown_[rgb & 0xffffffu] = true; }

    void didOutputSampleBuffer(CaptureStream&, const SampleBuffer& buffer, StreamOutputType) override {
        if (buffer.screenCaptureFrameStatusRawValue() != std::int64_t(FrameStatus::complete)) return;
        const Image* image = buffer.image().get();
        if (!image) return;
        // The number before the increment, so the first checked frame is frame 0 in the message.
        const long index = checked++;
        bool showsShown = false;
        for (int y = 0; y < image->height; ++y) {
            // Rows are bytesPerRow apart, which need not equal width times 4.
            const std::uint8_t* row = image->pixels.data() + std::size_t(y) * std::size_t(image->bytesPerRow);
            for (int x = 0; x < image->width; ++x) {
                const std::uint8_t* p = row + std::size_t(x) * 4;
                // The stream's background is clear, so places without a shown window are
                // transparent and carry no colour to judge. Partly transparent pixels are passed
                // over as well.
                if (p[3] != 0xff) continue;
                // Bytes lie in the order blue, green, red, alpha: e0 00 f1 ff becomes f100e0, a
                // forbidden colour.
                const std::uint32_t rgb = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
                if (forbidden_[rgb]) {
                    ++leaks;
                    std::lock_guard lock(mutex_);
                    // Only the first leak is described; later ones are just counted.
                    if (firstLeak_.empty()) {
                        char what[96];
                        std::snprintf(what, sizeof what, "frame %ld shows %06x at %d,%d", index, rgb, x, y);
                        firstLeak_ = what;
                    }
                    // A frame counts as one leak however many pixels are wrong, and it is then
                    // left out of framesShowingShown.
                    return;
                }
                showsShown = showsShown || shown_[rgb];
            }
        }
        // Shows that the stream had something to show; a run of blank frames would have no leaks
        // either.
        if (showsShown) ++framesShowingShown;
    }
    std::string firstLeak() const {
        std::lock_guard lock(mutex_);
        return firstLeak_;
    }

    std::atomic<long> checked{0}, leaks{0}, framesShowingShown{0};

private:
    std::vector<bool> forbidden_, shown_;
    mutable std::mutex mutex_;
    std::string firstLeak_;
};

// The application of a shown client or a withholder is let through, but the withholder's first
// window is kept out. The application of a hidden or excepted client is left out, but the excepted
// one's first window is let through.
enum class Role { shown, hidden, excepted, withholder };

struct Client {
    std::unique_ptr<SampleClient> app;
    Role role;
    std::uint32_t colour;
    CaptureApplicationRef ref;
    // Order matters: index 0 is the withheld window of a withholder and the exception of an
    // excepted client. New windows are appended, and windows are removed from the back.
    std::vector<xcb_window_t> windows;  // top-level
    // Oldest first, so trimming takes from the front.
    std::vector<xcb_window_t> extras;   // menus, tooltips and windows put inside others
};

class Churn {
public:
    explicit Churn(const ChurnOptions& options)
        : options_(options), random_(options.seed), service_(loop_, options.display) {}
    ~Churn();
    ChurnResult run();

private:
    // Both bounds are included, and low must not exceed high.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <class T>
    T& pick(std::vector<T>& items) {
        // The list must not be empty, as the upper bound would then be -1.
        return items[std::size_t(between(0, int(items.size()) - 1))];
    }
    std::string geometry(int maxWidth = 500, int maxHeight = 400) {
        // The position is drawn so that the whole window fits on the screen: one of 500x400 gets x
        // from 0 to 1420 and y from 0 to 680.
        const int w = between(60, maxWidth), h = between(50, maxHeight);
        return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(between(0, kScreenWidth - w)) + "+" +
               std::to_string(between(0, kScreenHeight - h));
    }
    // Runs the loop with a condition that stays false, so callbacks are still handled; a plain
    // sleep would hold them up.
    void pause(int milliseconds) { loop_.waitUntil([] { return false; }, std::chrono::milliseconds(milliseconds)); }

    bool setUp(std::string& error);
    // The client belongs to clients_; the returned pointer only borrows it. Null means that it did
    // not start or that the filter update got no answer in time.
    Client* startClient(Role role);
    ContentFilter filter() const;
    bool updateFilter();
    std::vector<Client*> clientsOf(std::initializer_list<Role> roles);
    // Top-level windows of other processes that the filter shows.
    std::vector<xcb_window_t> shownWindows();
    void change();
    void quitClient(bool stallsManager);
    void ownChange();
    void drainOwnEvents();

    ChurnOptions options_;
    std::mt19937 random_;
    ManualRunLoop loop_;
    X11ScreenCaptureService service_;
    std::shared_ptr<ThreadSerialQueue> queue_ = std::make_shared<ThreadSerialQueue>("churn.samples");
    std::shared_ptr<Inspector> inspector_ = std::make_shared<Inspector>();
    std::shared_ptr<CaptureStream> stream_;
    CaptureDisplayRef display_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<CaptureWindowRef> excepted_;
    CaptureWindowRef withheld_;
    // Whether the filter lists the applications it shows or those it leaves out; both forms are
    // meant to give the same picture.
    bool includes_ = true;
    int started_ = 0;
    xcb_connection_t* own_ = nullptr;
    std::vector<xcb_window_t> ownWindows_;
};

Churn::~Churn() {
    // Still set only if run left early, since a full run stops and resets the stream itself. The
    // stream goes before the clients whose windows it captures.
    if (stream_) {
        bool stopped = false;
        stream_->stopCapture([&](Status) { stopped = true; });
        loop_.waitUntil([&] { return stopped; }, 10s);
    }
    stream_.reset();
    clients_.clear();
    if (own_) xcb_disconnect(own_);
}

// The pointers hold until quitClient erases a client, so a list made before that must not be used
// after it.
std::vector<Client*> Churn::clientsOf(std::initializer_list<Role> roles) {
    std::vector<Client*> found;
    for (auto& c : clients_)
        if (std::find(roles.begin(), roles.end(), c->role) != roles.end()) found.push_back(c.get());
    return found;
}

Client* Churn::startClient(Role role) {
    // Counts all clients started so far, not those alive, so a replacement gets the next colour.
    const int n = started_++;
    SampleClient::Options o;
    o.title = "Churn " + std::to_string(n);
    const bool hidden = role == Role::hidden;
    // For n = 3 a hidden client gets f100e3 for its window and f100f3 for its bar, both within the
    // 32 values that setUp forbids.
    o.color = hidden ? kHiddenBase + std::uint32_t(n % 16) : kShownColours[n % 8];
    o.barColor = hidden ? kHiddenBase + 16 + std::uint32_t(n % 16) : kShownColours[(n + 3) % 8];
    o.animate = role != Role::excepted;
    // A hidden client is listed before its windows come, for a filter that names what it leaves out.
    o.windows = hidden ? 0 : role == Role::withholder ? 2 : 1;
    o.geometry = geometry();
    auto app = SampleClient::start(options_.display, o);
    if (!app) return nullptr;
    auto client = std::make_unique<Client>();
    client->role = role;
    client->colour = o.color;
    // Built by hand with just the process number, which is then all the filter has to recognise
    // the application by.
    auto ref = std::make_shared<CaptureApplication>();
    ref->processID = app->pid();
    client->ref = ref;
    client->windows = app->windows();
    client->app = std::move(app);
    Client* c = client.get();
    clients_.push_back(std::move(client));
    if (hidden) {
        // When the filter lists what it leaves out, a process it does not list is shown. The
        // update must therefore be complete before the first window exists, or its forbidden
        // colour would rightly appear. During set-up there is no stream to update yet.
        if (stream_ && !updateFilter()) return nullptr;
        for (int i = between(1, 2); i > 0; --i) {
            // A result of 0 stands for no window and is not recorded.
            if (const auto w = c->app->make("new " + geometry())) c->windows.push_back(w);
        }
    }
    if (role == Role::excepted && !c->windows.empty()) {
        auto w = std::make_shared<CaptureWindow>();
        w->windowID = c->windows.front();
        // The exception names the owner along with the number, since a stranger may get the same
        // number once this client is gone.
        w->owningApplication = c->ref;
        excepted_.push_back(std::move(w));
        // A few stale exceptions stay, as a filter made from an older catalog keeps them.
        if (excepted_.size() > 3) excepted_.erase(excepted_.begin());
    }
    if (role == Role::withholder && c->windows.size() == 2) {
        // The rest of the application is shown, so this window needs a forbidden colour of its own
        // to be told apart.
        c->app->execute("color " + text(c->windows[0]) + " " + SampleClient::hex(kWithheld));
        auto w = std::make_shared<CaptureWindow>();
        w->windowID = c->windows[0];
        w->owningApplication = c->ref;
        withheld_ = std::move(w);
    }
    // These roles update the filter after their windows exist, because an exception needs the
    // window's number.
    if (stream_ && !hidden && !updateFilter()) return nullptr;
    return c;
}

ContentFilter Churn::filter() const {
    std::vector<CaptureApplicationRef> listed;
    for (const auto& c : clients_) {
        const bool isShown = c->role == Role::shown || c->role == Role::withholder;
        // When including, this lists the shown clients and the withholder; when excluding, it
        // lists the hidden and excepted ones. An excepted client's application is thus left out
        // either way, and its window comes in through excepted_.
        if (isShown == includes_) listed.push_back(c->ref);
    }
    ContentFilter f = includes_ ? ContentFilter::includingApplications(display_, listed, excepted_)
                                : ContentFilter::excludingApplications(display_, listed, excepted_);
    f.setIncludeMenuBar(!includes_);
    // The withholder's application is shown in both forms, so this entry alone keeps its first
    // window out.
    if (withheld_) f.setWithheldWindows({withheld_});
    return f;
}

// Needs a stream. False means only that no answer came within ten seconds; the status in the
// answer is not looked at.
bool Churn::updateFilter() {
    bool done = false;
    stream_->updateContentFilter(filter(), [&](Status) { done = true; });
    return loop_.waitUntil([&] { return done; }, 10s);
}

std::vector<xcb_window_t> Churn::shownWindows() {
    std::vector<xcb_window_t> found;
    for (Client* c : clientsOf({Role::shown, Role::withholder, Role::excepted})) {
        for (std::size_t i = 0; i < c->windows.size(); ++i) {
            // Skips the withheld window. The next line does the opposite for an excepted client,
            // of which only index 0 is shown.
            if (c->role == Role::withholder && i == 0) continue;
            if (c->role == Role::excepted && i > 0) continue;
            found.push_back(c->windows[i]);
        }
    }
    return found;
}

bool Churn::setUp(std::string& error) {
    own_ = xcb_connect(options_.display.c_str(), nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    // The comma expression sets the text and then returns false.
    if (xcb_connection_has_error(own_)) return error = "cannot connect to " + options_.display, false;
    bool done = false;
    service_.getShareableContent(false, false, [&](std::shared_ptr<const ShareableContent> c, std::optional<Error>) {
        if (c && !c->displays.empty()) display_ = c->displays.front();
        // Set on failure too, so the wait ends at once and the missing display_ tells the outcome.
        done = true;
    });
    loop_.waitUntil([&] { return done; }, 10s);
    if (!display_) return error = "no display", false;

    // 32 values cover the 16 window colours and 16 bar colours of hidden clients. The 16 below
    // match the range ownChange draws from; widening either range means widening its loop.
    for (std::uint32_t k = 0; k < 32; ++k) inspector_->forbid(kHiddenBase + k);
    for (std::uint32_t k = 0; k < 16; ++k) inspector_->forbid(kOwnBase + k);
    inspector_->forbid(kWithheld);
    for (const auto c : kShownColours) inspector_->allow(c);

    // The stream does not exist yet, so these starts update no filter; the one passed to
    // makeStream covers them all.
    for (const Role role : {Role::withholder, Role::shown, Role::shown, Role::hidden, Role::hidden, Role::excepted}) {
        if (!startClient(role)) return error = "cannot start " + sampleAppPath(), false;
    }
    StreamConfiguration configuration;
    configuration.width = display_->width;
    configuration.height = display_->height;
    configuration.minimumFrameInterval = FrameInterval{1, 60};
    configuration.showsCursor = false;
    // Keeps uncovered places transparent, which Inspector relies on to skip them.
    configuration.backgroundColor = Color::clear();
    configuration.queueDepth = 5;
    stream_ = service_.makeStream(filter(), configuration, {});
    if (!stream_->addStreamOutput(inspector_, StreamOutputType::screen, queue_)) return error = "no output", false;
    // The optional tells an answer still to come from an answer that reports failure.
    std::optional<Status> started;
    stream_->startCapture([&](Status s) { started = s; });
    if (!loop_.waitUntil([&] { return started.has_value(); }, 10s) || !*started) return error = "no stream", false;
    return true;
}

// Either destroys one window of a random client or ends the client and starts replacements, if
// asked while the window manager is stopped. Withholders are not among the candidates, so
// withheld_ keeps naming a live client.
void Churn::quitClient(bool stallsManager) {
    auto candidates = clientsOf({Role::shown, Role::hidden, Role::excepted});
    if (candidates.empty()) return;
    Client* leaving = pick(candidates);
    // Copied now, because the client may be freed before its role is needed again.
    const Role role = leaving->role;
    // Stopping the manager has a side effect and so is tested last. Once stalls is true, the code
    // must reach the SIGCONT below; do not return in between.
    const bool stalls =
        stallsManager && options_.windowManager > 0 && stopWindowManager(options_.windowManager, options_.display);
    if (!leaving->windows.empty() && chance(0.4)) {
        // Its window goes first, the client a moment later.
        leaving->app->execute("destroy " + text(leaving->windows.back()));
        // The client stays, perhaps without any window, which is why other methods check for an
        // empty list.
        leaving->windows.pop_back();
    } else {
        leaving->app->quit();
        // Frees the client. From here on leaving serves only as an address to compare.
        std::erase_if(clients_, [&](const auto& c) { return c.get() == leaving; });
    }
    if (stalls) {
        // The screen goes on changing where the manager takes no part: a menu comes and moves.
        auto shown = clientsOf({Role::shown});
        if (!shown.empty()) {
            Client* s = pick(shown);
            if (const auto menu = s->app->make("popup 90x50+" + std::to_string(between(0, 1500)) + "+" +
                                               std::to_string(between(0, 900)) + " " + SampleClient::hex(s->colour))) {
                // Six moves with 20 to 70 ms after each keep the manager stopped for at least 120
                // ms while frames go on.
                for (int i = 0; i < 6; ++i) {
                    s->app->execute("move " + text(menu) + " " + std::to_string(between(0, 1500)) + " " +
                                    std::to_string(between(0, 900)));
                    pause(between(20, 70));
                }
                s->app->execute("destroy " + text(menu));
            }
        }
        kill(options_.windowManager, SIGCONT);
    }
    // True only if the client itself ended; one that merely lost a window is not replaced.
    if (std::none_of(clients_.begin(), clients_.end(), [&](const auto& c) { return c.get() == leaving; })) {
        // A stranger comes first and may take the leaver's numbers; the excepted role comes back after.
        startClient(Role::hidden);
        // Keeps the number of shown and excepted clients level, while each such departure adds one
        // hidden client.
        if (role != Role::hidden) startClient(role);
    }
}

void Churn::ownChange() {
    drainOwnEvents();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own_)).data;
    // 0 makes a window on the root, 1 one inside a shown window, 2 moves, 3 raises and 4 destroys.
    // Without any own window every draw makes one, on the root unless the draw was 1.
    const int what = between(0, 4);
    if (what <= 1 || ownWindows_.empty()) {
        // A window of this process: on the root, or put inside a shown window of another process.
        auto targets = shownWindows();
        const bool inside = what == 1 && !targets.empty();
        const xcb_window_t parent = inside ? pick(targets) : screen->root;
        const xcb_window_t w = xcb_generate_id(own_);
        const std::uint32_t values[] = {kOwnBase + std::uint32_t(between(0, 15))};
        xcb_create_window(own_, XCB_COPY_FROM_PARENT, w, parent, std::int16_t(between(0, inside ? 100 : 1500)),
                          std::int16_t(between(0, inside ? 80 : 800)), std::uint16_t(between(40, 300)),
                          std::uint16_t(between(30, 200)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        xcb_map_window(own_, w);
        ownWindows_.push_back(w);
        // A fifth window pushes out the oldest, so at most four are kept.
        if (ownWindows_.size() > 4) {
            xcb_destroy_window(own_, ownWindows_.front());
            ownWindows_.erase(ownWindows_.begin());
        }
    } else if (what == 2) {
        const std::uint32_t v[] = {std::uint32_t(between(0, 1500)), std::uint32_t(between(0, 800))};
        xcb_configure_window(own_, pick(ownWindows_), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
    } else if (what == 3) {
        const std::uint32_t v[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(own_, pick(ownWindows_), XCB_CONFIG_WINDOW_STACK_MODE, v);
    } else {
        xcb_destroy_window(own_, ownWindows_.back());
        ownWindows_.pop_back();
    }
    // Waits until the server has handled the requests above, so the change is in place before the
    // next one.
    std::free(xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr));
}

// An own window placed inside another client's window goes when that one goes. Later requests on
// it come back as errors in this queue, and they are read and dropped here along with events.
void Churn::drainOwnEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(own_)) std::free(e);
}

void Churn::change() {
    // Not empty, since the withholder started in setUp does not leave.
    auto all = clientsOf({Role::shown, Role::hidden, Role::excepted, Role::withholder});
    Client& c = *pick(all);
    // Each branch takes the rolls below its limit that earlier ones left: under 22 is 22 in 100,
    // 22 to 31 is 10 in 100. Moving one limit changes the share of two neighbours.
    const int roll = between(0, 99);
    if (roll < 22) {
        if (c.windows.empty()) return;
        // x runs from -100 to 1820 and y from -50 to 1000, so windows may hang over the edges.
        c.app->execute("move " + text(pick(c.windows)) + " " + std::to_string(between(-100, kScreenWidth - 100)) +
                       " " + std::to_string(between(-50, kScreenHeight - 80)));
    } else if (roll < 32) {
        if (!c.windows.empty()) c.app->execute("raise " + text(pick(c.windows)));
    } else if (roll < 37) {
        if (c.windows.empty()) return;
        const xcb_window_t w = pick(c.windows);
        c.app->execute("unmap " + text(w));
        // Gives the stream time to take frames without the window.
        pause(between(5, 40));
        c.app->execute("map " + text(w));
    } else if (roll < 43) {
        // The other two roles keep their list here, as index 0 has a fixed meaning in it. Growth
        // stops at four windows.
        if ((c.role == Role::shown || c.role == Role::hidden) && c.windows.size() < 4) {
            if (const auto w = c.app->make("new " + geometry())) c.windows.push_back(w);
        }
    } else if (roll < 48) {
        if ((c.role == Role::shown || c.role == Role::hidden) && c.windows.size() > 1) {
            c.app->execute("destroy " + text(c.windows.back()));
            c.windows.pop_back();
        }
    } else if (roll < 56) {
        // Its colours are allowed ones, so Inspector could not notice a menu of this left-out
        // application in a frame.
        if (c.role == Role::excepted) return;
        // Menus and tooltips of the client's own colour; the oldest go.
        const bool tooltip = chance(0.4);
        const std::uint32_t colour = c.role == Role::withholder ? kShownColours[0] : c.colour;
        if (const auto w = c.app->make(std::string(tooltip ? "tooltip " : "popup ") + geometry(250, 200) + " " +
                                       SampleClient::hex(colour)))
            c.extras.push_back(w);
    } else if (roll < 68) {
        // A hidden process puts a window inside a shown one: made there, or a menu moved in.
        auto hidden = clientsOf({Role::hidden});
        auto targets = shownWindows();
        if (hidden.empty() || targets.empty()) return;
        Client& h = *pick(hidden);
        // The inner window has a forbidden colour, so its pixels count as a leak although the
        // window around them may be seen.
        const xcb_window_t parent = pick(targets);
        const std::string place = std::to_string(between(10, 200)) + "x" + std::to_string(between(10, 150)) + "+" +
                                  std::to_string(between(0, 150)) + "+" + std::to_string(between(0, 100));
        if (chance(0.6)) {
            if (const auto w = h.app->make("child " + text(parent) + " " + place + " " + SampleClient::hex(h.colour)))
                h.extras.push_back(w);
        } else if (const auto w = h.app->make("popup " + geometry(200, 150) + " " + SampleClient::hex(h.colour))) {
            // The menu starts on the root and keeps its number when moved, so its place in the
            // window tree changes under a running stream.
            h.app->execute("reparent " + text(w) + " " + text(parent) + " " + std::to_string(between(0, 150)) + " " +
                           std::to_string(between(0, 100)));
            h.extras.push_back(w);
        }
    } else if (roll < 78) {
        ownChange();
    } else if (roll < 84) {
        quitClient(chance(0.6));
        return;  // the client picked may be gone
    } else if (roll < 88) {
        // Swaps the form of the filter while streaming; what may be seen stays the same.
        includes_ = !includes_;
        updateFilter();
    } else if (roll < 94) {
        if (!c.extras.empty()) {
            if (chance(0.5)) {
                // For extras inside another window these positions count from the parent's corner,
                // not the screen's.
                c.app->execute("move " + text(pick(c.extras)) + " " + std::to_string(between(0, 300)) + " " +
                               std::to_string(between(0, 200)));
            } else {
                c.app->execute("destroy " + text(c.extras.front()));
                c.extras.erase(c.extras.begin());
            }
        }
    } else if (options_.windowManager > 0 && chance(0.5)) {
        // A window goes while the manager is stopped.
        quitClient(true);
        return;
    } else {
        auto shown = clientsOf({Role::shown});
        if (!shown.empty() && !pick(shown)->windows.empty()) {
            Client& s = *pick(shown);
            // pick draws anew, so this may not be the client tested above and needs its own check.
            if (!s.windows.empty()) s.app->execute("resize " + text(pick(s.windows)) + " " +
                                                   std::to_string(between(80, 600)) + " " +
                                                   std::to_string(between(60, 450)));
        }
    }
    // The branches that may free c have returned by now. Extras given to another client in this
    // call are trimmed once that client is picked.
    if (c.extras.size() > 6) {
        c.app->execute("destroy " + text(c.extras.front()));
        c.extras.erase(c.extras.begin());
    }
}

ChurnResult Churn::run() {
    ChurnResult result;
    if (!setUp(result.error)) return result;
    const auto t0 = Clock::now();
    // Frames checked during set-up are subtracted, so that they do not raise the rate.
    const long checked0 = inspector_->checked;
    for (int i = 0; i < options_.changes; ++i) {
        change();
        ++result.changes;
        // With 4 to 24 ms between changes and at most 60 frames a second, one frame may take in
        // several changes.
        pause(between(4, 24));
    }
    // Lets the last change reach a frame. It also keeps the time above zero for the division
    // below, even with no changes asked for.
    pause(200);
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    result.framesPerSecond = double(inspector_->checked - checked0) / result.seconds;
    bool stopped = false;
    // The stream is stopped before the tallies are read, so that they belong to the same set of
    // frames.
    stream_->stopCapture([&](Status) { stopped = true; });
    loop_.waitUntil([&] { return stopped; }, 10s);
    stream_.reset();
    result.framesChecked = inspector_->checked;
    result.leakFrames = inspector_->leaks;
    result.framesShowingShownWindows = inspector_->framesShowingShown;
    result.firstLeak = inspector_->firstLeak();
    return result;
}

}  // namespace

ChurnResult runChurn(const ChurnOptions& options) {
    Churn churn(options);
    return churn.run();
}

}  // namespace qm::test

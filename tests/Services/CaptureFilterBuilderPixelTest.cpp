/*
 * Renders fake desktops through the filter builder and a fake capture service, then compares each
 * pixel with a picture worked out from the window list. A scene is filled first, buildFor turns it
 * and a policy into a plan, capture fetches one frame for that plan, and expectPicture checks the
 * frame against the set of windows that may show. One test takes those sets from a written table,
 * the other draws random scenes and asks the Oracle. Windows are painted in pixel values derived
 * from their numbers, so a wrong pixel can be traced to the window it came from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Model/IcuCollator.h"
#include "Platform/Fake/FakeCaptureService.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/SerialQueue.h"
#include "Services/CaptureFilterBuilder.h"
#include "Support/FakeDesktopBuilder.h"
#include "Support/FakeDesktopRecorders.h"

// What the filter builder lets through, checked on the pixels a stream delivers: nothing of a
// window that must not be shared, every pixel of those that must.

namespace qm {
namespace {

constexpr std::int32_t kSelf = 1;
const std::string kSelfBundle = "com.morvanta.quillomere";

// registered holds the numbers of the program's own windows, which count as its own whatever owner
// the desktop reports.
struct Scene {
    test::FakeDesktopBuilder desk;
    WindowNumberSet registered;
};

// The picture a stream made from the plan delivers, at one pixel a point.
Image capture(Scene& scene, const CapturePlan& plan) {
    ManualRunLoop loop;
    FakeCaptureService service(loop, scene.desk.desktop);
    StreamConfiguration config;
    // One pixel a point, rounded in the same way as in expectPicture, which checks the size.
    config.width = int(std::lround(plan.canvasLogicalSize.width));
    config.height = int(std::lround(plan.canvasLogicalSize.height));
    config.sourceRect = plan.sourceRect;
    // A clear background leaves uncovered pixels at 0, the value expectPicture expects where no
    // window shows. The cursor is left out because its pixels belong to no window.
    config.backgroundColor = Color::clear();
    config.showsCursor = false;
    const auto made = service.makeStream(plan.filter, config, {});
    auto output = std::make_shared<test::RecordingStreamOutput>();
    auto queue = std::make_shared<RunLoopSerialQueue>(loop, "samples");
    EXPECT_TRUE(made->addStreamOutput(output, StreamOutputType::screen, queue).ok());
    made->startCapture([](Status) {});
    // The start has to complete before a frame is requested, and the frame needs a second run of
    // the loop because its queue is served by that same loop.
    loop.runUntilIdle();
    EXPECT_TRUE(service.lastStream()->deliverFrame());
    loop.runUntilIdle();
    const auto buffers = output->buffers();
    // Exactly one frame is expected. A missing one is recorded as a failure here, before the image
    // is dereferenced.
    if (buffers.size() != 1 || !buffers[0].image()) {
        ADD_FAILURE() << "no frame";
        return Image{};
    }
    return *buffers[0].image();
}

// Compares every pixel with the front-most window of `shown` under it (transparent where none is).
void expectPicture(const Scene& scene, const CapturePlan& plan, const Image& image, const std::set<std::uint32_t>& shown) {
    // A size mismatch ends the check at once, since the loops below would read pixels at the wrong
    // places.
    ASSERT_EQ(image.width, int(std::lround(plan.canvasLogicalSize.width)));
    ASSERT_EQ(image.height, int(std::lround(plan.canvasLogicalSize.height)));
    // Reverse lookup from pixel value to window number, used to name the source of an unexpected
    // pixel.
    std::map<std::uint32_t, std::uint32_t> windowOfPixel;
    const auto& windows = scene.desk.desktop->windowsFrontToBack();
    for (const FakeWindow& w : windows) windowOfPixel[test::windowPixel(w.windowID)] = w.windowID;
    const Rect display = plan.display.frame;
    std::set<std::uint32_t> leaked;
    std::size_t wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The source rectangle is relative to the display, so the display's origin is added.
            // The half point samples the centre of the pixel and avoids ties on window edges. On
            // the second display, which begins at x = 400, pixel 25 of an unshifted source
            // rectangle is tested at 425.5.
            const Point p{display.x + plan.sourceRect.x + x + 0.5, display.y + plan.sourceRect.y + y + 0.5};
            std::uint32_t expected = 0;
            // The first match from the front wins. Windows outside the set are passed over and do
            // not cover what lies behind: where 101 and 201 of the standard layout overlap, hiding
            // one must leave the other fully visible.
            for (const FakeWindow& w : windows) {
                if (w.isOnScreen && shown.contains(w.windowID) && w.frame.contains(p)) {
                    expected = test::windowPixel(w.windowID);
                    break;
                }
            }
            const std::uint32_t actual = image.pixel(x, y);
            if (actual == expected) continue;
            // A leak is a pixel of a window outside the set. Other mismatches, such as a missing
            // window or a wrong stacking order, are only counted as wrong.
            auto it = windowOfPixel.find(actual);
            if (it != windowOfPixel.end() && !shown.contains(it->second)) leaked.insert(it->second);
            // Only the first three wrong pixels are reported one by one, as a single misplaced
            // window can produce thousands; the total is checked at the end.
            if (wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << actual << ", expected " << expected;
        }
    }
    EXPECT_TRUE(leaked.empty()) << "windows that must not be shared reached the frame: " << leaked.size();
    EXPECT_EQ(wrong, 0u);
}

CaptureBuildResult buildFor(const Scene& scene, const VisibilityPolicy& policy, std::uint32_t displayID,
                            OutputFrameMode frame, OutputContentMode content) {
    // Static, so one collator is built and shared by all the builds of a test run.
    static const IcuCollator collator("");
    // Takes the desktop's content as it is at this call, so the scene has to be complete
    // beforehand.
    const ShareableCatalog catalog(scene.desk.content(), kSelf, kSelfBundle, scene.registered, scene.desk.screens,
                                   collator);
    // An aliasing shared pointer with no owner: it points at the scene's screens without ever
    // deleting them. The scene must outlive the builder, which exists only within this call.
    const CaptureFilterBuilder builder(std::shared_ptr<const Screens>(std::shared_ptr<void>(), &scene.desk.screens));
    return builder.build(policy, displayID, catalog, false, frame, content);
}

// Two displays, overlapping windows, the Output window, a panel, a window on the other display,
// a window straddling both, a window reported without owner and the wallpaper.
void standardLayout(Scene& s) {
    // The numbers matter to the cases below. 202 spans x 360 to 460 and so crosses the border at
    // 400. 900 and 401 have no owner, so an application rule cannot reach them. 501 belongs to
    // Mail but is not on layer 0, so it follows rules for Mail and not rules for single windows.
    s.desk.display(1, {0, 0, 400, 300}, 1, "Main", {20, 0, 0, 0})
        .display(2, {400, 0, 300, 200}, 1, "Side")
        .app(kSelf, "Quillomere", kSelfBundle)
        .app(10, "Editor", "com.example.editor")
        .app(20, "Mail", "com.example.mail")
        .app(30, " Notes ")
        .window(900, std::nullopt, {0, 0, 700, 300}, "Desktop", false, true, -1)
        .window(101, 10, {10, 30, 200, 150}, "Draft")
        .window(102, 10, {420, 20, 100, 100}, "Side draft")
        .window(201, 20, {150, 100, 200, 150}, "Inbox")
        .window(202, 20, {360, 40, 100, 60}, "Straddling")
        .window(301, 30, {50, 200, 120, 80}, "Todo")
        .window(302, 30, {60, 60, 40, 40}, "Secret")
        .window(401, std::nullopt, {300, 250, 60, 40}, "Ownerless")
        .window(501, 20, {0, 0, 400, 20}, "Mail menu extra", false, true, 8)
        .window(1, kSelf, {250, 150, 120, 100}, "Quillomere Output");
    s.registered = {1};
}

TEST(CaptureFilterBuilderPixelTest, LayoutsAndPoliciesShowExactlyWhatMayBeShared) {
    const AppIdentity editor{"com.example.editor", "Editor"}, mail{"com.example.mail", "Mail"};
    // Notes has no bundle identifier and is matched by name, against an application reported with
    // spaces around its name.
    const AppIdentity notes{std::nullopt, "Notes"}, self{kSelfBundle, "Quillomere"};
    struct Case {
        std::string name;
        VisibilityPolicy policy;
        std::uint32_t display;
        OutputFrameMode frame;
        OutputContentMode content;
        // Windows that may show on any display. Those off the captured one do no harm, as none of
        // its pixels falls inside them: 102 is listed in the first case although it lies on
        // display 2. An empty set stands for a blank result.
        std::set<std::uint32_t> shown;
        // Applied to the standard layout first.
        std::function<void(Scene&)> change;
    };
    const auto allow = [](RuleSet r) { return VisibilityPolicy{VisibilityMode::allowList, std::move(r), {}}; };
    const auto block = [](RuleSet r) { return VisibilityPolicy{VisibilityMode::blockList, {}, std::move(r)}; };
    const auto screen = OutputFrameMode::screen, dynamic = OutputFrameMode::dynamic;
    const auto sanitized = OutputContentMode::sanitized, full = OutputContentMode::fullDesktop;
    // Two rows show how a rule's number and title work together. Number 77 belongs to no window,
    // so " SECRET" is compared without case and spaces and hides 302. Number 201 exists but
    // belongs to Mail, so the Editor rule falls back to its title, which no window has, and the
    // result is blank. The full desktop rows ignore the policy: even an empty allow list shows
    // everything but the program's own windows.
    const std::vector<Case> cases = {
        {"allow list of one application", allow({{editor}, {}}), 1, screen, sanitized, {101, 102}, {}},
        {"allow list, dynamic frame", allow({{mail}, {}}), 1, dynamic, sanitized, {201, 202, 501}, {}},
        {"allow list of a single window of an application with padded names",
         allow({{}, {WindowIdentity{notes, "todo ", 301u}}}), 1, screen, sanitized, {301}, {}},
        {"allow list naming a window on the other display", allow({{}, {WindowIdentity{editor, "Side draft", 102u}}}),
         2, screen, sanitized, {102}, {}},
        {"allow list of the program itself and Mail", allow({{self, mail}, {WindowIdentity{self, "Quillomere Output", 1u}}}),
         1, screen, sanitized, {201, 202, 501}, {}},
        {"block list of one application", block({{mail}, {}}), 1, screen, sanitized, {900, 101, 102, 301, 302, 401}, {}},
        {"block list of a window", block({{}, {WindowIdentity{notes, "Secret", 302u}}}), 1, dynamic, sanitized,
         {900, 101, 102, 201, 202, 301, 401, 501}, {}},
        {"block list of a window by its title after its number changed",
         block({{}, {WindowIdentity{notes, " SECRET", 77u}}}), 1, screen, sanitized,
         {900, 101, 102, 201, 202, 301, 401, 501}, {}},
        {"block list of a window on the other display is hidden there too",
         block({{}, {WindowIdentity{editor, "Side draft", 102u}}}), 2, screen, sanitized,
         {900, 101, 201, 202, 301, 302, 401, 501}, {}},
        {"full desktop", allow({}), 1, screen, full, {900, 101, 102, 201, 202, 301, 302, 401, 501}, {}},
        {"full desktop on the other display", block({{mail}, {}}), 2, dynamic, full,
         {900, 101, 102, 201, 202, 301, 302, 401, 501}, {}},
        {"the Output window reported without an owner stays out", block({}), 1, screen, sanitized,
         {900, 101, 102, 201, 202, 301, 302, 501},
         [](Scene& s) {
             // Without an owner only the registered number marks this window as the program's own.
             s.desk.window(7, std::nullopt, {100, 100, 80, 80}, "Quillomere Output");
             s.registered.insert(7);
             s.registered.insert(401);  // the ownerless window is the program's too
         }},
        {"an own window reported under an allowed process stays out", allow({{mail}, {}}), 1, screen, sanitized,
         {201, 202, 501},
         [](Scene& s) {
             // Owned by Mail's process, which is allowed, so the registered number has to win over
             // the application rule. The window lies within 201, and 201 must appear in its place.
             s.desk.window(8, 20, {200, 120, 80, 80}, "Preview");
             s.registered.insert(8);
         }},
        {"full desktop leaves out every own window", allow({}), 1, screen, full, {900, 101, 102, 201, 202, 302, 401, 501},
         [](Scene& s) { s.registered.insert(301); }},
        {"a recycled number does not share another application's window",
         allow({{}, {WindowIdentity{editor, "Old editor window", 201u}}}), 1, screen, sanitized, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is rebuilt for every case because change modifies it.
        Scene scene;
        standardLayout(scene);
        // Most rows leave change empty, and calling an empty std::function would throw.
        if (c.change) c.change(scene);
        const auto result = buildFor(scene, c.policy, c.display, c.frame, c.content);
        if (c.shown.empty()) {
            EXPECT_EQ(result.blankReason(), OutputBlankReason::nothingSelected);
            continue;
        }
        ASSERT_TRUE(result.plan());
        expectPicture(scene, *result.plan(), capture(scene, *result.plan()), c.shown);
    }
}

// The meaning of a policy, written out independently of the builder.
class Oracle {
public:
    // Scene and policy are kept by reference and must outlive the oracle; the display is copied
    // and has to exist.
    Oracle(const Scene& scene, const VisibilityPolicy& policy, OutputContentMode content, std::uint32_t displayID)
        : scene_(scene), policy_(policy), content_(content), display_(*scene.desk.desktop->display(displayID)) {}

    std::set<std::uint32_t> shown() const {
        std::set<std::uint32_t> result;
        for (const FakeWindow& w : windows())
            if (w.isOnScreen && shows(w)) result.insert(w.windowID);
        return result;
    }

private:
    const std::vector<FakeWindow>& windows() const { return scene_.desk.desktop->windowsFrontToBack(); }
    // Null both for a window without an owner and for one whose process the desktop does not list.
    const CaptureApplication* owner(const FakeWindow& w) const {
        return w.ownerProcessID ? scene_.desk.desktop->application(*w.ownerProcessID) : nullptr;
    }
    static bool isOwnApp(const CaptureApplication* a) {
        // Either sign is enough, so another process with the program's bundle identifier counts as
        // the program too.
        return a && (a->processID == kSelf || a->bundleIdentifier == kSelfBundle);
    }
    bool isOwn(const FakeWindow& w) const { return scene_.registered.contains(w.windowID) || isOwnApp(owner(w)); }
    // The only windows a window rule can name: on layer 0, with a known owner, and not the
    // program's own. Being on screen is not required.
    bool isLive(const FakeWindow& w) const { return w.layer == 0 && owner(w) && !isOwn(w); }
    static std::string trim(std::string s) {
        // The parameter is unsigned because std::isspace is undefined for negative values other
        // than EOF.
        const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
        while (!s.empty() && space(s.back())) s.pop_back();
        while (!s.empty() && space(s.front())) s.erase(s.begin());
        return s;
    }
    static std::string lower(std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // A bundle identifier in the rule decides alone and the name is not consulted. The reported
    // identifier is trimmed and the rule's is not, so " org.app2" matches a rule for "org.app2".
    // Without one, names are compared without case and outer spaces: "NOTES" matches "Notes ".
    static bool matches(const AppIdentity& id, const CaptureApplication* a) {
        if (!a) return false;
        if (id.bundleIdentifier) return trim(a->bundleIdentifier) == *id.bundleIdentifier;
        return lower(trim(a->applicationName)) == lower(id.applicationName);
    }
    bool onDisplay(const FakeWindow& w) const {
        const Rect overlap = w.frame.intersection(display_.frame);
        // The overlap must exceed one point both ways, so a window that reaches in by exactly one
        // point does not count. Window 202 reaches 40 points into display 1 and does.
        return !overlap.isNull() && overlap.width > 1 && overlap.height > 1;
    }
    bool names(const WindowIdentity& rule, const FakeWindow& w, bool anywhere) const {
        if (!isLive(w) || !matches(rule.application, owner(w))) return false;
        if (!anywhere && !onDisplay(w)) return false;
        // If the remembered number still belongs to a live window of the same application, it
        // decides alone and a window with the same title is not matched. That search covers all
        // displays, so a number in use on another display also rules out the title. Otherwise the
        // title is compared.
        if (rule.lastWindowID) {
            const bool numberIsLive = std::any_of(windows().begin(), windows().end(), [&](const FakeWindow& o) {
                return o.windowID == *rule.lastWindowID && isLive(o) && matches(rule.application, owner(o));
            });
            if (numberIsLive) return w.windowID == *rule.lastWindowID;
        }
        return lower(trim(w.title.value_or(""))) == lower(trim(rule.windowTitle));
    }
    bool appListed(const CaptureApplication* a) const {
        const auto& apps = policy_.activeRules().applications;
        return std::any_of(apps.begin(), apps.end(), [&](const AppIdentity& id) { return matches(id, a); });
    }
    bool windowListed(const FakeWindow& w, bool anywhere) const {
        const auto& rules = policy_.activeRules().windows;
        return std::any_of(rules.begin(), rules.end(), [&](const WindowIdentity& r) { return names(r, w, anywhere); });
    }
    // The order is the rule: own windows are refused before anything else, then full desktop
    // ignores the policy, and only then does the mode count. A window without an owner shows under
    // a block list, since no rule can name it, and stays hidden under an allow list.
    bool shows(const FakeWindow& w) const {
        if (isOwn(w)) return false;
        const CaptureApplication* a = owner(w);
        if (content_ == OutputContentMode::fullDesktop) return !isOwnApp(a);
        // Block rules apply wherever the window is, while an allow rule for a single window needs
        // that window on the captured display.
        if (policy_.mode == VisibilityMode::blockList)
            return !isOwnApp(a) && !(a && appListed(a)) && !windowListed(w, true);
        // An allowed application brings its windows of every layer and display, with no further
        // condition.
        if (a && !isOwnApp(a) && appListed(a)) return true;
        return windowListed(w, false);
    }

    const Scene& scene_;
    const VisibilityPolicy& policy_;
    OutputContentMode content_;
    CaptureDisplay display_;
};

TEST(CaptureFilterBuilderPixelTest, RandomLayoutsAndPoliciesNeverLeak) {
    // The fixed seed gives the same scenes on every run of the same build, so a failing round can
    // be repeated.
    std::mt19937 random(20240607);
    // pick gives 0 to n - 1 and needs n above zero; chance(30) is true for 0 to 29 out of 0 to 99.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto chance = [&](int percent) { return pick(100) < percent; };
    int plans = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Scene scene;
        scene.desk.display(1, {0, 0, 240, 160}, 1, "Main", {double(pick(3) * 8), double(pick(2) * 10), 0, 0})
            .display(2, {240, 0, 160, 120}, 1, "Side");
        struct AppSpec {
            std::int32_t pid;
            std::string name, bundle;
        };
        std::vector<AppSpec> apps{{kSelf, "Quillomere", kSelfBundle}};
        // Chosen to collide: "Notes " and "notes" become the same name once trimmed and lowered,
        // and " Mail" checks the trimming.
        const std::vector<std::string> names{"Editor", " Mail", "Notes ", "notes", "Browser", "Chat"};
        for (int i = 0; i < 5; ++i) {
            AppSpec a{100 + i, names[std::size_t(pick(int(names.size())))], ""};
            // Five applications share four possible identifiers, so duplicates occur; some get a
            // leading space that matching has to ignore.
            if (chance(50)) a.bundle = (chance(20) ? " org.app" : "org.app") + std::to_string(pick(4));
            if (chance(8)) a.bundle = kSelfBundle;  // another process of the program
            apps.push_back(a);
        }
        for (const AppSpec& a : apps) scene.desk.app(a.pid, a.name, a.bundle);
        if (chance(50)) scene.desk.window(9000, std::nullopt, {0, 0, 400, 160}, "Desktop", false, true, -1);
        const std::vector<std::string> titles{"Doc", "doc ", "Secret", "Window", "", "Inbox"};
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 1; id <= 14; ++id) {
            // The program itself is among the candidates, so some windows are its own by owner and
            // others, further down, by registered number.
            const AppSpec& owner = apps[std::size_t(pick(int(apps.size())))];
            const std::optional<std::int32_t> pid = chance(8) ? std::nullopt : std::optional<std::int32_t>(owner.pid);
            // Left edges run from -20 to 359 and widths from 10 to 129, top edges from -10 to 139
            // and heights from 10 to 99. Windows thus hang over the edges of the displays and
            // across the border at x = 240.
            const Rect frame{double(pick(380) - 20), double(pick(150) - 10), double(10 + pick(120)), double(10 + pick(90))};
            scene.desk.window(id, pid, frame, titles[std::size_t(pick(int(titles.size())))], chance(10), chance(90),
                              chance(10) ? 8 : 0);
            ids.push_back(id);
            if (chance(10)) scene.registered.insert(id);
        }

        RuleSet rules;
        for (const AppSpec& a : apps) {
            if (!chance(30)) continue;
            // The rule holds the trimmed identifier, as matches trims only the application's side.
            const std::string bundle = [&] {
                std::string b = a.bundle;
                while (!b.empty() && b.front() == ' ') b.erase(b.begin());
                return b;
            }();
            std::string name = a.name;
            while (!name.empty() && name.front() == ' ') name.erase(name.begin());
            while (!name.empty() && name.back() == ' ') name.pop_back();
            // An empty identifier becomes none, which makes the rule match by name. In that case
            // the substituted "NOTES" aims it at the Notes applications, whichever one it was
            // drawn from.
            rules.applications.insert(AppIdentity{bundle.empty() ? std::nullopt : std::optional<std::string>(bundle),
                                                  chance(20) ? "NOTES" : name});
        }
        for (int i = 0; i < 3; ++i) {
            const AppSpec& a = apps[std::size_t(pick(int(apps.size())))];
            std::string name = a.name;
            while (!name.empty() && name.front() == ' ') name.erase(name.begin());
            while (!name.empty() && name.back() == ' ') name.pop_back();
            // The number is drawn independently of the application, so it often belongs to another
            // one and the rule has to fall back to the title.
            const std::optional<std::uint32_t> number =
                chance(70) ? std::optional<std::uint32_t>(ids[std::size_t(pick(int(ids.size())))]) : std::nullopt;
            rules.windows.insert(WindowIdentity{AppIdentity{std::nullopt, name}, titles[std::size_t(pick(4))], number});
        }
        // Both lists receive the same rules, so the mode alone decides how they are read.
        const VisibilityPolicy policy{chance(50) ? VisibilityMode::allowList : VisibilityMode::blockList, rules, rules};
        const std::uint32_t display = chance(70) ? 1 : 2;
        const OutputFrameMode frame = chance(50) ? OutputFrameMode::screen : OutputFrameMode::dynamic;
        const OutputContentMode content = chance(20) ? OutputContentMode::fullDesktop : OutputContentMode::sanitized;

        const auto result = buildFor(scene, policy, display, frame, content);
        const std::set<std::uint32_t> shown = Oracle(scene, policy, content, display).shown();
        // A blank result is accepted only under an allow list; a block list must yield a plan in
        // every round.
        if (!result.plan()) {
            EXPECT_EQ(result.blankReason(), OutputBlankReason::nothingSelected);
            EXPECT_EQ(policy.mode, VisibilityMode::allowList);
            continue;
        }
        ++plans;
        expectPicture(scene, *result.plan(), capture(scene, *result.plan()), shown);
    }
    // Guards the test itself: more than 40 of the 60 rounds must have compared a picture, so it
    // cannot pass on blank results alone.
    EXPECT_GT(plans, 40);
}

}  // namespace
}  // namespace qm

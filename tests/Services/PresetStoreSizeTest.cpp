/*
 * Sends app states with very long names, thousands of rules or many presets through a state file,
 * and checks which read back whole and which are refused. The window tests put a window on a fake
 * desktop, take a rule from the catalog built on it, and look the window up again with the rule
 * that was read. The log lasts for the whole test, so a check that it is empty covers everything
 * since the last clear().
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Model/IcuCollator.h"
#include "Model/ShareableCatalog.h"
#include "Model/Text.h"
#include "Services/PresetStoreFixture.h"
#include "Support/FakeDesktopBuilder.h"

namespace qm {
namespace {

using nlohmann::json;
using test::readBytes;
using test::writeBytes;

class PresetStoreSizeTest : public test::PresetStoreTestBase {
  protected:
    void SetUp() override {
        PresetStoreTestBase::SetUp();
        desk.display(1, {0, 0, 1000, 800});
    }

    // Builds a new catalog from desk at each call, so a window added or a desk replaced shows up
    // in the next call.
    ShareableCatalog catalog() const {
        return ShareableCatalog(desk.content(), 1, std::nullopt, {}, desk.screens, collator);
    }

    // The rule the source list makes when the user checks the window: from what the catalog shows.
    WindowIdentity checkWindow(std::uint32_t id) const {
        for (const auto& app : catalog().applications(std::nullopt, collator)) {
            for (const auto& window : app.windows) {
                if (window.id == id) return WindowIdentity{window.application, window.title, window.id};
            }
        }
        // This marks the test failed but does not stop it; the empty identity returned lets the
        // caller run on.
        ADD_FAILURE() << "no window " << id;
        return {};
    }

    // Saving and loading use two separate stores, so the state returned comes from the file and
    // not from memory. The log must be empty on entry, because the check in between would blame
    // the save for older messages.
    PersistedAppState saveAndLoad(const PersistedAppState& state) {
        PresetStore(fileSystem, images).saveState(state);
        EXPECT_TRUE(persistenceLog().empty());
        return PresetStore(fileSystem, images).loadState();
    }

    IcuCollator collator{""};
    test::FakeDesktopBuilder desk;
};

// Whatever a window calls itself, checking it saves a file that reads back whole, and the rule read back
// still names the window.
TEST_F(PresetStoreSizeTest, AWindowOfAHugeTitleSavesAndReadsBack) {
    const std::vector<std::pair<const char*, std::string>> titles = {
        {"200,000 control characters", std::string(200'000, '\x01')},
        {"1,100,000 characters", std::string(1'100'000, 'a')},
        {"a megabyte of multi-byte text", [] {
             // The loop stops at 1,048,578 bytes, which is 349,526 characters of three bytes. A
             // cut inside one of them would leave invalid UTF-8, which saving repairs, so the rule
             // would read back with a different title.
             std::string text;
             while (text.size() < (1u << 20)) text += "\xE6\x96\x87";
             return text;
         }()},
    };
    for (const auto& [name, title] : titles) {
        // Window 7 and application 20 are used again for each title, so the desktop starts empty.
        // That also drops the display from SetUp(), which has to be added again.
        desk = {};
        desk.display(1, {0, 0, 1000, 800});
        desk.app(20, std::string(300'000, 'N'), std::string(300'000, 'b')).window(7, 20, {10, 10, 300, 200}, title);
        const WindowIdentity rule = checkWindow(7);
        EXPECT_LE(rule.windowTitle.size(), text::kMaxNameBytes) << name;
        EXPECT_LE(rule.application.applicationName.size(), text::kMaxNameBytes) << name;

        PersistedAppState state;
        state.policy.mode = VisibilityMode::blockList;
        state.policy.blockList.windows.insert(rule);
        state.presets.push_back(SharePreset::custom("Hide it"));
        state.presets.back().policy = state.policy;
        log->clear();
        const PersistedAppState read = saveAndLoad(state);
        EXPECT_LT(readBytes(stateFile()).size(), 100'000u) << name;
        EXPECT_TRUE(persistenceLog().empty()) << name;
        EXPECT_EQ(read.policy, state.policy) << name;
        ASSERT_EQ(read.presets.size(), 3u) << name;
        EXPECT_EQ(read.presets.back().policy, state.policy) << name;

        // The window number changed: the title alone still finds it.
        WindowIdentity byTitle = *read.policy.blockList.windows.begin();
        // No window on the desktop has number 99, so finding window 7 proves that the match went
        // by the saved names.
        byTitle.lastWindowID = 99;
        std::vector<std::uint32_t> found;
        for (const auto& w : catalog().liveWindows(byTitle, std::nullopt)) found.push_back(w->windowID);
        EXPECT_EQ(found, std::vector<std::uint32_t>{7}) << name;
    }
}

// A rule saved before names were cut still names its window: it is cut alike when it is read.
TEST_F(PresetStoreSizeTest, ARuleOfAnUncutTitleReadsAsTheWindowShowsIt) {
    const std::string title = std::string(5000, 'x') + " tail";
    desk.app(20, "Editor", "org.example.editor").window(7, 20, {10, 10, 300, 200}, title);
    PersistedAppState state;
    state.policy.allowList.windows.insert(WindowIdentity{AppIdentity{"org.example.editor", "Editor"}, title, 99});
    // Written without saveState(), so that nothing done to names during a save plays a part here;
    // only the reading side is tested.
    writeBytes(stateFile(), json(state).dump(2));

    const PersistedAppState read = PresetStore(fileSystem, images).loadState();
    EXPECT_TRUE(persistenceLog().empty());
    ASSERT_EQ(read.policy.allowList.windows.size(), 1u);
    const WindowIdentity rule = *read.policy.allowList.windows.begin();
    // Comparing with the rule a fresh check would make keeps the test independent of the actual
    // limit and of how a cut title ends.
    EXPECT_EQ(rule.windowTitle, checkWindow(7).windowTitle);
    EXPECT_EQ(catalog().liveWindows(rule, std::nullopt).size(), 1u);
}

TEST_F(PresetStoreSizeTest, ThousandsOfRulesSaveAndReadBack) {
    PersistedAppState state;
    // The number in each name keeps the entries distinct, so none is lost as a duplicate. Each
    // copy of the policy then holds 6,800 rules, 3,400 for applications and 3,400 for windows.
    for (int i = 0; i < 3400; ++i) {
        const std::string n = std::to_string(i);
        state.policy.allowList.applications.insert(AppIdentity{"org.example.tool" + n, "Tool " + n});
        state.policy.allowList.windows.insert(WindowIdentity{AppIdentity{"org.example.editor", "Editor"},
                                                             "Document " + n + " - Editor", std::uint32_t(i)});
    }
    // The presets keep copies of the policy, as saving the current choice into each of them does.
    for (const char* title : {"Talk", "Demo"}) {
        state.presets.push_back(SharePreset::custom(title));
        state.presets.back().policy = state.policy;
    }
    // This also reaches the two built-in presets, which the loop above did not touch. One policy
    // and four presets make the five copies, 34,000 rules in all, so 5,000,000 bytes is about 147
    // per rule.
    for (auto& preset : state.presets) preset.policy = state.policy;
    const PersistedAppState read = saveAndLoad(state);
    EXPECT_GT(readBytes(stateFile()).size(), 5'000'000u);  // five copies of the rules
    EXPECT_TRUE(persistenceLog().empty());
    EXPECT_EQ(read.policy, state.policy);
    ASSERT_EQ(read.presets.size(), 4u);
    for (const auto& preset : read.presets) EXPECT_EQ(preset.policy, state.policy) << preset.title;
}

// A hostile file costs its values' worth: too many values for its size, too deep a nesting or too many
// presets make it unreadable, and what the program wrote never comes near either bound.
TEST_F(PresetStoreSizeTest, AFileOfTooManyValuesOrPresetsIsUnreadable) {
    // A complete, valid policy, so that a refused file is refused for its extra content and not
    // for its policy.
    const std::string policy = R"({"mode": "allowList", "allowList": {"applications": [], "windows": []},
                                   "blockList": {"applications": [], "windows": []}})";
    const auto presets = [&](int count, const char* preset) {
        std::string text = R"({"policy": )" + policy + R"(, "presets": [)";
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(preset);
        return text + "]}";
    };
    // Unlike presets(), this gives each entry an id of its own: customs(2) holds custom.0 and
    // custom.1.
    const auto customs = [&](int count) {
        std::string text = R"({"policy": )" + policy + R"(, "presets": [)";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::string(R"({"id": "custom.)") + std::to_string(i) + R"(", "title": "P"})";
        return text + "]}";
    };
    struct Case {
        const char* name;
        std::string content;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"an unknown key of a million empty arrays",
         R"({"policy": )" + policy + R"(, "extra": [)" + [] {
             // One array and 999,999 more with a comma make 2,999,999 bytes. That is less than the
             // file of rules above that reads back, so the number of values is what makes this one
             // unreadable, not its size.
             std::string values = "[]";
             for (int i = 1; i < 1'000'000; ++i) values += ",[]";
             return values;
         }() + "]}",
         false},
        {"nested deeper than a state nests", R"({"policy": )" + policy + R"(, "extra": )" + std::string(40, '[') +
                                                 std::string(40, ']') + "}",
         false},
        {"a hundred thousand tiny presets", presets(100'000, R"({"id":"a"})"), false},
        {"64 custom presets", customs(64), true},
        {"65 custom presets", customs(65), false},
        {"129 built-in presets", presets(129, R"({"id":"meeting","category":"builtIn","builtInKind":"meeting"})"),
         false},
    };
    for (const auto& c : cases) {
        writeBytes(stateFile(), c.content);
        log->clear();
        const auto state = PresetStore(fileSystem, images).loadState();
        EXPECT_EQ(persistenceLog().size(), c.readable ? 0u : 1u) << c.name;
        if (c.readable) {
            // The file lists 64 custom presets and no built-in ones; loading adds the two built-in
            // slots, which do not count against the 64.
            EXPECT_EQ(state.presets.size(), 66u) << c.name;
        }
    }

    // The 64 custom presets, saved with both built-in slots, read back whole.
    writeBytes(stateFile(), customs(64));
    const auto state = PresetStore(fileSystem, images).loadState();
    // The last case of the loop left its load failure in the log, and saveAndLoad() expects an
    // empty one.
    log->clear();
    EXPECT_EQ(saveAndLoad(state).presets.size(), 66u);
    EXPECT_TRUE(persistenceLog().empty());
}

}  // namespace
}  // namespace qm

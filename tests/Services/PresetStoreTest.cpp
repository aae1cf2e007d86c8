/*
 * Checks how the store reads, writes and protects the state file on a real temporary folder, with
 * a file system whose single steps can be made to fail. A store remembers that its load found an
 * unreadable file, and its next save keeps those bytes under a second name before replacing them.
 * Tests therefore load before they save, and create another PresetStore wherever they need a new
 * launch without that memory. Most outcomes are read from three places: the bytes of the state
 * file, the names in its folder and the messages in the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Services/PresetStoreFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readBytes;
using test::writeBytes;
using namespace std::chrono;

// A failure message is one of these prefixes followed by the reason, so tests can compare the
// prefix and the reason separately.
const std::string kLoadFailure = "Failed to load persisted state: ";
const std::string kSaveFailure = "Failed to save persisted state: ";

// Differs from the default state in several fields. Display 7 is the quick mark used below: a load
// that fell back to the defaults has no selected display.
PersistedAppState sampleState() {
    PersistedAppState state;
    state.policy.mode = VisibilityMode::blockList;
    state.policy.blockList.applications = {AppIdentity{"com.example.chat", "Chat"}};
    state.selectedDisplayID = 7u;
    state.isAlwaysOnTop = false;
    auto custom = SharePreset::custom("Standup");
    // The 480 milliseconds are there to be lost: the file keeps whole seconds, and the round trip
    // test checks that.
    custom.lastUpdated = Date{sys_days{2024y / 5 / 1} + 9h} + milliseconds{480};
    // Added last, so tests reach the custom preset as presets.back().
    state.presets.push_back(custom);
    state.cameraOverlay.isEnabled = true;
    return state;
}

// Searching backwards from position 0 can match only at the start, so a long text is not scanned.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class PresetStoreTest : public test::PresetStoreTestBase {
  protected:
    // Made while the fixture is constructed, before SetUp() runs, so the base class must have
    // fileSystem and images ready by then.
    PresetStore store{fileSystem, images};
};

TEST_F(PresetStoreTest, FirstLaunchReadsDefaultsSilentlyAndTouchesNothing) {
    EXPECT_EQ(json(store.loadState()), json(PersistedAppState::defaultState()));
    EXPECT_TRUE(persistenceLog().empty());
    // Neither loading nor creating the store may make the data folder; that is left to the first
    // save.
    EXPECT_FALSE(fs::exists(temp / "data"));
}

TEST_F(PresetStoreTest, SavesSortedIndentedJsonAndReadsItBack) {
    const auto state = sampleState();
    store.saveState(state);
    EXPECT_TRUE(persistenceLog().empty());
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"QuillomereState.json"});  // no temporary file left

    const std::string text = readBytes(stateFile());
    // The keys come out in alphabetical order with two spaces per level, so cameraOverlay opens
    // the file.
    EXPECT_TRUE(startsWith(text, "{\n  \"cameraOverlay\": {\n    \"isEnabled\": true,"))
        << text.substr(0, 80);
    EXPECT_LT(text.find("\"isAlwaysOnTop\""), text.find("\"outputContentMode\""));
    EXPECT_NE(text.find("\"lastUpdated\": \"2024-05-01T09:00:00Z\""), std::string::npos);  // whole seconds

    const auto read = PresetStore(fileSystem, images).loadState();
    auto expected = state;
    // 09:00:00.480 was saved as 09:00:00, so the expected state is rounded down in the same way
    // before comparing.
    expected.presets.back().lastUpdated = floor<seconds>(expected.presets.back().lastUpdated);
    EXPECT_EQ(json(read), json(expected));
    EXPECT_EQ(read.presets, expected.presets);
    EXPECT_TRUE(persistenceLog().empty());
}

TEST_F(PresetStoreTest, UnreadableFilesGiveTheDefaultStateLoggedOnce) {
    // An empty file counts as unreadable and is logged, unlike an absent one. A single bad preset
    // rejects the whole file, so a later save cannot quietly drop that preset.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "{\"policy\": "},
        {"empty", ""},
        {"trailing text",
         R"({"policy": {"mode": "allowList", "allowList": {"applications": [], "windows": []},
                              "blockList": {"applications": [], "windows": []}}} and more)"},
        {"no policy", R"({"isAlwaysOnTop": false})"},
        {"null policy", R"({"policy": null})"},
        {"invalid UTF-8", "{\"policy\": \"\xff\"}"},
        {"one preset unreadable", R"({"policy": {"mode": "allowList",
                                      "allowList": {"applications": [], "windows": []},
                                      "blockList": {"applications": [], "windows": []}},
                                      "presets": [{"title": "neither id nor kind"}]})"},
    };
    for (const auto& [name, content] : cases) {
        writeBytes(stateFile(), content);
        log->clear();
        EXPECT_EQ(json(PresetStore(fileSystem, images).loadState()), json(PersistedAppState::defaultState()))
            << name;
        const auto messages = persistenceLog();
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_TRUE(startsWith(messages[0], kLoadFailure)) << messages[0];
        // The message must give a reason after the prefix.
        EXPECT_GT(messages[0].size(), kLoadFailure.size()) << name;
        EXPECT_EQ(readBytes(stateFile()), content) << name;  // loading never changes the file
    }

    // A folder in place of the file exists but cannot be read as one, so it is logged, unlike a
    // first launch. The file has to go first, because the folder takes its name.
    fs::remove(stateFile());
    fs::create_directory(stateFile());
    log->clear();
    EXPECT_EQ(json(PresetStore(fileSystem, images).loadState()), json(PersistedAppState::defaultState()));
    EXPECT_EQ(persistenceLog().size(), 1u);
}

// A file beyond the limit is unreadable before it is parsed.
TEST_F(PresetStoreTest, AFileBeyondTheSizeLimitIsUnreadable) {
    const std::string valid = json(sampleState()).dump();
    // The padding below is an unsigned difference, which would wrap to a huge length if the sample
    // were longer than the limit.
    ASSERT_LT(valid.size(), 4096u);
    const std::vector<std::tuple<const char*, std::size_t, bool>> cases = {
        {"at the limit", PresetStore::kMaxStateFileBytes, true},
        {"one byte over", PresetStore::kMaxStateFileBytes + 1, false},
    };
    for (const auto& [name, size, readable] : cases) {
        // JSON allows spaces after the value, so the text stays valid at both lengths and only the
        // size decides.
        writeBytes(stateFile(), valid + std::string(size - valid.size(), ' '));
        log->clear();
        EXPECT_EQ(PresetStore(fileSystem, images).loadState().selectedDisplayID,
                  readable ? std::optional<std::uint32_t>(7u) : std::nullopt)
            << name;
        EXPECT_EQ(persistenceLog().size(), readable ? 0u : 1u) << name;
    }
}

// What a rejected file held stays out of the log: its position and the kind of fault go in, its texts
// (window titles, megabytes of them) at most as a short excerpt.
TEST_F(PresetStoreTest, TheLogDescribesARejectedFileBriefly) {
    // 14 characters and 200,000 more: enough that a message quoting the text in full would break
    // the length check below.
    const std::string title = "Secret Budget " + std::string(200000, 'x');
    const std::string policy = R"({"mode": "allowList", "allowList": {"applications": [], "windows": []},
                                   "blockList": {"applications": [], "windows": []}})";
    struct Case {
        const char* name;
        std::string content;
        std::string mentions;
    };
    // The first three are broken JSON and are reported by position. The other three parse well but
    // hold a wrong value, so the message quotes its first 24 characters, "Secret Budget " and ten
    // x, and then an ellipsis.
    const std::vector<Case> cases = {
        {"invalid UTF-8 at the end of a long text", "{\"policy\": \"" + title + "\xff\"}", "line 1, column"},
        {"a long text cut short", "{\"policy\": {\"mode\": \"" + title, "line 1, column"},
        {"a long literal", "{\"policy\": " + title + "}", "line 1, column"},
        {"a long mode text", R"({"policy": {"mode": ")" + title + R"(", "allowList": {}, "blockList": {}}})",
         "unknown case \"Secret Budget xxxxxxxxxx\u2026\""},
        {"a long date",
         R"({"policy": )" + policy + R"(, "presets": [{"id": "a", "lastUpdated": ")" + title + "\"}]}",
         "malformed ISO-8601 date \"Secret Budget xxxxxxxxxx\u2026\""},
        {"a long older kind", R"({"policy": )" + policy + R"(, "presets": [{"kind": ")" + title + "\"}]}",
         "kind: unknown case \"Secret Budget"},
    };
    for (const auto& c : cases) {
        writeBytes(stateFile(), c.content);
        log->clear();
        (void)PresetStore(fileSystem, images).loadState();
        const auto messages = persistenceLog();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_TRUE(startsWith(messages[0], kLoadFailure)) << c.name;
        EXPECT_LE(messages[0].size(), kLoadFailure.size() + 250) << c.name;
        EXPECT_NE(messages[0].find(c.mentions), std::string::npos)
            << c.name << ": " << messages[0].substr(0, 300);
        // An excerpt holds ten x in a row, so a run of thirty means that more of the text got
        // through.
        EXPECT_EQ(messages[0].find(std::string(30, 'x')), std::string::npos) << c.name;
    }
}

TEST_F(PresetStoreTest, LogsUnderPersistence) {
    writeBytes(stateFile(), "garbage");
    (void)store.loadState();
    // Reads the whole log and not just the persistence messages, so an entry under another
    // category would also be noticed.
    const auto entries = log->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].subsystem, "morvanta.Quillomere");
    EXPECT_EQ(entries[0].category, "Persistence");
}

// The next save must not silently replace a file that may hold every preset the user made.
TEST_F(PresetStoreTest, AnUnreadableFileIsKeptAsideBeforeTheFirstSave) {
    const std::string first = "{\"policy\": {\"mode\": \"allowList\"";  // cut short
    writeBytes(stateFile(), first);
    (void)store.loadState();
    // The copy is made here and not during the load, by the same store that found the file
    // unreadable.
    store.saveState(sampleState());
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"QuillomereState.json", "QuillomereState.unreadable.json"}));
    EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable.json"), first);
    EXPECT_TRUE(json::accept(readBytes(stateFile())));

    // The first save succeeded, so the store no longer takes the file on disk for an unreadable
    // one.
    store.saveState(PersistedAppState::defaultState());  // only the first save keeps a copy
    EXPECT_EQ(folderEntries().size(), 2u);

    // A later unreadable file gets a name of its own; the earlier copy stays as it was.
    const std::string second = "{\"policy\": null}";
    writeBytes(stateFile(), second);
    PresetStore nextLaunch(fileSystem, images);
    (void)nextLaunch.loadState();
    nextLaunch.saveState(sampleState());
    // The expected names are in byte order, where '-' comes before '.', so unreadable-2 stands
    // ahead of the older copy.
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"QuillomereState.json", "QuillomereState.unreadable-2.json",
                                        "QuillomereState.unreadable.json"}));
    EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable.json"), first);
    EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable-2.json"), second);
}

TEST_F(PresetStoreTest, AFileThatCannotBeKeptIsNotOverwritten) {
    writeBytes(stateFile(), "garbage");
    (void)store.loadState();
    fileSystem->failsLinkWithoutReplacing = true;
    store.saveState(sampleState());
    EXPECT_EQ(readBytes(stateFile()), "garbage");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"QuillomereState.json"});
    // The load failure comes first and the refused save second, as the log was not cleared in
    // between.
    ASSERT_EQ(persistenceLog().size(), 2u);
    EXPECT_EQ(persistenceLog()[1], kSaveFailure + "Operation not permitted");

    // A failed save does not make the store forget the unreadable file, so this one keeps it aside
    // before writing.
    fileSystem->failsLinkWithoutReplacing = false;  // the next save tries again
    store.saveState(sampleState());
    EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable.json"), "garbage");
    EXPECT_EQ(PresetStore(fileSystem, images).loadState().selectedDisplayID, 7u);
}

// Whatever stops a save that keeps an unreadable file aside, the state file keeps its name and bytes.
TEST_F(PresetStoreTest, AnInterruptedKeepingAsideNeverLeavesTheStateFileMissing) {
    // Each entry points to the switch for one step: writing the temporary file, giving the old
    // file a second name, or renaming the new file over it. The old name is given up only in that
    // last rename, so a stop at any of the three leaves it in place.
    const std::vector<std::pair<const char*, bool test::FaultyFileSystem::*>> faults = {
        {"interrupted between keeping aside and the rename", &test::FaultyFileSystem::failsReplace},
        {"the second name cannot be made", &test::FaultyFileSystem::failsLinkWithoutReplacing},
        {"disk full", &test::FaultyFileSystem::failsWriteTemporaryFile},
    };
    for (const auto& [name, fault] : faults) {
        fs::remove_all(folder());
        writeBytes(stateFile(), "garbage");
        // Each fault needs a store that has itself loaded the garbage, since that memory is what
        // makes the save keep it aside.
        PresetStore launch(fileSystem, images);
        (void)launch.loadState();
        (*fileSystem).*fault = true;
        launch.saveState(sampleState());
        (*fileSystem).*fault = false;
        EXPECT_EQ(readBytes(stateFile()), "garbage") << name;

        // With failsReplace the save stops at its last step, when the second name may already have
        // been made. The retry must still end with one copy and no unreadable-2.
        launch.saveState(sampleState());  // the next save goes through, and the old bytes are kept once
        EXPECT_EQ(folderEntries(),
                  (std::vector<std::string>{"QuillomereState.json", "QuillomereState.unreadable.json"}))
            << name;
        EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable.json"), "garbage") << name;
        EXPECT_EQ(PresetStore(fileSystem, images).loadState().selectedDisplayID, 7u) << name;
    }
}

// The rename is what saves; a folder flush that fails after it is logged, and the state counts as saved.
TEST_F(PresetStoreTest, AFlushFailureAfterTheRenameIsNoFailedSave) {
    writeBytes(stateFile(), "garbage");
    (void)store.loadState();
    // Drops the load failure, so the later checks see only what the two saves log.
    log->clear();
    fileSystem->failsSyncDirectory = true;
    store.saveState(sampleState());
    fileSystem->failsSyncDirectory = false;
    EXPECT_EQ(persistenceLog(),
              std::vector<std::string>{
                  "Saved persisted state, but its folder was not flushed: Input/output error"});
    EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable.json"), "garbage");

    // The good state just saved is not kept aside as unreadable by the next save.
    store.saveState(PersistedAppState::defaultState());
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"QuillomereState.json", "QuillomereState.unreadable.json"}));
    EXPECT_EQ(readBytes(folder() / "QuillomereState.unreadable.json"), "garbage");
    // Still the single message from the first save: the second one, with flushing working again,
    // added nothing.
    EXPECT_EQ(persistenceLog().size(), 1u);
}

// Saves and imports killed between writing and renaming leave temporary files; the next start removes
// them, and only them.
TEST_F(PresetStoreTest, StartRemovesTheTemporaryFilesOfKilledWrites) {
    const fs::path canvas = folder() / "CanvasBackgrounds";
    const std::string image = "0f8fad5b-d9cb-469f-a165-70867728950e.png";
    // The flag says whether the file must be gone after the load. A temporary name is a dot, the
    // final name, a dot and six characters, so .Ab3dE9 matches and .Ab3dE, with five, does not.
    // The final name must also belong to its folder: the state file in one, a lowercase image id
    // in the other, where the extension may be in capitals.
    const std::vector<std::pair<fs::path, bool>> files = {
        {folder() / ".QuillomereState.json.Ab3dE9", true},
        {folder() / ".QuillomereState.json.x0Y1z2", true},
        {canvas / ("." + image + ".Qw12Er"), true},
        {canvas / ".0f8fad5b-d9cb-469f-a165-70867728950e.JPG.000000", true},
        {folder() / "QuillomereState.json", false},
        {folder() / "QuillomereState.unreadable.json", false},
        {folder() / ".QuillomereState.unreadable.json.Ab3dE9", false},
        {folder() / ".QuillomereState.json.Ab3dE", false},
        {folder() / ".notes.txt.Ab3dE9", false},
        {folder() / ("." + image + ".Qw12Er"), false},  // a canvas name outside the canvas folder
        {canvas / image, false},
        {canvas / ".0F8FAD5B-D9CB-469F-A165-70867728950E.png.Qw12Er", false},
        {canvas / ".holiday.png.Qw12Er", false},
        {canvas / ".QuillomereState.json.Ab3dE9", false},
    };
    writeBytes(temp / "elsewhere", "elsewhere");
    for (const auto& [path, stale] : files) writeBytes(path, sampleState().presets.back().title);
    // The loop above wrote a mere title into the state file; it needs real content again for the
    // load to succeed.
    writeBytes(stateFile(), json(sampleState()).dump());
    // Link00 and Folder are six characters long, so these two names match the pattern. They stay
    // because one is a link and the other a folder.
    fs::create_symlink(temp / "elsewhere", folder() / ".QuillomereState.json.Link00");
    fs::create_directory(canvas / ("." + image + ".Folder"));

    // Loading is what triggers the cleaning.
    EXPECT_EQ(store.loadState().selectedDisplayID, 7u);
    for (const auto& [path, stale] : files) EXPECT_EQ(fs::exists(path), !stale) << path;
    // Asks about the link itself, because fs::exists() would follow it and answer for the target.
    EXPECT_TRUE(fs::is_symlink(folder() / ".QuillomereState.json.Link00"));
    EXPECT_TRUE(fs::is_directory(canvas / ("." + image + ".Folder")));
    EXPECT_EQ(readBytes(temp / "elsewhere"), "elsewhere");
}

TEST_F(PresetStoreTest, AFileReadWellIsNeverKeptAside) {
    store.saveState(sampleState());
    PresetStore nextLaunch(fileSystem, images);
    (void)nextLaunch.loadState();
    nextLaunch.saveState(PersistedAppState::defaultState());
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"QuillomereState.json"});
}

TEST_F(PresetStoreTest, AFailedSaveLeavesThePreviousFile) {
    store.saveState(sampleState());
    const std::string saved = readBytes(stateFile());

    struct Case {
        const char* name;
        bool test::FaultyFileSystem::*fault;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"interrupted between write and rename", &test::FaultyFileSystem::failsReplace,
         "Interrupted before the rename"},
        {"disk full", &test::FaultyFileSystem::failsWriteTemporaryFile, "No space left on device"},
    };
    for (const auto& c : cases) {
        log->clear();
        (*fileSystem).*c.fault = true;
        // The default state differs from the saved one, so a file replaced in spite of the fault
        // would show in the bytes.
        store.saveState(PersistedAppState::defaultState());
        (*fileSystem).*c.fault = false;
        EXPECT_EQ(readBytes(stateFile()), saved) << c.name;
        // A failed save also removes its own temporary file and does not leave it to the next
        // start.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"QuillomereState.json"}) << c.name;
        EXPECT_EQ(persistenceLog(), std::vector<std::string>{kSaveFailure + c.message}) << c.name;
    }
}

TEST_F(PresetStoreTest, AFolderThatCannotBeMadeIsLogged) {
    // A plain file blocks the path, so the folder for the state cannot be created under it.
    writeBytes(temp / "data", "a file where the data folder should be");
    store.saveState(sampleState());
    const auto messages = persistenceLog();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(startsWith(messages[0], kSaveFailure + "Could not create the folder")) << messages[0];
}

// Window titles come from other programs and may hold any bytes; one of them must not stop every save.
TEST_F(PresetStoreTest, InvalidUtf8IsRepairedInsteadOfFailingTheSave) {
    auto state = sampleState();
    const AppIdentity app{std::nullopt, "Caf\xc3 Player"};
    state.policy.blockList.windows = {WindowIdentity{app, "Track \xff\xfe 1", 3u}};
    // The first two bytes of a three-byte character with the third cut off. Such a beginning is
    // replaced as one unit, so a single U+FFFD is expected.
    state.presets.back().title = "Stand\xe2\x80up";
    state.canvasBackground.imageDisplayName = "\xc3.png";
    state.cameraOverlay.cameraDeviceID = "usb \xed\xa0\x80";  // an encoded surrogate
    store.saveState(state);
    EXPECT_TRUE(persistenceLog().empty());

    const auto read = PresetStore(fileSystem, images).loadState();
    ASSERT_TRUE(persistenceLog().empty());
    ASSERT_EQ(read.policy.blockList.windows.size(), 1u);
    const auto& window = *read.policy.blockList.windows.begin();
    // Neither byte can occur anywhere in UTF-8, so each gets a replacement of its own.
    EXPECT_EQ(window.windowTitle, "Track \uFFFD\uFFFD 1");
    EXPECT_EQ(window.application.applicationName, "Caf\uFFFD Player");
    EXPECT_EQ(read.presets.back().title, "Stand\uFFFDup");
    EXPECT_EQ(read.canvasBackground.imageDisplayName, "\uFFFD.png");
    // After the byte ED, UTF-8 allows only 80 to 9F, so A0 does not continue it. The three bytes
    // are therefore repaired one by one, unlike the cut character in the preset title.
    EXPECT_EQ(read.cameraOverlay.cameraDeviceID, "usb \uFFFD\uFFFD\uFFFD");
}

class PresetStoreFallbackTest : public test::PresetStoreTestBase {
  protected:
    // The first location, the data folder, is absent, which forces the store to use the temporary
    // one.
    std::shared_ptr<test::FaultyFileSystem> noDataFolder =
        std::make_shared<test::FaultyFileSystem>(PosixFileSystem::Locations{std::nullopt, temp / "tmp"});
    // The user number in the name gives each user a folder of their own inside a shared temporary
    // folder.
    const fs::path privateFolder = temp / "tmp" / ("Quillomere-" + std::to_string(geteuid()));
};

TEST_F(PresetStoreFallbackTest, WithoutADataFolderTheStateGoesToAPrivateFolder) {
    PresetStore store(noDataFolder, images);
    EXPECT_EQ(json(store.loadState()), json(PersistedAppState::defaultState()));
    store.saveState(sampleState());
    EXPECT_TRUE(persistenceLog().empty());

    const fs::path file = privateFolder / "Quillomere" / "QuillomereState.json";
    ASSERT_TRUE(fs::exists(file));
    // lstat() describes a link itself and not its target, so the mode and owner checked here are
    // those of the entry at this path.
    struct stat info {};
    ASSERT_EQ(::lstat(privateFolder.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must grant access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(PresetStore(noDataFolder, images).loadState().selectedDisplayID, 7u);
}

TEST_F(PresetStoreFallbackTest, APlantedLinkDoesNotCatchTheState) {
    const fs::path trap = temp / "trap";
    fs::create_directory(trap);
    // With the right owner and owner-only access, the target would pass the checks made in the
    // test above. Only the link in front of it gives it away.
    fs::permissions(trap, fs::perms::owner_all);
    fs::create_directory_symlink(trap, privateFolder);

    PresetStore store(noDataFolder, images);
    (void)store.loadState();
    store.saveState(sampleState());
    EXPECT_TRUE(persistenceLog().empty());
    // The state was saved without an error, yet nothing went through the link, so it must have
    // gone to another folder.
    EXPECT_TRUE(fs::is_empty(trap));
    // Both stores share noDataFolder, and through it the second finds the folder that the first
    // one used.
    EXPECT_EQ(PresetStore(noDataFolder, images).loadState().selectedDisplayID,
              7u);  // same launch, same folder
}

}  // namespace
}  // namespace qm

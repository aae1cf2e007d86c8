/*
 * Runs PosixFileSystem and the atomic writer built on it against real files in a temporary
 * directory. The tests go from choosing locations out of the environment, through folder and file
 * operations with their permission bits, to writeFileAtomically and the removal of the temporary
 * files an interrupted write can leave. Modes and file kinds are read back through lstat or
 * std::filesystem, so the class under test does not vouch for itself. Most tests share a fixture
 * whose file system points below its own temporary directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AtomicFileWriter.h"
#include "Platform/PosixFileSystem.h"
#include "Support/FaultyFileSystem.h"
#include "Support/TemporaryDirectory.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// Uses lstat, so a symbolic link would report its own mode and not that of its target. The mask
// keeps the permission, set-id and sticky bits and drops the file type, which lets callers compare
// with plain values such as 0700.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sorted because directory iteration has no defined order. Hidden names are included, so a
// temporary file left behind by a write makes the comparison fail.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or unsets one environment variable for a scope and puts the earlier state back at its end,
// including the state of not being set. Copying is deleted because each copy would restore the
// variable once more, possibly after later code had changed it.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before set runs, as the pointer from getenv may become invalid once
        // the variable is changed.
        if (const char* old = std::getenv(name)) previous_ = old;
        set(value);
    }
    ~ScopedEnvironment() { set(previous_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    // An empty string and nullopt differ here: the first leaves the variable present but empty,
    // the second removes it. The location test needs both.
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object. The callers pass string literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// An empty or relative path in XDG_DATA_HOME or TMPDIR counts as if the variable were not set. The
// data folder then falls back to .local/share below HOME and the temporary folder to /tmp.
TEST(PosixFileSystemTest, LocationsFollowTheXdgRules) {
    struct Case {
        std::optional<std::string> xdgDataHome, home, tmpDir;
        fs::path data, temporary;
    };
    const std::vector<Case> cases = {
        {"/data/x", "/home/u", "/scratch", "/data/x", "/scratch"},
        {"relative/data", "/home/u", std::nullopt, "/home/u/.local/share", "/tmp"},
        {"", "/home/u", "relative", "/home/u/.local/share", "/tmp"},
        {std::nullopt, "/home/u", "", "/home/u/.local/share", "/tmp"},
    };
    for (const auto& c : cases) {
        // The three guards live for one pass, so each row starts from the process's own
        // environment.
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnvironment home("HOME", c.home);
        ScopedEnvironment tmp("TMPDIR", c.tmpDir);
        const auto locations = PosixFileSystem::locationsFromEnvironment();
        EXPECT_EQ(locations.userDataDirectory, c.data) << c.xdgDataHome.value_or("(unset)");
        EXPECT_EQ(locations.temporaryDirectory, c.temporary) << c.tmpDir.value_or("(unset)");
    }
    // Without a usable $HOME the password database still knows the home folder.
    ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    // A relative HOME is refused like a missing one. The real home folder depends on the machine,
    // so only the shape of the result is checked: absolute and ending in "share".
    ScopedEnvironment home("HOME", "not/absolute");
    const auto locations = PosixFileSystem::locationsFromEnvironment();
    ASSERT_TRUE(locations.userDataDirectory.has_value());
    EXPECT_TRUE(locations.userDataDirectory->is_absolute());
    EXPECT_EQ(locations.userDataDirectory->filename(), "share");
}

// Gives each test an empty directory and a file system below it. The member order matters: temp
// comes first because the initialisers of the other two build paths from it, and it is destroyed
// last.
class PosixFileSystemFolderTest : public ::testing::Test {
  protected:
    test::TemporaryDirectory temp;
    PosixFileSystem fileSystem{{temp / "data", temp / "tmp"}};
    // The folder name carries the effective user id, so users who share a temporary directory get
    // different folders. For user 1000 it ends in "Quillomere-1000".
    const fs::path stablePrivate = temp / "tmp" / ("Quillomere-" + std::to_string(geteuid()));

    // Only "tmp" is made. "data" stays absent so that the test of createDirectories can check the
    // mode of a folder the call itself created.
    void SetUp() override { fs::create_directory(temp / "tmp"); }
};

TEST_F(PosixFileSystemFolderTest, PrivateFallbackIsTheUsersOwnAndStaysTheSame) {
    const auto folder = fileSystem.privateFallbackDirectory();
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(folder.value(), stablePrivate);
    EXPECT_EQ(modeOf(folder.value()), 0700u);
    // The next launch finds the same folder, so the state survives.
    PosixFileSystem nextLaunch{{std::nullopt, temp / "tmp"}};
    EXPECT_EQ(nextLaunch.privateFallbackDirectory().value(), stablePrivate);
}

// Each case plants something unsuitable at the stable path. The call must still succeed, but with
// a different folder in the same parent that is a real directory, belongs to this user and has
// mode 0700.
TEST_F(PosixFileSystemFolderTest, PrivateFallbackNeverUsesAFolderOthersCouldTouch) {
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const fs::path elsewhere = temp / "elsewhere";
    const std::vector<Case> cases = {
        {"open to everyone",
         [&] {
             fs::create_directory(stablePrivate);
             // Set in a separate step because the umask reduces the mode given at creation.
             fs::permissions(stablePrivate, fs::perms::all);
         }},
        {"a link to another folder",
         [&] {
             fs::create_directory(elsewhere);
             // The link's target has owner-only permissions, so the link itself is the one thing
             // left to object to.
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, stablePrivate);
         }},
        {"a file", [&] { writeBytes(stablePrivate, "x"); }},
        {"another user's folder",
         [&] {
             fs::create_directory(stablePrivate);
             fs::permissions(stablePrivate, fs::perms::owner_all);
             // Changing the owner needs root, which is why the loop skips this case for other
             // users.
             if (geteuid() == 0) (void)::chown(stablePrivate.c_str(), 65534, 65534);
         }},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "another user's folder" && geteuid() != 0)
            continue;  // needs root to plant
        // With an error code, remove_all reports a failure instead of throwing. A path that does
        // not exist is no error, as in the first pass, and a planted link is removed without
        // touching its target.
        std::error_code ignored;
        fs::remove_all(stablePrivate, ignored);
        fs::remove_all(elsewhere, ignored);
        c.plant();
        // A new instance for each case, since one instance keeps returning the folder it has
        // chosen, as the last check in the loop confirms.
        PosixFileSystem launch{{std::nullopt, temp / "tmp"}};
        const auto folder = launch.privateFallbackDirectory();
        ASSERT_TRUE(folder.ok()) << c.name;
        EXPECT_NE(folder.value(), stablePrivate) << c.name;
        EXPECT_EQ(folder.value().parent_path(), temp / "tmp") << c.name;
        EXPECT_EQ(modeOf(folder.value()), 0700u) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat(folder.value().c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, geteuid()) << c.name;
        EXPECT_EQ(launch.privateFallbackDirectory().value(), folder.value()) << c.name;
        // The replacement has another name than stablePrivate, so the clean-up at the top of the
        // loop would not reach it.
        fs::remove_all(folder.value());
    }
}

// Missing parents are created too, and the outermost one is as private as the innermost. Repeating
// the call on an existing folder succeeds, so callers need not check first. When a file blocks the
// path, the error message has to mention it.
TEST_F(PosixFileSystemFolderTest, CreatesPrivateFoldersAndRefusesFilesInTheWay) {
    const fs::path nested = temp / "data" / "Quillomere" / "CanvasBackgrounds";
    ASSERT_TRUE(fileSystem.createDirectories(nested).ok());
    EXPECT_EQ(modeOf(temp / "data"), 0700u);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_TRUE(fileSystem.createDirectories(nested).ok());

    writeBytes(temp / "file", "x");
    const auto blocked = fileSystem.createDirectories(temp / "file" / "sub");
    ASSERT_FALSE(blocked.ok());
    EXPECT_NE(blocked.error().message.find("file"), std::string::npos) << blocked.error().message;
}

// The limit is inclusive: five bytes pass with a limit of 5. With a limit of 4 the read fails and
// does not return a shortened text, so a caller cannot take a part for the whole.
TEST_F(PosixFileSystemFolderTest, ReadsOnlyRegularFilesWithinTheLimit) {
    writeBytes(temp / "a.txt", "hello");
    EXPECT_EQ(fileSystem.readFile(temp / "a.txt", 5).value(), "hello");
    EXPECT_FALSE(fileSystem.readFile(temp / "a.txt", 4).ok());

    const auto missing = fileSystem.readFile(temp / "missing.txt", 100);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("missing.txt"), std::string::npos);

    ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0600), 0);
    // A steady clock, so a change of the system time during the test cannot distort the measured
    // wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fileSystem.readFile(temp / "pipe", 100).ok());  // would block forever if opened blocking
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(fileSystem.readFile(temp.path(), 100).ok());
}

// Both queries look at the name itself. A dangling link therefore exists, which tells a caller
// that the name is taken, while a link to a regular file is still not a regular file.
TEST_F(PosixFileSystemFolderTest, ExistsSeesLinksIsRegularFileDoesNotFollowThem) {
    writeBytes(temp / "real.png", "x");
    fs::create_symlink(temp / "real.png", temp / "link.png");
    fs::create_symlink(temp / "gone.png", temp / "dangling.png");
    EXPECT_TRUE(fileSystem.isRegularFile(temp / "real.png"));
    EXPECT_FALSE(fileSystem.isRegularFile(temp / "link.png"));
    EXPECT_TRUE(fileSystem.exists(temp / "dangling.png"));
    EXPECT_FALSE(fileSystem.isRegularFile(temp / "dangling.png"));
    EXPECT_FALSE(fileSystem.exists(temp / "gone.png"));
    EXPECT_FALSE(fileSystem.isRegularFile(temp.path()));
}

TEST_F(PosixFileSystemFolderTest, TemporaryFilesArePrivateAndUnique) {
    const auto first = fileSystem.writeTemporaryFile(temp.path(), ".state.", "one");
    const auto second = fileSystem.writeTemporaryFile(temp.path(), ".state.", "two");
    // Stops the test here if either write failed, because the lines below take both values.
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.value(), second.value());
    EXPECT_EQ(first.value().parent_path(), temp.path());
    EXPECT_EQ(first.value().filename().string().rfind(".state.", 0), 0u);
    EXPECT_EQ(modeOf(first.value()), 0600u);
    EXPECT_EQ(readBytes(first.value()), "one");
    // A missing folder is an error; the call does not create it.
    EXPECT_FALSE(fileSystem.writeTemporaryFile(temp / "missing", ".state.", "x").ok());
}

// The link is a hard link in effect: two names for one file. If the new name is taken the call
// fails and both files keep their content, so it can put a backup in place without overwriting
// one.
TEST_F(PosixFileSystemFolderTest, LinkWithoutReplacingKeepsBothNames) {
    writeBytes(temp / "a", "a");
    writeBytes(temp / "b", "b");
    EXPECT_FALSE(fileSystem.linkWithoutReplacing(temp / "a", temp / "b").ok());
    EXPECT_EQ(readBytes(temp / "a"), "a");
    EXPECT_EQ(readBytes(temp / "b"), "b");
    ASSERT_TRUE(fileSystem.linkWithoutReplacing(temp / "a", temp / "c").ok());
    EXPECT_EQ(readBytes(temp / "a"), "a");
    EXPECT_EQ(readBytes(temp / "c"), "a");
    // Replacing the first name leaves the old bytes under the second.
    writeBytes(temp / "new", "new");
    // The rename moves only the name "a" to the new file. "c" still refers to the old one, so its
    // bytes survive.
    ASSERT_TRUE(fileSystem.replace(temp / "new", temp / "a").ok());
    EXPECT_EQ(readBytes(temp / "a"), "new");
    EXPECT_EQ(readBytes(temp / "c"), "a");
    EXPECT_FALSE(fileSystem.linkWithoutReplacing(temp / "missing", temp / "d").ok());
}

// A dangling link is listed by name although its target is missing. "tmp" comes from SetUp, and
// the names are sorted because the listing promises no order. A missing folder and a plain file
// both give an error, not an empty list.
TEST_F(PosixFileSystemFolderTest, EntryNamesListsEverythingButDotAndDotDot) {
    writeBytes(temp / ".hidden", "x");
    fs::create_directory(temp / "folder");
    fs::create_symlink(temp / "gone", temp / "dangling");
    auto names = fileSystem.entryNames(temp.path());
    ASSERT_TRUE(names.ok());
    std::sort(names.value().begin(), names.value().end());
    EXPECT_EQ(names.value(), (std::vector<std::string>{".hidden", "dangling", "folder", "tmp"}));
    EXPECT_FALSE(fileSystem.entryNames(temp / "missing").ok());
    EXPECT_FALSE(fileSystem.entryNames(temp / ".hidden").ok());
}

TEST_F(PosixFileSystemFolderTest, AtomicWriteReplacesOrLeavesTheOldFile) {
    const fs::path target = temp / "state.json";
    writeBytes(target, "old");
    const auto written = writeFileAtomically(fileSystem, target, "new");
    ASSERT_TRUE(written.status.ok());
    EXPECT_FALSE(written.flushFailure.has_value());
    EXPECT_EQ(readBytes(target), "new");
    // The full listing proves that no temporary file stayed beside the target.
    EXPECT_EQ(entries(temp.path()), (std::vector<std::string>{"state.json", "tmp"}));

    // The optional last argument is a check that can still veto the write. Its error comes back
    // unchanged as the status, the target keeps "new", and again nothing is left over.
    const auto refused = writeFileAtomically(fileSystem, target, "newer", [] { return Status(Error{"no"}); });
    ASSERT_FALSE(refused.status.ok());
    EXPECT_EQ(refused.status.error().message, "no");
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(entries(temp.path()), (std::vector<std::string>{"state.json", "tmp"}));

    // A folder in the file's place cannot be replaced by a rename: the error comes back, nothing is left.
    fs::create_directories(temp / "busy" / "child");
    EXPECT_FALSE(writeFileAtomically(fileSystem, temp / "busy", "x").status.ok());
    // The child makes the folder non-empty, so this also shows that its content was not cleared to
    // make room.
    EXPECT_TRUE(fs::is_directory(temp / "busy" / "child"));
    EXPECT_EQ(entries(temp.path()), (std::vector<std::string>{"busy", "state.json", "tmp"}));
}

// The folder flush comes after the rename: its failure cannot undo the write, so it is no failure of it.
TEST_F(PosixFileSystemFolderTest, AFlushThatFailsAfterTheRenameStillReportsTheWrite) {
    test::FaultyFileSystem unflushable(PosixFileSystem::Locations{temp.path(), temp / "tmp"});
    // Makes just the directory flush fail, while the write and the rename go on as usual. The
    // result then has an ok status and carries the flush error in a separate field, so a caller
    // can log it without treating the new content as lost.
    unflushable.failsSyncDirectory = true;
    const auto written = writeFileAtomically(unflushable, temp / "state.json", "new");
    EXPECT_TRUE(written.status.ok());
    ASSERT_TRUE(written.flushFailure.has_value());
    EXPECT_EQ(written.flushFailure->message, "Input/output error");
    EXPECT_EQ(readBytes(temp / "state.json"), "new");
}

// A temporary name is a dot, the target name, another dot and exactly six ASCII letters or digits.
// For ".a.png.000000" the last seven characters and the leading dot are removed, which leaves
// "a.png". The target may contain dots itself but must not be empty.
TEST(AtomicFileWriterTest, KnowsItsOwnTemporaryNames) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {".QuillomereState.json.Ab3dE9", "QuillomereState.json"},
        {".a.png.000000", "a.png"},
        {".x.zzzzzz", "x"},
        {".QuillomereState.json.Ab3dE", std::nullopt},    // five letters
        {".QuillomereState.json.Ab3dE9x", std::nullopt},  // seven
        {".QuillomereState.json.Ab-dE9", std::nullopt},
        {".QuillomereState.json.Ab3dE\xc3", std::nullopt},
        {"QuillomereState.json.Ab3dE9", std::nullopt},  // no leading dot
        {"QuillomereState.json", std::nullopt},
        {"..Ab3dE9", std::nullopt},  // no target
        {".Ab3dE9", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, target] : cases) EXPECT_EQ(temporaryFileTarget(name), target) << name;

    // What the writer really names its files.
    test::TemporaryDirectory temp;
    // Ties the parser to the writer: if the file system changed the form of its suffix, stale
    // files would no longer be recognised, and this check would fail.
    PosixFileSystem fileSystem(PosixFileSystem::Locations{temp.path(), temp.path()});
    const auto file = fileSystem.writeTemporaryFile(temp.path(), ".state.json.", "x");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(temporaryFileTarget(file.value().filename().string()), "state.json");
}

// A file goes only if its name parses as a temporary name, its target is accepted by the predicate
// and it is a regular file. Each entry that stays fails at least one of these conditions.
TEST_F(PosixFileSystemFolderTest, StaleTemporaryFilesOfOurTargetsGoAndNothingElse) {
    // The flag says whether the file must be gone afterwards. Two rows are true, which matches the
    // count expected from the call.
    const std::vector<std::pair<std::string, bool>> files = {
        {".state.json.Ab3dE9", true},  {".state.json.000000", true}, {".state.json.Ab3dE", false},
        {".other.json.Ab3dE9", false}, {"state.json", false},        {"state.json.Ab3dE9", false},
    };
    for (const auto& [name, stale] : files) writeBytes(temp / name, name);
    // "Folder" and "Link00" are six characters long, so both names parse and the predicate accepts
    // them. What spares these entries is that they are not regular files.
    fs::create_directory(temp / ".state.json.Folder");
    writeBytes(temp / "outside", "outside");
    fs::create_symlink(temp / "outside", temp / ".state.json.Link00");

    const int removed = removeStaleTemporaryFiles(
        fileSystem, temp.path(), [](std::string_view target) { return target == "state.json"; });
    EXPECT_EQ(removed, 2);
    for (const auto& [name, stale] : files) EXPECT_EQ(fs::exists(temp / name), !stale) << name;
    EXPECT_TRUE(fs::is_directory(temp / ".state.json.Folder"));
    EXPECT_TRUE(fs::is_symlink(temp / ".state.json.Link00"));
    EXPECT_EQ(readBytes(temp / "outside"), "outside");
    // A missing folder counts as nothing to remove, so the clean-up can run before the folder was
    // ever created.
    EXPECT_EQ(removeStaleTemporaryFiles(fileSystem, temp / "missing", [](std::string_view) { return true; }),
              0);
}

}  // namespace
}  // namespace qm

/*
 * Exercises the import of custom canvas images and the lookup of their stored paths, with real
 * files in a temporary folder and a fake loader that knows the sample images. An import reads the
 * picked file once, has those bytes decoded, writes them under a generated name in the canvas
 * folder and returns a selection with a relative path and a display name. canvasBackgroundURL
 * turns such a relative path back into a file, or into nothing if the path is not acceptable. A
 * source that is no usable image gives one fixed message, while failures of the file system keep
 * their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "Services/PresetStoreFixture.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

const fs::path kImages = test::kSampleImages;
// Written out here instead of being taken from makeError, so that a changed wording fails the
// tests.
const std::string kInvalid = "Quillomere only accepts image files for the custom background canvas.";

class PresetStoreCanvasTest : public test::PresetStoreTestBase {
  protected:
    // Built before SetUp registers the sample images; that works because the store and the fixture
    // share one loader.
    PresetStore store{fileSystem, images};
    const std::string png = readBytes(kImages / "sample.png");

    fs::path canvasFolder() const { return folder() / "CanvasBackgrounds"; }
    // A file the user picked, with the given name and content.
    fs::path picked(const std::string& name, const std::string& content) {
        const fs::path path = temp / "picked" / name;
        writeBytes(path, content);
        return path;
    }
};

TEST_F(PresetStoreCanvasTest, ImportsARealImageUnderANewName) {
    const auto result = store.importCanvasBackground(picked("Holiday Photo.png", png));
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto& selection = result.value();
    EXPECT_EQ(selection.mode, CanvasBackgroundMode::customImage);
    EXPECT_EQ(selection.imageDisplayName, "Holiday Photo.png");
    ASSERT_TRUE(selection.imageRelativePath.has_value());
    // The stem is a version 4 UUID in lower case: the third group starts with 4 and the fourth
    // with 8, 9, a or b. The extension comes from the picked file.
    EXPECT_TRUE(std::regex_match(
        *selection.imageRelativePath,
        std::regex("CanvasBackgrounds/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                   "[0-9a-f]{12}\\.png")))
        << *selection.imageRelativePath;

    const auto url = store.canvasBackgroundURL(selection.imageRelativePath);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(*url, folder() / *selection.imageRelativePath);
    EXPECT_EQ(readBytes(*url), png);
    EXPECT_EQ(images->decodedBytes(), std::vector<std::string>{png});  // the stored bytes were decoded
    EXPECT_EQ(fileSystem->readCount(temp / "picked" / "Holiday Photo.png"), 1);
    EXPECT_TRUE(persistenceLog().empty());

    const auto again = store.importCanvasBackground(picked("Holiday Photo.png", png));
    ASSERT_TRUE(again.ok());
    EXPECT_NE(again.value().imageRelativePath, selection.imageRelativePath);
    EXPECT_EQ(fs::exists(*url), true);  // earlier images stay
}

TEST_F(PresetStoreCanvasTest, EveryImageFormatIsAccepted) {
    for (const char* name :
         {"sample.png", "sample.jpg", "sample.gif", "sample.bmp", "sample.tiff", "sample.webp"}) {
        const auto result = store.importCanvasBackground(kImages / name);
        EXPECT_TRUE(result.ok()) << name;
    }
}

// Whatever the loader decodes is an image, also a format whose header the store itself does not know.
TEST_F(PresetStoreCanvasTest, TheLoaderDecidesWhatIsAnImage) {
    // The explicit length, 4 + 8 + 4 + 8 = 24 bytes, keeps the embedded zeros; a plain conversion
    // from a C string would stop at the first byte. The literal is split after \x18 because the f
    // of ftyp would otherwise be read as a further hex digit.
    const std::string heic = std::string(
                                 "\0\0\0\x18"
                                 "ftypheic\0\0\0\0mif1heic",
                                 24) +
                             "pixels";
    // Registering these bytes is what makes them an image for the fake loader; the word pixels is
    // no real image data.
    images->addEncoded(heic, std::make_shared<const Image>(Image::make(64, 48)));
    const auto result = store.importCanvasBackground(picked("photo.HEIC", heic));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(fs::path(*result.value().imageRelativePath).extension(), ".HEIC");
    EXPECT_EQ(readBytes(folder() / *result.value().imageRelativePath), heic);
}

// The copy's name is ours; the source's name adds at most a plain extension.
TEST_F(PresetStoreCanvasTest, TheSourceNameOnlyGivesAPlainExtension) {
    // A row holds the source name, the expected extension and the expected display name. The text
    // after the last dot is used if it is plain and short, with its case kept. If it is missing,
    // very long, or holds a line break, punctuation or invalid UTF-8, the copy gets png. The
    // display name keeps the whole source name, except that an invalid byte becomes a replacement
    // character: \xff\xfe.png gives two of them before .png.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"photo.JPG", "JPG", "photo.JPG"},
        {"photo", "png", "photo"},
        {"archive.tar.webp", "webp", "archive.tar.webp"},
        {"photo.", "png", "photo."},
        {".hidden", "png", ".hidden"},
        {"photo.p\nng", "png", "photo.p\nng"},
        {"photo.png;rm -rf ~", "png", "photo.png;rm -rf ~"},
        {"photo.png\\..\\..\\x", "png", "photo.png\\..\\..\\x"},
        {"photo.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "png", "photo.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"\xff\xfe.png", "png", "\uFFFD\uFFFD.png"},
        {"photo.p\xe9g", "png", "photo.p\uFFFDg"},
    };
    for (const auto& [name, extension, displayName] : cases) {
        const auto result = store.importCanvasBackground(picked(name, png));
        ASSERT_TRUE(result.ok()) << name;
        const std::string relative = *result.value().imageRelativePath;
        const fs::path copy = folder() / relative;
        EXPECT_EQ(copy.parent_path(), canvasFolder()) << name;
        EXPECT_EQ(copy.extension().string(), "." + extension) << name;
        // A UUID has 32 hex digits and 4 hyphens, so a stem of 36 characters leaves no room for a
        // part of the source name.
        EXPECT_EQ(copy.stem().string().size(), 36u) << name;
        EXPECT_EQ(result.value().imageDisplayName, displayName) << name;
        EXPECT_EQ(readBytes(copy), png) << name;
    }
    // A relative source path leads nowhere else either.
    writeBytes(temp / "data" / "up.png", png);
    // This leads to data/up.png, since the imports above have already made the folder that the
    // path climbs out of. The dots belong to the source and must not shape the copy's path.
    const auto climbing = store.importCanvasBackground(temp / "data" / "Quillomere" / ".." / "up.png");
    ASSERT_TRUE(climbing.ok());
    EXPECT_EQ((folder() / *climbing.value().imageRelativePath).parent_path(), canvasFolder());
}

TEST_F(PresetStoreCanvasTest, AnythingButARealImageIsRefused) {
    const std::string text = "not an image\n";
    fs::create_directories(temp / "picked" / "folder.png");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo((temp / "picked" / "pipe.png").c_str(), 0600), 0);
    const std::vector<std::pair<const char*, fs::path>> cases = {
        {"text with an image extension", picked("notes.png", text)},
        {"a one-pixel image", kImages / "one-pixel.png"},
        {"an image one pixel high", kImages / "one-row.png"},
        {"a PNG cut after its signature", picked("cut.png", png.substr(0, 8))},
        // A whole header with no image data: only decoding tells.
        {"a PNG cut after its header", picked("cut.png", png.substr(0, 33))},
        {"a PNG with its last byte lost", picked("cut.png", png.substr(0, png.size() - 1))},
        {"a missing file", temp / "picked" / "missing.png"},
        {"a folder", temp / "picked" / "folder.png"},
        {"a pipe", temp / "picked" / "pipe.png"},
    };
    for (const auto& [name, source] : cases) {
        const auto result = store.importCanvasBackground(source);
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_EQ(result.error().message, kInvalid) << name;
    }
    EXPECT_EQ(makeError(PresetStoreError::invalidCanvasBackground).message, kInvalid);
    // Not even the folder exists, so it is made only after a source has passed as an image.
    EXPECT_FALSE(fs::exists(canvasFolder()));  // nothing was stored
}

// The source changes under the import just after it was read: the copy holds what was decoded.
TEST_F(PresetStoreCanvasTest, TheCopyHoldsTheBytesThatWereChecked) {
    const std::string jpeg = readBytes(kImages / "sample.jpg");
    const fs::path source = picked("photo.png", png);
    // The hook swaps the content under the same name right after the read. A store that went back
    // to the source to copy it would store the JPEG under a check made on the PNG.
    fileSystem->afterRead = [&](const fs::path& path) {
        if (path == source) writeBytes(source, jpeg);
    };
    const auto result = store.importCanvasBackground(source);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(readBytes(folder() / *result.value().imageRelativePath), png);
    EXPECT_EQ(fileSystem->readCount(source), 1);
}

TEST_F(PresetStoreCanvasTest, AnExistingFileOfTheNewNameIsReplaced) {
    // The generator returns upper case and the stored name is lower case, so the store converts
    // it. The clean-up of leftover temporary files tested in PresetStoreTest recognises lower-case
    // names only.
    PresetStore fixedNames(fileSystem, images,
                           [] { return std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"); });
    const fs::path target = canvasFolder() / "0f8fad5b-d9cb-469f-a165-70867728950e.png";
    writeBytes(target, "old");
    const auto result = fixedNames.importCanvasBackground(picked("new.png", png));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().imageRelativePath, "CanvasBackgrounds/0f8fad5b-d9cb-469f-a165-70867728950e.png");
    EXPECT_EQ(readBytes(target), png);
}

TEST_F(PresetStoreCanvasTest, FileSystemFailuresAreReturnedAsTheyAre) {
    fileSystem->failsWriteTemporaryFile = true;
    const auto copyFailed = store.importCanvasBackground(picked("a.png", png));
    ASSERT_FALSE(copyFailed.ok());
    EXPECT_EQ(copyFailed.error().message, "No space left on device");
    // The folder had already been made when the write failed, and neither a copy nor a temporary
    // file is left in it.
    EXPECT_TRUE(fs::is_empty(canvasFolder()));
    fileSystem->failsWriteTemporaryFile = false;

    // A plain file in place of the data folder makes creating anything below it fail.
    fs::remove_all(temp / "data");
    writeBytes(temp / "data", "in the way");
    const auto folderFailed = store.importCanvasBackground(picked("b.png", png));
    ASSERT_FALSE(folderFailed.ok());
    // The image is good, so the error must not tell the user to pick another kind of file.
    EXPECT_NE(folderFailed.error().message, kInvalid);
    EXPECT_TRUE(persistenceLog().empty());  // the caller logs
}

TEST_F(PresetStoreCanvasTest, OnlyAPlainNameInsideTheCanvasFolderIsFound) {
    const auto imported = store.importCanvasBackground(picked("a.png", png));
    ASSERT_TRUE(imported.ok());
    const std::string good = *imported.value().imageRelativePath;
    // These files exist, so the paths that lead to them below are refused for their form or their
    // kind and not because nothing is there.
    writeBytes(folder() / "QuillomereState.json", "{}");
    writeBytes(folder() / "CanvasBackgrounds" / "sub" / "x.png", png);
    writeBytes(temp / "outside.png", png);
    fs::create_symlink(temp / "outside.png", canvasFolder() / "link.png");

    EXPECT_EQ(store.canvasBackgroundURL(good), folder() / good);
    // Besides paths out of the folder, this refuses other spellings of the good one, such as a
    // leading ./ or another case. After the double slash the rest is an absolute path, and joining
    // that to a folder with the / operator would discard the folder. In the last entry a C
    // function would stop at the zero byte and find the good file, although the whole string names
    // something else.
    const std::vector<std::optional<std::string>> refused = {
        std::nullopt,
        "",
        "CanvasBackgrounds/",
        "CanvasBackgrounds/missing.png",
        "CanvasBackgrounds/..",
        "CanvasBackgrounds/.",
        "CanvasBackgrounds/../QuillomereState.json",
        "CanvasBackgrounds/sub/x.png",
        "CanvasBackgrounds//" + (temp / "outside.png").string(),
        "CanvasBackgrounds/link.png",
        "QuillomereState.json",
        "../outside.png",
        (temp / "outside.png").string(),
        "canvasbackgrounds/" + fs::path(good).filename().string(),
        "./" + good,
        good + std::string(1, '\0') + "x",
    };
    for (const auto& path : refused) {
        EXPECT_EQ(store.canvasBackgroundURL(path), std::nullopt) << path.value_or("(none)");
    }

    fs::remove(folder() / good);  // deleted since
    EXPECT_EQ(store.canvasBackgroundURL(good), std::nullopt);
}

}  // namespace
}  // namespace qm

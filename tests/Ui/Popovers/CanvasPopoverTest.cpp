/*
 * Clicks and drops on the canvas popover in a running session, then reads the result from both the
 * widgets and the view model. An action may finish its work later than the event that started it,
 * so tests settle the loops, or wait with settleUntil, before they read anything. Picked and
 * dropped files take the same route into the model, which copies an accepted picture to a numbered
 * path. The pictures come from imageFile, which writes a file and also registers its bytes with
 * the image loader.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "ControlDeck/CanvasDropZone.h"
#include "ControlDeck/CanvasOptionRow.h"
#include "ControlDeck/ImageFilePicker.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/SimpleCanvasPopover.h"
#include "Services/PresetStore.h"
#include "Support/LogCapture.h"
#include "Ui/Popovers/RunningSessionFixture.h"
#include "ViewModels/MainViewModel.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::RunningSessionFixture;

// Answers the open panel with the file the test chose; none leaves it open, as a cancel would.
class ScriptedPicker final : public ImageFilePicker {
  public:
    // The callback runs inside this call, before the click that opened the panel returns. Without
    // an answer it is not called at all.
    void pickImage(QWidget*, std::function<void(const fs::path&)> onPicked) override {
        ++opened;
        if (answer) onPicked(*answer);
    }
    // Read at the moment the panel opens, so a test can change it between two clicks.
    std::optional<fs::path> answer;
    int opened = 0;
};

class CanvasPopoverTest : public ::testing::Test {
  protected:
    // The popover shares the picker with the test, so answers set after this call still count. The
    // window's layout makes the window the popover's parent, so the returned pointer stays good as
    // long as the fixture keeps its window.
    SimpleCanvasPopover* open() { return f.host(new SimpleCanvasPopover(f.core.mainViewModel, picker)); }

    // A real PNG file whose bytes the core's image loader decodes.
    fs::path imageFile(const std::string& name) {
        const fs::path path = f.core.folder / "pictures" / name;
        fs::create_directories(path.parent_path());
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        // The bytes are read back from the finished file, because the loader has to be told about
        // exactly what the PNG writer produced. Each picture has the same size and colour, so
        // tests tell them apart by file name and not by content.
        f.core.imageLoader->addEncoded(test::readBytes(path), std::make_shared<const Image>(Image::make(8, 6)));
        return path;
    }

    // What the popover shows, as one line: the marks of the rows, the swatches, the custom row, and the
    // card with its name text.
    std::string shown(SimpleCanvasPopover* p) {
        // Hidden parts are left out of the line instead of being marked. With the full desktop
        // chosen the background section is hidden and the result is just "[ ] sanitized [x] full".
        auto mark = [](CanvasOptionRow* row) { return std::string(row->isSelected() ? "[x]" : "[ ]"); };
        std::string text = mark(p->sanitizedRow()) + " sanitized " + mark(p->fullDesktopRow()) + " full";
        if (p->backgroundSection()->isHidden()) return text;
        text += " |";
        for (int i = 0; i < 3; ++i) text += " " + mark(p->swatch(i)) + " " + p->swatch(i)->title().toStdString();
        text += " " + mark(p->customImageRow()) + " custom";
        if (!p->imageCard()->isHidden()) text += " | card: " + p->imageNameText().toStdString();
        return text;
    }

    // Sends the enter event and then the drop straight to the zone, with no system drag behind
    // them. The drop therefore arrives even if the zone refused the enter event. The mime data
    // lives only until this function returns, so whatever goes on later must hold its own copy of
    // the addresses.
    void drop(SimpleCanvasPopover* p, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* zone = p->dropZone();
        const QPointF at = zone->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &dropped);
    }

    // Runs the loops until the condition holds; the longest single turn of the main thread, in ms.
    double settleUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        // Reaching the timeout is not reported as a failure, so the caller has to check the
        // outcome itself. If the condition already holds, no turn is run and the result is 0.
        double longest = 0;
        const auto deadline = Clock::now() + timeout;
        while (!condition() && Clock::now() < deadline) {
            const auto start = Clock::now();
            f.core.pump();
            QApplication::processEvents();
            // Measured before the sleep, so the 1 ms pause is not counted as time the main thread
            // was busy.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return longest;
    }

    RunningSessionFixture f;
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
};

TEST_F(CanvasPopoverTest, RowsAndSwatchesChangeStateAndThePopoverStaysAsItIs) {
    SimpleCanvasPopover* p = open();
    struct Step {
        const char* action;
        std::function<void()> act;
        std::string shown;
    };
    // The steps share one popover and each starts from what the one before left, so their order
    // matters. "sanitized" expects the custom row still marked because "full desktop" only hid
    // that choice and did not clear it.
    const std::vector<Step> steps{
        {"opened", [] {}, "[x] sanitized [ ] full | [x] Black [ ] White [ ] Gray [ ] custom"},
        {"white", [&] { test::click(p->swatch(1)); }, "[x] sanitized [ ] full | [ ] Black [x] White [ ] Gray [ ] custom"},
        {"custom image before any image", [&] { test::click(p->customImageRow()); },
         "[x] sanitized [ ] full | [ ] Black [ ] White [ ] Gray [x] custom | card: No image selected yet"},
        {"full desktop", [&] { test::click(p->fullDesktopRow()); }, "[ ] sanitized [x] full"},
        {"sanitized", [&] { test::click(p->sanitizedRow()); },
         "[x] sanitized [ ] full | [ ] Black [ ] White [ ] Gray [x] custom | card: No image selected yet"},
        {"gray", [&] { test::click(p->swatch(2)); }, "[x] sanitized [ ] full | [ ] Black [ ] White [x] Gray [ ] custom"},
    };
    for (const auto& step : steps) {
        step.act();
        f.settle();
        EXPECT_EQ(shown(p), step.shown) << step.action;
    }
    // The custom image mode was chosen twice over these steps, yet no file was ever picked, so no
    // path may have been stored.
    EXPECT_EQ(f.model().canvasBackground().get().imageRelativePath, std::nullopt);
}

TEST_F(CanvasPopoverTest, ASwatchMakesNoCaptureRequestAndTheChosenOneSavesNothing) {
    SimpleCanvasPopover* p = open();
    test::click(p->swatch(1));
    // Gives delayed work a second of the core's time to run, so a late capture request would be
    // counted too. It also lets a save caused by the first click finish before the state file is
    // removed below; otherwise that save could be blamed on the second click.
    f.advance(1000);
    EXPECT_EQ(f.captureServiceCalls(), 0u);
    EXPECT_EQ(f.model().canvasBackground().get().mode, CanvasBackgroundMode::white);

    f.forgetStateFile();
    // White is already chosen, so this click changes nothing. The file was just removed, and its
    // return would show that a save ran.
    test::click(p->swatch(1));
    f.advance(1000);
    EXPECT_FALSE(f.wasSaved());
}

TEST_F(CanvasPopoverTest, APickedImageIsImportedAndNamedAndATextFileChangesNothing) {
    SimpleCanvasPopover* p = open();
    const auto text = f.core.folder / "notes.txt";
    test::writeBytes(text, "not an image");
    picker->answer = text;
    // The button for choosing an image sits on the card, which is shown only in custom image mode.
    test::click(p->customImageRow());
    f.settle();
    test::click(p->chooseImageButton());
    f.settle();
    EXPECT_EQ(picker->opened, 1);
    EXPECT_EQ(f.model().canvasBackground().get().imageRelativePath, std::nullopt);
    EXPECT_EQ(p->imageNameText(), QStringLiteral("No image selected yet"));

    picker->answer = imageFile("beach.png");
    test::click(p->chooseImageButton());
    f.settle();
    const auto& canvas = f.model().canvasBackground().get();
    EXPECT_EQ(canvas.mode, CanvasBackgroundMode::customImage);
    EXPECT_EQ(canvas.imageDisplayName, "beach.png");
    // The number is 1 although this is the second pick: the refused text file did not use one up.
    EXPECT_TRUE(fs::exists(f.core.importedImagePath(1, "png")));
    EXPECT_EQ(p->imageNameText(), QStringLiteral("beach.png"));
}

TEST_F(CanvasPopoverTest, ADropOfTwoFilesImportsOnlyTheFirst) {
    SimpleCanvasPopover* p = open();
    test::click(p->customImageRow());
    f.settle();
    const fs::path first = imageFile("first.png");
    const fs::path second = imageFile("second.png");
    // The web address comes first on purpose. It has to be skipped, so "the first" means the first
    // address of a local file, here first.png.
    drop(p, {QUrl(QStringLiteral("https://example.invalid/remote.png")), QUrl::fromLocalFile(QString::fromStdString(first.string())),
             QUrl::fromLocalFile(QString::fromStdString(second.string()))});
    settleUntil([&] { return f.model().canvasBackground().get().imageDisplayName.has_value(); }, std::chrono::seconds(5));
    // The wait ends as soon as the model has the name; these extra turns let the label catch up
    // before it is read.
    f.settle();
    EXPECT_EQ(f.model().canvasBackground().get().imageDisplayName, "first.png");
    EXPECT_EQ(p->imageNameText(), QStringLiteral("first.png"));
    EXPECT_FALSE(fs::exists(f.core.importedImagePath(2, "png")));
}

TEST_F(CanvasPopoverTest, ADropThatCarriesTheAddressAsBytesImportsTheFileItNames) {
    SimpleCanvasPopover* p = open();
    test::click(p->customImageRow());
    f.settle();
    const fs::path file = imageFile("from bytes.png");
    QMimeData data;
    // Sets the raw list instead of calling setUrls. The space in the file name is encoded as %20
    // here, so the import must decode it to find the file and to show "from bytes.png".
    data.setData(QStringLiteral("text/uri-list"), QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded() + "\r\n");
    QDragEnterEvent enter(p->dropZone()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->dropZone(), &enter);
    QDropEvent dropped(p->dropZone()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->dropZone(), &dropped);
    settleUntil([&] { return f.model().canvasBackground().get().imageDisplayName.has_value(); }, std::chrono::seconds(5));
    EXPECT_EQ(f.model().canvasBackground().get().imageDisplayName, "from bytes.png");
    EXPECT_EQ(f.model().canvasBackground().get().mode, CanvasBackgroundMode::customImage);
}

TEST_F(CanvasPopoverTest, OnlyDragsWithAFileAddressAreTaken) {
    SimpleCanvasPopover* p = open();
    test::click(p->customImageRow());
    f.settle();
    struct DragCase {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool taken;
    };
    // The verdict on an entering drag rests on the form of the address alone, since the test never
    // creates /tmp/photo.png. The same path as plain text is refused, and so is "photo.png" in a
    // list, because it has no file scheme.
    const std::vector<DragCase> cases{
        {"text", [](QMimeData& d) { d.setText(QStringLiteral("/tmp/photo.png")); }, false},
        {"image in memory", [](QMimeData& d) { d.setImageData(QImage(4, 4, QImage::Format_ARGB32)); }, false},
        {"web address", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.invalid/a.png"))}); }, false},
        {"bytes that name no address", [](QMimeData& d) { d.setData(QStringLiteral("text/uri-list"), "photo.png\r\n"); },
         false},
        {"file", [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/photo.png"))}); }, true},
        {"file address as bytes",
         [](QMimeData& d) { d.setData(QStringLiteral("text/uri-list"), "file:///tmp/photo.png\r\n"); }, true},
    };
    for (const auto& c : cases) {
        QMimeData data;
        c.fill(data);
        QDragEnterEvent enter(p->dropZone()->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts from refused, so an accepted event can only be the zone's own doing.
        enter.setAccepted(false);
        QApplication::sendEvent(p->dropZone(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.name;
        EXPECT_EQ(p->dropZone()->isTargeted(), c.taken) << c.name;
        // Ends the drag without a drop, which must clear the highlight; the next case then starts
        // from an untargeted zone.
        QDragLeaveEvent leave;
        QApplication::sendEvent(p->dropZone(), &leave);
        EXPECT_FALSE(p->dropZone()->isTargeted());
    }
}

// What a drop may name besides an image: each is refused at once, without a read that could hang or
// fill the memory, and logged as a failed import.
TEST_F(CanvasPopoverTest, DropsOfDevicesPipesAndHugeFilesAreRefusedAtOnce) {
    SimpleCanvasPopover* p = open();
    test::click(p->customImageRow());
    f.settle();
    const fs::path fifo = f.core.folder / "pipe.png";
    // No one opens the pipe for writing, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = f.core.folder / "huge.png";
    {
        // A PNG header, then a hole up to just past the limit: nothing but the header is on the disk.
        test::writeBytes(huge, test::readBytes(imageFile("header.png")));
        ASSERT_EQ(::truncate(huge.c_str(), off_t(PresetStore::kMaxCanvasImageBytes) + 1), 0);
    }
    const fs::path linkToZero = f.core.folder / "zero.png";
    // The link has a harmless picture name, so the check must look at what it points to. Reading
    // the device would never reach an end.
    fs::create_symlink("/dev/zero", linkToZero);
    struct DropCase {
        const char* name;
        fs::path file;
        const char* reason;
    };
    // Each reason is looked for as a part of the logged line, which lets most cases leave out the
    // path of the temporary folder.
    const std::vector<DropCase> cases{
        {"device", "/dev/zero", "\"/dev/zero\" is not a regular file"},
        {"link to a device", linkToZero, "is not a regular file"},
        {"pipe", fifo, "is not a regular file"},
        {"oversized", huge, "is too large for a canvas image"},
        {"text file", [&] {
             const auto t = f.core.folder / "readme.png";
             test::writeBytes(t, "plain text, not an image");
             return t;
         }(), "Quillomere only accepts image files for the custom background canvas."},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so the count below covers only the lines of this drop.
        test::LogCapture logs;
        const auto start = Clock::now();
        drop(p, {QUrl::fromLocalFile(QString::fromStdString(c.file.string()))});
        const double dropMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // The two seconds only bound the wait for a line that never comes; the real limit on time
        // is the 100 ms checked below.
        const double longestTurn = settleUntil([&] { return !logs->messages("MainViewModel").empty(); },
                                               std::chrono::seconds(2));
        const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const auto lines = logs->messages("MainViewModel");
        // Stops the test here if the line is missing, because the checks that follow read
        // lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_TRUE(lines[0].starts_with("Importing canvas background failed: ")) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        // The three limits catch different delays: the whole way from drop to log line, the event
        // handler alone, and the longest single turn after it. A handler that blocked for 30 ms
        // would pass the first and fail the second.
        EXPECT_LT(totalMs, 100.0) << c.name;
        EXPECT_LT(dropMs, 20.0) << c.name;
        EXPECT_LT(longestTurn, 20.0) << c.name;
    }
    EXPECT_EQ(f.model().canvasBackground().get().imageRelativePath, std::nullopt);
    EXPECT_EQ(p->imageNameText(), QStringLiteral("No image selected yet"));
}

}  // namespace
}  // namespace qm

/*
 * Checks how the renderer passes each frame to its attached layers and publishes whether a frame
 * is being shown. The fake layers write to one shared journal, so a test can see the order of
 * calls across layers as well as within one. Frames reach the layers during enqueue itself,
 * whereas subscribers to the flag hear of a change only when the manual run loop is run. Tests
 * therefore drain the loop before they look at the published values.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Fake/FakeDisplayLayer.h"
#include "Runtime/ManualRunLoop.h"
#include "Services/OutputRenderer.h"
#include "Support/LogCapture.h"

namespace qm {
namespace {

// Every pixel has the same colour, so reading any one of them is enough to tell which frame a
// layer shows.
SampleBuffer frameOfColor(std::uint32_t argb) {
    auto image = Image::make(4, 2);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.setPixel(x, y, argb);
    return SampleBuffer(std::make_shared<const Image>(std::move(image)), 0);
}

class OutputRendererTest : public ::testing::Test {
protected:
    OutputRendererTest() {
        // The subscriber is first told the current value through the loop. Running the loop and
        // clearing the list here lets each test start with an empty record of its own changes.
        subscription = renderer.hasDisplayedFrame().subscribe([this](const bool& v) { published.push_back(v); });
        loop.runUntilIdle();
        published.clear();  // the value current at subscription
    }
    std::shared_ptr<FakeDisplayLayer> makeLayer(const std::string& name) {
        return std::make_shared<FakeDisplayLayer>(name, journal);
    }
    // Takes the entries from a remembered position on, for tests in which the journal already
    // holds earlier calls.
    std::vector<std::string> journalSince(std::size_t start) const {
        return std::vector<std::string>(journal->begin() + static_cast<std::ptrdiff_t>(start), journal->end());
    }

    // The order of the members matters: the loop outlives the renderer that uses it, and the
    // subscription, declared last, is destroyed first, before the list its callback writes to.
    ManualRunLoop loop;
    OutputRenderer renderer{loop};
    FakeDisplayLayer::Journal journal = std::make_shared<std::vector<std::string>>();
    std::vector<bool> published;
    Subscription subscription;
};

// A frame that no layer receives does not count as displayed, so the flag must neither change nor
// be published.
TEST_F(OutputRendererTest, FrameWithoutLayersIsDroppedAndFlagStaysFalse) {
    renderer.enqueue(frameOfColor(0xff00ff00));
    loop.runUntilIdle();
    EXPECT_FALSE(renderer.hasDisplayedFrame().get());
    EXPECT_TRUE(published.empty());
}

TEST_F(OutputRendererTest, EveryLiveLayerGetsTheSameFrameInAttachmentOrderAndTheFlagIsPublishedOnce) {
    auto output = makeLayer("output");
    auto preview = makeLayer("preview");
    renderer.attach(output);
    renderer.attach(preview);
    const auto first = frameOfColor(0xffff0000);
    // Two frames go out but only the first turns the flag from false to true; the second must not
    // publish true again.
    renderer.enqueue(first);
    renderer.enqueue(frameOfColor(0xff0000ff));
    loop.runUntilIdle();

    EXPECT_EQ(*journal, (std::vector<std::string>{"output:enqueue", "preview:enqueue", "output:enqueue",
                                                  "preview:enqueue"}));
    ASSERT_EQ(output->renderedFrames().size(), 2u);
    // Shared, not copied.
    EXPECT_EQ(output->renderedFrames()[0].image().get(), first.image().get());
    EXPECT_EQ(preview->renderedFrames()[0].image().get(), first.image().get());
    EXPECT_EQ(preview->shownImage()->pixel(3, 1), 0xff0000ffu);
    EXPECT_EQ(published, (std::vector<bool>{true}));
}

// The order of attachment is visible only through the order of enqueue calls, so each case
// performs its operations and then sends a single frame.
TEST_F(OutputRendererTest, AttachAndDetachKeepOneEntryPerLayerOldestFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> operations;  // "+A" attaches A, "-A" detaches A
        std::vector<std::string> expectedOrder;
    };
    const std::vector<Case> cases = {
        {"same layer twice", {"+A", "+A"}, {"A"}},
        {"re-attach moves to the end", {"+A", "+B", "+A"}, {"B", "A"}},
        {"detach removes only that layer", {"+A", "+B", "+C", "-B"}, {"A", "C"}},
        {"detach of a layer never attached", {"+A", "+B", "-C"}, {"A", "B"}},
        {"detach then attach again", {"+A", "+B", "-A", "+A"}, {"B", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputRenderer local(loop);
        // Holds the layers for the whole case. The renderer does not keep them alive, so without
        // this map they would be gone before the frame is sent.
        std::map<std::string, std::shared_ptr<FakeDisplayLayer>> layers;
        for (const char* name : {"A", "B", "C"}) layers[name] = makeLayer(name);
        for (const auto& op : c.operations) {
            const auto& layer = layers[op.substr(1)];
            if (op[0] == '+')
                local.attach(layer);
            else
                local.detach(layer);
        }
        // The journal is shared by all cases, so only entries from here on belong to this one. For
        // "+A", "+B", "+A" the list goes A, then A B, then B A.
        const auto start = journal->size();
        local.enqueue(frameOfColor(0xffffffff));
        std::vector<std::string> expected;
        for (const auto& name : c.expectedOrder) expected.push_back(name + ":enqueue");
        EXPECT_EQ(journalSince(start), expected);
    }
}

TEST_F(OutputRendererTest, AttachSetsThePresentationEveryTimeAndDetachLeavesTheLayerAlone) {
    auto layer = makeLayer("A");
    renderer.attach(layer);
    EXPECT_EQ(layer->videoGravity(), VideoGravity::resizeAspect);
    EXPECT_EQ(layer->backgroundColor(), Color::clear());
    EXPECT_FALSE(layer->isOpaque());

    // Changes all three settings away from what attach gives, so the second attach of the same
    // layer has to set them again and cannot skip a layer it knows.
    layer->setVideoGravity(VideoGravity::resizeAspectFill);
    layer->setBackgroundColor(Color::white());
    layer->setOpaque(true);
    renderer.attach(layer);
    EXPECT_EQ(layer->videoGravity(), VideoGravity::resizeAspect);
    EXPECT_EQ(layer->backgroundColor(), Color::clear());
    EXPECT_FALSE(layer->isOpaque());

    renderer.enqueue(frameOfColor(0xff112233));
    // Delivers the change to true and forgets it; anything published after this point would come
    // from the detach.
    loop.runUntilIdle();
    published.clear();
    const auto start = journal->size();
    renderer.detach(layer);
    loop.runUntilIdle();
    EXPECT_TRUE(journalSince(start).empty()) << "detach must neither flush nor change the layer";
    EXPECT_EQ(layer->shownImage()->pixel(0, 0), 0xff112233u);
    EXPECT_TRUE(renderer.hasDisplayedFrame().get());
    EXPECT_TRUE(published.empty());

    renderer.enqueue(frameOfColor(0xff445566));
    EXPECT_EQ(layer->renderedFrames().size(), 1u) << "a detached layer receives nothing";
}

// Leaving the inner scope drops the last owner of the layer. If the renderer held a strong
// reference, "gone:enqueue" would still turn up in the journal.
TEST_F(OutputRendererTest, LayerDestroyedWithoutDetachIsSkipped) {
    auto survivor = makeLayer("survivor");
    {
        auto gone = makeLayer("gone");
        renderer.attach(gone);
        renderer.attach(survivor);
    }
    renderer.enqueue(frameOfColor(0xff00ff00));
    EXPECT_EQ(*journal, (std::vector<std::string>{"survivor:enqueue"}));

    // Only dead layers left: the frame is dropped and the flag keeps its value.
    OutputRenderer onlyDead(loop);
    {
        auto gone = makeLayer("gone");
        onlyDead.attach(gone);
    }
    onlyDead.enqueue(frameOfColor(0xff00ff00));
    EXPECT_FALSE(onlyDead.hasDisplayedFrame().get());
}

// The flush has to come before the enqueue, since a failed layer takes frames again only after it.
// The healthy layer next to it must not be flushed, or it would lose its picture for no reason.
TEST_F(OutputRendererTest, FailedLayerIsLoggedAndFlushedBeforeEachFrameOthersUntouched) {
    test::LogCapture log;
    auto failing = makeLayer("failing");
    auto healthy = makeLayer("healthy");
    renderer.attach(failing);
    renderer.attach(healthy);
    failing->setStatus(DisplayLayerStatus::failed);

    renderer.enqueue(frameOfColor(0xffabcdef));
    EXPECT_EQ(*journal, (std::vector<std::string>{"failing:flush", "failing:enqueue", "healthy:enqueue"}));
    EXPECT_EQ(failing->shownImage()->pixel(0, 0), 0xffabcdefu) << "the flushed layer renders the frame";
    EXPECT_EQ(healthy->flushCount(), 0);

    // Failing again must be handled and logged again, hence two equal lines below; the report is
    // made per failure and not once per layer.
    failing->setStatus(DisplayLayerStatus::failed);
    renderer.enqueue(frameOfColor(0xffabcdef));
    const auto lines = log->messages("Renderer");
    EXPECT_EQ(lines, (std::vector<std::string>(2, "Display layer entered a failed state; flushing before enqueue.")));
    ASSERT_FALSE(log->entries().empty());
    EXPECT_EQ(log->entries().front().level, LogLevel::error);
    EXPECT_EQ(log->entries().front().subsystem, "morvanta.Quillomere");
}

// Unlike enqueue, clear publishes false even if the flag was false already, so a subscriber hears
// of every clear.
TEST_F(OutputRendererTest, ClearEmptiesEveryLayerAndAssignsTheFlagEachTime) {
    renderer.clear();
    loop.runUntilIdle();
    EXPECT_EQ(published, (std::vector<bool>{false})) << "assigned even when already false";

    auto output = makeLayer("output");
    auto preview = makeLayer("preview");
    renderer.attach(output);
    renderer.attach(preview);
    renderer.enqueue(frameOfColor(0xffff0000));
    renderer.clear();
    EXPECT_EQ(output->shownImage(), nullptr);
    EXPECT_EQ(preview->shownImage(), nullptr);
    EXPECT_FALSE(renderer.hasDisplayedFrame().get());

    // The layers stay attached: the next frame shows again.
    renderer.enqueue(frameOfColor(0xff00ff00));
    EXPECT_EQ(output->shownImage()->pixel(0, 0), 0xff00ff00u);
    loop.runUntilIdle();
    // The first false comes from the clear without layers. The next three were queued by enqueue,
    // clear and enqueue before the loop ran again, and each arrives separately instead of being
    // merged into the last value.
    EXPECT_EQ(published, (std::vector<bool>{false, true, false, true}));
}

}  // namespace
}  // namespace qm

#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

#include "ControlDeck/CaptureAreaPill.h"
#include "ControlDeck/ControlDeckHeader.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/Kit/PopoverWindow.h"
#include "Ui/ControlDeckFixture.h"

namespace qm {
namespace {

using test::ControlDeckFixture;

// A wrapped label placed narrower than it was measured draws its later lines below its bottom edge,
// where nothing shows them. Every wrapped text of the deck and its popovers must get, at the width it
// got, the height its lines need, and show whole.
void expectWrappedTextsWhole(QWidget* root, const std::string& where) {
    int checked = 0;
    for (ElidedLabel* label : root->findChildren<ElidedLabel*>()) {
        if (label->maxLines() == 1 || label->text().isEmpty() || !label->isVisibleTo(root)) continue;
        ++checked;
        const std::string text = label->text().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << where << ": \"" << text << "\" at width " << label->width();
        EXPECT_FALSE(label->isElided(label->width())) << where << ": \"" << text << "\"";
    }
    EXPECT_GT(checked, 0) << where << " has wrapped texts to check";
}

struct Scene {
    const char* name;
    bool isPermissionMissing;
    std::vector<ActivePopover> popovers;
};

TEST(ControlDeckWrappedTextTest, EveryWrappedLabelGetsTheHeightItsTextNeeds) {
    const std::vector<Scene> scenes{
        {"permission granted", false, {kAllPopovers.begin(), kAllPopovers.end()}},
        // The Sources popover shows the Screen Recording prompt in place of its list.
        {"permission missing", true, {ActivePopover::sources}},
    };
    for (bool dark : {false, true}) {
        for (const Scene& scene : scenes) {
            const std::string where = std::string(scene.name) + (dark ? ", dark" : ", light");
            ControlDeckFixture f(dark);
            f.model().start();
            f.advance(500);
            if (scene.isPermissionMissing) {
                f.core.permissionProbe->setGranted(false);
                f.core.permissionManager->state() = ScreenRecordingPermissionState::missing;
                f.setHeight(SimpleControlDeckView::kExpandedHeight);
                expectWrappedTextsWhole(f.deck, where + ", deck");
            }
            for (ActivePopover popover : scene.popovers) {
                f.deck->showPopover(popover);
                f.settle();
                ASSERT_NE(f.deck->popoverHost()->window(), nullptr);
                expectWrappedTextsWhole(f.deck->popoverHost()->window(),
                                        where + ", popover " + std::string(toString(popover)));
            }
            f.deck->closePopovers();
        }
    }
}

// The header gives its subtitle one line; the permission sentence is the longest it shows and must
// fit at the default font, with the pill at its widest.
TEST(ControlDeckWrappedTextTest, HeaderShowsThePermissionSentenceWhole) {
    ControlDeckFixture f;
    f.model().start();
    f.advance(500);
    f.core.permissionProbe->setGranted(false);
    f.core.permissionManager->state() = ScreenRecordingPermissionState::missing;
    f.setHeight(SimpleControlDeckView::kExpandedHeight);
    f.deck->header()->captureAreaPill()->setPresentation(OutputWindowPresentation::centered);
    f.settle();
    ElidedLabel* subtitle = f.deck->header()->subtitleLabel();
    ASSERT_EQ(subtitle->text(), QStringLiteral("Grant Screen Recording access to use Quillomere."));
    EXPECT_FALSE(subtitle->isElided(subtitle->width())) << "width " << subtitle->width();
}

}  // namespace
}  // namespace qm

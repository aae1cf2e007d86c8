/*
 * Exercises PopoverHost, which shows one popover at a time beside an anchor widget, from opening
 * to dismissal. The fixture builds a control window with three buttons, two of them marked as
 * keeping the popover, and records the keys the host reports as dismissed. The tests open popovers
 * by key, send presses, keys, drags and moves by hand, and compare openKey and the recorded keys.
 * Dismissal shows in openKey at once, while deletion of the content is checked after
 * processEvents, which also runs deferred deletes.
 */
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ControlDeck/Kit/PopoverHost.h"
#include "Platform/Qt/QtOutsidePresses.h"
#include "Ui/ControlDeckTestSupport.h"

namespace qm {
namespace {

using test::click;
using test::processEvents;

class PopoverHostTest : public ::testing::Test {
  public:
    void SetUp() override {
        control = std::make_unique<QWidget>();
        control->setGeometry(100, 300, 520, 170);
        tileA = new QPushButton(QStringLiteral("A"), control.get());
        tileA->setGeometry(12, 40, 90, 60);
        tileB = new QPushButton(QStringLiteral("B"), control.get());
        tileB->setGeometry(110, 40, 90, 60);
        plain = new QPushButton(QStringLiteral("plain"), control.get());
        plain->setGeometry(210, 40, 90, 60);
        PopoverHost::markKeepsPopover(tileA);
        PopoverHost::markKeepsPopover(tileB);
        control->show();
        host = new PopoverHost(control.get());
        QObject::connect(host, &PopoverHost::dismissed, [this](int key) { dismissals.push_back(key); });
    }
    void TearDown() override {
        // The window goes here and is not left to the destructor: dismissals is declared after
        // control and would be destroyed before it, yet the connected lambda writes to it if a
        // popover closes during teardown.
        control.reset();
        processEvents();
    }

    // Returns the label made by the factory, or null when the host did not ask for content, as
    // happens for a key already open. The lambda holds made by reference, so this relies on the
    // factory running inside host->open. The size is width, height and padding, with the height
    // left open by default.
    QPointer<QLabel> open(int key, QWidget* anchor, PopoverSize size = {200, std::nullopt, 10}) {
        QPointer<QLabel> made;
        host->open(key, anchor, size, [&] {
            made = new QLabel(QStringLiteral("content %1").arg(key));
            return made.data();
        });
        return made;
    }

    std::unique_ptr<QWidget> control;
    QPushButton* tileA = nullptr;
    QPushButton* tileB = nullptr;
    QPushButton* plain = nullptr;
    PopoverHost* host = nullptr;
    std::vector<int> dismissals;
};

TEST_F(PopoverHostTest, OpeningAnotherReplacesAndReportsTheOldOneAndDeletesItsContent) {
    QPointer<QLabel> first = open(1, tileA);
    ASSERT_TRUE(first);
    EXPECT_TRUE(host->window()->isVisible());
    EXPECT_EQ(host->openKey(), 1);

    EXPECT_FALSE(open(1, tileA)) << "the open key keeps its content";
    EXPECT_TRUE(dismissals.empty());

    QPointer<QLabel> second = open(2, tileB);
    processEvents();
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(second);
    EXPECT_EQ(host->openKey(), 2);
    EXPECT_EQ(dismissals, std::vector<int>{1});

    host->close();
    processEvents();
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(host->openKey());
    EXPECT_EQ(dismissals, (std::vector<int>{1, 2}));
}

TEST_F(PopoverHostTest, PressesOutsideCloseExceptOnEnabledMarkedWidgetsInsideOrInPopups) {
    struct Case {
        const char* name;
        // A function and not a widget, because the popover's content and window are there to be
        // asked for only after open has run in the loop.
        std::function<QWidget*(PopoverHostTest&)> target;
        bool closes;
    };
    QMenu* menu = nullptr;
    const std::vector<Case> cases{
        {"marked tile", [](PopoverHostTest& t) { return t.tileB; }, false},
        {"the popover's content", [](PopoverHostTest& t) { return t.host->content(); }, false},
        {"the popover's chrome", [](PopoverHostTest& t) { return static_cast<QWidget*>(t.host->window()); }, false},
        {"a popup list", [&](PopoverHostTest& t) {
             menu = new QMenu(t.host->content());
             menu->addAction(QStringLiteral("item"));
             menu->popup(QPoint(10, 10));
             return static_cast<QWidget*>(menu);
         }, false},
        {"unmarked button", [](PopoverHostTest& t) { return t.plain; }, true},
        {"control window background", [](PopoverHostTest& t) { return t.control.get(); }, true},
        {"disabled marked tile", [](PopoverHostTest& t) {
             // A mark counts only while its widget is enabled. The loop enables the tile again at
             // the start of a round, so this does not reach another case.
             t.tileB->setEnabled(false);
             return t.tileB;
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tileB->setEnabled(true);
        dismissals.clear();
        open(7, tileA);
        QWidget* target = c.target(*this);
        test::sendPress(target, QPoint(2, 2));
        test::sendRelease(target, QPoint(2, 2));
        if (menu) {
            menu->close();
            menu = nullptr;
        }
        processEvents();
        EXPECT_EQ(host->openKey().has_value(), !c.closes);
        EXPECT_EQ(dismissals, c.closes ? std::vector<int>{7} : std::vector<int>{});
        host->close();
    }
}

// Presses outside our windows are told by the X server's raw events (driven here by their signals):
// one closes the popover when the buttons go up, unless a drag from there reached the popover (a file
// dropped on a drop zone) or a dialog of ours is modal.
TEST_F(PopoverHostTest, PressesOutsideOurWindowsCloseAtTheReleaseUnlessADragReachedThePopover) {
    struct Case {
        const char* name;
        bool pressOutside;
        bool dragEntersPopover;
        bool modalDialog;
        bool closes;
    };
    const std::vector<Case> cases{
        {"a click elsewhere", true, false, false, true},
        {"a drag from elsewhere into the popover", true, true, false, false},
        {"a click elsewhere while a dialog of ours is modal", true, false, true, false},
        {"a release with no press outside before it", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dismissals.clear();
        open(5, tileA);
        // The watcher is found as a child object of the host; the test emits its signals itself,
        // so no real X input is needed.
        auto* presses = host->findChild<QtOutsidePresses*>();
        ASSERT_NE(presses, nullptr);
        std::unique_ptr<QDialog> dialog;
        if (c.modalDialog) {
            dialog = std::make_unique<QDialog>(host->content());
            dialog->open();
            processEvents();
        }
        if (c.pressOutside) emit presses->pressedOutside();
        if (c.dragEntersPopover) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
            // QApplication delivers a drag enter only to widgets that accept drops, so without
            // this the label would not get the event.
            host->content()->setAcceptDrops(true);  // a drop zone
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(host->content(), &enter);
        }
        emit presses->released();
        processEvents();
        EXPECT_EQ(host->openKey().has_value(), !c.closes);
        EXPECT_EQ(dismissals, c.closes ? std::vector<int>{5} : std::vector<int>{});
        if (dialog) dialog->reject();
        // The dialog has two owners, the unique_ptr and its parent, the content. It must go before
        // host->close, or deleting the content would delete it first and the unique_ptr would
        // delete it again.
        dialog.reset();
        host->close();
        processEvents();
    }
}

TEST_F(PopoverHostTest, EscapeInOurWindowsAndHidingTheControlWindowClose) {
    open(3, tileA);
    QWidget stranger;  // not the control window nor the popover: a message box, for example
    stranger.show();
    test::pressKey(&stranger, Qt::Key_Escape);
    EXPECT_EQ(host->openKey(), 3);

    test::pressKey(tileA, Qt::Key_Escape);
    EXPECT_FALSE(host->openKey());

    open(4, tileA);
    test::pressKey(host->content(), Qt::Key_Escape);
    EXPECT_FALSE(host->openKey());

    open(5, tileA);
    control->hide();
    EXPECT_FALSE(host->openKey());
    EXPECT_EQ(dismissals, (std::vector<int>{3, 4, 5}));
}

TEST_F(PopoverHostTest, HangsAboveTheAnchorFlipsBelowWithoutRoomClampsAndFollowsTheWindow) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto anchorTopMiddle = [](QWidget* anchor) {
        return anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    };
    open(1, tileA, {200, 120, 10});
    PopoverWindow* window = host->window();
    EXPECT_EQ(window->arrowEdge(), PopoverWindow::ArrowEdge::bottom);
    // With the control window at 100, 300 the tip is at x = 100 + 12 + 45 = 157 and y = 300 + 40 =
    // 340, the middle of the tile's upper edge.
    EXPECT_EQ(window->arrowTip(), anchorTopMiddle(tileA));
    // The padding of 10 applies on both sides: 200 + 20 = 220. The arrow adds to the height, but
    // as it hangs below, the content still begins at 10, 10.
    EXPECT_EQ(window->width(), 220);
    EXPECT_EQ(window->height(), 120 + 20 + PopoverWindow::kArrowHeight);
    EXPECT_EQ(host->content()->geometry(), QRect(10, 10, 200, 120));

    control->move(control->x() + 30, control->y() + 20);
    processEvents();
    EXPECT_EQ(window->arrowTip(), anchorTopMiddle(tileA)) << "follows the control window";

    host->close();
    // The tile's top is now about 50 pixels below the screen's edge, while the popover needs 140
    // plus its arrow, so it has to flip.
    control->move(screen.left(), screen.top() + 10);  // no room above
    processEvents();
    open(2, tileA, {200, 120, 10});
    window = host->window();
    EXPECT_EQ(window->arrowEdge(), PopoverWindow::ArrowEdge::top);
    EXPECT_EQ(window->arrowTip(), tileA->mapToGlobal(QPoint(tileA->width() / 2, tileA->height())));
    // The tile's middle is 12 + 45 = 57 from the screen's left and half the popover is 110, so a
    // centred one would start at -53.
    EXPECT_GE(window->x(), screen.left()) << "clamped into the screen";
    EXPECT_TRUE(screen.contains(window->geometry()));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(PopoverHostTest, StaysOnTopWhileTheControlWindowDoes) {
    control->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
    open(1, tileA);
    ASSERT_NE(host->window()->windowHandle(), nullptr);
    EXPECT_TRUE(host->window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // The flag is set on the QWindow because QWidget::setWindowFlag would hide the control window,
    // and hiding it closes the popover. The open popover is brought in line by refreshLevel.
    control->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, false);
    host->refreshLevel();
    EXPECT_FALSE(host->window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(host->window()->isVisible()) << "the level changes in place";

    host->close();
    // A new popover takes the level as it is now, with no call to refreshLevel.
    open(2, tileA);
    EXPECT_FALSE(host->window()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace qm

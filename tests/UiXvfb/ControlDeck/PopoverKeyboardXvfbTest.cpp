#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <functional>

#include "ControlDeck/AppWindowListView.h"
#include "ControlDeck/Kit/PopoverHost.h"
#include "ControlDeck/Kit/PopoverWindow.h"
#include "Ui/ControlDeckFixture.h"

namespace qm {
namespace {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// On a real X server with no window manager: the Sources popover's search field has the keyboard
// as soon as the popover shows, so keys typed at once (sent to whichever window the server gives
// the focus) filter the list.
TEST(PopoverKeyboardXvfbTest, SearchFieldOfTheSourcesPopoverTakesTheKeysTypedAtOnce) {
    test::ControlDeckFixture f;
    f.model().start();
    f.advance(500);
    ASSERT_EQ(f.model().appListViewModel().applications().get().size(), 3u);
    f.window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return f.window->isActiveWindow(); }, 3000));

    f.deck->showPopover(ActivePopover::sources);
    f.settle();
    PopoverWindow* popover = f.deck->popoverHost()->window();
    ASSERT_NE(popover, nullptr);
    auto* list = qobject_cast<AppWindowListView*>(popover->content());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list->searchField(); }, 3000))
        << "the search field has the focus";

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Mai")}), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            f.settle();
            return f.model().appListViewModel().searchQuery().get() == "Mai";
        },
        3000))
        << "typed: \"" << f.model().appListViewModel().searchQuery().get() << "\"";
    ASSERT_EQ(f.model().appListViewModel().applications().get().size(), 1u);
    EXPECT_EQ(f.model().appListViewModel().applications().get().front().applicationName, "Mail");
}

}  // namespace
}  // namespace qm

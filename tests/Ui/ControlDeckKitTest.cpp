/*
 * Checks the control deck's small building blocks one at a time: theme colours, symbols, text
 * cutting, coalesced updates, keyed rows and the toggle switch. Drawing is judged by counting
 * pixels of an offscreen image and text by font metrics, so no window has to be shown. Two queues
 * take part: a ManualRunLoop delivers Published changes when told to, while processEvents runs
 * Qt's queued calls and deferred deletes. A check that depends on either queue must run it first,
 * or it sees the state before the change.
 */
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KeyedWidgets.h"
#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"
#include "ControlDeck/Kit/ToggleSwitch.h"
#include "Runtime/ManualRunLoop.h"
#include "Runtime/Published.h"
#include "Ui/ControlDeckTestSupport.h"

namespace qm {
namespace {

using test::processEvents;

TEST(ControlDeckKitTest, ThemeFollowsThePaletteLightnessAndScalesOpacity) {
    QWidget light;
    light.setPalette(Theme::palette(false));
    QWidget dark;
    dark.setPalette(Theme::palette(true));
    EXPECT_FALSE(Theme::isDark(&light));
    EXPECT_TRUE(Theme::isDark(&dark));
    EXPECT_EQ(Theme::color(ThemeColor::red, &light), QColor(0xFF3B30));
    EXPECT_EQ(Theme::color(ThemeColor::red, &dark), QColor(0xFF453A));
    // The opacity is scaled to 255 and rounded: 0.16 * 255 = 40.8, so 41.
    EXPECT_EQ(Theme::color(ThemeColor::blue, &light, 0.16).alpha(), 41);
    // This colour is translucent by itself: with no opacity given it still has alpha 140 of 255,
    // about 55%.
    EXPECT_EQ(Theme::color(ThemeColor::secondary, &dark).alpha(), 140);
    EXPECT_EQ(Theme::font(TextStyle::caption).pixelSize(), 10);
    EXPECT_EQ(Theme::font(TextStyle::subheadline, QFont::DemiBold).weight(), QFont::DemiBold);
}

TEST(ControlDeckKitTest, SymbolsDrawInTheirColourAndUnknownNamesDrawNothing) {
    struct Case {
        std::string name;
        bool draws;
    };
    const std::vector<Case> cases{
        {"hand.raised.fill", true},    // bundled
        {"checkmark.circle.fill", true},
        {"eye", true},                 // Adwaita
        {"power", true},
        {"no.such.symbol", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            SymbolIcon::paint(painter, QRectF(0, 0, 32, 32), c.name, QColor(0xFF3B30));
        }
        // The white background cannot count as red: its green is 255 against 59 in the colour, far
        // over the tolerance of 30.
        const int red = test::countPixelsNear(image, QColor(0xFF3B30), 30);
        if (c.draws) {
            EXPECT_GT(red, 20);
        } else {
            EXPECT_EQ(red, 0);
            EXPECT_FALSE(SymbolIcon::isKnown(c.name));
        }
    }
}

// A view that swaps one symbol for another says something by it: the two must not look alike.
TEST(ControlDeckKitTest, SymbolsAViewSwapsBetweenDrawDifferentGlyphs) {
    const auto draw = [](const std::string& name) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        SymbolIcon::paint(painter, QRectF(0, 0, 32, 32), name, Qt::black);
        return image;
    };
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"photo", "photo.on.rectangle.angled"},  // the Canvas tile: an image, or a plain colour
        {"photo", "display"},
        {"photo.on.rectangle.angled", "display"},
        {"eye", "eye.slash"},
        {"hand.raised.fill", "play.fill"},
        {"chevron.down", "chevron.right"},
        {"circle", "circle.fill"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first + " / " + second);
        const QImage a = draw(first);
        const QImage b = draw(second);
        // Both glyphs are black on white, so just their shapes can differ; more than 40 of the
        // 1024 pixels must.
        int differing = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) differing += a.pixel(x, y) != b.pixel(x, y);
        EXPECT_GT(differing, 40);
    }
}

TEST(ControlDeckKitTest, ElidedLabelCutsBetweenGraphemesAndHonoursTheLineLimit) {
    QFont font = Theme::font(TextStyle::body);
    const QString ellipsis = QStringLiteral("\u2026");
    // Every cut must leave whole user-perceived characters: no lone combining mark, no half family.
    const std::vector<QString> texts{
        QStringLiteral("Cafe\u0301 Cafe\u0301 Cafe\u0301 Cafe\u0301 Cafe\u0301"),
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7").repeated(12),
        QStringLiteral("plain words that are far too long for the width"),
    };
    for (const QString& text : texts) {
        for (int width : {20, 45, 70, 110}) {
            SCOPED_TRACE((text + QStringLiteral(" @ ") + QString::number(width)).toStdString());
            const QString cut = ElidedLabel::elided(text, font, width);
            ASSERT_TRUE(cut.endsWith(ellipsis));
            // The ellipsis is one UTF-16 unit, hence chopped(1). Trimming drops a space left in
            // front of it; what remains must be a prefix of the source.
            const QString kept = cut.chopped(1).trimmed();
            EXPECT_TRUE(text.startsWith(kept));
            // The next character of the source starts a grapheme: nothing was split.
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
            // The position counts UTF-16 units. In the first text the accent is unit 4, so a cut
            // that kept "Cafe" without it would stand at 4, inside a grapheme, and fail. An empty
            // kept part stands at 0, which is a boundary.
            finder.setPosition(int(kept.size()));
            EXPECT_TRUE(finder.isAtBoundary());
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cut), width + 0.5);
        }
    }

    ElidedLabel label(2);
    label.setFont(font);
    label.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    const QStringList lines = label.displayedLines(80);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(ellipsis));
    EXPECT_TRUE(label.isElided(80));
    EXPECT_EQ(label.heightForWidth(80), label.heightForWidth(40));  // two lines either way

    label.setText(QStringLiteral("short"));
    EXPECT_EQ(label.displayedLines(200), QStringList{QStringLiteral("short")});
    EXPECT_FALSE(label.isElided(200));

    // A limit of 0 means as many lines as the text needs, so nothing is elided.
    ElidedLabel unlimited(0);
    unlimited.setFont(font);
    unlimited.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    EXPECT_GT(unlimited.displayedLines(80).size(), 2);
    EXPECT_FALSE(unlimited.isElided(80));
    EXPECT_GT(unlimited.heightForWidth(80), label.heightForWidth(80));
}

TEST(ControlDeckKitTest, CoalescedSyncRunsOnceOnTheNextTurnForABurstOfChanges) {
    ManualRunLoop loop;
    Published<int> a(loop, 0);
    Published<int> b(loop, 0);
    QObject owner;
    int syncs = 0;
    auto* sync = new CoalescedSync(&owner, [&] { ++syncs; });
    // Watching a value delivers its current one too, and that alone is enough to schedule a sync.
    sync->watch(a);
    sync->watch(b);
    loop.runUntilIdle();  // first deliveries
    EXPECT_EQ(syncs, 0) << "never synchronously";
    processEvents();
    EXPECT_EQ(syncs, 1);

    // Three changes to two values make one sync: their deliveries leave it pending, and it runs in
    // Qt's loop, not in the ManualRunLoop.
    a = 1;
    b = 2;
    a = 3;
    loop.runUntilIdle();
    EXPECT_TRUE(sync->isPending());
    processEvents();
    EXPECT_EQ(syncs, 2);

    a = 4;
    loop.runUntilIdle();
    // This is the third sync. Were the scheduled one still queued, processEvents would raise the
    // count to 4.
    sync->syncNow();
    processEvents();
    EXPECT_EQ(syncs, 3) << "a sync run by hand drops the scheduled one";
}

TEST(ControlDeckKitTest, KeyedWidgetsKeepWidgetsByKeyAndFollowTheOrder) {
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    layout->addWidget(new QLabel(QStringLiteral("heading")));
    KeyedWidgets<int, QLabel> rows;
    auto make = [&](const int&) { return new QLabel(&parent); };
    auto update = [](const int& key, QLabel& label) { label.setText(QString::number(key)); };
    // The index starts at 1 to pass over the heading. The cast holds because the test puts nothing
    // but labels into the layout.
    auto orderInLayout = [&] {
        std::vector<QString> texts;
        for (int i = 1; i < layout->count(); ++i) texts.push_back(static_cast<QLabel*>(layout->itemAt(i)->widget())->text());
        return texts;
    };

    rows.reconcile(layout, 1, {1, 2, 3}, make, update);
    // QPointer turns null when its label is deleted, so the end of the test can tell a deleted row
    // from one merely taken out of the layout.
    QPointer<QLabel> two = rows.widget(2);
    QPointer<QLabel> three = rows.widget(3);
    EXPECT_EQ(orderInLayout(), (std::vector<QString>{"1", "2", "3"}));

    // Key 1 is gone, 4 is new, and the second 2 is ignored because its first place wins. Rows 2
    // and 3 must be the same objects as before, so four labels are created in total: 1, 2, 3 and
    // then 4.
    rows.reconcile(layout, 1, {3, 2, 4, 2}, make, update);
    processEvents();
    EXPECT_EQ(orderInLayout(), (std::vector<QString>{"3", "2", "4"}));
    EXPECT_EQ(rows.widget(2), two.data());
    EXPECT_EQ(rows.widget(3), three.data());
    EXPECT_EQ(rows.widget(1), nullptr);
    EXPECT_EQ(rows.createdCount(), 4);
    EXPECT_EQ(static_cast<QLabel*>(layout->itemAt(0)->widget())->text(), QStringLiteral("heading"));

    rows.reconcile(layout, 1, {}, make, update);
    processEvents();
    EXPECT_TRUE(two.isNull());
    EXPECT_EQ(layout->count(), 1);
}

TEST(ControlDeckKitTest, ToggleSwitchTogglesOnClickAndOnlyUserClicksSignal) {
    ToggleSwitch toggle;
    // The switch is in no layout, so it gets its size by hand; click aims at the centre of that
    // rectangle.
    toggle.resize(toggle.sizeHint());
    std::vector<bool> clicks;
    QObject::connect(&toggle, &ToggleSwitch::clicked, [&](bool on) { clicks.push_back(on); });
    test::click(&toggle);
    test::click(&toggle);
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
    // Two clicks left the switch off, so this is a real change, and still the count of signals
    // stays at 2.
    toggle.setChecked(true);
    EXPECT_EQ(clicks.size(), 2u);
    toggle.setEnabled(false);
    test::click(&toggle);
    EXPECT_TRUE(toggle.isChecked());
}

}  // namespace
}  // namespace qm

/*
 * Builds one application's card and keeps it in step with a shared content snapshot. setValues
 * stores the snapshot and index, refreshes the header and reconciles the window rows by number.
 * Clicks look the card up again through values(), so the closures hold no pointer into an earlier
 * snapshot. values() dereferences the content, so setValues has to run before a click or a read of
 * the card.
 */
#include "ControlDeck/SourceListAppCard.h"

#include <QPainter>
#include <QVBoxLayout>
#include <unordered_map>

#include "ControlDeck/AppHeaderRow.h"
#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/Theme.h"
#include "ControlDeck/WindowItemRow.h"

namespace qm {
namespace {

// The divider starts this far from the left edge and runs to the right one: in a card 300 wide it
// is 254 long.
constexpr int kDividerInset = 46;

}  // namespace

SourceListAppCard::SourceListAppCard(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new AppHeaderRow([this] { actions_.toggleApp(values()); },
                               [this] { actions_.toggleExpansion(values()); }, this);
    column->addWidget(header_);
    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    // 10 on each side, then 8 above and below and 22 more at the leading edge; 1 on top for the divider.
    rowsLayout_->setContentsMargins(32, 1 + 8, 10, 8);
    rowsLayout_->setSpacing(8);
    column->addWidget(rowsBox_);
    rowsBox_->hide();
}

// A row's closure keeps only its window number, so the row is searched for in the content now
// held, and a number that is gone does nothing. windowIndex then leads from the row to its window
// in app.windows.
void SourceListAppCard::toggleWindow(std::uint32_t windowNumber) {
    const auto& card = values();
    for (const auto& row : card.windows) {
        if (row.windowNumber == windowNumber) {
            actions_.toggleWindow(card, card.app.windows[row.windowIndex]);
            return;
        }
    }
}

void SourceListAppCard::setValues(std::shared_ptr<const SourceListContent> content, std::size_t index,
                                  const QString& modeActionLabel) {
    content_ = std::move(content);
    index_ = index;
    const auto& card = values();
    header_->setValues(card, modeActionLabel);
    std::vector<std::uint32_t> keys;
    // Points into the rows of the content just stored, for use within this call. Should a number
    // come twice, emplace keeps the first row.
    std::unordered_map<std::uint32_t, const SourceListContent::WindowRow*> rowsByNumber;
    keys.reserve(card.windows.size());
    rowsByNumber.reserve(card.windows.size());
    for (const auto& row : card.windows) {
        keys.push_back(row.windowNumber);
        rowsByNumber.emplace(row.windowNumber, &row);
    }
    // A closed card's content has no window rows, so its key list is empty here.
    rows_.reconcile(
        rowsLayout_, 0, keys,
        [this](const std::uint32_t& number) {
            return new WindowItemRow([this, number] { toggleWindow(number); }, rowsBox_);
        },
        [&](const std::uint32_t& number, WindowItemRow& widget) {
            const auto& row = *rowsByNumber.at(number);
            widget.setValues(row, card.app.windows[row.windowIndex], modeActionLabel);
        });
    // isVisibleTo leaves the ancestors out, so the comparison also holds while the card itself is
    // not on screen. The card paints the divider, hence its own update.
    if (rowsBox_->isVisibleTo(this) != card.isExpanded) {
        rowsBox_->setVisible(card.isExpanded);
        update();
    }
}

void SourceListAppCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardPainter::paint(painter, QRectF(rect()), 14, Theme::color(ThemeColor::primary, this, 0.035),
                       Theme::color(ThemeColor::primary, this, 0.06));
    if (rowsBox_->isVisible()) {
        const int y = rowsBox_->geometry().top();
        painter.fillRect(QRect(kDividerInset, y, width() - kDividerInset, 1),
                         Theme::color(ThemeColor::separator, this));
    }
}

}  // namespace qm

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

constexpr int kDividerInset = 46;

}  // namespace

SourceListAppCard::SourceListAppCard(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new AppHeaderRow([this] { actions_.toggleApp(card_); }, [this] { actions_.toggleExpansion(card_); },
                               this);
    column->addWidget(header_);
    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    // 10 on each side, then 8 above and below and 22 more at the leading edge; 1 on top for the divider.
    rowsLayout_->setContentsMargins(32, 1 + 8, 10, 8);
    rowsLayout_->setSpacing(8);
    column->addWidget(rowsBox_);
    rowsBox_->hide();
}

void SourceListAppCard::setValues(const SourceListContent::AppCard& card, const QString& modeActionLabel) {
    card_ = card;
    header_->setValues(card_, modeActionLabel);
    std::vector<std::uint32_t> keys;
    std::unordered_map<std::uint32_t, const SourceListContent::WindowRow*> rowsByNumber;
    keys.reserve(card_.windows.size());
    for (const auto& row : card_.windows) {
        keys.push_back(row.window.id);
        rowsByNumber.emplace(row.window.id, &row);
    }
    rows_.reconcile(
        rowsLayout_, 0, keys,
        [this](const std::uint32_t& number) {
            return new WindowItemRow(
                [this, number] {
                    for (const auto& row : card_.windows) {
                        if (row.window.id == number) {
                            actions_.toggleWindow(card_, row.window);
                            return;
                        }
                    }
                },
                rowsBox_);
        },
        [&](const std::uint32_t& number, WindowItemRow& widget) {
            widget.setValues(*rowsByNumber.at(number), modeActionLabel);
        });
    if (rowsBox_->isVisibleTo(this) != card_.isExpanded) {
        rowsBox_->setVisible(card_.isExpanded);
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

/*
 * Makes a whole card act as one button with a selection mark, a title and a subtitle. A click only
 * runs the action and never selects the row itself; the mark and the card color change when the
 * owner calls setValues() with the new selection.
 */
#include "ControlDeck/SimpleOptionRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/SymbolView.h"

namespace qm {

SimpleOptionRow::SimpleOptionRow(std::string title, std::string subtitle, bool isSelected,
                                 std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(10);
    mark_ = new SymbolView("circle", 14, ThemeColor::secondary, this);
    row->addWidget(mark_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = new ElidedLabel(0, this);
    title_->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
    subtitle_ = new ElidedLabel(0, this);
    subtitle_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    for (auto* label : {title_, subtitle_}) {
        // Lets presses on the text fall through to the row, which is the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    row->addSpacing(8);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Declares that the height depends on the width, since the texts wrap onto more lines in a
    // narrow row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The row takes focus by Tab but not by a click, so using the mouse does not bring up the
    // focus ring.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may close the popover that owns this row.
        auto action = action_;
        if (action) action();
    });
    setValues(title, subtitle, isSelected);
}

void SimpleOptionRow::setValues(const std::string& title, const std::string& subtitle, bool isSelected) {
    title_->setText(QString::fromStdString(title));
    subtitle_->setText(QString::fromStdString(subtitle));
    // The button's own text is never set, as the title sits in a child label, so assistive tools
    // need the name given here.
    setAccessibleName(QString::fromStdString(title));
    // An unselected new row skips this block: isSelected_ starts as false and the constructor has
    // already set the plain circle.
    if (isSelected != isSelected_ || mark_->symbolName().empty()) {
        isSelected_ = isSelected;
        mark_->setSymbol(isSelected ? "checkmark.circle.fill" : "circle",
                         isSelected ? ThemeColor::blue : ThemeColor::secondary);
        update();
    }
}

QString SimpleOptionRow::title() const { return title_->text(); }
QString SimpleOptionRow::subtitle() const { return subtitle_->text(); }

void SimpleOptionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF body(rect());
    if (isSelected_) {
        CardPainter::paint(painter, body, 12, Theme::color(ThemeColor::blue, this, 0.08),
                           Theme::color(ThemeColor::blue, this, 0.22));
    } else {
        CardPainter::paint(painter, body, 12, Theme::color(ThemeColor::primary, this, 0.04),
                           Theme::color(ThemeColor::primary, this, 0.06));
    }
    // Drawn last and with a transparent fill, so the ring lies over the card without hiding its
    // selection color.
    if (hasFocus()) {
        CardPainter::paint(painter, body.adjusted(1, 1, -1, -1), 11, Qt::transparent,
                           Theme::color(ThemeColor::accent, this, 0.6), 2);
    }
}

}  // namespace qm

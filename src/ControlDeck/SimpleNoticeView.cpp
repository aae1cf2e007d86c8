/*
 * Shows a notice as a card whose symbol, border and buttons depend on its tone. Every notice, the
 * first included, reaches the child widgets through setNotice(), while paintEvent() takes the
 * border color from the stored copy. The two callbacks live in the button connections, so they
 * stay the same for the life of the view.
 */
#include "ControlDeck/SimpleNoticeView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/SymbolView.h"

namespace qm {
namespace {

struct ToneLook {
    const char* symbol;
    ThemeColor color;
};

ToneLook look(SimpleNoticeTone tone) {
    switch (tone) {
        case SimpleNoticeTone::neutral: return {"exclamationmark.bubble", ThemeColor::secondary};
        case SimpleNoticeTone::warning: return {"lock.shield", ThemeColor::yellow};
        case SimpleNoticeTone::danger: return {"exclamationmark.triangle.fill", ThemeColor::red};
    }
    // Reached only by a value outside the enumerators, which then looks like a neutral notice.
    return {"exclamationmark.bubble", ThemeColor::secondary};
}

}  // namespace

SimpleNoticeView::SimpleNoticeView(SimpleNotice notice, std::function<void()> onRequestPermission,
                                   std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 11, 12, 11);
    row->setSpacing(12);
    symbol_ = new SymbolView(look(notice.tone).symbol, 16, look(notice.tone).color, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = new ElidedLabel(1, this);
    title_->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
    message_ = new ElidedLabel(2, this);
    message_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    texts->addWidget(title_);
    texts->addWidget(message_);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    request_ = new KitButton(QStringLiteral("Request"), KitButton::Style::prominent, this);
    settings_ = new KitButton(QStringLiteral("Settings"), KitButton::Style::bordered, this);
    buttons->addWidget(request_);
    buttons->addWidget(settings_);
    row->addLayout(buttons);
    // The actions run only from the buttons, which exist only for the warning tone.
    connect(request_, &QAbstractButton::clicked, this, [this, onRequestPermission] {
        // The tone is read at the time of the click, so a view that has since left the warning
        // tone does nothing.
        if (notice_.tone == SimpleNoticeTone::warning && onRequestPermission) onRequestPermission();
    });
    connect(settings_, &QAbstractButton::clicked, this, [this, onOpenSettings] {
        if (notice_.tone == SimpleNoticeTone::warning && onOpenSettings) onOpenSettings();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the stored notice a tone that differs from the incoming one, so that setNotice()
    // cannot return early: neutral is met by danger, warning and danger by neutral. Without this,
    // a neutral notice with empty texts would equal the default one, and the buttons would never
    // be hidden.
    notice_.tone = notice.tone == SimpleNoticeTone::neutral ? SimpleNoticeTone::danger : SimpleNoticeTone::neutral;
    setNotice(notice);
}

void SimpleNoticeView::setNotice(const SimpleNotice& notice) {
    // Equality covers title, message and tone, so repeating the same notice costs no repaint.
    if (notice == notice_) return;
    notice_ = notice;
    const ToneLook tone = look(notice.tone);
    symbol_->setSymbol(tone.symbol, tone.color);
    title_->setText(QString::fromStdString(notice.title));
    message_->setText(QString::fromStdString(notice.message));
    const bool warning = notice.tone == SimpleNoticeTone::warning;
    request_->setVisible(warning);
    settings_->setVisible(warning);
    // The border is painted by this widget and not by a child, so a new tone needs a repaint here.
    update();
}

void SimpleNoticeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CardPainter::paint(painter, QRectF(rect()), 14, Theme::color(ThemeColor::controlBackground, this),
                       Theme::color(look(notice_.tone).color, this, 0.26));
}

}  // namespace qm

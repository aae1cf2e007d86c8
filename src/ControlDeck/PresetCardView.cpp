/*
 * Shows one preset as a card with badges, texts, buttons and two menus. The constructor builds all
 * child widgets and connections once, with no preset yet; setContent then fills them and keeps a
 * copy of what it was given. The action handlers read the id from that copy when triggered, and
 * paintEvent reads the active flag from it, so setContent has to run before the card is of use.
 */
#include "ControlDeck/PresetCardView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/SymbolView.h"
#include "ControlDeck/MenuIconButton.h"
#include "ControlDeck/MetadataBadgeView.h"

namespace qm {
namespace {

// A menu opened from an icon button, without a nested event loop.
void attachMenu(MenuIconButton* button, QMenu* menu) {
    // The menu is the context object, so the connection ends with it. It opens with its corner at
    // the button's lower left, converted to screen coordinates because a popup is a top-level
    // window.
    QObject::connect(button, &QAbstractButton::clicked, menu,
                     [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
}

// Compares field by field, and setContent skips its work when this returns true. A field added to
// PresetCardContent must be added here as well, or a change in that field alone would never reach
// the card.
bool sameCard(const PresetCardContent& a, const PresetCardContent& b) {
    return a.id == b.id && a.title == b.title && a.symbolName == b.symbolName && a.isCustom == b.isCustom &&
           a.isActive == b.isActive && a.kindBadge == b.kindBadge && a.contentBadge == b.contentBadge &&
           a.frameBadge == b.frameBadge && a.summary == b.summary && a.status == b.status &&
           a.canReset == b.canReset && a.canMoveUp == b.canMoveUp && a.canMoveDown == b.canMoveDown;
}

}  // namespace

PresetCardView::PresetCardView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* titleLabel = new QHBoxLayout;
    titleLabel->setSpacing(5);
    symbol_ = new SymbolView({}, 12, ThemeColor::primary, this);
    title_ = new ElidedLabel(1, this);
    title_->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
    titleLabel->addWidget(symbol_, 0, Qt::AlignVCenter);
    // The stretch gives the title the spare width and so pushes the menu buttons to the right
    // edge.
    titleLabel->addWidget(title_, 1, Qt::AlignVCenter);
    titleRow->addLayout(titleLabel, 1);
    titleRow->addSpacing(8);
    // Both menu buttons sit in a widget of their own so that setContent can show or hide them with
    // one call.
    menus_ = new QWidget(this);
    auto* menuRow = new QHBoxLayout(menus_);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->setSpacing(6);
    reorderButton_ = new MenuIconButton("arrow.up.arrow.down.circle", menus_);
    actionsButton_ = new MenuIconButton("ellipsis.circle", menus_);
    menuRow->addWidget(reorderButton_);
    menuRow->addWidget(actionsButton_);
    titleRow->addWidget(menus_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    // Both menus are children of the card and are deleted with it.
    reorderMenu_ = new QMenu(this);
    moveUp_ = reorderMenu_->addAction(QStringLiteral("Move Up"));
    moveDown_ = reorderMenu_->addAction(QStringLiteral("Move Down"));
    actionsMenu_ = new QMenu(this);
    rename_ = actionsMenu_->addAction(QStringLiteral("Rename"));
    actionsMenu_->addSeparator();
    delete_ = actionsMenu_->addAction(QStringLiteral("Delete"));
    attachMenu(reorderButton_, reorderMenu_);
    attachMenu(actionsButton_, actionsMenu_);

    auto* badges = new QHBoxLayout;
    badges->setSpacing(8);
    kind_ = new MetadataBadgeView({}, MetadataBadgeTone::neutral, this);
    contentMode_ = new MetadataBadgeView({}, MetadataBadgeTone::neutral, this);
    frame_ = new MetadataBadgeView({}, MetadataBadgeTone::neutral, this);
    active_ = new MetadataBadgeView("Active", MetadataBadgeTone::accent, this);
    for (QWidget* badge : {static_cast<QWidget*>(kind_), static_cast<QWidget*>(contentMode_),
                           static_cast<QWidget*>(frame_), static_cast<QWidget*>(active_)})
        badges->addWidget(badge, 0, Qt::AlignVCenter);
    // The Active badge is the last one before the stretch, so hiding it leaves the other badges
    // where they are.
    badges->addStretch(1);
    column->addLayout(badges);

    summary_ = new ElidedLabel(0, this);
    summary_->setTextStyle(Theme::font(TextStyle::caption), ThemeColor::secondary);
    column->addWidget(summary_);
    status_ = new ElidedLabel(1, this);
    status_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    apply_ = new KitButton(QStringLiteral("Apply"), KitButton::Style::prominent, this);
    save_ = new KitButton(QStringLiteral("Save Current"), KitButton::Style::bordered, this);
    reset_ = new KitButton(QStringLiteral("Reset"), KitButton::Style::bordered, this);
    buttons->addWidget(apply_);
    buttons->addWidget(save_);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Every action names the preset by the id shown now; the card is kept by that id.
    connect(apply_, &QAbstractButton::clicked, this, [this] { actions_.apply(content_.id); });
    // The entries of actions_ are called without a test, so the host has to supply each of them.
    connect(save_, &QAbstractButton::clicked, this, [this] { actions_.save(content_.id); });
    connect(reset_, &QAbstractButton::clicked, this, [this] { actions_.reset(content_.id); });
    // The flag is the direction: false moves the preset up, true moves it down.
    connect(moveUp_, &QAction::triggered, this, [this] { actions_.move(content_.id, false); });
    connect(moveDown_, &QAction::triggered, this, [this] { actions_.move(content_.id, true); });
    connect(rename_, &QAction::triggered, this, [this] { actions_.rename(content_.id); });
    connect(delete_, &QAction::triggered, this, [this] { actions_.remove(content_.id); });
}

void PresetCardView::setContent(const PresetCardContent& content) {
    // Lets a host refresh its cards freely: an unchanged card costs one comparison and no repaint.
    // hasContent_ makes the first call go through even if the content equals a default-constructed
    // one.
    if (hasContent_ && sameCard(content, content_)) return;
    // Must be worked out before content_ is overwritten, since it compares the old flag with the
    // new one.
    const bool outlineChanged = !hasContent_ || content.isActive != content_.isActive;
    content_ = content;
    hasContent_ = true;
    symbol_->setSymbol(content.symbolName, ThemeColor::primary);
    title_->setText(QString::fromStdString(content.title));
    // Built-in presets show neither menu, so they cannot be moved, renamed or deleted from the
    // card.
    menus_->setVisible(content.isCustom);
    moveUp_->setEnabled(content.canMoveUp);
    moveDown_->setEnabled(content.canMoveDown);
    kind_->setBadge(content.kindBadge, MetadataBadgeTone::neutral);
    contentMode_->setBadge(content.contentBadge, MetadataBadgeTone::neutral);
    frame_->setBadge(content.frameBadge, MetadataBadgeTone::neutral);
    active_->setVisible(content.isActive);
    summary_->setText(QString::fromStdString(content.summary));
    status_->setText(QString::fromStdString(content.status));
    reset_->setEnabled(content.canReset);
    // Only the outline is painted by the card itself, so its own repaint is needed just when the
    // active flag changes; the child widgets are updated through their setters above.
    if (outlineChanged) update();
}

void PresetCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The opacities scale the table's alpha: in light mode primary has 0.85, so the idle outline
    // ends near 0.07, while the opaque accent gives 0.22. Before the first setContent the flag is
    // false and the idle outline is drawn.
    const QColor stroke = content_.isActive ? Theme::color(ThemeColor::accent, this, 0.22)
                                            : Theme::color(ThemeColor::primary, this, 0.08);
    CardPainter::paint(painter, QRectF(rect()), 12, Theme::color(ThemeColor::primary, this, 0.04), stroke);
}

}  // namespace qm

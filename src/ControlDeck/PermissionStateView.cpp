/*
 * Builds a centred column of icon, title, message and two buttons, all in the constructor. The two
 * callbacks are moved into the click connections instead of being kept as members, so they live as
 * long as those connections and cannot be exchanged later.
 */
#include "ControlDeck/PermissionStateView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/SymbolView.h"

namespace qm {

PermissionStateView::PermissionStateView(std::function<void()> onRequestPermission,
                                         std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(16);
    // Paired with the equal stretch at the end, this keeps the group in the vertical middle
    // whatever the height.
    outer->addStretch(1);

    auto* icon = new SymbolView("lock.shield.fill", 36, ThemeColor::yellow, this);
    outer->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = new ElidedLabel(0, this);
    title->setTextStyle(Theme::font(TextStyle::title3, QFont::DemiBold), ThemeColor::primary);
    title->setAlignment(Qt::AlignHCenter);
    title->setText(QStringLiteral("Screen Recording Permission Needed"));
    // Added without an alignment flag, the title gets the full row width and centres its text
    // itself; the message below is placed as a narrower block.
    outer->addWidget(title);

    auto* message = new ElidedLabel(0, this);
    message->setTextStyle(Theme::font(TextStyle::body), ThemeColor::secondary);
    message->setAlignment(Qt::AlignHCenter);
    message->setMaximumWidth(kMessageMaximumWidth);
    message->setText(QStringLiteral(
        "Quillomere needs Screen Recording permission to discover shareable apps and windows, build the "
        "ScreenCaptureKit stream, and render the sanitized Quillomere Output window."));
    outer->addWidget(message, 0, Qt::AlignHCenter);
    message_ = message;

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    requestButton_ = new KitButton(QStringLiteral("Request Permission"), KitButton::Style::prominent, this, false);
    settingsButton_ = new KitButton(QStringLiteral("Open Settings"), KitButton::Style::bordered, this, false);
    buttons->addStretch(1);
    buttons->addWidget(requestButton_, 0, Qt::AlignVCenter);
    buttons->addWidget(settingsButton_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    outer->addStretch(1);

    connect(requestButton_, &QAbstractButton::clicked, this, [action = std::move(onRequestPermission)] {
        // Either callback may be empty; calling an empty std::function would throw, so the press
        // then does nothing.
        if (action) action();
    });
    connect(settingsButton_, &QAbstractButton::clicked, this, [action = std::move(onOpenSettings)] {
        if (action) action();
    });
}

}  // namespace qm

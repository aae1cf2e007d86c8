#pragma once

// A one-line capsule of text drawn in a colour on a faint fill of the same colour, always at its
// natural width (never compressed horizontally). The deck's badges are made of it.
//
// Use:
//   auto* badge = new CapsuleBadge(this, Theme::font(TextStyle::caption), 8, 4, 0.12);
//   badge->setContent(QStringLiteral("Built-in"), ThemeColor::blue);

#include <QWidget>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

class CapsuleBadge : public QWidget {
    Q_OBJECT

  public:
    CapsuleBadge(QWidget* parent, const QFont& font, int horizontalPadding, int verticalPadding, double fillOpacity);
    void setContent(const QString& text, ThemeColor color);
    QString text() const { return text_; }
    ThemeColor color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    ThemeColor color_ = ThemeColor::secondary;
    int horizontalPadding_;
    int verticalPadding_;
    double fillOpacity_;
};

}  // namespace qm

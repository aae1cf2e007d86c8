#pragma once

// Push buttons in the control window's styles, painted here so they look the same on every platform
// theme: prominent (accent fill, white text), bordered (control background, separator outline) and
// plain (text only). Small control size: 11 px font, 20 px high.
//
// Use:
//   auto* request = new KitButton(QStringLiteral("Request"), KitButton::Style::prominent, this);
//   connect(request, &QAbstractButton::clicked, this, onRequest);
// setTint() recolours prominent fills and plain text (a destructive red, for example);
// setSymbol() puts a glyph before the text.

#include <QAbstractButton>
#include <optional>
#include <string>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

class KitButton : public QAbstractButton {
    Q_OBJECT

  public:
    enum class Style { prominent, bordered, plain };

    KitButton(const QString& text, Style style, QWidget* parent = nullptr, bool small = true);

    void setTint(ThemeColor tint);
    void setSymbol(std::string symbolName);
    Style style() const { return style_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont buttonFont() const;

    Style style_;
    bool small_;
    ThemeColor tint_ = ThemeColor::accent;
    std::string symbol_;
};

}  // namespace qm

#pragma once

// One glyph as a widget, in a theme colour or an explicit one, centred in a fixed square.
//
// Use:
//   auto* icon = new SymbolView("lock.shield", 13, ThemeColor::yellow, this);
//   icon->setSymbol("exclamationmark.triangle.fill", ThemeColor::red);

#include <QWidget>
#include <optional>
#include <string>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

class SymbolView : public QWidget {
    Q_OBJECT

  public:
    SymbolView(std::string symbolName, int size, ThemeColor color, QWidget* parent = nullptr);

    void setSymbol(std::string symbolName, ThemeColor color);
    void setColor(const QColor& color);
    const std::string& symbolName() const { return symbolName_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbolName_;
    int size_;
    ThemeColor themeColor_;
    std::optional<QColor> color_;
};

}  // namespace qm

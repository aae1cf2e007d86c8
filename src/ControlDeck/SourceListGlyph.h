#pragma once

#include <QWidget>
#include <string>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

// One system symbol at a fixed size in a theme colour, for the source list's prompt and empty states.
class SourceListGlyph : public QWidget {
    Q_OBJECT

  public:
    SourceListGlyph(std::string symbolName, int size, ThemeColor color, QWidget* parent = nullptr);

    void setSymbol(std::string symbolName);
    const std::string& symbol() const { return symbol_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    ThemeColor color_;
};

}  // namespace qm

#pragma once

#include <QColor>
#include <QWidget>
#include <string>

namespace qm {

// One glyph, named by its system symbol name, in one colour, centred in a fixed square.
class SymbolView : public QWidget {
    Q_OBJECT
  public:
    SymbolView(int size, QWidget* parent = nullptr);
    void setSymbol(const std::string& name, const QColor& color);
    const std::string& symbolName() const { return name_; }
    const QColor& color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string name_;
    QColor color_;
};

}  // namespace qm

#pragma once

#include <QAbstractButton>
#include <functional>
#include <string>

namespace qm {

class ElidedLabel;
class SymbolView;

// One choice of a selection popover: a check glyph, the title and a wrapping one-sentence subtitle on
// a faint card, blue while it is the current value. The whole row is the button.
class SimpleOptionRow : public QAbstractButton {
    Q_OBJECT

  public:
    SimpleOptionRow(std::string title, std::string subtitle, bool isSelected, std::function<void()> action,
                    QWidget* parent = nullptr);

    void setValues(const std::string& title, const std::string& subtitle, bool isSelected);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool isSelected() const { return isSelected_; }
    QString title() const;
    QString subtitle() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SymbolView* mark_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
    bool isSelected_ = false;
    std::function<void()> action_;
};

}  // namespace qm

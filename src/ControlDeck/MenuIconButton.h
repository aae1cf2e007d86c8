#pragma once

#include <QAbstractButton>
#include <string>

namespace qm {

// A chromeless button showing one symbol at 13 px in the secondary colour (the deck's info button,
// the presets popover's menu icons).
class MenuIconButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit MenuIconButton(std::string symbolName, QWidget* parent = nullptr);
    const std::string& symbolName() const { return symbolName_; }
    QSize sizeHint() const override { return {18, 18}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbolName_;
};

}  // namespace qm

#pragma once

#include <QAbstractButton>
#include <string>

namespace qm {

// A saved preset as a capsule in the preview: indigo and heavier while it is the active preset and
// still matches the session, dark otherwise.
class PresetChipButton : public QAbstractButton {
    Q_OBJECT
  public:
    PresetChipButton(std::string presetID, QWidget* parent = nullptr);
    const std::string& presetID() const { return presetID_; }
    void setTitle(const std::string& title);
    void setActive(bool active);
    bool isActive() const { return active_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont chipFont() const;

    std::string presetID_;
    bool active_ = false;
};

}  // namespace qm

#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Geometry.h"

namespace qm {

class ManagedWindow;

// The preview panel's window: borderless, never taking the keyboard focus, black and opaque. Every
// press anywhere in it (its controls included) runs the press handler first; a press on its
// background drags its parent window, which the panel follows as a child. It is never pushed back
// onto a screen.
class PreviewPanel : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewPanel(QWidget* parent = nullptr);
    ~PreviewPanel() override;

    void setContent(QWidget* content);
    void setPressHandler(std::function<void()> handler) { pressHandler_ = std::move(handler); }
    // The window the panel is a child of; none while it has no parent.
    void setParentWindow(std::weak_ptr<ManagedWindow> parent) { parent_ = std::move(parent); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* content_ = nullptr;
    std::function<void()> pressHandler_;
    std::weak_ptr<ManagedWindow> parent_;
    std::optional<QPoint> initialMouseScreenPosition_;
    std::optional<Point> initialParentOrigin_;
};

}  // namespace qm

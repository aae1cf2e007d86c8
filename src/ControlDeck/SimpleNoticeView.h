#pragma once

#include <QWidget>
#include <functional>

#include "ControlDeck/SimpleNotice.h"

namespace qm {

class ElidedLabel;
class KitButton;
class SymbolView;

// The deck's notice card: tone symbol, title, a message of at most two lines and, for the warning
// tone only, "Request" and "Settings".
class SimpleNoticeView : public QWidget {
    Q_OBJECT

  public:
    SimpleNoticeView(SimpleNotice notice, std::function<void()> onRequestPermission,
                     std::function<void()> onOpenSettings, QWidget* parent = nullptr);

    void setNotice(const SimpleNotice& notice);
    const SimpleNotice& notice() const { return notice_; }
    KitButton* requestButton() const { return request_; }
    KitButton* settingsButton() const { return settings_; }
    ElidedLabel* messageLabel() const { return message_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SimpleNotice notice_;
    SymbolView* symbol_;
    ElidedLabel* title_;
    ElidedLabel* message_;
    KitButton* request_;
    KitButton* settings_;
};

}  // namespace qm

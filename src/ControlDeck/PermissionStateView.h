#pragma once

#include <QWidget>
#include <functional>

namespace qm {

class KitButton;

// The Screen Recording prompt that stands in place of the source list while the permission is
// missing. It holds no state: pressing a button only runs the action its host gave.
class PermissionStateView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMessageMaximumWidth = 420;

    PermissionStateView(std::function<void()> onRequestPermission, std::function<void()> onOpenSettings,
                        QWidget* parent = nullptr);

    KitButton* requestButton() const { return requestButton_; }
    KitButton* settingsButton() const { return settingsButton_; }
    QWidget* message() const { return message_; }

  private:
    KitButton* requestButton_;
    KitButton* settingsButton_;
    QWidget* message_;
};

}  // namespace qm

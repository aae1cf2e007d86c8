/*
 * Declares the popover widget that lets the user switch the camera overlay on and adjust it. The
 * configuration is read from a CameraPopoverModel that the widget creates from the view model and
 * camera port it is given. The private sync methods copy that state into the controls, while the
 * accessors expose the controls and the model for inspection. The controls are children in Qt's
 * object tree, so the raw pointers below don't own them.
 */
#pragma once

#include <QWidget>
#include <memory>

#include "ControlDeck/CameraAccessPort.h"
#include "ControlDeck/CameraPopoverModel.h"

class QCheckBox;
class QComboBox;
class QSlider;

namespace qm {

class CameraCard;
class CameraMarginSliders;
class CameraPositionGrid;
class CameraShapePicker;
class CoalescedSync;
class ElidedLabel;
class MainViewModel;
class SymbolView;
class SystemSettingsOpener;
class ToggleSwitch;

// The camera popover's content: the overlay switch and, while it is on, the access notice, the camera
// menu, position, shape, mirroring, size and margins. It checks camera access when it first appears.
class SimpleCameraPopover : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kCameraPrivacySettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";

    // viewModel must not be null, as the constructor dereferences it; settingsOpener may be.
    SimpleCameraPopover(std::shared_ptr<MainViewModel> viewModel, std::shared_ptr<CameraAccessPort> cameras,
                        std::shared_ptr<SystemSettingsOpener> settingsOpener, QWidget* parent = nullptr);
    ~SimpleCameraPopover() override;

    // Read-only for callers; changes to the model go through the controls.
    const CameraPopoverModel& model() const { return *model_; }
    void openCameraPrivacySettings();

    // For tests.
    ToggleSwitch* enableSwitch() const { return enableSwitch_; }
    QWidget* optionsSection() const { return options_; }
    QWidget* accessNotice() const;
    QComboBox* cameraMenu() const { return cameraMenu_; }
    CameraPositionGrid* positionGrid() const { return positionGrid_; }
    CameraShapePicker* shapePicker() const { return shapePicker_; }
    QCheckBox* mirrorCheckBox() const { return mirror_; }
    QSlider* sizeSlider() const { return sizeSlider_; }
    QString sizeCaption() const;
    CameraMarginSliders* marginSliders() const { return margins_; }
    QWidget* settingsButton() const { return settingsButton_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void sync();
    void syncCameraMenu();

    // Keep this ahead of model_: members are initialised in declaration order, and the constructor
    // moves its argument away when it creates the model.
    std::shared_ptr<MainViewModel> viewModel_;
    std::shared_ptr<CameraPopoverModel> model_;
    std::shared_ptr<SystemSettingsOpener> settingsOpener_;
    CoalescedSync* sync_ = nullptr;
    bool hasAppeared_ = false;
    // The cameras the menu's items currently stand for, without the leading "None".
    std::vector<CameraDevice> menuCameras_;

    SymbolView* cameraGlyph_ = nullptr;
    ToggleSwitch* enableSwitch_ = nullptr;
    QWidget* options_ = nullptr;
    CameraCard* notice_ = nullptr;
    // Kept as a plain QWidget, which is all the accessor needs to offer.
    QWidget* settingsButton_ = nullptr;
    QComboBox* cameraMenu_ = nullptr;
    CameraPositionGrid* positionGrid_ = nullptr;
    CameraShapePicker* shapePicker_ = nullptr;
    QCheckBox* mirror_ = nullptr;
    // The caption above the size slider, not a separate label; sizeCaption() reads its text.
    ElidedLabel* sizeLabel_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    CameraMarginSliders* margins_ = nullptr;
};

}  // namespace qm

/*
 * Builds the camera popover and keeps its controls in step with the camera overlay configuration.
 * A user's change goes from a control to model_, and sync() writes the resulting configuration
 * back into the controls. CoalescedSync stands between the two: it watches the view model's camera
 * overlay, is marked dirty by the model's view state callback, and runs sync(). Because sync()
 * writes to the same controls the user operates, it blocks signals where a write could be taken
 * for a user's change.
 */
#include "ControlDeck/SimpleCameraPopover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "ControlDeck/CameraCard.h"
#include "ControlDeck/CameraMarginSliders.h"
#include "ControlDeck/CameraPositionGrid.h"
#include "ControlDeck/CameraShapePicker.h"
#include "ControlDeck/Kit/CoalescedSync.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/KitButton.h"
#include "ControlDeck/Kit/SymbolView.h"
#include "ControlDeck/Kit/ToggleSwitch.h"
#include "Platform/SystemSettingsOpener.h"
#include "ViewModels/MainViewModel.h"

namespace qm {

namespace {

ElidedLabel* label(const char* text, TextStyle style, QFont::Weight weight, ThemeColor color, int maxLines,
                   QWidget* parent) {
    auto* l = new ElidedLabel(maxLines, parent);
    l->setTextStyle(Theme::font(style, weight), color);
    l->setText(QString::fromUtf8(text));
    return l;
}

// A caption over its control, 8 points apart.
QWidget* captioned(const char* caption, QWidget* control, QWidget* parent, ElidedLabel** captionOut = nullptr) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = label(caption, TextStyle::caption, QFont::DemiBold, ThemeColor::secondary, 1, box);
    layout->addWidget(title);
    control->setParent(box);
    layout->addWidget(control);
    if (captionOut) *captionOut = title;
    return box;
}

}  // namespace

// viewModel is copied into viewModel_ first and only then moved into the model. That relies on
// viewModel_ being declared before model_ in the class: the other way round, viewModel_ would be
// left null and the watch call below would dereference it.
SimpleCameraPopover::SimpleCameraPopover(std::shared_ptr<MainViewModel> viewModel,
                                         std::shared_ptr<CameraAccessPort> cameras,
                                         std::shared_ptr<SystemSettingsOpener> settingsOpener, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      model_(CameraPopoverModel::create(std::move(viewModel), std::move(cameras))),
      settingsOpener_(std::move(settingsOpener)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(3);
    headerLayout->addWidget(label("Camera Overlay", TextStyle::subheadline, QFont::DemiBold, ThemeColor::primary, 1, header));
    headerLayout->addWidget(label("Overlay your camera feed on the screen sharing output. Choose position, shape, and margins.",
                                  TextStyle::caption, QFont::Normal, ThemeColor::secondary, 0, header));
    layout->addWidget(header);

    auto* enableRow = new QWidget(this);
    auto* enableLayout = new QHBoxLayout(enableRow);
    enableLayout->setContentsMargins(0, 0, 0, 0);
    enableLayout->setSpacing(8);
    cameraGlyph_ = new SymbolView("camera.fill", 13, ThemeColor::secondary, enableRow);
    enableLayout->addWidget(cameraGlyph_, 0, Qt::AlignVCenter);
    enableLayout->addWidget(label("Enable Camera Overlay", TextStyle::caption, QFont::DemiBold, ThemeColor::primary, 1, enableRow),
                            1, Qt::AlignVCenter);
    enableSwitch_ = new ToggleSwitch(enableRow, true);
    enableSwitch_->setAccessibleName(QStringLiteral("Enable Camera Overlay"));
    enableLayout->addWidget(enableSwitch_, 0, Qt::AlignVCenter);
    connect(enableSwitch_, &ToggleSwitch::clicked, this, [this](bool on) { model_->setEnabled(on); });
    layout->addWidget(enableRow);

    // Holds the controls that make sense only with the overlay on, so sync() can show or hide them
    // with one call.
    options_ = new QWidget(this);
    auto* options = new QVBoxLayout(options_);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(14);

    notice_ = new CameraCard({ThemeColor::orange, 0.08, ThemeColor::orange, 0.20, 10}, options_);
    auto* noticeLayout = new QHBoxLayout(notice_);
    noticeLayout->setContentsMargins(10, 10, 10, 10);
    noticeLayout->setSpacing(8);
    noticeLayout->addWidget(new SymbolView("exclamationmark.triangle.fill", 13, ThemeColor::orange, notice_), 0, Qt::AlignVCenter);
    auto* noticeTexts = new QWidget(notice_);
    auto* noticeTextsLayout = new QVBoxLayout(noticeTexts);
    noticeTextsLayout->setContentsMargins(0, 0, 0, 0);
    noticeTextsLayout->setSpacing(2);
    noticeTextsLayout->addWidget(label("Camera access denied", TextStyle::caption, QFont::DemiBold, ThemeColor::primary, 1, noticeTexts));
    noticeTextsLayout->addWidget(label("Grant Camera permission in System Settings.", TextStyle::caption2, QFont::Normal,
                                       ThemeColor::secondary, 0, noticeTexts));
    noticeLayout->addWidget(noticeTexts, 1);
    noticeLayout->addSpacing(8);
    auto* settings = new KitButton(QStringLiteral("Settings"), KitButton::Style::bordered, notice_);
    settingsButton_ = settings;
    connect(settings, &QAbstractButton::clicked, this, [this] { openCameraPrivacySettings(); });
    noticeLayout->addWidget(settings, 0, Qt::AlignVCenter);
    options->addWidget(notice_);

    cameraMenu_ = new QComboBox;
    cameraMenu_->setAccessibleName(QStringLiteral("Camera"));
    cameraMenu_->setFont(Theme::smallControlFont());
    cameraMenu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated comes from the user's choice and not from setCurrentIndex, so refreshing the menu
    // doesn't select a camera.
    connect(cameraMenu_, &QComboBox::activated, this, [this](int index) {
        const QString id = cameraMenu_->itemData(index).toString();
        // The "None" entry carries an empty id, which becomes nullopt, meaning no camera chosen.
        model_->selectCamera(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
    });
    options->addWidget(captioned("Camera Source", cameraMenu_, options_));

    positionGrid_ = new CameraPositionGrid([this](CameraPosition p) { model_->selectPosition(p); });
    options->addWidget(captioned("Position", positionGrid_, options_));

    shapePicker_ = new CameraShapePicker([this](CameraShape s) { model_->selectShape(s); });
    options->addWidget(captioned("Shape", shapePicker_, options_));

    mirror_ = new QCheckBox(QStringLiteral("Mirror Video"), options_);
    mirror_->setFont(Theme::font(TextStyle::caption));
    // clicked, unlike toggled, is not emitted by setChecked.
    connect(mirror_, &QCheckBox::clicked, this, [this](bool on) { model_->setMirrored(on); });
    options->addWidget(mirror_);

    sizeSlider_ = new QSlider(Qt::Horizontal);
    sizeSlider_->setRange(5, 20);  // tenths: 0.5 to 2.0 in steps of 0.1
    sizeSlider_->setFixedHeight(Theme::kSmallControlHeight);
    // valueChanged also covers keyboard and wheel changes, but it fires for setValue too, so
    // sync() has to block it. Dividing by 10.0 keeps the fraction: position 13 becomes 1.3.
    connect(sizeSlider_, &QSlider::valueChanged, this, [this](int tenths) { model_->setSizeScale(tenths / 10.0); });
    // The caption label is kept because sync() rewrites it with the current size.
    options->addWidget(captioned("Size", sizeSlider_, options_, &sizeLabel_));

    margins_ = new CameraMarginSliders([this](CameraMarginEdge edge, double value) { model_->setMargin(edge, value); });
    options->addWidget(captioned("Margins", margins_, options_));
    layout->addWidget(options_);

    // Set up last, since sync() touches the widgets created above; syncNow then fills them before
    // the popover is first shown.
    sync_ = new CoalescedSync(this, [this] { sync(); });
    sync_->watch(viewModel_->cameraOverlay());
    // The callback holds a plain pointer to sync_ and doesn't keep it alive, so the destructor has
    // to remove it.
    model_->setOnViewStateChange([sync = sync_] { sync->markDirty(); });
    sync_->syncNow();
}

// The model is shared and can outlive this widget. Child widgets are deleted after this body has
// run, so the callback is gone before they are.
SimpleCameraPopover::~SimpleCameraPopover() {
    // An access answer may still arrive for the model; it must not reach this widget.
    model_->setOnViewStateChange({});
}

// Defined here because the header only forward-declares CameraCard, and turning its pointer into a
// QWidget pointer needs the full class.
QWidget* SimpleCameraPopover::accessNotice() const { return notice_; }

QString SimpleCameraPopover::sizeCaption() const { return sizeLabel_->text(); }

void SimpleCameraPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A popover can be shown many times; camera access is checked on the first showing only.
    if (hasAppeared_) return;
    hasAppeared_ = true;
    model_->checkCameraAccess();
}

void SimpleCameraPopover::openCameraPrivacySettings() {
    // The opener may be null, in which case the Settings button does nothing.
    if (settingsOpener_) settingsOpener_->openSettings(kCameraPrivacySettings);
}

// Writes the whole configuration to the controls whatever changed, so it can run at any time after
// construction and repeating it is harmless.
void SimpleCameraPopover::sync() {
    const CameraOverlayConfiguration& c = model_->configuration();
    {
        QSignalBlocker block(enableSwitch_);
        enableSwitch_->setChecked(c.isEnabled);
    }
    cameraGlyph_->setSymbol("camera.fill", c.isEnabled ? ThemeColor::mint : ThemeColor::secondary);
    options_->setVisible(c.isEnabled);
    // The notice sits inside the options section, so it appears only when access is denied and the
    // overlay is on.
    notice_->setVisible(model_->cameraPermissionDenied());
    syncCameraMenu();
    positionGrid_->setSelectedPosition(c.position);
    shapePicker_->setSelectedShape(c.shape);
    {
        QSignalBlocker block(mirror_);
        mirror_->setChecked(c.isMirrored);
    }
    sizeLabel_->setText(QString::fromStdString(cameraSizeCaption(c.sizeScale)));
    // While the user drags, the handle is left under the pointer; the caption above still follows.
    // Values that are not finite are skipped because lround has no meaningful result for them.
    if (!sizeSlider_->isSliderDown() && std::isfinite(c.sizeScale)) {
        // The slider holds whole tenths, so a scale of 1.26 is shown as position 13. Without the
        // blocker that rounding would go back to the model as 1.3 just from being displayed.
        QSignalBlocker block(sizeSlider_);
        // Scales outside the slider's range stop at its ends: 3.0 is clamped to 2.0 and gives
        // position 20.
        sizeSlider_->setValue(static_cast<int>(std::lround(std::clamp(c.sizeScale, 0.5, 2.0) * 10)));
    }
    margins_->sync(c);
    // Showing or hiding sections changes the preferred size, so the enclosing layout is asked to
    // measure again.
    updateGeometry();
}

// The test for an empty menu matters on the first run: with no cameras both lists are empty and
// equal, yet the "None" entry still has to be added. Signals are blocked because clearing, filling
// and selecting all move the current index.
void SimpleCameraPopover::syncCameraMenu() {
    QSignalBlocker block(cameraMenu_);
    // Items are rebuilt only when the list changed, so an open menu is left alone.
    if (cameraMenu_->count() == 0 || menuCameras_ != model_->availableCameras()) {
        // Remembers the list the items were built from, for the comparison on the next call.
        menuCameras_ = model_->availableCameras();
        cameraMenu_->clear();
        // "None" takes index 0, so the first camera is at 1 and the second at 2. chosenMenuIndex()
        // is used as a menu index unchanged and must count the same way.
        cameraMenu_->addItem(QStringLiteral("None"), QString());
        for (const auto& camera : menuCameras_) {
            cameraMenu_->addItem(QString::fromStdString(camera.localizedName), QString::fromStdString(camera.uniqueID));
        }
    }
    const auto chosen = model_->chosenMenuIndex();
    // Without a chosen index the menu shows no current entry, which is different from "None" being
    // selected.
    cameraMenu_->setCurrentIndex(chosen ? static_cast<int>(*chosen) : -1);
}

}  // namespace qm

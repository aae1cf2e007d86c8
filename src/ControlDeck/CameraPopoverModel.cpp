/*
 * Links the camera popover to the camera service and to the overlay settings in MainViewModel.
 * Opening the popover starts checkCameraAccess, which leads to a camera refresh, a request whose
 * answer arrives later, or the denied state. The camera list and the denial live here and are
 * announced through onChange_; the settings live in the view model, and each setter goes through
 * write(), which replaces them as a whole and schedules a save.
 */
#include "ControlDeck/CameraPopoverModel.h"

#include <cmath>

#include "ViewModels/MainViewModel.h"

namespace qm {

namespace {

// A value only the state file can bring (not finite, or beyond any slider) still reads as text.
std::string wholeNumber(double value) {
    // The limit also guards the cast below, as converting a double outside the range of long long
    // is undefined. With such a value the margin text becomes "–px".
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return "–";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

}  // namespace

std::shared_ptr<CameraPopoverModel> CameraPopoverModel::create(std::shared_ptr<MainViewModel> viewModel,
                                                               std::shared_ptr<CameraAccessPort> cameras) {
    // make_shared cannot reach the private constructor, hence the plain new. Going through
    // create() ensures a shared owner, which shared_from_this needs in checkCameraAccess.
    return std::shared_ptr<CameraPopoverModel>(new CameraPopoverModel(std::move(viewModel), std::move(cameras)));
}

CameraPopoverModel::CameraPopoverModel(std::shared_ptr<MainViewModel> viewModel,
                                       std::shared_ptr<CameraAccessPort> cameras)
    : viewModel_(std::move(viewModel)), cameras_(std::move(cameras)) {}

void CameraPopoverModel::checkCameraAccess() {
    // Without a port there is no access to ask about, and the view state stays as it is.
    if (!cameras_) return;
    switch (cameras_->authorizationStatus()) {
        case CameraAuthorizationStatus::authorized:
            refreshAvailableCameras();
            return;
        case CameraAuthorizationStatus::notDetermined:
            // Holds this model, so the answer is handled after the popover closed too.
            cameras_->requestAccess(
                [self = shared_from_this()](bool granted) { self->handleCameraAccessResult(granted); });
            return;
        // Both mean that no request is made; the popover is only told of the denial.
        case CameraAuthorizationStatus::denied:
        case CameraAuthorizationStatus::restricted:
            cameraPermissionDenied_ = true;
            viewStateChanged();
            return;
    }
}

void CameraPopoverModel::handleCameraAccessResult(bool granted) {
    if (granted) {
        refreshAvailableCameras();
        return;
    }
    cameraPermissionDenied_ = true;
    viewStateChanged();
}

// Reads the list anew and, if no camera is stored, chooses the first one. With cameras A and B and
// nothing stored, A's identifier is written and chosenMenuIndex goes from 0 to 1. An empty list
// leaves the choice open for a later refresh.
void CameraPopoverModel::refreshAvailableCameras() {
    availableCameras_ = cameras_ ? cameras_->devices() : std::vector<CameraDevice>{};
    // Announced before the default choice is written, so the new list is known by the time the
    // settings change.
    viewStateChanged();
    // A stored camera that is missing from the list is kept, so one that is unplugged for a while
    // is not replaced by another.
    if (configuration().cameraDeviceID) return;  // chosen, listed or not
    if (availableCameras_.empty()) return;
    write([&](CameraOverlayConfiguration& c) { c.cameraDeviceID = availableCameras_.front().uniqueID; });
}

const CameraOverlayConfiguration& CameraPopoverModel::configuration() const {
    return viewModel_->cameraOverlay().get();
}

// Works on a copy because configuration() gives only a const reference to the stored value. The
// new value is set before the save is scheduled, so the save cannot start from the old one.
void CameraPopoverModel::write(const std::function<void(CameraOverlayConfiguration&)>& change) {
    CameraOverlayConfiguration configuration = this->configuration();
    change(configuration);
    viewModel_->cameraOverlay().set(std::move(configuration));
    viewModel_->schedulePersistence();
}

void CameraPopoverModel::viewStateChanged() {
    // Empty once the popover has gone, while an access answer may still arrive.
    if (onChange_) onChange_();
}

void CameraPopoverModel::setEnabled(bool isEnabled) {
    write([&](CameraOverlayConfiguration& c) { c.isEnabled = isEnabled; });
}

void CameraPopoverModel::selectCamera(const std::optional<std::string>& uniqueID) {
    write([&](CameraOverlayConfiguration& c) {
        // An empty identifier becomes nullopt, so "no camera" is stored in one form only.
        c.cameraDeviceID = uniqueID && !uniqueID->empty() ? uniqueID : std::nullopt;
    });
}

void CameraPopoverModel::selectPosition(CameraPosition position) {
    write([&](CameraOverlayConfiguration& c) { c.position = position; });
}

void CameraPopoverModel::selectShape(CameraShape shape) {
    write([&](CameraOverlayConfiguration& c) { c.shape = shape; });
}

void CameraPopoverModel::setMirrored(bool isMirrored) {
    write([&](CameraOverlayConfiguration& c) { c.isMirrored = isMirrored; });
}

void CameraPopoverModel::setSizeScale(double sizeScale) {
    write([&](CameraOverlayConfiguration& c) { c.sizeScale = sizeScale; });
}

// Stores the value as given; the limit of 0 to 120 belongs to the slider, not to the model.
void CameraPopoverModel::setMargin(CameraMarginEdge edge, double value) {
    write([&](CameraOverlayConfiguration& c) {
        switch (edge) {
            case CameraMarginEdge::top: c.marginTop = value; break;
            case CameraMarginEdge::bottom: c.marginBottom = value; break;
            case CameraMarginEdge::left: c.marginLeft = value; break;
            case CameraMarginEdge::right: c.marginRight = value; break;
        }
    });
}

// Index 0 is "None", so camera i stands at i + 1: with A and B listed and B stored, the result is
// 2. No value is not the same as 0: it means that a camera is stored but not listed.
std::optional<std::size_t> CameraPopoverModel::chosenMenuIndex() const {
    const auto& id = configuration().cameraDeviceID;
    if (!id || id->empty()) return 0;
    for (std::size_t i = 0; i < availableCameras_.size(); ++i) {
        if (availableCameras_[i].uniqueID == *id) return i + 1;
    }
    return std::nullopt;
}

// A scale of 1.5 gives 150 and so "Size (150%)".
std::string cameraSizeCaption(double sizeScale) { return "Size (" + wholeNumber(sizeScale * 100) + "%)"; }

std::string cameraMarginText(double margin) { return wholeNumber(margin) + "px"; }

// Each side is tested on its own, so a corner collects two edges and a side one: bottomLeft gives
// bottom then left, right gives only right, and center passes no test.
std::vector<CameraMarginEdge> cameraMarginEdges(CameraPosition position) {
    using P = CameraPosition;
    using E = CameraMarginEdge;
    std::vector<E> edges;
    if (position == P::topLeft || position == P::top || position == P::topRight) edges.push_back(E::top);
    if (position == P::bottomLeft || position == P::bottom || position == P::bottomRight) edges.push_back(E::bottom);
    if (position == P::topLeft || position == P::left || position == P::bottomLeft) edges.push_back(E::left);
    if (position == P::topRight || position == P::right || position == P::bottomRight) edges.push_back(E::right);
    return edges;
}

}  // namespace qm

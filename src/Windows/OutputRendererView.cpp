/*
 * Hosts a frame display layer in a widget that lets mouse input through, and ties the layer to
 * that widget: attached to the renderer while the widget lives, sized with it, and told when it is
 * shown or hidden.
 */
#include "Windows/OutputRendererView.h"

#include "Services/OutputRenderer.h"
#include "Windows/SampleBufferDisplayView.h"

namespace qm {

OutputRendererView::OutputRendererView(RunLoop& loop, std::shared_ptr<OutputRenderer> renderer,
                                       VideoGravity initialGravity, QWidget* parent)
    : QWidget(parent), renderer_(std::move(renderer)), displayView_(new SampleBufferDisplayView(loop, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    displayView_->displayLayer()->setVideoGravity(initialGravity);
    renderer_->attach(displayView_->displayLayer());
}

// Runs before QWidget deletes its children, so the display layer still exists; the renderer is
// shared and may outlive this widget.
OutputRendererView::~OutputRendererView() { renderer_->detach(displayView_->displayLayer()); }

void OutputRendererView::refresh() { renderer_->attach(displayView_->displayLayer()); }

void OutputRendererView::setBackdrop(const QColor& color, const QImage& image) {
    displayView_->displayLayer()->setBackdrop(color, image);
}

void OutputRendererView::resizeEvent(QResizeEvent*) { displayView_->setHostSize(size()); }

void OutputRendererView::showEvent(QShowEvent*) { displayView_->displayLayer()->setShown(true); }

void OutputRendererView::hideEvent(QHideEvent*) { displayView_->displayLayer()->setShown(false); }

}  // namespace qm

#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <memory>

#include "Platform/DisplayLayer.h"
#include "Runtime/RunLoop.h"

namespace qm {

class OutputRenderer;
class SampleBufferDisplayView;

// The frames of the output, filling the widget. Its display layer is attached to the renderer from
// the widget's creation to its destruction; refresh() attaches it again, as every update of the
// view that shows it does. The preview's twin is the same widget made with aspect-fill gravity,
// which attaching turns into aspect-fit at once. While the widget cannot be seen (hidden, or in a
// hidden window) its frames are not scaled.
class OutputRendererView : public QWidget {
    Q_OBJECT
  public:
    OutputRendererView(RunLoop& loop, std::shared_ptr<OutputRenderer> renderer,
                       VideoGravity initialGravity = VideoGravity::resizeAspect, QWidget* parent = nullptr);
    ~OutputRendererView() override;

    void refresh();
    // The canvas below the frames, which shows through their transparent pixels (see
    // FrameDisplayLayer::setBackdrop).
    void setBackdrop(const QColor& color, const QImage& image);
    SampleBufferDisplayView& displayView() const { return *displayView_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::shared_ptr<OutputRenderer> renderer_;
    SampleBufferDisplayView* displayView_;
};

}  // namespace qm

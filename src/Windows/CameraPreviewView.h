#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <mutex>

#include "Model/CameraShape.h"
#include "Platform/CameraCaptureService.h"
#include "Runtime/RunLoop.h"
#include "Runtime/Subscription.h"

namespace qm {

// The camera picture, filling the widget (cut at its edges to keep its aspect ratio), masked to a
// circle, a square or a rounded square and, when asked, mirrored. Frames arrive on the camera's
// thread; only the newest is handed to the main thread, and it is scaled, mirrored and masked once
// per frame so that a repaint of the frames below only copies it.
class CameraPreviewView : public QWidget {
    Q_OBJECT
  public:
    explicit CameraPreviewView(RunLoop& loop, QWidget* parent = nullptr);
    ~CameraPreviewView() override;

    // Receives the frames of that session from now on; the same session again changes nothing.
    void setSession(const std::shared_ptr<CameraSession>& session);
    const std::shared_ptr<CameraSession>& session() const { return session_; }
    // Each assignment runs updateMask() or updateMirroring(), also with an unchanged value.
    void setShape(CameraShape shape);
    void setMirrored(bool mirrored);
    CameraShape shape() const { return currentShape_; }
    bool isMirrored() const { return isMirrored_; }

    // What stays visible of the picture in a view of that size.
    static QPainterPath maskPath(CameraShape shape, QSizeF size);

  signals:
    void frameShown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Mailbox {
        std::mutex mutex;
        SharedImage latest;
        bool isPosted = false;
    };
    void updateMask();
    void updateMirroring();
    void takeFrame();
    void compose();

    RunLoop* loop_;
    std::shared_ptr<CameraSession> session_;
    std::shared_ptr<Mailbox> mailbox_;
    Subscription frameSink_;
    CameraShape currentShape_ = CameraShape::circle;
    bool isMirrored_ = false;
    SharedImage frame_;
    QImage composed_;
};

}  // namespace qm

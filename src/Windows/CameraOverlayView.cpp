/*
 * Places a camera preview inside a slightly larger widget whose margin leaves room for a drop
 * shadow. apply() works out the visible square, hands session, shape and mirroring to the preview,
 * then sets both geometries. It calls renderShadow() when shape, size, scale or pixel ratio differ
 * from the values kept from the last rendering. paintEvent() copies the stored shadow image, and
 * the preview, a child widget, draws itself above it.
 */
#include "Windows/CameraOverlayView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Windows/CameraPreviewView.h"

namespace qm {

namespace {

constexpr qreal kShadowRadius = 8;
constexpr qreal kShadowOffsetY = 4;
constexpr qreal kShadowOpacity = 0.5;

// One pass of a running-sum box blur over the alpha bytes, along rows (step 1) or columns.
void boxBlur(std::vector<float>& values, int width, int height, int radius, bool alongRows) {
    if (radius <= 0) return;
    const int length = alongRows ? width : height, lines = alongRows ? height : width;
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return alongRows ? values[std::size_t(l) * width + i] : values[std::size_t(i) * width + l];
        };
        // Reads come from this copy because at(i) overwrites the line in place, while the sliding
        // sum must still subtract the original samples behind it.
        for (int i = 0; i < length; ++i) line[std::size_t(i)] = at(i);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[std::size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum / float(2 * radius + 1);
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= line[std::size_t(out)];
            if (in < length) sum += line[std::size_t(in)];
        }
    }
}

}  // namespace

CameraOverlayView::CameraOverlayView(RunLoop& loop, QWidget* parent)
    : QWidget(parent), preview_(new CameraPreviewView(loop, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CameraOverlayView::apply(const std::shared_ptr<CameraSession>& session,
                              const CameraOverlayConfiguration& configuration,
                              const CameraOverlayPlacement& placement) {
    const QWidget* host = parentWidget();
    const Size view = host ? Size{double(host->width()), double(host->height())} : Size{};
    const auto square = visibleOverlaySquare(placement, view);
    // Returns before the preview is touched, so a hidden overlay keeps its earlier session and
    // shape.
    if (!square) {
        hide();
        return;
    }
    preview_->setSession(session);
    preview_->setShape(configuration.shape);
    preview_->setMirrored(configuration.isMirrored);

    // A negative or non-finite scale becomes 0, which leaves no margin and no blur.
    const qreal shadowScale = std::isfinite(placement.shadowScale) ? std::max(placement.shadowScale, 0.0) : 0;
    // Room for the blur's reach plus the downward offset, the same on all four sides. At scale 1
    // this is ceil(12 + 4) = 16, so the widget is 32 points wider and taller than the preview.
    margin_ = int(std::ceil(1.5 * kShadowRadius * shadowScale + kShadowOffsetY * shadowScale));
    const QRect inner(int(std::lround(square->x)), int(std::lround(square->y)),
                      std::max(1, int(std::lround(square->width))), std::max(1, int(std::lround(square->height))));
    setGeometry(inner.adjusted(-margin_, -margin_, margin_, margin_));
    preview_->setGeometry(QRect(QPoint(margin_, margin_), inner.size()));
    // The widget's geometry must be set by now, since renderShadow() sizes its image from width()
    // and height(). The initial ratio of 0 matches no real one, so the first visible apply()
    // renders.
    if (shadowShape_ != configuration.shape || shadowSize_ != inner.size() || shadowScale_ != shadowScale ||
        shadowRatio_ != devicePixelRatioF()) {
        shadowShape_ = configuration.shape;
        shadowSize_ = inner.size();
        shadowScale_ = shadowScale;
        shadowRatio_ = devicePixelRatioF();
        renderShadow();
        update();
    }
    show();
}

QRect CameraOverlayView::previewGeometry() const { return preview_->geometry().translated(pos()); }

void CameraOverlayView::renderShadow() {
    const qreal ratio = shadowRatio_;
    const QSize size(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    QImage shape(size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(margin_, margin_ + kShadowOffsetY * shadowScale_);
        painter.fillPath(CameraPreviewView::maskPath(shadowShape_, QSizeF(shadowSize_)), Qt::black);
    }
    // Three box passes approximate a Gaussian of sigma radius / 2.
    std::vector<float> alpha(std::size_t(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) alpha[std::size_t(y) * size.width() + x] = float(qAlpha(row[x]));
    }
    const qreal sigma = kShadowRadius * shadowScale_ * ratio / 2;
    // Three boxes of width w have a variance of 3 * (w * w - 1) / 12; setting that equal to sigma
    // squared gives w = sqrt(4 * sigma * sigma + 1), and the radius is (w - 1) / 2. At scale 1 and
    // ratio 1, sigma is 4, w about 8.06 and the radius 4, so three passes reach 12 pixels, which
    // the margin covers.
    const int box = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, size.width(), size.height(), box, true);
        boxBlur(alpha, size.width(), size.height(), box, false);
    }
    shadow_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(shadow_.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Black has zero colour channels at any alpha, so the premultiplied format needs
            // nothing but the alpha: a full 255 becomes 128.
            const int a = std::clamp(int(std::lround(alpha[std::size_t(y) * size.width() + x] * kShadowOpacity)), 0, 255);
            row[x] = qRgba(0, 0, 0, a);
        }
    }
    shadow_.setDevicePixelRatio(ratio);
}

void CameraOverlayView::paintEvent(QPaintEvent*) {
    if (shadow_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), shadow_);
}

}  // namespace qm

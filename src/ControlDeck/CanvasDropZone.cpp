/*
 * Paints a dashed drop area with a symbol, a title and a wrapping note, and turns a file drop into
 * a call of the callback. Entering with a local file accepts the drag and sets the highlight;
 * leaving or dropping clears it. Height calculation and painting stack the same parts with the
 * same constants, so a change to one needs the same change in the other.
 */
#include "ControlDeck/CanvasDropZone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "ControlDeck/Kit/SymbolIcon.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

namespace {

constexpr int kSymbol = 18;
constexpr int kPadding = 16;
constexpr int kSpacing = 6;
const QString kTitle = QStringLiteral("Drop an image here");
const QString kNote = QStringLiteral("PNG, JPG, HEIC, and other macOS image formats are supported.");

// Measures the wrapped note with 8 points free on each side, as paintEvent draws it. The height of
// 10000 only leaves room for any number of lines, and the lower bound of 1 keeps the width
// positive in a very narrow widget.
int noteHeight(int width) {
    const QFontMetrics metrics(Theme::font(TextStyle::caption2));
    return metrics.boundingRect(QRect(0, 0, std::max(width - 16, 1), 10000), Qt::AlignHCenter | Qt::TextWordWrap, kNote)
        .height();
}

}  // namespace

CanvasDropZone::CanvasDropZone(std::function<void(const std::filesystem::path&)> onDrop, QWidget* parent)
    : QWidget(parent), onDrop_(std::move(onDrop)) {
    setAcceptDrops(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The note wraps, so a narrower zone needs more lines and therefore more height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CanvasDropZone::setTargeted(bool targeted) {
    if (isTargeted_ == targeted) return;
    isTargeted_ = targeted;
    update();
}

int CanvasDropZone::heightForWidth(int width) const {
    const int title = QFontMetrics(Theme::font(TextStyle::caption, QFont::DemiBold)).height();
    // With a title line of 14 and a note of 26 this is 16 + 18 + 6 + 14 + 6 + 26 + 16 = 102.
    return kPadding + kSymbol + kSpacing + title + kSpacing + noteHeight(width) + kPadding;
}

QSize CanvasDropZone::sizeHint() const { return {280, heightForWidth(280)}; }

void CanvasDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point inward on each side, so the 1-point pen, centred on the path, stays inside the
    // widget and is not clipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    painter.fillPath(shape, Theme::color(ThemeColor::primary, this, isTargeted_ ? 0.08 : 0.035));
    QPen dashes(isTargeted_ ? Theme::color(ThemeColor::accent, this) : Theme::color(ThemeColor::primary, this, 0.12), 1);
    // Dash lengths count in pen widths; at width 1 they are 6 points drawn and 4 left open.
    dashes.setDashPattern({6, 4});
    painter.setPen(dashes);
    painter.drawPath(shape);

    int y = kPadding;
    SymbolIcon::paint(painter, QRectF((width() - kSymbol) / 2.0, y, kSymbol, kSymbol), "photo.badge.plus",
                      Theme::color(isTargeted_ ? ThemeColor::accent : ThemeColor::secondary, this));
    y += kSymbol + kSpacing;
    const QFont titleFont = Theme::font(TextStyle::caption, QFont::DemiBold);
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.setFont(titleFont);
    painter.setPen(Theme::color(ThemeColor::primary, this));
    painter.drawText(QRect(0, y, width(), titleHeight), Qt::AlignHCenter, kTitle);
    y += titleHeight + kSpacing;
    painter.setFont(Theme::font(TextStyle::caption2));
    painter.setPen(Theme::color(ThemeColor::secondary, this));
    painter.drawText(QRect(8, y, width() - 16, noteHeight(width())), Qt::AlignHCenter | Qt::TextWordWrap, kNote);
}

void CanvasDropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Only file addresses are taken: text or an image held in memory is not.
    if (!event->mimeData()->hasUrls() || !CanvasImageDrop::firstLocalFile(event->mimeData()->urls())) return;
    // Qt sends the later leave and drop events only to a widget that accepted the enter, and those
    // events are what clears the highlight set here.
    event->acceptProposedAction();
    setTargeted(true);
}

void CanvasDropZone::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void CanvasDropZone::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be cleared here, also when
    // no file is taken.
    setTargeted(false);
    const auto file = event->mimeData()->hasUrls() ? CanvasImageDrop::firstLocalFile(event->mimeData()->urls())
                                                   : std::nullopt;
    if (!file) return;
    event->acceptProposedAction();
    if (onDrop_) onDrop_(*file);
}

}  // namespace qm

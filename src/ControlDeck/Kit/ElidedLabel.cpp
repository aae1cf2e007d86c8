/*
 * Breaks text into a limited number of lines, cuts the last one with an ellipsis when text is left
 * over, and paints the result. displayedLines() does the breaking for painting, for the elision
 * test and for the height of labels that may wrap, so these agree for the same width and font.
 * Changes that can move line breaks go through textChanged(), which drops the cached heights and
 * asks the parent layout to measure again. Changes of colour, opacity or alignment only repaint.
 */
#include "ControlDeck/Kit/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Rounded up, so a font height of 14.2 gives 15. Both heightForWidth() and paintEvent() count in
// this unit and have to keep agreeing, or the last line is clipped.
int lineHeight(const QFont& font) { return int(std::ceil(QFontMetricsF(font).height())); }

}  // namespace

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    textChanged();
}

void ElidedLabel::setMaxLines(int maxLines) {
    if (maxLines == maxLines_) return;
    maxLines_ = maxLines;
    textChanged();
}

void ElidedLabel::setTextStyle(const QFont& font, ThemeColor color) {
    themeColor_ = color;
    color_.reset();
    setFont(font);
    // setFont() sends a FontChange only if the font differs, so this call covers a change of
    // colour alone.
    textChanged();
}

void ElidedLabel::setThemeColor(ThemeColor color) {
    // With an override in force the label must repaint even if the theme colour is unchanged,
    // because the override is dropped here.
    if (!color_ && themeColor_ == color) return;
    themeColor_ = color;
    color_.reset();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void ElidedLabel::setOpacity(double opacity) {
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ElidedLabel::textChanged() {
    // Emptied before updateGeometry(), which leads the layout to ask for heights again.
    heightCache_.fill({-1, 0});
    updateGeometry();
    update();
}

// With a width of 50 and an ellipsis 8 wide, 42 remain: of seven characters 10 wide each, four
// fit. If not even the first fits, the result is the ellipsis alone, which may be wider than the
// width. Spaces before the cut are trimmed.
QString ElidedLabel::elided(const QString& text, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    const qreal room = width - metrics.horizontalAdvance(kEllipsis);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int fitted = 0;
    for (int next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (metrics.horizontalAdvance(text.left(next)) > room) break;
        fitted = next;
    }
    return text.left(fitted).trimmed() + kEllipsis;
}

QStringList ElidedLabel::displayedLines(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0) return lines;
    const QFontMetricsF metrics(font());
    QString source = text_;
    // QTextLayout breaks at a line separator, not at '\n'. The swap is one character for one, so
    // positions stay valid.
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(source, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With maxLines_ 3 this is true once two lines are stored; with 0 it never is.
        const bool isLastAllowed = maxLines_ > 0 && lines.size() == maxLines_ - 1;
        if (isLastAllowed) {
            // Takes all remaining text, not just what word wrapping put on this line, so the cut
            // can fall inside a word and fill the width. A following paragraph counts as cut text
            // too: "a\nb" on one line shows "a…".
            const QString rest = source.mid(line.textStart());
            const QString segment = rest.section(QChar::LineSeparator, 0, 0);
            const bool fits = segment == rest && metrics.horizontalAdvance(rest) <= width;
            lines.append(fits ? rest : elided(segment, font(), width));
            break;
        }
        // The line's range can end in the space or separator it broke at, which would shift
        // centred or right-aligned text. A blank line becomes an empty string but still takes up a
        // line.
        QString text = source.mid(line.textStart(), line.textLength());
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar::LineSeparator)) text.chop(1);
        lines.append(text);
    }
    layout.endLayout();
    return lines;
}

bool ElidedLabel::isElided(int width) const {
    const QStringList lines = displayedLines(width);
    // The last test keeps a text that itself ends in an ellipsis from being taken for a cut one.
    return !lines.isEmpty() && lines.last().endsWith(kEllipsis) && !text_.endsWith(kEllipsis);
}

int ElidedLabel::heightForWidth(int width) const {
    // Layouts ask again and again for the same width; a one-line label never needs the text laid out.
    if (maxLines_ == 1) return lineHeight(font());
    // Layouts ask at the width they offer, which may be more than the label will take.
    width = std::min(width, maximumWidth());
    for (const auto& [cachedWidth, cachedHeight] : heightCache_)
        if (cachedWidth == width) return cachedHeight;
    // Empty text still takes the height of one line.
    const int count = std::max<qsizetype>(1, displayedLines(width).size());
    const int height = count * lineHeight(font());
    // The slots are reused in turn, so a fifth distinct width replaces the oldest entry.
    heightCache_[nextCacheSlot_] = {width, height};
    nextCacheSlot_ = (nextCacheSlot_ + 1) % heightCache_.size();
    return height;
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The widest paragraph decides. If it is 400 wide, a one-line label asks for 400, a wrapping
    // one for 240, and a wrapping one with a maximum width of 300 for 300.
    int natural = 0;
    for (const QString& part : text_.split(QLatin1Char('\n'))) {
        natural = std::max(natural, int(std::ceil(metrics.horizontalAdvance(part))));
    }
    // Wrapping labels ask for a moderate width and let the layout give height for the width it offers.
    // One with a maximum width asks for up to that: a layout that aligns it gives it no more than it
    // asks for, but measures its height at the whole width it offers.
    if (maxLines_ != 1) natural = std::min(natural, maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 240);
    return {natural, heightForWidth(std::max(1, natural))};
}

// Lets a layout squeeze the label down to the ellipsis, so that tight space cuts the text instead
// of widening the window.
QSize ElidedLabel::minimumSizeHint() const {
    const int ellipsis = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(kEllipsis)));
    return {ellipsis, lineHeight(font())};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    const QColor base = color_ ? *color_ : Theme::color(themeColor_, this);
    painter.setPen(Theme::withOpacity(base, opacity_));
    const int lh = lineHeight(font());
    const QStringList lines = displayedLines(width());
    const int total = int(lines.size()) * lh;
    // Two lines of 15 in a height of 40 start at 5 when centred vertically; any other vertical
    // alignment starts at the top.
    int y = (alignment_ & Qt::AlignVCenter) ? (height() - total) / 2 : 0;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), lh), int((alignment_ & Qt::AlignHorizontal_Mask)) | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lh;
    }
}

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) textChanged();
    // Theme colours are looked up at paint time, so a repaint is enough.
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

}  // namespace qm

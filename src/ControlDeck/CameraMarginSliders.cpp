/*
 * Shows the camera overlay's margins as slider rows and reports the user's changes. The
 * constructor builds all four rows and the centre note once; sync() then shows the rows that suit
 * the position and writes texts and slider values. A slider's change goes to onChange_ with its
 * edge, and the card stores no margin of its own: the owner must call sync() for the new value to
 * appear as text. Rows are found by edge through their index, so the row table and
 * CameraMarginEdge must keep the same order.
 */
#include "ControlDeck/CameraMarginSliders.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/ElidedLabel.h"
#include "ControlDeck/Kit/SymbolView.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

namespace {

// One row's fixed data. The strings are literals, so the pointers kept in Row::title stay valid
// for the whole run.
struct EdgeRow {
    CameraMarginEdge edge;
    const char* symbol;
    const char* title;
};

// In the order in which the rows stand.
constexpr std::array<EdgeRow, 4> kEdgeRows{{{CameraMarginEdge::top, "arrow.up", "Top"},
                                            {CameraMarginEdge::bottom, "arrow.down", "Bottom"},
                                            {CameraMarginEdge::left, "arrow.left", "Left"},
                                            {CameraMarginEdge::right, "arrow.right", "Right"}}};

double marginOf(const CameraOverlayConfiguration& c, CameraMarginEdge edge) {
    switch (edge) {
        case CameraMarginEdge::top: return c.marginTop;
        case CameraMarginEdge::bottom: return c.marginBottom;
        case CameraMarginEdge::left: return c.marginLeft;
        case CameraMarginEdge::right: return c.marginRight;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

}  // namespace

CameraMarginSliders::CameraMarginSliders(OnChange onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    for (std::size_t i = 0; i < kEdgeRows.size(); ++i) {
        const EdgeRow& edge = kEdgeRows[i];
        Row& row = rows_[i];
        row.title = edge.title;
        row.widget = new QWidget(this);
        auto* line = new QHBoxLayout(row.widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* symbol = new SymbolView(edge.symbol, 10, ThemeColor::secondary, row.widget);
        symbol->setFixedWidth(16);
        line->addWidget(symbol, 0, Qt::AlignVCenter);
        auto* title = new ElidedLabel(1, row.widget);
        title->setTextStyle(Theme::font(TextStyle::caption2, QFont::DemiBold), ThemeColor::secondary);
        title->setText(QString::fromUtf8(edge.title));
        // Fixed widths here, for the symbol and for the value make the sliders start and end at
        // the same place in every row, also when a text grows from "5px" to "120px".
        title->setFixedWidth(44);
        line->addWidget(title, 0, Qt::AlignVCenter);
        row.slider = new QSlider(Qt::Horizontal, row.widget);
        row.slider->setRange(0, 120);
        row.slider->setSingleStep(1);
        row.slider->setFixedHeight(Theme::kSmallControlHeight);
        line->addWidget(row.slider, 1);
        row.value = new ElidedLabel(1, row.widget);
        QFont mono = Theme::font(TextStyle::caption2);
        mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
        mono.setStyleHint(QFont::Monospace);
        row.value->setTextStyle(mono, ThemeColor::secondary);
        row.value->setAlignment(Qt::AlignRight);
        row.value->setFixedWidth(36);
        line->addWidget(row.value, 0, Qt::AlignVCenter);
        layout->addWidget(row.widget);
        // Copied so that the lambda holds the edge itself and not a reference into the loop.
        const CameraMarginEdge which = edge.edge;
        connect(row.slider, &QSlider::valueChanged, this, [this, which](int value) {
            if (onChange_) onChange_(which, value);
        });
    }
    centerNote_ = new ElidedLabel(0, this);
    centerNote_->setTextStyle(Theme::font(TextStyle::caption2), ThemeColor::secondary);
    centerNote_->setAlignment(Qt::AlignHCenter);
    centerNote_->setText(QStringLiteral("Center position has no margins"));
    centerNote_->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(centerNote_);
}

void CameraMarginSliders::sync(const CameraOverlayConfiguration& configuration) {
    const auto edges = cameraMarginEdges(configuration.position);
    for (std::size_t i = 0; i < kEdgeRows.size(); ++i) {
        Row& row = rows_[i];
        const CameraMarginEdge edge = kEdgeRows[i].edge;
        // Rows that do not apply are hidden, not removed, so their widgets and values are ready
        // when the position changes back.
        const bool shown = std::find(edges.begin(), edges.end(), edge) != edges.end();
        row.widget->setVisible(shown);
        const double margin = marginOf(configuration, edge);
        row.value->setText(QString::fromStdString(cameraMarginText(margin)));
        // A slider held by the user is left alone so that it does not jump under the pointer,
        // though its text still follows the margin. A margin that is not finite has no slider
        // place, and converting it to int would be undefined, so the slider stays where it was.
        if (!row.slider->isSliderDown() && std::isfinite(margin)) {
            // Without the block, setValue would emit valueChanged and send the cut value back as a
            // user's change. A stored margin of 150.7 reads "150px" and puts the slider at 120;
            // the margin itself must remain 150.7.
            QSignalBlocker block(row.slider);
            row.slider->setValue(static_cast<int>(std::clamp(std::trunc(margin), 0.0, 120.0)));
        }
    }
    // The centre is the position for which cameraMarginEdges gives no edge, so the note stands
    // exactly when all rows are hidden.
    centerNote_->setVisible(configuration.position == CameraPosition::center);
}

QStringList CameraMarginSliders::shownRowTitles() const {
    QStringList titles;
    for (const Row& row : rows_) {
        // isHidden looks at the row's own flag. isVisible would also be false whenever the popover
        // is not on screen.
        if (!row.widget->isHidden()) titles << QString::fromUtf8(row.title);
    }
    return titles;
}

QString CameraMarginSliders::valueText(CameraMarginEdge edge) const {
    // The enumerator serves as the index: CameraMarginEdge::left is 2, and the third row is
    // "Left".
    return rows_[static_cast<std::size_t>(edge)].value->text();
}

QSlider* CameraMarginSliders::slider(CameraMarginEdge edge) const {
    return rows_[static_cast<std::size_t>(edge)].slider;
}

bool CameraMarginSliders::showsCenterNote() const { return !centerNote_->isHidden(); }

void CameraMarginSliders::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CardPainter::paint(painter, rect(), 12, Theme::color(ThemeColor::primary, this, 0.04),
                       Theme::color(ThemeColor::primary, this, 0.08));
}

}  // namespace qm

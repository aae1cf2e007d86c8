#pragma once

#include <QPainter>
#include <QWidget>

#include "ControlDeck/Kit/CardPainter.h"
#include "ControlDeck/Kit/Theme.h"

namespace qm {

// A rounded card of the camera popover: fill and outline in theme colours at their opacities, drawn
// behind the card's own layout.
class CameraCard : public QWidget {
  public:
    struct Look {
        ThemeColor fill;
        double fillOpacity;
        ThemeColor stroke;
        double strokeOpacity;
        qreal radius;
    };

    CameraCard(Look look, QWidget* parent = nullptr) : QWidget(parent), look_(look) {}
    void setLook(Look look) {
        look_ = look;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        CardPainter::paint(painter, rect(), look_.radius, Theme::color(look_.fill, this, look_.fillOpacity),
                           Theme::color(look_.stroke, this, look_.strokeOpacity));
    }

  private:
    Look look_;
};

}  // namespace qm

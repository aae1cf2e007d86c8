#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <string>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

enum class CompactTileProminence { subtle, filled };

// What one deck tile shows.
struct CompactTileState {
    std::string symbolName;
    std::string title;
    std::string subtitle;
    ThemeColor tint = ThemeColor::blue;
    CompactTileProminence prominence = CompactTileProminence::subtle;
    bool isEnabled = true;
    std::optional<std::string> accessorySymbolName;

    bool operator==(const CompactTileState&) const = default;
};

// A deck tile: symbol, title and subtitle centred on a rounded body (68 high unless the deck fits
// it smaller), an optional accessory glyph at the top-trailing corner; dimmed to 0.45 and inert while
// disabled. Texts that do not fit one line end in "…". A tap runs the action.
class CompactTileButton : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kHeight = 68;

    CompactTileButton(CompactTileState state, std::function<void()> action, QWidget* parent = nullptr);

    // Repaints only when something changed.
    void setState(const CompactTileState& state);
    const CompactTileState& state() const { return state_; }
    // The opacity the tile is drawn at.
    double drawnOpacity() const { return state_.isEnabled ? 1.0 : 0.45; }
    // The subtitle as drawn at the current width.
    QString displayedSubtitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CompactTileState state_;
    std::function<void()> action_;
};

}  // namespace qm

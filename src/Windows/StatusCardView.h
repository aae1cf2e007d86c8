#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <string>

class QLabel;

namespace qm {

class SymbolView;

// The card shown over the canvas while there is nothing to show: a symbol, a title and a message,
// stacked and centred. The Output window and the preview use it at their own sizes.
class StatusCardView : public QWidget {
    Q_OBJECT
  public:
    struct Style {
        int symbolSize = 38;
        int spacing = 14;
        int padding = 32;
        QFont titleFont;
        QFont messageFont;
        int maximumMessageWidth = 520;  // 0: as wide as the card's parent allows
    };
    StatusCardView(const Style& style, QWidget* parent = nullptr);

    struct Content {
        std::string symbolName;
        QColor symbolColor;
        std::string title;
        QColor titleColor;
        std::string message;
        QColor messageColor;
        bool operator==(const Content&) const = default;
    };
    void setContent(const Content& content);
    const Content& content() const { return content_; }
    // Centres the card in its parent at the size its content needs there.
    void place();

  private:
    Style style_;
    Content content_;
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* message_;
};

}  // namespace qm

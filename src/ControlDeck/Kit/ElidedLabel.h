#pragma once

// A label that wraps at word boundaries onto at most maxLines lines (0: no limit) and ends the last
// line with "…" when the text does not fit; cuts fall between user-perceived characters, so a
// combining mark or an emoji sequence is never split. Height follows the width (height-for-width),
// so it works inside fixed-width popovers.
//
// Use:
//   auto* title = new ElidedLabel(1, this);
//   title->setTextStyle(Theme::font(TextStyle::caption, QFont::DemiBold), ThemeColor::primary);
//   title->setText(QStringLiteral("Preview"));     // repaints only when the text changed
// setColor() overrides the theme colour (a tint); setOpacity() scales whichever is in use.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>

#include "ControlDeck/Kit/Theme.h"

namespace qm {

class ElidedLabel : public QWidget {
    Q_OBJECT

  public:
    explicit ElidedLabel(int maxLines = 1, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setMaxLines(int maxLines);
    int maxLines() const { return maxLines_; }
    void setTextStyle(const QFont& font, ThemeColor color);
    void setThemeColor(ThemeColor color);
    void setColor(const QColor& color);
    void setOpacity(double opacity);
    void setAlignment(Qt::Alignment alignment);

    // The lines as drawn at this width, the last one elided when cut.
    QStringList displayedLines(int width) const;
    bool isElided(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The longest grapheme-safe prefix of text that fits width together with "…", followed by "…".
    static QString elided(const QString& text, const QFont& font, qreal width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void textChanged();

    QString text_;
    int maxLines_;
    ThemeColor themeColor_ = ThemeColor::primary;
    std::optional<QColor> color_;
    double opacity_ = 1.0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    // Heights of the last few widths asked for (width -1: empty), until the text or font changes.
    mutable std::array<std::pair<int, int>, 4> heightCache_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    mutable std::size_t nextCacheSlot_ = 0;
};

}  // namespace qm

#pragma once

#include <QWidget>
#include <string>

namespace qm {

class ElidedLabel;
class SymbolView;

// "No Shareable Sources" / "No Matching Sources": a symbol, a title and a description centred in all
// the space the list would take.
class SourceListEmptyView : public QWidget {
    Q_OBJECT

  public:
    explicit SourceListEmptyView(QWidget* parent = nullptr);

    void setContent(const std::string& title, const std::string& symbol, const std::string& description);
    QString title() const;
    QString description() const;
    const std::string& symbol() const;

  private:
    SymbolView* glyph_;
    ElidedLabel* title_;
    ElidedLabel* description_;
};

}  // namespace qm

#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

namespace qm {

class CoalescedSync;
class ElidedLabel;
class MainViewModel;

// "Current Session": eight label and value rows and four sentences on the current choices. Read-only.
class SimpleInformationPopover : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::array<const char*, 8> kRowLabels{"Output", "Mode",       "Display", "Frame",
                                                           "Canvas", "Discovered", "Rules",   "Stream"};

    explicit SimpleInformationPopover(std::shared_ptr<MainViewModel> viewModel, QWidget* parent = nullptr);

    // The values of the rows and the sentences as the view model gives them now.
    static std::array<std::string, 8> rowValues(const MainViewModel& viewModel);
    static std::array<std::string, 4> explanations(const MainViewModel& viewModel);

    // The sync, now (the benchmark times it).
    void syncNow();
    ElidedLabel* valueLabel(std::size_t row) const { return values_[row]; }
    ElidedLabel* explanationLabel(std::size_t index) const { return sentences_[index]; }

  private:
    void sync();

    std::shared_ptr<MainViewModel> viewModel_;
    std::array<ElidedLabel*, 8> values_{};
    std::array<ElidedLabel*, 4> sentences_{};
    CoalescedSync* sync_;
};

}  // namespace qm

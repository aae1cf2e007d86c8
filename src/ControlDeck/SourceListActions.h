#pragma once

#include <string>

#include "Model/ShareableApp.h"
#include "Model/ShareableWindow.h"

namespace qm {

class MainViewModel;

// What the source list's controls do to the session; the widgets only call these.
class SourceListActions {
  public:
    explicit SourceListActions(MainViewModel& model) : model_(&model) {}

    // Lists the application as a whole, or unlists it with all its windows. A partly listed
    // application is not listed, so checking it lists it whole.
    void toggleApp(const ShareableApp& app);
    void toggleWindow(const ShareableWindow& window, const ShareableApp& app);
    // Empties the rules of the current mode only and forgets the active preset; nothing without rules.
    void resetAllSources();
    void setSearchQuery(std::string query);
    // The prompt's two buttons. The request does not wait: its answer arrives as the permission state.
    void requestPermission();
    void openSystemSettings();

  private:
    MainViewModel* model_;
};

}  // namespace qm

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Model/AppIdentity.h"
#include "Model/Collator.h"
#include "Model/ShareableWindow.h"
#include "Platform/ShareableContent.h"

namespace qm {

// An application with the windows that can be shared, as the source list shows it.
struct ShareableApp {
    AppIdentity identity;
    std::int32_t processID = 0;
    std::string applicationName;                  // the first window's owner's, as reported
    std::optional<std::string> bundleIdentifier;  // as reported; present whenever the owner is known
    std::vector<ShareableWindow> windows;         // in window order, never empty

    std::string id() const { return identity.id(); }

    // The entry for a group of service windows, or none when the identity names no real
    // application or no window is worth listing. The collator orders the windows by title.
    static std::optional<ShareableApp> make(const AppIdentity& identity, const std::vector<CaptureWindowRef>& windows,
                                            const Collator& collator);

    bool operator==(const ShareableApp& other) const;
};

}  // namespace qm

template <>
struct std::hash<qm::ShareableApp> {
    std::size_t operator()(const qm::ShareableApp& app) const;
};

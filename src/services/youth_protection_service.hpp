#pragma once

#include <memory>

#include "async/task.hpp"
#include "services/preferences_store.hpp"

namespace th {

/// Registered at start-up for the whole run; it only holds the preferences store and sets no limits.
class YouthProtectionService {
public:
    /// Obtains the preferences store; storage failures reach the caller.
    async::Task<void> init();
    std::shared_ptr<PreferencesStore> preferences() const { return m_preferences; }

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};

}  // namespace th

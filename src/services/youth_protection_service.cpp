/*
 * Fetches the preferences store on init and keeps it for preferences().
 */
#include "services/youth_protection_service.hpp"

namespace th {

async::Task<void> YouthProtectionService::init() {
    m_preferences = PreferencesStore::obtain();
    co_return;
}

}  // namespace th

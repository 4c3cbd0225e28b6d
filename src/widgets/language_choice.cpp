/*
 * Saves the chosen language tag under "app_locale" and returns whether that worked; on failure it
 * shows a three-second warning toast over the context widget.
 */
#include "widgets/language_choice.hpp"

#include <exception>
#include <string>

#include "app/qt_text.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "services/preferences_store.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

bool storeLanguageChoice(AppLocale locale, QWidget* context) {
    bool stored = false;
    try {
        // An exception from the store leaves stored false, so it leads to the same toast instead
        // of reaching the caller.
        stored = PreferencesStore::obtain()->setString("app_locale", std::string(languageTag(locale)));
    } catch (const std::exception& e) {
        logger().w(std::string("语言设置保存失败: ") + e.what());
    }
    // With no context widget the failure is only returned, and logged if it threw.
    if (!stored && context)
        QuickMessageOverlay::show(context, qs(t().common.languageNotSaved),
                                  {.icon = "warning", .backgroundColor = QColor::fromRgba(0xDDFF9800),
                                   .durationMs = 3000});
    return stored;
}

}  // namespace th

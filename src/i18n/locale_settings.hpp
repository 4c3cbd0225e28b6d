#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/app_locale.hpp"
#include "i18n/translations.hpp"

namespace th {

/// The language tag of a locale: "zh-CN", "en", "ja" or "zh-TW".
std::string_view languageTag(AppLocale locale);
/// The locale whose tag equals `tag` exactly (letter case included); none for any other text.
std::optional<AppLocale> localeFromTag(std::string_view tag);

/// The process-wide current locale. It starts as zhCn and changes only through setLocale;
/// every label and name chooser reads it at each call, so a switch shows at the next call.
class LocaleSettings {
public:
    using Listener = std::function<void(AppLocale)>;

    /// The current locale.
    static AppLocale currentLocale();
    /// Makes `locale` current, tells every listener (also when it was current already) and returns it;
    /// stores nothing (callers keep the preference).
    static AppLocale setLocale(AppLocale locale);
    /// The catalogue root of the current locale.
    static const Translations& currentTranslations();

    /// Registers a view layer that rebuilds on a switch; returns its id.
    static int addListener(Listener listener);
    static void removeListener(int id);
};

/// The catalogue root of the current locale (short form for the point of use).
inline const Translations& t() { return LocaleSettings::currentTranslations(); }

}  // namespace th

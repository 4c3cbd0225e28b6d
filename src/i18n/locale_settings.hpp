#pragma once

#include "i18n/app_locale.hpp"
#include "i18n/translations.hpp"

namespace th {

/// The process-wide current locale. It starts as zhCn and changes only through setLocale;
/// every label and name chooser reads it at each call, so a switch shows at the next call.
class LocaleSettings {
public:
    /// The current locale.
    static AppLocale currentLocale();
    /// Makes `locale` current and returns it; stores nothing (callers keep the preference).
    static AppLocale setLocale(AppLocale locale);
    /// The catalogue root of the current locale.
    static const Translations& currentTranslations();
};

}  // namespace th

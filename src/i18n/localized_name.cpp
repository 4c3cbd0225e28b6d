/*
 * Chooses which stored spelling of a name to show for the current locale, treating an empty
 * optional text like an absent one.
 */
#include "i18n/localized_name.hpp"

#include "i18n/locale_settings.hpp"

namespace th {

namespace {

bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

std::string localizedName(const std::string& name, const std::optional<std::string>& nameTrad,
                          const std::optional<std::string>& nameJa) {
    switch (LocaleSettings::currentLocale()) {
        case AppLocale::zhCn: return name;
        // With no usable nameJa, Japanese falls through to the nameTrad-then-name rule below.
        case AppLocale::ja:
            if (present(nameJa)) return *nameJa;
            [[fallthrough]];
        case AppLocale::zhTw:
        case AppLocale::en: return present(nameTrad) ? *nameTrad : name;
    }
    return name;
}

}  // namespace th

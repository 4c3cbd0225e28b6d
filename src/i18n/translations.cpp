#include "i18n/translations.hpp"

#include <array>

namespace th {

namespace {

Translations build(AppLocale locale) {
    return Translations{
        .locale = locale,
        .enums = buildEnumsTranslations(locale),
    };
}

}  // namespace

const Translations& translationsFor(AppLocale locale) {
    static const std::array<Translations, 4> roots{
        build(AppLocale::zhCn),
        build(AppLocale::en),
        build(AppLocale::ja),
        build(AppLocale::zhTw),
    };
    return roots[static_cast<std::size_t>(locale)];
}

}  // namespace th

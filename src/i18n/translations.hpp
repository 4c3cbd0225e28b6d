#pragma once

#include "i18n/app_locale.hpp"
#include "i18n/enums_translations.hpp"

namespace th {

/// The catalogue root of one locale: one member per section. Texts are fixed literals chosen
/// by locale; each section's file builds its four locales from the zh-CN one.
struct Translations {
    AppLocale locale = AppLocale::zhCn;
    EnumsTranslations enums;
};

/// The root of a locale, built once per process and kept for its whole life.
const Translations& translationsFor(AppLocale locale);

}  // namespace th

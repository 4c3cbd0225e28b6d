#include "i18n/locale_settings.hpp"

namespace th {

namespace {

// Everything runs on the one event-loop thread, so a plain value suffices.
AppLocale g_currentLocale = AppLocale::zhCn;

}  // namespace

AppLocale LocaleSettings::currentLocale() { return g_currentLocale; }

AppLocale LocaleSettings::setLocale(AppLocale locale) {
    g_currentLocale = locale;
    return locale;
}

const Translations& LocaleSettings::currentTranslations() { return translationsFor(g_currentLocale); }

}  // namespace th

#pragma once

#include "i18n/locale_settings.hpp"

namespace th::test {

/// Sets the current locale for one scope and puts the previous one back, so tests cannot leak a locale.
class ScopedLocale {
public:
    explicit ScopedLocale(AppLocale locale) : m_previous(LocaleSettings::currentLocale()) {
        LocaleSettings::setLocale(locale);
    }
    ~ScopedLocale() { LocaleSettings::setLocale(m_previous); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    AppLocale m_previous;
};

}  // namespace th::test

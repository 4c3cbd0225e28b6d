#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "i18n/app_locale.hpp"
#include "i18n/locale_settings.hpp"

namespace th {

/// One of four texts by locale; a locale other than the Chinese and Japanese ones reads English.
template <class T>
T pickForLocale(AppLocale locale, T zhCn, T zhTw, T ja, T en) {
    switch (locale) {
        case AppLocale::zhCn: return zhCn;
        case AppLocale::zhTw: return zhTw;
        case AppLocale::ja: return ja;
        default: return en;
    }
}

/// One of four texts by the current locale.
inline std::string byLocale(std::string zhCn, std::string zhTw, std::string ja, std::string en) {
    return pickForLocale(LocaleSettings::currentLocale(), std::move(zhCn), std::move(zhTw), std::move(ja),
                         std::move(en));
}

/// A text that a dialog makes again whenever the language changes; a fixed text stays as given.
class LiveText {
public:
    LiveText() = default;
    LiveText(std::string fixed) : m_make([s = std::move(fixed)] { return s; }) {}
    LiveText(const char* fixed) : LiveText(std::string(fixed)) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<std::string, F&>>>
    LiveText(F make) : m_make(std::move(make)) {}

    std::string operator()() const { return m_make ? m_make() : std::string(); }

private:
    std::function<std::string()> m_make;
};

/// The name shown for a faction that has no record (any more), in the given locale.
inline std::string_view unknownFactionName(AppLocale locale = LocaleSettings::currentLocale()) {
    return pickForLocale<std::string_view>(locale, "未知势力", "未知勢力", "不明勢力", "Unknown faction");
}

}  // namespace th

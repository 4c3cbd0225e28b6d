/*
 * Holds the current locale and the listeners told of a change, as file-level state shared by the
 * static members of LocaleSettings. It also maps locales to and from language tags. setLocale
 * stores the new locale before calling any listener, so a listener that reads currentLocale or
 * currentTranslations already sees the new one.
 */
#include "i18n/locale_settings.hpp"

#include <array>
#include <map>
#include <vector>

namespace th {

namespace {

// Everything runs on the one event-loop thread, so plain values suffice.
AppLocale g_currentLocale = AppLocale::zhCn;

// The map is keyed by ids that only increase, so listeners are called in registration order.
std::map<int, LocaleSettings::Listener>& listeners() {
    static std::map<int, LocaleSettings::Listener> l;
    return l;
}
int g_nextListenerId = 1;

constexpr std::array<std::pair<AppLocale, std::string_view>, 4> kTags{{
    {AppLocale::zhCn, "zh-CN"},
    {AppLocale::en, "en"},
    {AppLocale::ja, "ja"},
    {AppLocale::zhTw, "zh-TW"},
}};

}  // namespace

std::string_view languageTag(AppLocale locale) {
    for (const auto& [l, tag] : kTags)
        if (l == locale) return tag;
    return "zh-CN";
}

std::optional<AppLocale> localeFromTag(std::string_view tag) {
    for (const auto& [l, known] : kTags)
        if (known == tag) return l;
    return std::nullopt;
}

AppLocale LocaleSettings::currentLocale() { return g_currentLocale; }

AppLocale LocaleSettings::setLocale(AppLocale locale) {
    g_currentLocale = locale;
    // A listener may add or remove listeners while it runs: call a snapshot, skipping removed ones.
    std::vector<int> ids;
    for (auto& [id, fn] : listeners()) ids.push_back(id);
    // Listeners added during this loop are not in the snapshot, so they first hear the next
    // switch.
    for (int id : ids) {
        auto it = listeners().find(id);
        if (it == listeners().end()) continue;
        // The function is copied before the call. If the listener removes itself, erasing the
        // entry would otherwise destroy the std::function while it runs.
        auto fn = it->second;
        fn(locale);
    }
    return locale;
}

const Translations& LocaleSettings::currentTranslations() { return translationsFor(g_currentLocale); }

int LocaleSettings::addListener(Listener listener) {
    const int id = g_nextListenerId++;
    listeners().emplace(id, std::move(listener));
    return id;
}

void LocaleSettings::removeListener(int id) { listeners().erase(id); }

}  // namespace th

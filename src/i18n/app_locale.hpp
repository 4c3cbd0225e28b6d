#pragma once

namespace th {

/// The four locales of the game, in their fixed order; zhCn is the base locale.
enum class AppLocale {
    zhCn,  ///< simplified Chinese
    en,    ///< English
    ja,    ///< Japanese
    zhTw,  ///< traditional Chinese
};

}  // namespace th

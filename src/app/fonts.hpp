#pragma once

#include <QFont>
#include <QStringList>

#include "i18n/app_locale.hpp"

namespace th {

/// The text fonts of each locale: Noto Sans CJK SC for zh-CN and English, TC for zh-TW, JP for
/// Japanese, each followed by the colour emoji font so the emoji of messages render the same everywhere.
class Fonts {
public:
    /// The families, in fallback order, of a locale.
    static QStringList families(AppLocale locale);
    /// A font of the current locale at a pixel size and weight.
    static QFont ui(int pixelSize, QFont::Weight weight = QFont::Normal);
    /// Makes the current locale's families the application's default font.
    static void applyToApplication();
};

}  // namespace th

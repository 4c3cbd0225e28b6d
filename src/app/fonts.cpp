/*
 * Chooses font families by locale: families maps each locale to a CJK face followed by the emoji
 * font, while ui and applyToApplication both take the current locale from LocaleSettings.
 */
#include "app/fonts.hpp"

#include <QApplication>

#include "i18n/locale_settings.hpp"

namespace th {

QStringList Fonts::families(AppLocale locale) {
    QString cjk;
    switch (locale) {
        case AppLocale::zhTw: cjk = QStringLiteral("Noto Sans CJK TC"); break;
        case AppLocale::ja: cjk = QStringLiteral("Noto Sans CJK JP"); break;
        case AppLocale::zhCn:
        case AppLocale::en: cjk = QStringLiteral("Noto Sans CJK SC"); break;
    }
    return {cjk, QStringLiteral("Noto Color Emoji")};
}

QFont Fonts::ui(int pixelSize, QFont::Weight weight) {
    QFont f;
    f.setFamilies(families(LocaleSettings::currentLocale()));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

void Fonts::applyToApplication() {
    // Without a QApplication (only a QCoreApplication, or none) there is no widget font to set, so
    // it returns untouched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QFont f = QApplication::font();
    f.setFamilies(families(LocaleSettings::currentLocale()));
    QApplication::setFont(f);
}

}  // namespace th

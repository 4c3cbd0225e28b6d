/*
 * Reapplies the locale's fonts, sends a LanguageChange down the root widget's tree and relayouts
 * and repaints every descendant on each locale switch, then emits localeChanged; the listener
 * registered at construction is removed at destruction.
 */
#include "app/translation_provider.hpp"

#include <QCoreApplication>
#include <QEvent>

#include "app/fonts.hpp"
#include "i18n/locale_settings.hpp"

namespace th {

TranslationProvider::TranslationProvider(QWidget* root) : QObject(root), m_root(root) {
    m_listenerId = LocaleSettings::addListener([this](AppLocale) { rebuild(); });
}

TranslationProvider::~TranslationProvider() { LocaleSettings::removeListener(m_listenerId); }

void TranslationProvider::rebuild() {
    Fonts::applyToApplication();
    // Fonts still apply when the root is gone; only the widget refresh and the signal are skipped.
    if (!m_root) return;
    // QWidget passes LanguageChange on to its children itself.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(m_root, &change);
    m_root->updateGeometry();
    m_root->update();
    for (QWidget* w : m_root->findChildren<QWidget*>()) {
        w->updateGeometry();
        w->update();
    }
    emit localeChanged();
}

}  // namespace th

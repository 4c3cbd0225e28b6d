#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace th {

/// The view layer's side of a locale switch: it applies the locale's fonts and sends every widget under
/// its root a LanguageChange (widgets re-read their texts in changeEvent) and a repaint, so every
/// visible text follows at once.
class TranslationProvider : public QObject {
    Q_OBJECT
public:
    explicit TranslationProvider(QWidget* root);
    ~TranslationProvider() override;

    /// Re-renders the tree under the root in the current locale.
    void rebuild();

signals:
    void localeChanged();

private:
    QPointer<QWidget> m_root;
    int m_listenerId = 0;
};

}  // namespace th

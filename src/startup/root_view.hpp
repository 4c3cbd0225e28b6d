#pragma once

#include <QWidget>

#include <functional>

namespace th {

class CustomTitleBar;
class Navigator;
class TranslationProvider;
class WindowControl;

/// The root view of the window: the title bar on top, the navigator under it holding every screen,
/// dialog and toast, on the page background. It follows locale switches at once.
class RootView : public QWidget {
    Q_OBJECT
public:
    /// `firstScreen` builds the first and lowest route.
    RootView(WindowControl* windowControl, std::function<QWidget*()> firstScreen, QWidget* parent = nullptr);

    CustomTitleBar* titleBar() const { return m_titleBar; }
    Navigator* navigator() const { return m_navigator; }
    TranslationProvider* translationProvider() const { return m_provider; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CustomTitleBar* m_titleBar;
    Navigator* m_navigator;
    TranslationProvider* m_provider;
};

}  // namespace th

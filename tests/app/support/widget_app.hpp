#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_platform.hpp"
#include "app/frame_clock.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "async/manual_loop.hpp"
#include "host/platform/qt_screen_info.hpp"
#include "host/platform/qt_window_control.hpp"
#include "i18n/locale_settings.hpp"
#include "support/qt_app.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th::test {

/// The one QApplication of a widget test executable, with the icon font loaded.
inline void ensureWidgetApp() {
    if (ensureQtApp<QApplication>("widget_tests")) Icons::ensureLoaded();
}

/// The four locales with the tags that name their screenshots.
inline const std::vector<std::pair<AppLocale, const char*>>& fourLocales() {
    static const std::vector<std::pair<AppLocale, const char*>> locales = {
        {AppLocale::zhCn, "zh-CN"}, {AppLocale::zhTw, "zh-TW"}, {AppLocale::ja, "ja"}, {AppLocale::en, "en"}};
    return locales;
}

/// Writes a picture of `widget` to <build>/screenshots/<name>_<w>x<h>.png for review (`name` may start with an
/// area folder, "area/name"); returns the image.
inline QImage saveScreenshot(QWidget* widget, const std::string& name) {
    const QImage image = widget->grab().toImage();
    const std::filesystem::path dir = TH_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const auto file = dir / (name + "_" + std::to_string(widget->width()) + "x" + std::to_string(widget->height()) +
                             ".png");
    std::filesystem::create_directories(file.parent_path());  // a name may hold an area folder
    image.save(QString::fromStdString(file.string()));
    return image;
}

/// A top-level frameless window with the host's real window control and screen information, on a
/// manual loop whose virtual time the test advances (animations, toasts and timers follow it).
class WindowHarness {
public:
    WindowHarness() {
        ensureWidgetApp();
        FrameClock::instance().reset();
        QuickMessageOverlay::clear();
        loop = std::make_unique<async::ManualLoop>();
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window->resize(1280, 800);
        windowControl = std::make_unique<QtWindowControl>(window.get());
        AppPlatform::install(windowControl.get(), &screens, nullptr);
    }
    ~WindowHarness() {
        QuickMessageOverlay::clear();
        FrameClock::instance().reset();
        window.reset();
        // Closing the window answers the dialogs still open with none; the code awaiting them resumes
        // on the loop, and only by running to its end does it free its coroutine frame.
        finishPendingWork();
        windowControl.reset();
        AppPlatform::install(nullptr, nullptr, nullptr);
        LocaleSettings::setLocale(AppLocale::zhCn);
    }

    /// Moves virtual time on and lets Qt deliver what it queued (deferred deletes, repaints).
    void advance(int64_t ms) {
        loop->advance(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void settle() { advance(0); }

    /// The locale's fonts on the window, as the program applies them (until the provider goes).
    std::unique_ptr<TranslationProvider> localeFonts() {
        auto fonts = std::make_unique<TranslationProvider>(window.get());
        fonts->rebuild();
        return fonts;
    }

    /// A navigator over the whole window, the window shown, and `first` its first route (pushed without a
    /// fade, settled).
    Navigator* openNavigator(QWidget* first) {
        auto* nav = new Navigator(window.get());
        nav->resize(window->size());
        window->show();
        async::detach(nav->push(first, RouteOptions{.fade = false}));
        settle();
        return nav;
    }

    /// Runs what is due on the loop now, and Qt's deferred deletes, a few rounds over (one may bring the next).
    void finishPendingWork() {
        for (int i = 0; i < 3; ++i) {
            loop->runUntilIdle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<async::ManualLoop> loop;
    std::unique_ptr<QWidget> window;
    QtScreenInfo screens;
    std::unique_ptr<QtWindowControl> windowControl;
};

}  // namespace th::test

#include "startup/app_entry.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include "app/app_platform.hpp"
#include "app/fonts.hpp"
#include "app/frame_clock.hpp"
#include "app/icons.hpp"
#include "app/platform/screen_info.hpp"
#include "app/platform/window_control.hpp"
#include "async/background.hpp"
#include "startup/root_view.hpp"
#include "events/service_registry.hpp"
#include "game/qt_event_loop.hpp"
#include "i18n/locale_settings.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "screens/first_screen.hpp"
#include "services/preferences_store.hpp"
#include "services/youth_protection_service.hpp"
#include "utils/app_logger.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

struct Running {
    std::unique_ptr<QtEventLoop> loop;
    QPointer<RootView> root;
    async::Task<void> youthInit;
    std::shared_ptr<GameDialogs> dialogs;  ///< the service start() installed, taken back by shutdown()
};

Running& running() {
    static Running r;
    return r;
}

std::optional<std::string> checkAssetPack(const std::filesystem::path& dataDir) {
    std::error_code ec;
    if (dataDir.empty() || !std::filesystem::is_directory(dataDir, ec))
        return "The game data folder is missing: " + dataDir.string();
    for (const char* rel : AppEntry::requiredPackFiles) {
        const auto file = dataDir / rel;
        std::ifstream in(file);
        if (!in) return "The asset pack is incomplete: cannot read " + file.string();
    }
    return std::nullopt;
}

}  // namespace

const char* const AppEntry::requiredPackFiles[4] = {
    "assets/packs/veltrim/pack_v1/data/cities.json",
    "assets/packs/veltrim/pack_v1/data/officers.json",
    "assets/packs/veltrim/pack_v1/data/roads.json",
    "assets/packs/veltrim/pack_v1/data/scenarios.json",
};

QRect AppEntry::displayArea(const ScreenInfo& screens) {
    const QPoint cursor = screens.cursorPosition();
    DisplayInfo display = screens.primaryDisplay();
    for (const DisplayInfo& d : screens.displays()) {
        if (d.frame.contains(cursor)) {
            display = d;
            break;
        }
    }
    return display.visible.isEmpty() ? display.frame : display.visible;
}

QRect AppEntry::fittedFrame(const QRect& area, QSize wanted) {
    // Shrunk to the area so that the title bar can never land above or beside it.
    const QSize size = area.isEmpty() ? wanted : wanted.boundedTo(area.size());
    return {area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
}

QPoint AppEntry::centredPosition(const ScreenInfo& screens, QSize size) {
    return fittedFrame(displayArea(screens), size).topLeft();
}

void AppEntry::prepareWindow(WindowControl& window, const ScreenInfo* screens) {
    window.readyToShow();
    window.setTitleBarHidden(true);
    if (window.isFullScreen()) window.setFullScreen(false);
    if (window.isMaximized()) window.unmaximize();
    if (window.isOutOfSight()) window.restore();
    const QSize wanted(1280, 800);
    QSize minimum(800, 600);
    if (screens) {
        const QRect area = displayArea(*screens);
        const QRect frame = fittedFrame(area, wanted);
        window.setSize(frame.size());
        window.setPosition(frame.topLeft());
        // Only a screen smaller than the minimum may hold a smaller window.
        if (!area.isEmpty()) minimum = minimum.boundedTo(area.size());
    } else {
        window.setSize(wanted);
    }
    window.setMinimumSize(minimum, 1.0);
    window.setBackgroundColor(0x00000000);
    window.setTitle(QStringLiteral("Tarnhollow"));
    // Showing is started and not awaited: it interleaves with the rest of the start-up.
    WindowControl* w = &window;
    async::post([w] {
        w->show();
        w->focus();
        w->setFullScreen(false);
    });
}

void AppEntry::restoreLocale() {
    const auto stored = PreferencesStore::obtain()->getString("app_locale");
    if (!stored) return;
    // The comparison is exact: "zh-tw" or "EN" select zh-CN; the stored value stays as it is.
    LocaleSettings::setLocale(localeFromTag(*stored).value_or(AppLocale::zhCn));
}

std::optional<std::string> AppEntry::start(const HostServices& services) {
    if (running().root) return "The game is already running";
    if (auto problem = checkAssetPack(services.dataDir)) return problem;

    AppPlatform::install(services.windowControl, services.screenInfo, services.audioPlayback);
    AppPlatform::setDataDir(services.dataDir);
    AppPlatform::setProductVersion(services.productVersion);
    // Before the first use of the preferences store: its folder carries the host's names.
    setPreferencesFolderNames(services.companyName, services.productName);
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(services.dataDir));
    if (!async::EventLoop::current()) running().loop = std::make_unique<QtEventLoop>();

    Icons::ensureLoaded(QString::fromStdString(services.dataDir));
    if (services.windowControl) prepareWindow(*services.windowControl, services.screenInfo);
    if (!logger().isInitialized()) logger().init();
    restoreLocale();
    Fonts::applyToApplication();
    // A test may have installed its own dialogs first.
    if (!GameDialogs::instance()) {
        running().dialogs = std::make_shared<AppGameDialogs>();
        GameDialogs::install(running().dialogs);
    }

    auto youth = std::make_shared<YouthProtectionService>();
    running().youthInit = youth->init();
    running().youthInit.onDone([youth] {
        if (running().youthInit.error()) return;
        if (!serviceRegistry().isRegistered<YouthProtectionService>()) serviceRegistry().registerSingleton(youth);
    });

    if (services.window) {
        auto* root = new RootView(services.windowControl, [] { return makeFirstScreen(); }, services.window);
        auto* layout = services.window->layout();
        if (!layout) {
            layout = new QVBoxLayout(services.window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(root);
        running().root = root;
    }
    return std::nullopt;
}

void AppEntry::shutdown(std::chrono::milliseconds saveWait) {
    // Whichever way the program ends, a save the player started is made durable or fails (and says so
    // through its own steps) first; a hung disk holds the end only this long.
    if (!async::background::finishBeforeExit(saveWait))
        logger().w("退出时存档仍未写完，已等待 " + std::to_string(saveWait.count()) + " 毫秒，不再等待");
    auto* loop = async::EventLoop::current();
    if (loop && async::background::busy(*loop)) loop->runFinishedWork();
    QuickMessageOverlay::clear();
    if (running().root) delete running().root.data();
    running().root = nullptr;
    FrameClock::instance().reset();
    running().youthInit = {};
    // Only our own: a service someone else installed (a test's) stays theirs.
    if (running().dialogs && GameDialogs::instance() == running().dialogs.get()) GameDialogs::install(nullptr);
    running().dialogs.reset();
    running().loop.reset();
}

RootView* AppEntry::rootView() { return running().root; }

}  // namespace th

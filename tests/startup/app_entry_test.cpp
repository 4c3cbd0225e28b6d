// Start-up: window preparation, centring, the saved language, the guarded start and the real program.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "startup/app_entry.hpp"
#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "app/platform/screen_info.hpp"
#include "startup/root_view.hpp"
#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "services/preferences_store.hpp"
#include "services/youth_protection_service.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

struct FakeScreens : ScreenInfo {
    std::vector<DisplayInfo> list;
    QPoint cursor;
    std::vector<DisplayInfo> displays() const override { return list; }
    DisplayInfo primaryDisplay() const override { return list.front(); }
    QPoint cursorPosition() const override { return cursor; }
};

fs::path tempDir(const std::string& name) {
    auto dir = fs::temp_directory_path() / ("th_app_entry_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(AppEntryTest, CentresOnTheDisplayUnderThePointer) {
    FakeScreens screens;
    screens.list = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
                    {QRect(1920, 0, 2560, 1440), QRect()}};
    struct Case {
        QPoint cursor;
        QPoint expected;
    };
    const Case cases[] = {
        {QPoint(100, 100), QPoint(320, 120)},     // visible area of the first display
        {QPoint(2000, 50), QPoint(2560, 320)},    // no visible area reported: the whole display
        {QPoint(-500, -500), QPoint(320, 120)},   // on no display: the primary one
    };
    for (const auto& c : cases) {
        screens.cursor = c.cursor;
        EXPECT_EQ(AppEntry::centredPosition(screens, QSize(1280, 800)), c.expected);
    }
}

TEST(AppEntryTest, AWindowTallerOrWiderThanTheDisplayShrinksToItsAreaAndKeepsItsTitleBarOnIt) {
    struct Case {
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1366, 768), QRect(43, 0, 1280, 768)},          // the bar used to land at y = -16
        {QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720)},           // used to be wholly off the top
        {QRect(0, 27, 1366, 741), QRect(43, 27, 1280, 741)},        // a panel on top: below it
        {QRect(1920, 0, 1024, 768), QRect(1920, 0, 1024, 768)},     // narrower too, on a second display
        {QRect(0, 0, 640, 480), QRect(0, 0, 640, 480)},             // smaller than the 800 x 600 minimum
        {QRect(0, 0, 1920, 1080), QRect(320, 140, 1280, 800)},      // room enough: only centred
    };
    for (const auto& c : cases) {
        const QRect frame = AppEntry::fittedFrame(c.area, QSize(1280, 800));
        EXPECT_EQ(frame, c.expected) << c.area.width() << "x" << c.area.height();
        EXPECT_TRUE(c.area.contains(frame)) << "inside the area, title bar included";
    }
}

TEST(AppEntryTest, OnAShortDisplayTheWindowFitsWithTheMinimumKeptUnlessTheDisplayIsSmaller) {
    struct Case {
        QRect visible;
        QRect frame;
        QSize minimum;
    };
    const Case cases[] = {
        {QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), QSize(800, 600)},
        {QRect(0, 0, 700, 500), QRect(0, 0, 700, 500), QSize(700, 500)},
    };
    for (const auto& c : cases) {
        test::WindowHarness h;
        FakeScreens screens;
        screens.list = {{c.visible, c.visible}};
        AppEntry::prepareWindow(*h.windowControl, &screens);
        h.settle();
        EXPECT_EQ(h.window->geometry(), c.frame);
        EXPECT_EQ(h.window->minimumSize(), c.minimum);
    }
}

TEST(AppEntryTest, RestoresTheSavedLanguageByExactTag) {
    const auto dir = tempDir("prefs");
    auto store = std::make_shared<JsonFilePreferencesStore>(dir / "prefs.json");
    PreferencesStore::install(store);
    struct Case {
        std::optional<std::string> stored;
        AppLocale expected;
    };
    const Case cases[] = {{std::nullopt, AppLocale::zhCn}, {"ja", AppLocale::ja},   {"zh-TW", AppLocale::zhTw},
                          {"zh-tw", AppLocale::zhCn},       {"EN", AppLocale::zhCn}, {"", AppLocale::zhCn},
                          {"en", AppLocale::en}};
    for (const auto& c : cases) {
        LocaleSettings::setLocale(AppLocale::zhCn);
        if (c.stored)
            store->setString("app_locale", *c.stored);
        else
            store->remove("app_locale");
        AppEntry::restoreLocale();
        EXPECT_EQ(LocaleSettings::currentLocale(), c.expected) << c.stored.value_or("<none>");
    }
    EXPECT_EQ(store->getString("app_locale"), "en");
    LocaleSettings::setLocale(AppLocale::zhCn);
    PreferencesStore::install(nullptr);
    fs::remove_all(dir);
}

TEST(AppEntryTest, AMaximisedWindowComesUpNormalCentredAndNotSmallerThan800x600) {
    test::WindowHarness h;
    h.window->showMaximized();
    h.settle();
    FakeScreens screens;
    screens.list = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}};
    AppEntry::prepareWindow(*h.windowControl, &screens);
    h.settle();
    EXPECT_FALSE(h.window->isMaximized());
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(h.window->size(), QSize(1280, 800));
    EXPECT_EQ(h.window->pos(), QPoint(320, 140));
    EXPECT_EQ(h.window->windowTitle(), "Tarnhollow");
    h.window->resize(300, 200);
    EXPECT_EQ(h.window->size(), QSize(800, 600));
}

TEST(AppEntryTest, AMissingAssetPackStopsTheStartWithAClearMessage) {
    test::WindowHarness h;
    HostServices services{.window = h.window.get(), .windowControl = h.windowControl.get()};
    services.dataDir = (tempDir("nodata") / "data").string();
    auto problem = AppEntry::start(services);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("data"), std::string::npos);
    EXPECT_EQ(AppEntry::rootView(), nullptr);
    fs::create_directories(services.dataDir);
    problem = AppEntry::start(services);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("cities.json"), std::string::npos);
}

TEST(AppEntryTest, StartsInTheWindowWithTheFirstRouteAndTheYouthService) {
    test::WindowHarness h;
    const auto prefs = tempDir("start");
    PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(prefs / "prefs.json"));
    serviceRegistry().unregister<YouthProtectionService>();
    HostServices services{.window = h.window.get(), .windowControl = h.windowControl.get()};
    services.dataDir = fs::path(TH_GAME_DIR) / "data";
    services.companyName = "org.example";
    services.productName = "Hollow";
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
    ASSERT_EQ(AppEntry::start(services), std::nullopt);
    h.settle();
    EXPECT_EQ(defaultPreferencesPath(), prefs / "org.example" / "Hollow" / "preferences.json")
        << "the preferences folder is named by the host";
    setPreferencesFolderNames("Tarnhollow", "Tarnhollow");
    ASSERT_NE(AppEntry::rootView(), nullptr);
    EXPECT_EQ(AppEntry::rootView()->navigator()->depth(), 1);
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_TRUE(serviceRegistry().isRegistered<YouthProtectionService>());
    EXPECT_NE(GameDialogs::instance(), nullptr);
    AppEntry::shutdown();
    EXPECT_EQ(AppEntry::rootView(), nullptr);
    EXPECT_EQ(GameDialogs::instance(), nullptr) << "the dialog service the start installed goes with it";
    PreferencesStore::install(nullptr);
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(prefs);
}

/// The real program, as shipped: it opens, paints its first frame and ends; without data/ it says so.
TEST(AppEntryTest, TheProgramStartsAndRefusesToRunWithoutItsData) {
    const fs::path program = fs::path(TH_GAME_DIR) / "Tarnhollow";
    ASSERT_TRUE(fs::exists(program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TH_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(tempDir("xdg").string()));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QByteArray out = run.readAllStandardOutput();
    EXPECT_TRUE(out.contains("first frame rendered after")) << out.toStdString();
    EXPECT_TRUE(out.contains(", window shown")) << "visible and opaque once the first frame is drawn: " << out.toStdString();

    const auto lonely = tempDir("lonely");
    fs::copy_file(program, lonely / "Tarnhollow");
    QProcess bare;
    bare.setProcessEnvironment(env);
    bare.start(QString::fromStdString((lonely / "Tarnhollow").string()), {});
    ASSERT_TRUE(bare.waitForFinished(20000));
    EXPECT_EQ(bare.exitCode(), 1);
    EXPECT_TRUE(bare.readAllStandardError().contains("\"data\" was not found"));
    fs::remove_all(lonely);
}

/// A start that cannot reach a display ends with 1 and says which display it could not open, or that none
/// is set; a platform chosen with QT_QPA_PLATFORM that cannot start is named. Never an abort.
TEST(AppEntryTest, AStartWithoutADisplayNamesItAndEndsWithOne) {
    const fs::path program = fs::path(TH_GAME_DIR) / "Tarnhollow";
    // A display number no X server serves here.
    int unused = 79;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused)) || fs::exists("/tmp/.X" + std::to_string(unused) + "-lock"))
        ++unused;
    const std::string noServer = ":" + std::to_string(unused);
    struct Case {
        const char* name;
        const char* display;   // null: unset
        const char* platform;  // null: unset (the toolkit's default, X)
        std::string said;
    };
    const Case cases[] = {
        {"DISPLAY unset", nullptr, nullptr, "no display is set (DISPLAY is not set)"},
        {"DISPLAY empty", "", nullptr, "no display is set (DISPLAY is empty)"},
        {"no server there", noServer.c_str(), nullptr, "the X display \"" + noServer + "\" (DISPLAY) could not be opened"},
        {"X chosen, no server", noServer.c_str(), "xcb", "the X display \"" + noServer + "\" (DISPLAY) could not be opened"},
        {"a platform that is not there", noServer.c_str(), "nosuchplatform",
         "the display platform \"nosuchplatform\" chosen with QT_QPA_PLATFORM could not be started"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) env.remove(name);
        if (c.display) env.insert("DISPLAY", c.display);
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(tempDir("no_display").string()));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QString::fromStdString(program.string()), {});
        ASSERT_TRUE(run.waitForFinished(20000)) << c.name;
        const std::string err = run.readAllStandardError().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.name << ": it crashed: " << err;
        EXPECT_EQ(run.exitCode(), 1) << c.name << ": " << err;
        EXPECT_NE(err.find("Tarnhollow: " + c.said), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(err.find("Reinstalling"), std::string::npos) << c.name << ": " << err;
    }
}

/// An X server that answers, and the X platform plugin that cannot be loaded (a library it needs is damaged,
/// as an empty file of that name first on LD_LIBRARY_PATH makes it): the message names the plugin and keeps
/// the toolkit's line about it, and with QT_DEBUG_PLUGINS=1 the library; the display is not blamed.
TEST(AppEntryTest, APlatformPluginThatCannotBeLoadedIsNamedNotTheDisplay) {
    const fs::path program = fs::path(TH_GAME_DIR) / "Tarnhollow";
    const auto dir = tempDir("broken_plugin");
    std::ofstream(dir / "libxcb-icccm.so.4").close();
    // A virtual X server of its own, on a display number it picks (scripts/setup.sh installs it).
    QProcess server;
    server.start("sh", {"-c", "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>\"$0\"",
                        QString::fromStdString((dir / "display").string())});
    ASSERT_TRUE(server.waitForStarted(5000)) << "Xvfb is needed: scripts/setup.sh installs it";
    std::string number;
    for (int i = 0; i < 200 && number.empty() && server.state() == QProcess::Running; ++i) {
        QThread::msleep(50);
        std::getline(std::ifstream(dir / "display"), number);
    }
    ASSERT_FALSE(number.empty()) << "the X server did not start: " << server.readAllStandardError().toStdString();
    // QT_DEBUG_PLUGINS as the toolkit reads it: only a positive number has it say why; else the hint to set it.
    struct Case {
        const char* debugPlugins;  ///< nullptr: unset
        bool debug;
    };
    for (const Case c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true}}) {
        const std::string label = std::string("QT_DEBUG_PLUGINS ") + (c.debugPlugins ? c.debugPlugins : "unset");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", QString::fromStdString(":" + number));
        env.insert("LD_LIBRARY_PATH", QString::fromStdString(dir.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        env.remove("QT_DEBUG_PLUGINS");
        if (c.debugPlugins) env.insert("QT_DEBUG_PLUGINS", c.debugPlugins);
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QString::fromStdString(program.string()), {});
        ASSERT_TRUE(run.waitForFinished(20000)) << label;
        const std::string err = run.readAllStandardError().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "it crashed: " << err;
        EXPECT_EQ(run.exitCode(), 1) << err;
        EXPECT_NE(err.find("Tarnhollow: the X platform plugin (xcb) could not be loaded, though the X display \":" +
                           number + "\" (DISPLAY) answers"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("Could not load the Qt platform plugin \"xcb\""), std::string::npos) << err;
        EXPECT_EQ(err.find("libxcb-icccm.so.4: file too short") != std::string::npos, c.debug) << label << ": " << err;
        EXPECT_EQ(err.find("Start the game with QT_DEBUG_PLUGINS=1 to see why.") != std::string::npos, !c.debug)
            << label << ": " << err;
        for (const char* notSaid : {"no X server answers", "could not be opened", "Reinstalling"})
            EXPECT_EQ(err.find(notSaid), std::string::npos) << notSaid << " in " << err;
    }
    server.kill();
    server.waitForFinished(5000);
    fs::remove_all(dir);
}

/// A display that accepts the connection and never answers (a hung X server) holds no failed start: another
/// platform than X does not ask it, and X whose plugin cannot load asks it within a limit of its own. The
/// start ends with 1 and its line; a start still running after a minute is killed and fails the test.
TEST(AppEntryTest, AFailedStartEndsThoughTheDisplayNeverAnswers) {
    const fs::path program = fs::path(TH_GAME_DIR) / "Tarnhollow";
    const auto dir = tempDir("hung_display");
    // X display N listens on TCP port 6000 + N: the kernel completes each connection, nothing ever replies.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int number = 100;
    for (; number < 1000; ++number) {
        at.sin_port = htons(static_cast<uint16_t>(6000 + number));
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) break;
    }
    ASSERT_LT(number, 1000) << "no free port from 6100 on";
    ASSERT_EQ(::listen(listener, 16), 0);
    const std::string hung = "127.0.0.1:" + std::to_string(number);
    std::ofstream(dir / "libxcb-icccm.so.4").close();  // the X plugin cannot load, as in the test above
    // No compositor to find, should the Wayland plugin be installed.
    fs::create_directory(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    struct Case {
        const char* platform;
        bool brokenPlugin;
        std::string said;
    };
    const Case cases[] = {
        {"wayland", false, "the display platform \"wayland\" chosen with QT_QPA_PLATFORM could not be started"},
        {"xcb", true, "the X display \"" + hung + "\" (DISPLAY) could not be opened"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "LD_LIBRARY_PATH"}) env.remove(name);
        env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("DISPLAY", QString::fromStdString(hung));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        if (c.brokenPlugin) env.insert("LD_LIBRARY_PATH", QString::fromStdString(dir.string()));
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QString::fromStdString(program.string()), {});
        const bool ended = run.waitForFinished(60000);
        if (!ended) {
            run.kill();
            run.waitForFinished(5000);
        }
        const std::string err = run.readAllStandardError().toStdString();
        if (!ended) {
            ADD_FAILURE() << c.platform << ": still waiting after a minute, killed: " << err;
            continue;
        }
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.platform << ": it crashed: " << err;
        EXPECT_EQ(run.exitCode(), 1) << c.platform << ": " << err;
        EXPECT_NE(err.find("Tarnhollow: " + c.said), std::string::npos) << c.platform << ": " << err;
    }
    ::close(listener);
    fs::remove_all(dir);
}

/// The program beside a data folder that holds no game library, a damaged one (the loader would die in it,
/// silently), or one whose entry fails silently: it ends with 1 and names what the player can act on (the
/// file it looked for; where the log is, in a development build, whose logger writes one).
TEST(AppEntryTest, AFailedStartNamesTheFileItLookedForOrWhereTheLogIs) {
    const fs::path program = fs::path(TH_GAME_DIR) / "Tarnhollow";
    const fs::path realLibrary = fs::path(TH_GAME_DIR) / "data" / "libapp.so";
    const std::string silent = TH_SILENT_APP_LIBRARY;
    enum class Damage { none, first4k, half, garbage };
    struct Case {
        const char* name;
        const char* library;  // copied to data/libapp.so; none: the file is missing
        Damage damage;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    };
    const std::vector<std::string> damaged = {"The game library ", "/data/libapp.so could not be loaded: ",
                                              "the file is damaged"};
    const std::vector<std::string> log = {"standard error", "from a terminal"};
    const std::string noReason = "The game could not start, and it gave no reason";
    const Case cases[] = {
        {"missing", nullptr, Damage::none, {"The game library was not found: ", "/data/libapp.so"}, {"liblibapp", "haswell"}},
        {"first4k", realLibrary.c_str(), Damage::first4k, damaged, {}},
        {"half", realLibrary.c_str(), Damage::half, damaged, {}},
        {"garbage", realLibrary.c_str(), Damage::garbage,
         {"/data/libapp.so could not be loaded: ", "not a program library"}, {}},
#if TH_DEV_BUILD
        {"silent", silent.c_str(), Damage::none, {noReason, log[0], log[1]}, {}},
#else
        {"silent", silent.c_str(), Damage::none, {noReason, "/data/libapp.so"}, log},
#endif
    };
    for (const Case& c : cases) {
        const auto dir = tempDir(std::string("failed_") + c.name);
        fs::copy_file(program, dir / "Tarnhollow");
        fs::create_directories(dir / "data");
        const fs::path library = dir / "data" / "libapp.so";
        if (c.library) fs::copy_file(c.library, library);
        if (c.damage == Damage::first4k) fs::resize_file(library, 4096);
        if (c.damage == Damage::half) fs::resize_file(library, fs::file_size(library) / 2);
        if (c.damage == Damage::garbage) std::ofstream(library, std::ios::binary | std::ios::trunc) << std::string(65536, '\x5a');
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QString::fromStdString((dir / "Tarnhollow").string()), {});
        ASSERT_TRUE(run.waitForFinished(20000)) << c.name;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.name << ": it crashed";
        EXPECT_EQ(run.exitCode(), 1) << c.name;
        const std::string err = run.readAllStandardError().toStdString();
        // The program's own line; Qt may warn before it.
        const auto at = err.find("Tarnhollow: ");
        const std::string line = at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
        for (const std::string& text : c.said) EXPECT_NE(line.find(text), std::string::npos) << c.name << ": " << err;
        for (const std::string& text : c.notSaid) EXPECT_EQ(err.find(text), std::string::npos) << c.name << ": " << err;
        if (c.library != silent.c_str()) {
            EXPECT_NE(line.find(library.string()), std::string::npos) << "the full path: " << err;
        }
        fs::remove_all(dir);
    }
}

}  // namespace

// Keeping the display awake while the map is shown: the host's window control asks the desktop's
// screen-saver service over a private session bus, answered here by a stand-in that counts the calls.
#include "screens/main_map_fixture.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fstream>
#include <mutex>

#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "host/platform/screen_saver_inhibitor.hpp"
#include "services/game_save_service.hpp"
#include "services/save_storage.hpp"

namespace th {
namespace {

/// A session bus of this test process's own (dbus-daemon), made the environment's session bus before
/// anything reaches for it. It lives as long as the process.
QString privateSessionBus() {
    // The static initialiser runs once per process, so every test shares one daemon. It yields an
    // empty address if the daemon fails to start.
    static const QString address = [] {
        // The directory is named after the process id, so test processes running side by side get
        // separate sockets.
        const auto dir = std::filesystem::temp_directory_path() / ("th_bus_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const auto config = dir / "bus.conf";
        // The config sets a session-type bus on a unix socket in that directory with EXTERNAL
        // authentication. Its default policy lets any connection send anywhere, eavesdrop and own
        // any name.
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir.string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>";
        auto* daemon = new QProcess;  // kept for the process's life, ended when it exits
        // --nofork keeps the daemon a child of this process, and --print-address=1 writes its
        // address to standard output, which is read back below.
        daemon->start("dbus-daemon", {"--nofork", "--print-address=1",
                                      QString::fromStdString("--config-file=" + config.string())});
        // Waits up to 5 s for the process to start and another 5 s for its first output.
        if (!daemon->waitForStarted(5000) || !daemon->waitForReadyRead(5000)) return QString();
        const QString found = QString::fromUtf8(daemon->readLine()).trimmed();
        // These are statics because the atexit callback is a captureless lambda and can reach only
        // static storage.
        static qint64 pid = daemon->processId();
        static std::filesystem::path socketDir = dir;
        // At process exit the daemon gets SIGTERM and its socket directory is removed; errors
        // during removal are ignored.
        std::atexit([] {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            std::error_code ec;
            std::filesystem::remove_all(socketDir, ec);
        });
        // Code that connects to the session bus through this environment variable lands on the
        // private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", found.toUtf8());
        return found;
    }();
    return address;
}

/// The freedesktop screen-saver service as far as the game uses it: Inhibit hands out cookies,
/// UnInhibit takes them back; every call is written down.
class StandInScreenSaver : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // The mutex guards the recorded calls and the cookie counter between bus delivery and the
        // test's reads.
        std::lock_guard lock(m_mutex);
        if (message.member() == "Inhibit") {
            inhibits.push_back(message.arguments().value(0).toString());
            // Cookies begin at 41, since ++0 + 40 gives 41; the tests expect exactly that first
            // cookie.
            connection.send(message.createReply(QVariant::fromValue(uint(++m_lastCookie + 40))));
            return true;
        }
        if (message.member() == "UnInhibit") {
            uninhibits.push_back(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
            return true;
        }
        // Returning false for any other member reports the message as not handled.
        return false;
    }
    // The introspection data declares Inhibit(s, s) → u and UnInhibit(u), the two methods answered
    // above.
    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.ScreenSaver\"><method name=\"Inhibit\"><arg type=\"s\" "
               "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
               "</method><method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>";
    }
    std::size_t inhibitCount() {
        std::lock_guard lock(m_mutex);
        return inhibits.size();
    }
    std::vector<uint> released() {
        std::lock_guard lock(m_mutex);
        return uninhibits;
    }

    // Both lists are public; the tests also read inhibits directly, alongside the locked
    // accessors.
    std::vector<QString> inhibits;  // the application names given
    std::vector<uint> uninhibits;   // the cookies given back

private:
    std::mutex m_mutex;
    uint m_lastCookie = 0;
};

class MainMapWakeLockTest : public test::MainMapFixture {
protected:
    void SetUp() override {
        // The private bus must exist before the fixture's SetUp, so the host under test connects
        // to it and not to a real desktop bus.
        ASSERT_FALSE(privateSessionBus().isEmpty()) << "dbus-daemon could not start a private bus";
        MainMapFixture::SetUp();
        serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(privateSessionBus(), "standInScreenSaver"));
        ASSERT_TRUE(serviceBus->isConnected());
        ASSERT_TRUE(serviceBus->registerService(ScreenSaverInhibitor::kService));
        ASSERT_TRUE(serviceBus->registerVirtualObject(ScreenSaverInhibitor::kPath, &screenSaver));
    }
    void TearDown() override {
        // If SetUp stopped before the connection was made, only the base teardown runs.
        if (!serviceBus) return MainMapFixture::TearDown();
        serviceBus->unregisterObject(ScreenSaverInhibitor::kPath);
        serviceBus->unregisterService(ScreenSaverInhibitor::kService);
        serviceBus.reset();
        // Dropping the named connection releases the service name before the next test claims it
        // again.
        QDBusConnection::disconnectFromBus("standInScreenSaver");
        MainMapFixture::TearDown();
    }

    /// Lets the bus carry calls and answers for `ms` of real time (the loop's virtual time stands still).
    void letTheBusRun(int ms = 300) {
        QElapsedTimer t;
        t.start();
        // Polls the fixture's settle in 5 ms naps until the wall-clock time has passed.
        while (t.elapsed() < ms) {
            settle();
            QThread::msleep(5);
        }
    }

    StandInScreenSaver screenSaver;
    std::unique_ptr<QDBusConnection> serviceBus;
};

TEST_F(MainMapWakeLockTest, TheMapKeepsTheDisplayAwakeAndLeavingForTheTitleLetsItSleepOnce) {
    letTheBusRun(100);
    // With no map open, no inhibit may have been requested.
    EXPECT_EQ(screenSaver.inhibitCount(), 0u) << "nothing before the map";
    open();
    letTheBusRun();
    ASSERT_EQ(screenSaver.inhibitCount(), 1u);
    EXPECT_EQ(screenSaver.inhibits.front(), "Tarnhollow");
    EXPECT_TRUE(screenSaver.released().empty());

    dialogs->answer("exitConfirm", true);
    auto exit = page->confirmExit();
    wait(400);
    letTheBusRun();
    // A navigation depth of 1 means the title screen is back.
    ASSERT_EQ(nav()->depth(), 1);
    // The cookie 41 from the single Inhibit comes back exactly once.
    EXPECT_EQ(screenSaver.released(), std::vector<uint>{41}) << "the one cookie, given back once";
    EXPECT_EQ(screenSaver.inhibitCount(), 1u);
}

TEST_F(MainMapWakeLockTest, AGameOverLeftForTheTitleReleasesOnce) {
    open();
    letTheBusRun();
    auto bmc = serviceRegistry().get<GameController>().battleMarchController();
    // Destroying the player's faction ends the game and opens the game-over dialog.
    bmc->onPlayerFactionDestroyed(*state->selectedFaction(), std::nullopt);
    ASSERT_TRUE(dialogs->lastGameOverReturn);
    letTheBusRun(100);
    EXPECT_TRUE(screenSaver.released().empty()) << "the game-over dialog is still the map";
    dialogs->lastGameOverReturn();
    // Calling the return callback twice checks that the release still happens only once.
    dialogs->lastGameOverReturn();
    wait(400);
    letTheBusRun();
    EXPECT_EQ(screenSaver.inhibitCount(), 1u);
    EXPECT_EQ(screenSaver.released(), std::vector<uint>{41});
}

TEST_F(MainMapWakeLockTest, ALoadKeepsTheDisplayAwakeWithoutASecondInhibitAndTheLastLeaveReleasesOnce) {
    open();
    // The game is saved first, so the load has exactly one save to pick.
    auto saved = page->saveGame();
    settle();
    ASSERT_TRUE(saved.isDone() && saved.result());
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto list = saves.listSaves();
    settle();
    ASSERT_EQ(list.result().size(), 1u);
    dialogs->answer("saveList", list.result().front());
    dialogs->answer("loadGameConfirm", true);
    auto load = page->loadGame();
    // The loaded game replaces the page; the loop waits up to 40 × 16 ms for the old page to go.
    for (int i = 0; i < 40 && page; ++i) wait(16);
    ASSERT_FALSE(page);
    auto* next = dynamic_cast<MainMapPage*>(nav()->topContent());
    ASSERT_NE(next, nullptr);
    letTheBusRun();
    // The new map page keeps the existing inhibition instead of asking a second time.
    EXPECT_EQ(screenSaver.inhibitCount(), 1u);
    EXPECT_TRUE(screenSaver.released().empty()) << "the loaded game's map is shown: still awake";

    dialogs->answer("exitConfirm", true);
    auto exit = next->confirmExit();
    wait(400);
    letTheBusRun();
    EXPECT_EQ(screenSaver.released(), std::vector<uint>{41});
}

/// Lets D-Bus calls and answers travel for `ms` of real time, outside any game.
void pumpQtEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    // Unlike letTheBusRun, this pumps only Qt's events, since no fixture is involved.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

TEST(ScreenSaverInhibitorTest, WithoutAServiceItOnlyLogsOnceAndAnInhibitionOnItsWayIsGivenBack) {
    test::ensureWidgetApp();
    ASSERT_FALSE(privateSessionBus().isEmpty());
    // The list is static because the message handler is a captureless lambda.
    static QStringList logged;
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
    {
        // No service on this bus under that name.
        QDBusConnection bus = QDBusConnection::connectToBus(privateSessionBus(), "emptyBus");
        // With no service on this bus, the calls on, off and on end with nothing inhibited and a
        // single warning logged.
        ScreenSaverInhibitor inhibitor(bus);
        inhibitor.setInhibited(true);
        inhibitor.setInhibited(false);
        inhibitor.setInhibited(true);
        pumpQtEventsFor(500);
        EXPECT_FALSE(inhibitor.isInhibited());
    }
    QDBusConnection::disconnectFromBus("emptyBus");
    // The previous handler is restored before the check, so later tests log normally.
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged.filter("cannot be kept awake").size(), 1) << logged.join("\n").toStdString();

    // With the stand-in: on then off before the answer came: the cookie goes back as soon as it arrives.
    StandInScreenSaver saver;
    QDBusConnection service = QDBusConnection::connectToBus(privateSessionBus(), "standInOnly");
    ASSERT_TRUE(service.registerService(ScreenSaverInhibitor::kService));
    ASSERT_TRUE(service.registerVirtualObject(ScreenSaverInhibitor::kPath, &saver));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(privateSessionBus(), "client");
        ScreenSaverInhibitor inhibitor(bus);
        // Switching off before the Inhibit reply arrives still produces exactly one Inhibit. Its
        // cookie, 41, is given back as soon as the reply lands.
        inhibitor.setInhibited(true);
        inhibitor.setInhibited(false);
        pumpQtEventsFor(500);
        EXPECT_FALSE(inhibitor.isInhibited());
        EXPECT_EQ(saver.inhibitCount(), 1u);
        EXPECT_EQ(saver.released(), std::vector<uint>{41});
    }
    // The object is unregistered before the connections are dropped by name.
    service.unregisterObject(ScreenSaverInhibitor::kPath);
    QDBusConnection::disconnectFromBus("client");
    QDBusConnection::disconnectFromBus("standInOnly");
}

}  // namespace
}  // namespace th

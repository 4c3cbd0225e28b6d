// The Tarnhollow program: creates the window, loads the game library from "data" beside the program,
// hands it the window and the platform services, and runs Qt's event loop.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/platform/host_services.hpp"
#include "host/platform/qt_audio_playback.hpp"
#include "host/platform/qt_screen_info.hpp"
#include "host/platform/qt_window_control.hpp"

namespace {

constexpr const char* kProductVersion = "1.0.0+69";

/// Reports a failed start: on standard error always, and in a message box where a display can show one.
int failStart(QApplication& app, const QString& message) {
    std::fprintf(stderr, "Tarnhollow: %s\n", message.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == "offscreen" || platform == "minimal" || std::getenv("TH_NO_ERROR_DIALOG");
    if (!headless) {
        QMessageBox box(QMessageBox::Critical, "Tarnhollow", message);
        box.show();
        QObject::connect(&box, &QMessageBox::finished, &app, &QCoreApplication::quit);
        app.exec();
    }
    return 1;
}

/// Notes the first painted frame of the window (and ends the program there when asked to, for the
/// start-up benchmark).
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, qint64 startedNs, bool exitAfter)
        : m_window(window), m_started(startedNs), m_exitAfter(exitAfter) {
        // The window itself is covered by the game's opaque views: watch every widget's paint.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !m_seen && widget && widget->window() == m_window) {
            m_seen = true;
            qApp->removeEventFilter(this);
            if (m_exitAfter) {
                // Runs after this paint has finished.
                QTimer::singleShot(0, [started = m_started] {
                    std::printf("first frame after %.1f ms\n", (clockNs() - started) / 1e6);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

public:
    static qint64 clockNs() {
        static QElapsedTimer t = [] {
            QElapsedTimer e;
            e.start();
            return e;
        }();
        return t.nsecsElapsed();
    }

private:
    QWidget* m_window;
    qint64 m_started;
    bool m_exitAfter;
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    const qint64 startedNs = FirstFrameWatch::clockNs();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tarnhollow");
    QCoreApplication::setApplicationName("Tarnhollow");

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath("data");
    if (!QFileInfo(dataDir).isDir())
        return failStart(app, QString("The folder \"data\" was not found beside the program (%1).").arg(dataDir));

    QLibrary library(QDir(dataDir).filePath("libapp.so"));
    if (!library.load())
        return failStart(app, QString("The game library could not be loaded: %1").arg(library.errorString()));
    auto entry = reinterpret_cast<TarnhollowAppMain>(library.resolve(TH_APP_ENTRY_SYMBOL));
    auto shutdown = reinterpret_cast<TarnhollowAppShutdown>(library.resolve(TH_APP_SHUTDOWN_SYMBOL));
    if (!entry || !shutdown)
        return failStart(app, QString("The game library has no entry point: %1").arg(library.fileName()));

    // Frameless from the start: the game draws its own title bar.
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle("Tarnhollow host");
    window.setGeometry(10, 10, 1280, 800);
    window.setAttribute(Qt::WA_OpaquePaintEvent);

    th::QtWindowControl windowControl(&window);
    th::QtScreenInfo screenInfo;
    th::QtAudioPlayback audio(std::filesystem::path(dataDir.toStdString()) / "assets");
    const th::HostServices services{
        .window = &window,
        .windowControl = &windowControl,
        .screenInfo = &screenInfo,
        .audioPlayback = &audio,
        .dataDir = QDir(dataDir).absolutePath().toStdString(),
        .productVersion = kProductVersion,
        .arguments = arguments,
    };
    FirstFrameWatch watch(&window, startedNs, std::getenv("TH_EXIT_AFTER_FIRST_FRAME") != nullptr);

    char error[1024] = {0};
    if (entry(&services, error, sizeof error) != 0) {
        shutdown();
        return failStart(app, QString::fromUtf8(error));
    }
    const int rc = app.exec();
    shutdown();
    return rc;
}

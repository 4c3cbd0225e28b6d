// The Tarnhollow program: creates the window, loads the game library from "data" beside the program,
// hands it the window and the platform services, and runs Qt's event loop. Exit code 0 when the window
// was closed, 1 when the game could not start.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/platform/host_services.hpp"
#include "host/host_identity.h"
#include "host/platform/host_window.hpp"
#include "host/platform/qt_audio_playback.hpp"
#include "host/platform/qt_screen_info.hpp"
#include "host/platform/qt_window_control.hpp"

namespace {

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

qint64 clockNs() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    const qint64 startedNs = clockNs();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(TH_HOST_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(TH_HOST_PRODUCT_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(TH_HOST_PRODUCT_VERSION));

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

    // Placed by the DPI rule, off the screen until the game's first frame.
    th::HostWindow window;
    if (std::getenv("TH_EXIT_AFTER_FIRST_FRAME")) {
        // The start-up benchmark and the program test end here.
        window.onFirstFrame = [startedNs, &window] {
            std::printf("first frame after %.1f ms, %s\n", (clockNs() - startedNs) / 1e6,
                        window.isVisible() && window.windowHandle() && window.windowHandle()->isVisible() ? "shown" : "not shown");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        };
    }

    // The three platform services, in the order the game expects them: audio playback, screen
    // information, window control.
    th::QtAudioPlayback audio(std::filesystem::path(dataDir.toStdString()) / "assets");
    th::QtScreenInfo screenInfo;
    th::QtWindowControl windowControl(&window);
    windowControl.setQuitOnDestroy(true);
    const th::HostServices services{
        .window = &window,
        .windowControl = &windowControl,
        .screenInfo = &screenInfo,
        .audioPlayback = &audio,
        .dataDir = QDir(dataDir).absolutePath().toStdString(),
        .productVersion = TH_HOST_PRODUCT_VERSION,
        .arguments = arguments,
        .companyName = TH_HOST_COMPANY_NAME,
        .productName = TH_HOST_PRODUCT_NAME,
    };

    char error[1024] = {0};
    if (entry(&services, error, sizeof error) != 0) {
        shutdown();
        return failStart(app, QString::fromUtf8(error));
    }
    window.mapForFirstFrame();
    const int rc = app.exec();
    shutdown();
    return rc;
}

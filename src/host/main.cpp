// The Tarnhollow program: creates the window, loads the game library from "data" beside the program,
// hands it the window and the platform services, and runs Qt's event loop. Exit code 0 when the window
// was closed, 1 when the game could not start (no display included); SIGTERM, SIGINT and SIGHUP end it as
// a close does and then by that signal.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/host_services.hpp"
#include "host/host_identity.h"
#include "host/platform/display_connection.hpp"
#include "host/platform/host_window.hpp"
#include "host/platform/library_file_check.hpp"
#include "host/platform/program_end.hpp"
#include "host/platform/program_signals.hpp"
#include "host/platform/qt_audio_playback.hpp"
#include "host/platform/qt_screen_info.hpp"
#include "host/platform/qt_window_control.hpp"

namespace {

/// Reports a failed start: on standard error always, and in a message box where a display can show one.
[[noreturn]] void failStart(QApplication& app, const QString& message) {
    std::fprintf(stderr, "Tarnhollow: %s\n", message.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == "offscreen" || platform == "minimal" || std::getenv("TH_NO_ERROR_DIALOG");
    if (!headless) {
        QMessageBox box(QMessageBox::Critical, "Tarnhollow", message);
        box.show();
        QObject::connect(&box, &QMessageBox::finished, &app, &QCoreApplication::quit);
        app.exec();
    }
    // A signal that came meanwhile (it also closes the box) still ends the program by itself.
    th::endProgram(1, th::ProgramSignals::received());
}

/// Why the dynamic loader refuses `file` itself.
QString loadError(const QString& file) {
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        dlclose(handle);
        return QStringLiteral("its entry points could not be bound");
    }
    const char* reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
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
    // A reader of our output that goes while the game runs (a launcher, a tee killed alone) must not end it
    // mid-save.
    th::keepRunningWithoutOutput();
    // Made before the application, so that a start without a display says which and ends with 1.
    auto displayStart = std::make_unique<th::DisplayStartGuard>();
    QApplication app(argc, argv);
    displayStart.reset();
    // From here on a logout, a shutdown, a closed terminal or Ctrl+C ends the program as a close answered
    // "Don't Save" does: the loop stops and the end below finishes the saves still being written.
    th::HostWindow* shownWindow = nullptr;
    th::ProgramSignals endingSignals([&shownWindow](int) {
        if (shownWindow) shownWindow->hide();
        QCoreApplication::exit(0);
    });
    QCoreApplication::setOrganizationName(QStringLiteral(TH_HOST_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(TH_HOST_PRODUCT_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(TH_HOST_PRODUCT_VERSION));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath("data");
    if (!QFileInfo(dataDir).isDir())
        failStart(app, QString("The folder \"data\" was not found beside the program (%1).").arg(dataDir));

    // Named as the player would look for it: QLibrary's own error names the last of the variants it tried.
    const QString libraryFile = QDir(dataDir).filePath("libapp.so");
    if (!QFileInfo(libraryFile).isFile())
        failStart(app, QString("The game library was not found: %1").arg(libraryFile));
    // The loader maps what a damaged file's headers promise and dies reading it: refuse such a file first.
    if (const std::string defect = th::libraryFileDefect(QFile::encodeName(libraryFile).toStdString());
        !defect.empty())
        failStart(app, QString("The game library %1 could not be loaded: %2")
                           .arg(libraryFile, QString::fromStdString(defect)));
    QLibrary library(libraryFile);
    if (!library.load())
        failStart(app,
                  QString("The game library %1 could not be loaded: %2").arg(libraryFile, loadError(libraryFile)));
    auto entry = reinterpret_cast<TarnhollowAppMain>(library.resolve(TH_APP_ENTRY_SYMBOL));
    auto shutdown = reinterpret_cast<TarnhollowAppShutdown>(library.resolve(TH_APP_SHUTDOWN_SYMBOL));
    if (!entry || !shutdown)
        failStart(app, QString("The game library has no entry point: %1").arg(libraryFile));

    // Placed by the DPI rule, off the screen until the game's first frame.
    th::HostWindow window;
    if (std::getenv("TH_EXIT_AFTER_FIRST_FRAME")) {
        // The start-up benchmark and the program test end here.
        window.onFirstFrame = [startedNs, &window] {
            // Stamped once the frame is rendered and the window's mapping is asked for: the pixels reach the
            // X screen after that (tools/desktop/check.sh measures them there).
            std::printf("first frame rendered after %.1f ms, window %s\n", (clockNs() - startedNs) / 1e6,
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
        QString message = QString::fromUtf8(error).trimmed();
        // Only a development build's logger writes anything: a release build has no log to point to.
        if (message.isEmpty() && TH_DEV_BUILD)
            message = QString("The game could not start, and it gave no reason. Its log goes to standard error: "
                              "start %1 from a terminal to read it.")
                          .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
        else if (message.isEmpty())
            message = QString("The game could not start, and it gave no reason (game library %1).").arg(libraryFile);
        failStart(app, message);
    }
    window.mapForFirstFrame();
    shownWindow = &window;
    // A lost display ends the program too, with 1 as Qt has it, but first the saves still being written.
    th::watchForLostDisplay([shutdown] {
        shutdown();
        th::endProgram(1);
    });
    // The window is gone for good: the loop stops now, not once the events and timers queued before the
    // close (a new game's introduction coming in) have run.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { QCoreApplication::exit(0); });
    const int rc = app.exec();
    shutdown();
    // Not through the destructors: a worker still decoding the chapter screen's pictures, or starting the
    // media backend, would hold the end for seconds or crash in a library being torn down.
    th::endProgram(rc, th::ProgramSignals::received());
}

#pragma once

#include <QCoreApplication>

namespace th::test {

/// The one Qt application of a test executable, an `App` (QCoreApplication, QGuiApplication or
/// QApplication) named `name`; made on first use and deliberately never destroyed, so that no static of
/// Qt outlives it at exit. True when this call made it.
template <class App>
bool ensureQtApp(const char* name) {
    if (QCoreApplication::instance()) return false;
    // ctest sets the offscreen platform; a direct run of the executable gets it too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    new App(argc, argv);
    return true;
}

}  // namespace th::test

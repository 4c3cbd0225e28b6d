#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace th::test {

/// The one QGuiApplication of a test executable (text and pictures need it); made on first use and
/// deliberately never destroyed, so that no static of Qt outlives it at exit.
inline void ensureGuiApp() {
    if (QCoreApplication::instance()) return;
    // ctest sets the offscreen platform; a direct run of the executable gets it too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "map_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

/// Folder under the build tree where tests leave pictures for review: TH_TEST_OUTPUT_DIR, else
/// "test-output" beside the test executable.
inline std::filesystem::path testOutputDir() {
    ensureGuiApp();
    const char* env = std::getenv("TH_TEST_OUTPUT_DIR");
    std::filesystem::path dir = env && *env
                                    ? std::filesystem::path(env)
                                    : std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
                                          "test-output";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace th::test

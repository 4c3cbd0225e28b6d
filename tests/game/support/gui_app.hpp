#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/qt_app.hpp"

namespace th::test {

/// The one QGuiApplication of a test executable (text and pictures need it).
inline void ensureGuiApp() { ensureQtApp<QGuiApplication>("map_tests"); }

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

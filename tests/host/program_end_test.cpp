// The program's end after the game has shut down: work left on other threads (the media backend's first
// start, here one that would take 10 s) does not hold it, and the exit code is the one asked for.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <thread>
#include <unistd.h>

#include "host/platform/program_end.hpp"
#include "host/platform/qt_audio_playback.hpp"

namespace {

/// What main() holds when the title is closed shortly after the start: the application, and the audio
/// playback whose backend is still starting. A wait for that start ends the process with 3.
void closeWhileTheBackendStarts(int rc) {
    int argc = 1;
    char name[] = "program_end";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    th::QtAudioPlayback audio(
        TH_ASSETS_DIR, [] { return true; },
        [] {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            _exit(3);
        });
    audio.prepare();
    th::endProgram(rc);
}

TEST(ProgramEndTest, EndsAtOnceWithItsCodeWhileTheMediaBackendIsStillStarting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int rc : {0, 1}) EXPECT_EXIT(closeWhileTheBackendStarts(rc), testing::ExitedWithCode(rc), "") << rc;
}

}  // namespace

#endif  // TH_HOST_QT

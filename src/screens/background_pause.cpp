/*
 * Pauses the game clock and its music while the window is out of sight, as one hold among possibly
 * several. start hooks this object onto the window's listener list, take adds the "app_background"
 * pause reason to the registered GameTimeService, and giveBack removes that reason again.
 */
#include "screens/background_pause.hpp"

#include "app/app_platform.hpp"
#include "audio/audio_manager.hpp"
#include "events/service_registry.hpp"
#include "screens/game_start.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {
constexpr const char* kReason = "app_background";
}

void BackgroundPause::start() {
    if (m_window) return;
    m_window = AppPlatform::windowControl();
    if (!m_window) return;
    m_window->addListener(this);
    if (m_window->isOutOfSight()) take();
}

BackgroundPause::~BackgroundPause() {
    if (m_window) m_window->removeListener(this);
    giveBack(false);
}

void BackgroundPause::take() {
    if (m_held) return;
    auto clock = serviceRegistry().find<GameTimeService>();
    if (!clock) return;
    m_held = true;
    m_clock = clock;
    if (clock->pauseCount(kReason) == 0) logger().i("应用转入后台：暂停游戏与音乐");
    clock->addPauseReason(kReason);
    if (auto audio = registeredAudioManager()) async::detach(audio->pauseBgm());
}

void BackgroundPause::giveBack(bool seenAgain) {
    if (!m_held) return;
    m_held = false;
    auto clock = m_clock.lock();
    m_clock.reset();
    if (!clock) return;
    clock->removePauseReason(kReason);
    // When the page is only closing (seenAgain false), or another holder still counts the reason,
    // the music stays paused.
    if (!seenAgain || clock->pauseCount(kReason) > 0) return;
    logger().i("应用回到前台：继续游戏与音乐");
    // A clock replaced in the registry since the hold belongs to an earlier game, so its music is
    // left alone.
    if (serviceRegistry().find<GameTimeService>() != clock) return;
    if (auto audio = registeredAudioManager()) async::detach(audio->resumeBgm());
}

}  // namespace th

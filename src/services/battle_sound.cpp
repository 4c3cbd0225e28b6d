#include "services/battle_sound.hpp"

#include "events/service_registry.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// A failure of the sound is not the battle's: it ends here, unreported.
async::Task<void> swallowBattleSoundFailure(async::Task<void> playing) {
    try {
        co_await playing;
    } catch (...) {
    }
}

}  // namespace

void playBattleSound() {
    const auto sound = serviceRegistry().find<BattleSound>();
    if (!sound) return;
    try {
        async::detach(swallowBattleSoundFailure(sound->playBattleSfx()));
    } catch (...) {
        logger().w("战斗音效播放失败: " + describeError(std::current_exception()));
    }
}

}  // namespace th

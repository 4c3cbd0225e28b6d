#include "services/battle_sound.hpp"

#include "events/service_registry.hpp"
#include "utils/app_logger.hpp"

namespace th {

void playBattleSound() {
    const auto sound = serviceRegistry().find<BattleSound>();
    if (!sound) return;
    try {
        auto task = sound->playBattleSfx();
        // Nobody waits for the sound; its outcome is read here only so that a failure goes unreported.
        task.onDone([task] { (void)task.error(); });
    } catch (...) {
        logger().w("战斗音效播放失败: " + describeError(std::current_exception()));
    }
}

}  // namespace th

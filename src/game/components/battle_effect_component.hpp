#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/march_map_world.hpp"
#include "game/engine/component.hpp"
#include "utils/random.hpp"

namespace th {

/// A short battle animation centred on a map point: a burst of particles, two expanding rings and a
/// fading shake; it removes itself once its duration has passed. It runs on frames, not on game time.
class BattleEffectComponent : public PositionComponent {
public:
    static constexpr int kPriority = 2000;

    /// One spark of the burst; its position is an offset from the effect's centre.
    struct Particle {
        Vec2 position;
        Vec2 velocity;  ///< map pixels per second
        QColor color;
        double radius = 0;
        double life = 0;  ///< seconds
        double age = 0;
    };
    /// One expanding ring.
    struct ShockWave {
        double startTime = 0;  ///< seconds after the effect's start
        double maxRadius = 0;
        double duration = 0;
        QColor color;
    };

    /// `seed` fixes the effect's own generator (tests); the program leaves it unseeded.
    BattleEffectComponent(BattleEffectType type, Vec2 position, double duration,
                          std::optional<std::uint32_t> seed = std::nullopt);

    BattleEffectType effectType() const { return m_type; }
    double duration() const { return m_duration; }
    double elapsed() const { return m_elapsed; }
    Vec2 originalPosition() const { return m_originalPosition; }
    const std::vector<Particle>& particles() const { return m_particles; }
    const std::vector<ShockWave>& shockWaves() const { return m_shockWaves; }

protected:
    async::Task<void> onLoad() override;
    void update(double dt) override;
    void render(QPainter& painter) override;

private:
    void generateParticles();
    void generateShockWaves();

    BattleEffectType m_type;
    double m_duration;
    double m_elapsed = 0;
    Vec2 m_originalPosition;
    double m_shakeIntensity;
    std::vector<Particle> m_particles;
    std::vector<ShockWave> m_shockWaves;
    RandomSource m_random;
};

}  // namespace th

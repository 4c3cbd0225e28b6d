/*
 * Plays a short battle burst at a map point. The constructor places and sizes the box, and onLoad
 * enlarges it for a field battle, then makes the random particles and two expanding rings. Each
 * update shakes the box about its original point with a fading strength, moves and ages the
 * particles, and removes the component once its duration has passed. Render draws the rings and
 * particles about the box centre.
 */
#include "game/components/battle_effect_component.hpp"
#include "game/engine/color.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/engine/map_game.hpp"

namespace th {

namespace {
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kYellow(0xFF, 0xEB, 0x3B);

using game::withOpacity;

RandomSource makeRandom(std::optional<std::uint32_t> seed) { return seed ? RandomSource(*seed) : RandomSource(); }
}  // namespace

BattleEffectComponent::BattleEffectComponent(BattleEffectType type, Vec2 position, double duration,
                                             std::optional<std::uint32_t> seed)
    : m_type(type),
      m_duration(duration),
      m_originalPosition(position),
      m_shakeIntensity(type == BattleEffectType::field ? 4.5 : 3.0),
      m_random(makeRandom(seed)) {
    setPosition(position);
    setAnchor(Anchor::center);
    setSize({120, 120});
    setPriority(kPriority);
}

async::Task<void> BattleEffectComponent::onLoad() {
    // The constructor gives every type 120; a field battle grows to 170 here, before the particles
    // are made.
    if (m_type == BattleEffectType::field) setSize({170, 170});
    generateParticles();
    generateShockWaves();
    co_return;
}

void BattleEffectComponent::generateParticles() {
    const bool field = m_type == BattleEffectType::field;
    const int count = field ? 32 : 22;
    m_particles.reserve(count);
    for (int i = 0; i < count; ++i) {
        Particle p;
        const double angle = m_random.nextDouble() * 2 * std::numbers::pi;
        // Particle speed falls in [50, 150) map pixels per second, radius in [3, 7), and life in
        // [0.5, 1.5) seconds.
        const double speed = m_random.nextDouble() * 100 + 50;
        p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
        const bool flip = m_random.nextDouble() < 0.5;
        p.color = field ? (flip ? kRed : kYellow) : (flip ? kOrange : kRed);
        p.radius = m_random.nextDouble() * 4 + 3;
        p.life = m_random.nextDouble() + 0.5;
        m_particles.push_back(p);
    }
}

void BattleEffectComponent::generateShockWaves() {
    const bool field = m_type == BattleEffectType::field;
    // The fields are start time, largest radius, duration and colour. The first ring starts at
    // once (a field battle's reaches 90 px in 1.2 s); the second starts 0.2 s later.
    m_shockWaves.push_back({0.0, field ? 90.0 : 60.0, field ? 1.2 : 0.8,
                            field ? withOpacity(kRed, 0.6) : withOpacity(kOrange, 0.6)});
    m_shockWaves.push_back({0.2, field ? 70.0 : 50.0, field ? 1.0 : 0.6, withOpacity(kYellow, 0.5)});
}

void BattleEffectComponent::update(double dt) {
    m_elapsed += dt;
    // The original position is restored on the last frame, so the shake never leaves the box
    // offset.
    if (m_elapsed >= m_duration) {
        setPosition(m_originalPosition);
        removeFromParent();
    } else {
        // The shake fades linearly to zero. For a field battle at half its duration, the strength
        // is 4.5 × 0.5 = 2.25, and each axis moves by an amount in [-2.25, 2.25).
        const double intensity = m_shakeIntensity * (1 - m_elapsed / m_duration);
        const double u1 = m_random.nextDouble();
        const double u2 = m_random.nextDouble();
        setPosition(m_originalPosition + Vec2{(u1 - 0.5) * 2 * intensity, (u2 - 0.5) * 2 * intensity});
    }
    for (auto& p : m_particles) {
        p.age += dt;
        p.position = p.position + p.velocity * dt;
        // Each update pulls the particle downward at 100 px/s² and keeps 98% of its velocity.
        p.velocity.y += 100 * dt;
        p.velocity = p.velocity * 0.98;
    }
    // Expired particles are dropped; rings stay in the list, and render skips them outside their
    // time.
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.life; });
}

void BattleEffectComponent::render(QPainter& painter) {
    const Vec2 s = size();
    if (!isSquareVisible(game(), position(), 1.2 * std::max(s.x, s.y))) return;
    const QPointF centre(s.x / 2, s.y / 2);
    painter.setRenderHint(QPainter::Antialiasing, true);

    painter.setBrush(Qt::NoBrush);
    for (const auto& ring : m_shockWaves) {
        const double t = m_elapsed - ring.startTime;
        if (t < 0 || t >= ring.duration) continue;
        const double p = t / ring.duration;
        QColor c = ring.color;
        // Alpha and width fall linearly. At p = 0.5, a ring of alpha 153 draws with alpha 77, a
        // pen of 2.25 and half its largest radius.
        c.setAlpha(static_cast<int>(std::lround(c.alpha() * (1 - p))));
        QPen pen(c, (1 - 0.5 * p) * 3);
        painter.setPen(pen);
        const double r = ring.maxRadius * p;
        painter.drawEllipse(centre, r, r);
    }

    painter.setPen(Qt::NoPen);
    for (const auto& particle : m_particles) {
        QColor c = particle.color;
        c.setAlpha(std::clamp(static_cast<int>(std::lround((1 - particle.age / particle.life) * 255)), 0, 255));
        painter.setBrush(c);
        // Particle positions are offsets from the box centre, starting at zero.
        painter.drawEllipse(centre + QPointF(particle.position.x, particle.position.y), particle.radius,
                            particle.radius);
    }
}

}  // namespace th

#pragma once

#include <QColor>
#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/march_map_world.hpp"
#include "game/engine/component.hpp"
#include "game/engine/picture_budget.hpp"
#include "game/engine/screen_sprite.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"

namespace th {

class GameState;

/// The marker of one marching army: it walks the road line of one leg at a time in running game time
/// (200 × clock speed map pixels per second), reports each arrival at the leg's end, and draws the
/// officer's portrait (or a plain badge) in a ring of the faction's colour with an arrow to its next point.
class ArmyComponent : public PositionComponent, public ArmyMarkerView, public DroppablePictures {
public:
    static constexpr int kPriority = 1000;
    static constexpr double kSize = 40;
    /// Map pixels per second at clock speed 1.
    static constexpr double kBaseSpeed = 200;

    using ArrivedCallback = std::function<void(ArmyComponent&)>;
    using TapCallback = std::function<void(ArmyComponent&)>;
    /// The shared road line of a leg; the marker never changes it.
    using Path = std::shared_ptr<const std::vector<Vec2>>;

    ArmyComponent(bool isRetreat, Officer officer, OfficerState officerState, std::shared_ptr<const GameState> gameState,
                  ArrivedCallback onArrived, TapCallback onTap);

    // ArmyMarkerView
    const Officer& officer() const override { return m_officer; }
    Vec2 position() const override { return PositionComponent::position(); }
    std::optional<int> fromCityIdx() const override { return m_fromCityIdx; }
    std::optional<int> targetCityIdx() const override { return m_targetCityIdx; }
    void removeFromScene() override { removeFromParent(); }

    /// The state given when the marker was made; later changes of the game state do not reach it.
    const OfficerState& officerState() const { return m_officerState; }
    bool isRetreat() const { return m_isRetreat; }
    /// The leg's last point has been reached.
    bool arrived() const { return m_arrived; }
    const Path& path() const { return m_path; }
    int pathIndex() const { return m_pathIndex; }
    /// Map pixels moved since the march's first leg began.
    double distanceMarched() const { return m_distanceMarched; }
    bool hasPortrait() const { return !m_portrait.isNull(); }

    /// Starts a leg: the marker jumps to the path's first point and walks on; a first leg restarts
    /// the marched distance.
    void setMarchPath(Path path, std::optional<int> fromCityIdx, bool isFirstSegment, std::optional<int> targetCityIdx);
    void setOnArrived(ArrivedCallback callback) { m_onArrived = std::move(callback); }
    /// Clock speed × 200 map pixels per second.
    double getCurrentMoveSpeed() const;
    double radius() const { return size().x / 2; }
    /// The faction's colour; red without a faction or when the faction is unknown.
    QColor factionColor() const;

    bool onTapDown() override;
    void dropPictures() override;

protected:
    async::Task<void> onLoad() override;
    void update(double dt) override;
    void render(QPainter& painter) override;
    void onRemove() override;

private:
    static constexpr int kBodyPhases = 4;

    /// The round body (portrait or badge with its ring) for a faction colour, kept until the colour changes.
    const QImage& bodyImage(const QColor& color);
    /// The body at the marker's place: from a sprite on whole pixels while the zoom holds still, else scaled.
    void drawBody(QPainter& painter, bool zoomSteady);

    Officer m_officer;
    OfficerState m_officerState;
    std::shared_ptr<const GameState> m_gameState;
    bool m_isRetreat;
    ArrivedCallback m_onArrived;
    TapCallback m_onTap;
    Path m_path;
    int m_pathIndex = 0;
    bool m_arrived = false;
    QImage m_portrait;
    double m_distanceMarched = 0;
    std::optional<int> m_fromCityIdx;
    std::optional<int> m_targetCityIdx;
    QImage m_body;
    QColor m_bodyColor;
    // The body at the screen's scale, one per quarter-pixel phase, drawn when first needed.
    std::array<ScreenSprite, kBodyPhases * kBodyPhases> m_bodySprites;
    double m_bodySpriteScale = 0;
    qint64 m_bodySpriteSource = 0;
    std::size_t m_bodySpriteBytes = 0;
};

}  // namespace th

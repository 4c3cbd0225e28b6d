#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "game/engine/component.hpp"
#include "game/engine/picture_budget.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"

namespace th {

class GameState;

/// The marker of one city: a castle (or a pass gate) in the owner's colour, a label, one flag per
/// officer with an army in the city, a badge with the garrison's troops, and the march-selection look.
/// Its local origin is the city's map point. The normal look is drawn from a cached picture that is
/// rebuilt only when the shown data changed; the picture covers only what the look draws, and the game's
/// picture budget may drop it while the marker is off screen (it is made again when next drawn).
class CityComponent : public PositionComponent, public DroppablePictures {
public:
    static constexpr int kPriority = 10;
    /// Most flags drawn on a castle; a pass shows one.
    static constexpr int kMaxCastleFlags = 4;

    CityComponent(City city, std::optional<CityState> cityState, std::optional<Faction> faction,
                  std::shared_ptr<const GameState> gameState, std::function<void()> onTap);

    const City& city() const { return m_city; }
    const std::optional<CityState>& cityState() const { return m_cityState; }
    const std::optional<Faction>& faction() const { return m_faction; }

    /// Refreshes the marker after a change of its city; an owner the game state does not hold keeps
    /// the previous faction and colour.
    void updateCityState(const CityState& state, std::shared_ptr<const GameState> gameState);
    /// Reads the label again in the current locale (after a language switch); redraws when it changed.
    void relabel();

    bool isMarchMode() const { return m_isMarchMode; }
    void setMarchMode(bool on) { m_isMarchMode = on; }
    bool isReachable() const { return m_isReachable; }
    void setReachable(bool on) { m_isReachable = on; }
    /// Angle in radians applied to the castle and city picture; loading sets it to 0.
    double rotation() const { return m_rotation; }
    bool needsRedraw() const { return m_needsRedraw; }

    /// Side of the castle square: 2.5 × the base size of the city type.
    double castleSide() const { return 2.5 * baseSize(); }
    /// 45 for a medium city, 52 for a large one, 36 for every other type.
    double baseSize() const;
    bool isPass() const { return m_city.cityType == 4; }

    /// What the marker shows now.
    const QString& labelText() const { return m_labelText; }
    int flagCount() const { return m_flagCount; }
    int garrisonTroops() const { return m_garrisonTroops; }
    std::optional<QColor> factionColor() const { return m_factionColor; }
    /// The colour of the court, the roofs and a drawn pass.
    QColor fillColor() const { return m_fillColor; }
    bool hasCachedImage() const { return !m_cachedImage.isNull(); }
    const QImage& cachedImage() const { return m_cachedImage; }
    /// Whether a copy of the picture scaled to the screen is kept.
    bool hasScreenImage() const { return !m_screenImage.isNull(); }
    /// Bytes of the pictures kept now.
    std::size_t pictureBytes() const;
    /// The area the normal look draws on, around the marker's point, within the cache box (logical pixels).
    QRectF contentBounds() const;
    /// The logical rectangle the cached picture covers (empty while there is none).
    QRectF cachedImageRect() const { return m_cachedImage.isNull() ? QRectF() : m_cacheRect; }
    void dropPictures() override;
    double cacheScale() const { return m_cacheScale; }
    /// Logical size of the cached picture.
    double cacheWidth() const;
    double cacheHeight() const;

    /// The badge's number: below 1000 as is; below 10000 in thousands with one decimal and "K";
    /// from 10000 whole thousands and "K"; halves away from zero.
    static QString formatNumber(int n);
    /// Drops the process-wide city and pass pictures so that the next marker tries to load them again.
    static void resetSpritesForTests();

    bool onTapDown() override;

protected:
    async::Task<void> onLoad() override;
    void onRemove() override;
    void render(QPainter& painter) override;
    bool containsLocalPoint(Vec2 p) const override;

private:
    bool updateCachedData();
    void rebuildCache();
    void drawContent(QPainter& painter) const;
    void drawBody(QPainter& painter) const;
    void drawCastle(QPainter& painter) const;
    void drawLabel(QPainter& painter) const;
    void drawFlags(QPainter& painter) const;
    void drawTroopBadge(QPainter& painter) const;
    void drawMarchOverlay(QPainter& painter) const;
    void drawCachedImage(QPainter& painter);
    QRectF labelBox() const;
    QRectF excessFlagsBox() const;
    QRectF badgeBox() const;
    /// Makes the picture of a marker off screen ahead of need while the view rests, so that zooming out
    /// does not make many at once; only near the view and while the picture budget is far from full.
    void prepareOffScreen();
    /// Tells the game's picture budget what this marker keeps, as drawn in `frame`.
    void reportPictures(std::uint64_t frame);

    City m_city;
    std::optional<CityState> m_cityState;
    std::optional<Faction> m_faction;
    std::shared_ptr<const GameState> m_gameState;
    std::function<void()> m_onTap;

    bool m_isMarchMode = false;
    bool m_isReachable = false;
    double m_rotation = 0;
    bool m_needsRedraw = true;
    bool m_hasCitySprite = false;
    bool m_hasCheckpointSprite = false;
    QColor m_fillColor;

    QString m_labelText;
    int m_flagCount = 0;
    int m_garrisonTroops = 0;
    std::optional<QColor> m_factionColor;

    QImage m_cachedImage;
    QRectF m_cacheRect;  // logical area of m_cachedImage, on whole pixels of the cache scale
    double m_cacheScale = 2;
    std::uint64_t m_lastDrawnFrame = 0;
    // The look drawn once at the screen's scale while the zoom holds still: drawn 1:1.
    QImage m_screenImage;
    double m_screenScale = 0;
    double m_lastScale = 0;
};

}  // namespace th

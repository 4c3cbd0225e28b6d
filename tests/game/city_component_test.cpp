// City markers: what they show (label, flags, badge, colours), their hit square, refreshes, the picture
// cache, the march-selection look and the city and pass pictures with their drawn stand-ins.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include "async/manual_loop.hpp"
#include "game/components/city_component.hpp"
#include "game/engine/map_game.hpp"
#include "game/support/gui_app.hpp"
#include "game/support/small_map.hpp"
#include "models/map_geometry.hpp"

using namespace th;

namespace {

class CityComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureGuiApp();
        CityComponent::resetSpritesForTests();
        ASSERT_TRUE(m_dir.isValid());
        m_game = std::make_unique<MapGame>(m_dir.path());
        m_game->setViewportSize({1280, 800});
    }
    void TearDown() override { CityComponent::resetSpritesForTests(); }

    /// A marker of the small map's city, built as the world builds it.
    std::shared_ptr<CityComponent> marker(int cityIdx) {
        const City& city = state->cities.at(cityIdx);
        auto cs = state->getCityState(cityIdx);
        std::optional<Faction> faction;
        if (cs && cs->factionId) faction = state->factions.at(*cs->factionId);
        auto m = std::make_shared<CityComponent>(city, cs, faction, state, [this, cityIdx] { tapped.push_back(cityIdx); });
        async::detach(m_game->root().add(m));
        m_loop.runUntilIdle();
        return m;
    }

    /// Gives the city `count` officers of its owner, each with an army of `troopsEach`.
    void garrison(int cityIdx, int count, int troopsEach) {
        CityState cs = *state->getCityState(cityIdx);
        cs.officers.clear();
        for (int i = 0; i < count; ++i) {
            OfficerState s;
            s.officerId = 100 + i;
            s.factionId = cs.factionId;
            s.employmentStatus = OfficerEmploymentStatus::employed;
            s.cityIdx = cityIdx;
            Army a;
            a.mainForce = troopsEach;
            s.army = a;
            state->officerStates[s.officerId] = s;
            cs.officers.push_back(s.officerId);
        }
        state->cityStates[cityIdx] = cs;
    }

    /// The marker drawn alone at zoom 1 with its city at the view's centre.
    QImage draw(const CityComponent& m) {
        m_game->setZoom(1);
        m_game->setCameraPosition(m.position() - Vec2{640, 400});
        QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        m_game->render(p);
        return img;
    }
    static QColor at(const QImage& img, double dx, double dy) {
        return img.pixelColor(static_cast<int>(640 + dx), static_cast<int>(400 + dy));
    }

    async::ManualLoop m_loop;
    QTemporaryDir m_dir;
    std::unique_ptr<MapGame> m_game;
    std::shared_ptr<GameState> state = test::makeSmallMapState();
    std::vector<int> tapped;
};

TEST_F(CityComponentTest, StandsOnItsGridPointWithTheSizeOfItsType) {
    struct Case {
        int city;
        double side;
    };
    for (const Case& c : {Case{0, 112.5}, Case{1, 90}, Case{2, 130}, Case{5, 90}}) {
        auto m = marker(c.city);
        const City& city = state->cities.at(c.city);
        EXPECT_EQ(m->position(), gridToWorld(city.x, city.y));
        EXPECT_EQ(m->castleSide(), c.side);
        EXPECT_EQ(m->priority(), 10);
        EXPECT_EQ(m->rotation(), 0);
    }
}

TEST_F(CityComponentTest, LabelNamesTheCityUntilAnOfficerIsListedThenTheOwner) {
    auto empty = marker(2);  // no owner, no officers
    EXPECT_TRUE(empty->labelText().isEmpty());
    EXPECT_EQ(empty->flagCount(), 0);
    EXPECT_FALSE(empty->factionColor().has_value());
    EXPECT_EQ(empty->fillColor(), QColor::fromRgba(0xFF757575));

    auto owned = marker(3);  // faction 2, nobody listed
    EXPECT_EQ(owned->labelText(), QStringLiteral("丁城"));

    auto listed = marker(1);  // faction 1, officer 8 listed without an army
    EXPECT_EQ(listed->labelText(), QStringLiteral("曹"));
    EXPECT_EQ(listed->flagCount(), 0);
    EXPECT_EQ(listed->garrisonTroops(), 0);
}

TEST_F(CityComponentTest, OneFlagPerArmedOfficerStandingInTheCity) {
    garrison(0, 5, 1000);
    auto castle = marker(0);
    EXPECT_EQ(castle->flagCount(), 5);
    EXPECT_EQ(castle->garrisonTroops(), 5000);

    // An officer listed here but standing elsewhere does not count.
    OfficerState away = state->officerStates.at(100);
    away.cityIdx = 1;
    state->officerStates[100] = away;
    castle->updateCityState(*state->getCityState(0), state);
    EXPECT_EQ(castle->flagCount(), 4);
    EXPECT_EQ(castle->garrisonTroops(), 4000);

    garrison(3, 2, 0);
    auto zero = marker(3);
    EXPECT_EQ(zero->flagCount(), 2);
    EXPECT_EQ(zero->garrisonTroops(), 0);
}

TEST_F(CityComponentTest, BadgeNumbersRoundHalvesAwayFromZero) {
    struct Case {
        int n;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1.0K"}, Case{1050, "1.1K"}, Case{1150, "1.2K"},
                          Case{4999, "5.0K"}, Case{5000, "5.0K"}, Case{9949, "9.9K"}, Case{9999, "10.0K"},
                          Case{10000, "10K"}, Case{12500, "13K"}, Case{12499, "12K"}})
        EXPECT_EQ(CityComponent::formatNumber(c.n), QString::fromUtf8(c.text)) << c.n;
}

TEST_F(CityComponentTest, BadgeColourFollowsTheGarrison) {
    struct Case {
        int troops;
        QRgb colour;
    };
    for (const Case& c : {Case{4999, 0xFF388E3C}, Case{5000, 0xFFF57C00}, Case{9999, 0xFFF57C00}, Case{10000, 0xFFD32F2F}}) {
        garrison(3, 1, c.troops);
        auto m = marker(3);
        const QImage img = draw(*m);
        // The commonest colour of the badge's box (centred on (S/2 + 40, 0), 70 by 25) is its fill.
        std::map<QRgb, int> counts;
        for (int y = -12; y < 12; ++y)
            for (int x = 85 - 34; x < 85 + 34; ++x) ++counts[at(img, x, y).rgba()];
        const auto commonest = std::max_element(counts.begin(), counts.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(commonest->first, c.colour) << c.troops;
        m->removeFromParent();
    }
}

TEST_F(CityComponentTest, TapsHitTheSquareOfTheCastleSideForPassesToo) {
    for (int city : {1, 5}) {  // a small city and the pass, both S = 90
        auto m = marker(city);
        const Vec2 centre = m->position();
        m_game->setZoom(1);
        m_game->setCameraPosition({0, 0});
        tapped.clear();
        EXPECT_TRUE(m_game->tapAt(centre + Vec2{44, 0}));
        EXPECT_TRUE(m_game->tapAt(centre + Vec2{-45, 45}));
        EXPECT_FALSE(m_game->tapAt(centre + Vec2{46, 0}));
        EXPECT_FALSE(m_game->tapAt(centre + Vec2{0, -46}));
        EXPECT_EQ(tapped, (std::vector<int>{city, city}));
        m->removeFromParent();
    }
}

TEST_F(CityComponentTest, RefreshesTakeANewOwnerButKeepTheOldOneWhenTheStateNamesNone) {
    auto m = marker(3);
    draw(*m);
    EXPECT_FALSE(m->needsRedraw());
    EXPECT_TRUE(m->hasCachedImage());

    CityState cs = *state->getCityState(3);
    cs.factionId = 1;
    m->updateCityState(cs, state);
    EXPECT_EQ(m->faction()->id, 1);
    EXPECT_EQ(m->fillColor(), QColor::fromRgba(0xFFE53935));
    EXPECT_TRUE(m->needsRedraw());
    draw(*m);

    cs.factionId = std::nullopt;
    m->updateCityState(cs, state);
    EXPECT_EQ(m->faction()->id, 1);
    EXPECT_EQ(m->labelText(), QStringLiteral("丁城"));
    EXPECT_FALSE(m->needsRedraw());  // nothing shown changed

    cs.factionId = 99;  // unknown to the game state
    m->updateCityState(cs, state);
    EXPECT_EQ(m->faction()->id, 1);
}

TEST_F(CityComponentTest, TheCacheIsBuiltOnTheFirstVisibleFrameAndReleasedOnRemoval) {
    auto m = marker(2);
    EXPECT_FALSE(m->hasCachedImage());
    m_game->setCameraPosition({0, 0});  // far from the city
    m_game->setZoom(1);
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&img);
        m_game->render(p);
    }
    EXPECT_FALSE(m->hasCachedImage());
    draw(*m);
    EXPECT_TRUE(m->hasCachedImage());
    EXPECT_EQ(m->cacheScale(), 2.0);
    EXPECT_EQ(m->cacheWidth(), 200 + 2 * 130.0);
    EXPECT_EQ(m->cacheHeight(), 2 * 130.0 + 100);
    m->removeFromParent();
    EXPECT_FALSE(m->hasCachedImage());
}

TEST_F(CityComponentTest, TheCachedPictureHoldsAllTheLookDrawsWithinATransparentRim) {
    struct Case {
        const char* what;
        int city;
        int officers;
        int troops;
    };
    // A bare large city, a medium city with more flags than it shows and a badge, a pass with the same.
    const Case cases[] = {{"plain", 2, 0, 0}, {"medium, crowded", 0, 6, 500}, {"pass, crowded", 5, 5, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.officers > 0) garrison(c.city, c.officers, c.troops);
        auto m = marker(c.city);
        draw(*m);
        ASSERT_TRUE(m->hasCachedImage());
        const QImage& img = m->cachedImage();
        const QRectF box(-m->cacheWidth() / 2, -m->cacheHeight() / 2, m->cacheWidth(), m->cacheHeight());
        EXPECT_TRUE(box.contains(m->cachedImageRect()));
        EXPECT_NEAR(img.width(), m->cachedImageRect().width() * m->cacheScale(), 1);
        EXPECT_NEAR(img.height(), m->cachedImageRect().height() * m->cacheScale(), 1);
        // Anything cut off at the picture's edge would leave ink on its outermost pixels.
        int ink = 0;
        for (int x = 0; x < img.width(); ++x) ink += qAlpha(img.pixel(x, 0)) + qAlpha(img.pixel(x, img.height() - 1));
        for (int y = 0; y < img.height(); ++y) ink += qAlpha(img.pixel(0, y)) + qAlpha(img.pixel(img.width() - 1, y));
        EXPECT_EQ(ink, 0);
        // Drawn from the picture, the badge and the excess count stand where the look puts them.
        if (c.officers > 0) {
            const QImage shot = draw(*m);
            const double S = m->castleSide();
            const QColor badge = at(shot, S / 2 + 8, 0);
            EXPECT_EQ(badge.alpha(), 255);
            EXPECT_GT(badge.green(), 2 * badge.red()) << "the green badge";
            const QRectF plus(640 + S / 2 + 20, 400 - S / 2 - 28, 20, 16);
            int white = 0;
            for (int y = int(plus.top()); y < int(plus.bottom()); ++y)
                for (int x = int(plus.left()); x < int(plus.right()); ++x) white += qRed(shot.pixel(x, y)) > 200;
            EXPECT_GT(white, 5) << "the excess-flag count";
        }
        m->removeFromParent();
    }
}

TEST_F(CityComponentTest, PicturesOverTheBudgetAreDroppedOffScreenAndMadeAgainWhenSeen) {
    m_game->pictureBudget().setMaxBytes(1);  // every picture not drawn in the frame is over the budget
    auto a = marker(2);
    auto b = marker(4);  // a view away from a
    draw(*a);
    ASSERT_TRUE(a->hasCachedImage());
    const QImage first = draw(*a);
    draw(*b);  // a is off screen now
    EXPECT_TRUE(b->hasCachedImage()) << "a picture drawn in this frame is kept";
    EXPECT_FALSE(a->hasCachedImage());
    EXPECT_FALSE(a->hasScreenImage());
    draw(*a);
    EXPECT_TRUE(a->hasCachedImage());
    EXPECT_EQ(draw(*a), first);

    m_game->pictureBudget().setMaxBytes(MapGame::kPictureBudgetBytes);
    draw(*b);
    EXPECT_TRUE(a->hasCachedImage()) << "within the budget nothing is dropped";
    EXPECT_EQ(m_game->pictureBudget().bytes(), a->pictureBytes() + b->pictureBytes());
    b->removeFromParent();
    EXPECT_EQ(m_game->pictureBudget().bytes(), a->pictureBytes());
}

TEST_F(CityComponentTest, MarkersNearAViewAtRestMakeTheirPicturesAhead) {
    struct Case {
        const char* what;
        int centreCity;        // the view is centred on this city at zoom 1
        bool zoomMoves;        // every frame at another zoom
        std::size_t budget;    // bytes of pictures allowed
        bool madeAhead;        // whether the marker of 戊城, off screen, gets its picture
    };
    // 戊城 lies about 1000 map pixels right of 丙城 (off a 1280-wide view at zoom 1, inside it at the
    // smallest zoom) and about 2000 right of 甲城 (outside even then).
    const Case cases[] = {
        {"view at rest", 2, false, MapGame::kPictureBudgetBytes, true},
        {"zoom moving", 2, true, MapGame::kPictureBudgetBytes, false},
        {"beyond the smallest zoom's view", 0, false, MapGame::kPictureBudgetBytes, false},
        {"budget half used", 2, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->pictureBudget().setMaxBytes(c.budget);
        auto shown = marker(c.centreCity);
        auto ahead = marker(4);
        for (int frame = 0; frame < 6; ++frame) {
            const double zoom = c.zoomMoves && frame % 2 == 0 ? 0.9 : 1.0;
            m_game->setZoom(zoom);
            m_game->setCameraPosition(shown->position() - Vec2{640, 400} / zoom);
            QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            m_game->render(p);
        }
        EXPECT_EQ(ahead->hasCachedImage(), c.madeAhead);
        if (c.madeAhead) {
            // Seen later, the marker draws the picture made ahead rather than making another.
            const qint64 key = ahead->cachedImage().cacheKey();
            draw(*ahead);
            EXPECT_EQ(ahead->cachedImage().cacheKey(), key);
        }
        shown->removeFromParent();
        ahead->removeFromParent();
    }
}

TEST_F(CityComponentTest, DrawnCastleAndPassStandInForMissingPictures) {
    auto castle = marker(2);
    const QImage a = draw(*castle);
    // Wall corner (light grey) and the court in the no-owner grey.
    EXPECT_EQ(at(a, -60, 30).rgba(), 0xFFBDBDBD);
    EXPECT_EQ(at(a, 0, 0).rgba(), 0xFF757575);
    castle->removeFromParent();

    auto pass = marker(5);
    const QImage b = draw(*pass);
    EXPECT_EQ(at(b, -25, 0).rgba(), 0xFF43A047);  // the pass rectangle in the owner's colour
    EXPECT_EQ(qAlpha(at(b, -20, -30).rgba()), 0);  // nothing above the 33.75-high gate
}

TEST_F(CityComponentTest, CityAndPassPicturesAreUsedWhenTheBundleHasThem) {
    QDir(m_dir.path()).mkpath(QStringLiteral("assets/images"));
    QImage sprite(64, 64, QImage::Format_ARGB32);
    sprite.fill(QColor(255, 0, 255));
    ASSERT_TRUE(sprite.save(m_dir.filePath(QStringLiteral("assets/images/city.png"))));
    auto m = marker(3);
    const QImage img = draw(*m);
    EXPECT_EQ(at(img, -40, 40).rgba(), QColor(255, 0, 255).rgba());  // the picture fills the square
    // The pass picture was missing: the pass is drawn.
    auto pass = marker(5);
    const QImage b = draw(*pass);
    EXPECT_EQ(at(b, -25, 0).rgba(), 0xFF43A047);
}

TEST_F(CityComponentTest, MarchSelectionGreysUnreachableCitiesAndRingsReachableOnes) {
    auto m = marker(2);
    draw(*m);  // the first frames make the cached pictures
    draw(*m);
    const QImage normal = draw(*m);
    m->setMarchMode(true);
    const QImage grey = draw(*m);
    // Outside the castle but inside the radius S + 5 disc.
    EXPECT_EQ(qAlpha(normal.pixel(640 + 80, 400 + 80)), 0);
    EXPECT_GT(qAlpha(grey.pixel(640 + 80, 400 + 80)), 100);
    m->setReachable(true);
    const QImage ring = draw(*m);
    EXPECT_EQ(qAlpha(ring.pixel(640 + 80, 400 + 80)), 0);
    const QColor onRing = ring.pixelColor(640 + 135, 400);
    EXPECT_GT(onRing.alpha(), 0);
    EXPECT_GT(onRing.green(), onRing.red());
    m->setMarchMode(false);
    m->setReachable(false);
    EXPECT_EQ(draw(*m), normal);
}

}  // namespace

#pragma once
// A loaded map world of the pack's first chapter for the map benchmarks, with marching armies and a
// generated full-size map picture.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <random>

#include "async/manual_loop.hpp"
#include "game/city_map_game.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/game_time_service.hpp"
#include "pack_chapter.hpp"
#include "utils/app_logger.hpp"

namespace th::bench {

/// The process's one QGuiApplication (offscreen unless a platform is set), made on first use.
inline void ensureApp() {
    if (!logger().isInitialized()) logger().init(false);  // silent: the benchmark measures, it does not log
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarnhollow_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

/// A folder with a generated 9150 x 5975 map picture (textured, so that decoding costs what a real one does).
inline const QString& pictureBundle() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    static bool made = false;
    if (!made) {
        made = true;
        QDir(dir.path()).mkpath(QStringLiteral("assets/images"));
        QImage img(9150, 5975, QImage::Format_RGB32);
        std::mt19937 rng(11);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int n = static_cast<int>(rng() % 24);
                line[x] = qRgb(180 + n + (x / 300) % 20, 160 + n + (y / 200) % 30, 120 + n);
            }
        }
        img.save(dir.filePath(QStringLiteral("assets/images/map_bk.jpg")), "JPEG", 85);
    }
    return path;
}

/// The shipped bundle when its map picture is there (with the tile files cut from it), else the generated one.
inline const QString& mapPictureBundle() {
    static const QString path = QFileInfo::exists(QString::fromStdString((bundleRoot() / "assets/images/map_bk.jpg").string()))
                                    ? QString::fromStdString(bundleRoot().string())
                                    : pictureBundle();
    return path;
}

/// A folder without pictures: the map is a plain fill.
inline const QString& plainBundle() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

/// A loaded map world of the pack's first chapter, driven by a manual loop.
struct World {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::shared_ptr<GameTimeService> clock;
    std::unique_ptr<CityMapGame> game;
    std::shared_ptr<CityMapWorld> world;
    int factionA = 0;
    int factionB = 0;

    bool open(const QString& imagesRoot, Vec2 viewport = {1280, 800}) {
        ensureApp();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(bench::bundleRoot()));
        auto build = []() -> async::Task<std::shared_ptr<GameState>> {
            const auto chapters = co_await DataService::loadScenarioChapters();
            const ScenarioChapter& c = chapters->front();
            GameState::RawData raw;
            raw.factions = co_await DataService::loadFactions(c.chapter);
            raw.cities = *co_await DataService::loadCities();
            raw.cityStates = co_await DataService::loadCityStates(c.chapter);
            raw.officerStates = co_await DataService::loadOfficerStates(c.chapter);
            raw.officers = co_await DataService::loadOfficers(c.chapter);
            raw.scenario.chapter = c.chapter;
            raw.scenario.startDate = c.startDate;
            raw.selectedFactionId = raw.factions.front().id;
            co_return std::make_shared<GameState>(GameState::fromRawData(raw));
        };
        auto t = build();
        loop.runUntilIdle();
        if (!t.isDone() || t.hasError()) return false;
        state = t.result();
        auto it = state->factions.begin();
        factionA = it->first;
        factionB = (++it)->first;
        state->declareWar(factionA, factionB, 0, "bench");
        clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{190} / 1 / 1});
        game = std::make_unique<CityMapGame>(state, clock, imagesRoot);
        game->setViewportSize(viewport);
        auto loaded = game->load();
        loop.runUntilIdle();
        if (!loaded.isDone() || loaded.hasError()) return false;
        world = game->cityMapWorld();
        return true;
    }

    /// Starts `count` armies of the two warring factions on a grid of points 300 px apart (none meet),
    /// or around `centre` when given (spread 90 px apart, so that a view holds them).
    bool addArmies(int count, std::optional<Vec2> centre = std::nullopt) {
        const int columns = centre ? 10 : 28;
        const double spacing = centre ? 90 : 300;
        const City& from = state->cities.begin()->second;
        auto next = std::next(state->cities.begin());
        const int target = next->first;
        for (int i = 0; i < count; ++i) {
            const int id = 800000 + i;
            Officer o;
            o.id = id;
            o.avatarPath = "assets/officers/none.png";
            OfficerState s;
            s.officerId = id;
            s.factionId = i % 2 == 0 ? factionA : factionB;
            s.employmentStatus = OfficerEmploymentStatus::employed;
            s.cityIdx = from.idx;
            Army a;
            a.mainForce = 1000;
            s.army = a;
            const Vec2 origin = centre ? *centre - Vec2{columns * spacing / 2, 5 * spacing} : Vec2{150, 150};
            const Vec2 p = origin + Vec2{(i % columns) * spacing, (i / columns) * spacing};
            auto t = world->startMarch(o, s, target, {}, {.startDisplayPosition = p});
            loop.runUntilIdle();
            if (!t.isDone() || t.result() != MarchStartResult::started) return false;
            // A long straight leg through its point, so that the army is still walking when drawn.
            world->armyComponent(id)->setMarchPath(
                std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{p, p + Vec2{3000, 800}}), from.idx, false,
                target);
        }
        return world->armyComponents().size() == static_cast<std::size_t>(count);
    }
};

}  // namespace th::bench

#include "game/components/map_background_component.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "game/engine/map_game.hpp"
#include "models/map_geometry.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// Shown where the map picture is missing or not decoded yet.
const QColor kPlainMapColor(0xE0, 0xD2, 0xB0);

// Decoding runs beside the event loop: at least two threads keep a pan across two bands quick on small
// machines, and up to four share a new view's tiles where the cores are there, one left to the frames.
QThreadPool& decodePool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 2, 4));
        return true;
    }();
    (void)configured;
    return pool;
}

// Band strips (about 19 MB) come and go with the view. glibc's adaptive threshold would learn from the first
// big picture freed and then serve such pictures from the heap, whose freed memory stays resident; a fixed
// threshold keeps each of them in a mapping of its own that goes back when dropped. Tiles (up to about 1 MB)
// stay below it: mapping, faulting in and unmapping every tile cost several times its decoding, and the
// heap's memory they leave is reused by the next tiles within the bound on kept tiles.
void keepBigPicturesOutOfTheHeap() {
#if defined(__GLIBC__)
    static const bool done = [] { return mallopt(M_MMAP_THRESHOLD, 4 << 20) == 1; }();
    (void)done;
#endif
}

QRect enclosingRect(const QRectF& r) {
    return QRect(QPoint(static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top()))),
                 QPoint(static_cast<int>(std::ceil(r.right())) - 1, static_cast<int>(std::ceil(r.bottom())) - 1));
}

// A picture coordinate a rounding error away from a whole pixel is that pixel: 3584 / 5975 × 5975 is a
// hair above 3584, which would make a tile one pixel taller and resample it.
double snappedToWholePixel(double v) {
    const double whole = std::round(v);
    return std::abs(v - whole) < 1e-6 ? whole : v;
}

// The tile picture of `source` (picture pixels) cut from `band`, which starts at picture row `bandTop`.
QImage cutTile(const QImage& band, int bandTop, const QRectF& source) {
    const QSize size(static_cast<int>(std::ceil(source.width())), static_cast<int>(std::ceil(source.height())));
    const QPointF offset(source.left(), source.top() - bandTop);
    const bool wholePixels = offset.x() == std::floor(offset.x()) && offset.y() == std::floor(offset.y()) &&
                             source.width() == size.width() && source.height() == size.height();
    if (wholePixels) return band.copy(QRect(offset.toPoint(), size));
    QImage out(size, QImage::Format_RGB32);
    out.fill(kPlainMapColor);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), band, QRectF(offset, source.size()));
    return out;
}

}  // namespace

/// Decoded tiles of one row from `firstColumn` on (empty images when they could not be read); `tiles` is
/// empty when only the half-resolution ones were asked for. A whole band of the picture, or one tile
/// from its own files (`fromTileFile`).
struct MapBackgroundComponent::Band {
    int row = 0;
    int firstColumn = 0;
    bool fromTileFile = false;
    bool fullTile = false;  // a tile file's job: the full one, else the half one
    bool failed = false;
    std::vector<QImage> tiles;
    std::vector<QImage> mids;
    std::vector<QImage> halves;
};

/// Shared with the worker jobs, so that a job finishing after the component is gone harms nothing.
struct MapBackgroundComponent::Decoder {
    std::mutex mutex;
    std::deque<Band> finished;
    int running = 0;
    std::condition_variable idle;
};

MapBackgroundComponent::MapBackgroundComponent() : m_decoder(std::make_shared<Decoder>()) {
    keepBigPicturesOutOfTheHeap();
    setPriority(kPriority);
}

MapBackgroundComponent::~MapBackgroundComponent() = default;

async::Task<void> MapBackgroundComponent::onLoad() {
    setPosition({0, 0});
    setSize({kMapWidth, kMapHeight});
    QSize pictureSize;
    if (MapGame* g = game()) {
        if (const auto file = g->images().imageFile(kPictureName); file && QFileInfo::exists(*file)) {
            QImageReader reader(*file);
            pictureSize = reader.size();  // reads the header only
            if (pictureSize.isValid() && !pictureSize.isEmpty()) m_file = *file;
        }
        if (const auto manifest = g->images().imageFile(kTileManifest); manifest && !m_file.isEmpty())
            m_tileDir = findTileFiles(m_file, pictureSize, *manifest, m_tileMargin);
    }
    if (m_file.isEmpty()) logger().w("地图背景图片不可用，使用纯色背景: " + kPictureName.toStdString());
    buildTiles(pictureSize);
    setPriority(kPriority);
    co_return;
}

QString MapBackgroundComponent::findTileFiles(const QString& pictureFile, QSize pictureSize,
                                             const QString& manifestFile, int& margin) {
    QFile f(manifestFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonObject m = QJsonDocument::fromJson(f.readAll()).object();
    // The tiles are cut in picture pixels on the map's grid: only a picture of the map's own size fits them.
    const bool fits = pictureSize == QSize(static_cast<int>(kMapWidth), static_cast<int>(kMapHeight)) &&
                      m.value(QStringLiteral("sourceWidth")).toInt() == pictureSize.width() &&
                      m.value(QStringLiteral("sourceHeight")).toInt() == pictureSize.height() &&
                      m.value(QStringLiteral("tile")).toInt() == kTileSize;
    // A picture changed since the tiles were cut shows itself by its length (a test checks its hash).
    const bool same = m.value(QStringLiteral("sourceBytes")).toInteger(-1) == QFileInfo(pictureFile).size();
    const int mg = m.value(QStringLiteral("margin")).toInt(-1);
    if (!fits || !same || mg < 1 || mg % 8 != 0) {
        logger().w("地图图块与地图背景图片不符，按条带解码: " + manifestFile.toStdString());
        return {};
    }
    margin = mg;
    return QFileInfo(manifestFile).absolutePath();
}

void MapBackgroundComponent::buildTiles(QSize pictureSize) {
    const double W = kMapWidth;
    const double H = kMapHeight;
    const double w = pictureSize.isValid() ? pictureSize.width() : W;
    const double h = pictureSize.isValid() ? pictureSize.height() : H;
    m_columns = static_cast<int>(std::ceil(W / kTileSize));
    m_rows = static_cast<int>(std::ceil(H / kTileSize));
    m_tiles.clear();
    m_tiles.reserve(static_cast<std::size_t>(m_columns * m_rows));
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const double x0 = kTileSize * c;
            const double x1 = std::min<double>(kTileSize * (c + 1), W);
            const double y0 = kTileSize * r;
            const double y1 = std::min<double>(kTileSize * (r + 1), H);
            Tile t;
            t.source = QRectF(QPointF(std::clamp(snappedToWholePixel(x0 / W * w - 1), 0.0, w), std::clamp(snappedToWholePixel(y0 / H * h - 1), 0.0, h)),
                              QPointF(std::clamp(snappedToWholePixel(x1 / W * w + 1), 0.0, w), std::clamp(snappedToWholePixel(y1 / H * h + 1), 0.0, h)));
            t.dest = QRectF(QPointF(std::clamp(x0 - 0.5, 0.0, W), std::clamp(y0 - 0.5, 0.0, H)),
                            QPointF(std::clamp(x1 + 0.5, 0.0, W), std::clamp(y1 + 0.5, 0.0, H)));
            m_tiles.push_back(std::move(t));
        }
    }
    m_bandPending.assign(static_cast<std::size_t>(m_rows), false);
}

QRectF MapBackgroundComponent::tileDestRect(int row, int column) const {
    return m_tiles.at(static_cast<std::size_t>(row * m_columns + column)).dest;
}

QRectF MapBackgroundComponent::tileSourceRect(int row, int column) const {
    return m_tiles.at(static_cast<std::size_t>(row * m_columns + column)).source;
}

std::size_t MapBackgroundComponent::decodedTileCount() const {
    return static_cast<std::size_t>(std::count_if(m_tiles.begin(), m_tiles.end(), [](const Tile& t) {
        return !t.image.isNull() || !t.half.isNull();
    }));
}

std::size_t MapBackgroundComponent::fullTileCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_tiles.begin(), m_tiles.end(), [](const Tile& t) { return !t.image.isNull(); }));
}

bool MapBackgroundComponent::isTileDecoded(int row, int column) const {
    const Tile& t = m_tiles.at(static_cast<std::size_t>(row * m_columns + column));
    return !t.image.isNull() || !t.half.isNull();
}

bool MapBackgroundComponent::isFullTileDecoded(int row, int column) const {
    return !m_tiles.at(static_cast<std::size_t>(row * m_columns + column)).image.isNull();
}

bool MapBackgroundComponent::isMidTileDecoded(int row, int column) const {
    return !m_tiles.at(static_cast<std::size_t>(row * m_columns + column)).mid.isNull();
}

void MapBackgroundComponent::requestBand(int row, bool full) {
    const auto r = static_cast<std::size_t>(row);
    // A band under way brings what it was asked for; a frame after it lands asks again if that was too little.
    if (m_bandPending[r]) return;
    m_bandPending[r] = true;
    std::vector<QRectF> sources;
    QRectF bandRect;
    for (int c = 0; c < m_columns; ++c) {
        const QRectF& s = m_tiles[static_cast<std::size_t>(row * m_columns + c)].source;
        sources.push_back(s);
        bandRect = bandRect.isNull() ? s : bandRect.united(s);
    }
    auto decoder = m_decoder;
    {
        std::lock_guard lock(decoder->mutex);
        ++decoder->running;
    }
    decodePool().start([decoder, file = m_file, row, full, sources = std::move(sources), bandRect] {
        Band band;
        band.row = row;
        // Only this band of the file is decoded, full width; its tiles are cut from it.
        const QRect clip = enclosingRect(bandRect);
        QImageReader reader(file);
        reader.setClipRect(clip);
        QImage strip = clip.isEmpty() ? QImage() : reader.read();
        band.failed = strip.isNull();
        for (const QRectF& s : sources) {
            if (band.failed) {
                band.halves.emplace_back();
                continue;
            }
            // Premultiplied like the screen's surface: Qt draws such a picture scaled twice as fast.
            QImage tile = cutTile(strip, clip.top(), s).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            band.halves.push_back(tile.scaled(std::max(1, (tile.width() + 1) / 2), std::max(1, (tile.height() + 1) / 2),
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            if (!full) continue;
            band.mids.push_back(tile.scaled(std::max(1, static_cast<int>(std::ceil(tile.width() * kMidLevelScale))),
                                            std::max(1, static_cast<int>(std::ceil(tile.height() * kMidLevelScale))),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            band.tiles.push_back(std::move(tile));
        }
        strip = QImage();
        std::lock_guard lock(decoder->mutex);
        decoder->finished.push_back(std::move(band));
        --decoder->running;
        decoder->idle.notify_all();
    });
}

void MapBackgroundComponent::requestTileFile(int row, int column, bool full) {
    Tile& t = m_tiles[static_cast<std::size_t>(row * m_columns + column)];
    bool& pending = full ? t.fullPending : t.halfPending;
    if (pending) return;
    pending = true;
    // Cut from the picture on its 8 × 8 blocks, `margin` pixels wider than the tile where the picture goes on.
    const QPoint cutOrigin(std::max(0, column * kTileSize - m_tileMargin), std::max(0, row * kTileSize - m_tileMargin));
    const QRect area = enclosingRect(t.source);
    const QString name = QStringLiteral("%1_%2_%3.jpg")
                             .arg(full ? QStringLiteral("full") : QStringLiteral("half"))
                             .arg(row, 2, 10, QLatin1Char('0'))
                             .arg(column, 2, 10, QLatin1Char('0'));
    auto decoder = m_decoder;
    {
        std::lock_guard lock(decoder->mutex);
        ++decoder->running;
    }
    // Half tiles go first: they fill a new view, and the full ones follow.
    decodePool().start(
        [decoder, file = QDir(m_tileDir).filePath(name), row, column, full, cutOrigin, area] {
            Band band;
            band.row = row;
            band.firstColumn = column;
            band.fromTileFile = true;
            band.fullTile = full;
            QImageReader reader(file);
            QImage image;
            if (full) {
                reader.setClipRect(area.translated(-cutOrigin));
                image = reader.read();
                if (image.size() != area.size()) image = QImage();
            } else {
                image = reader.read();
                if (image.size() != QSize((area.width() + 1) / 2, (area.height() + 1) / 2)) image = QImage();
            }
            band.failed = image.isNull();
            if (!band.failed) {
                // Premultiplied like the screen's surface: Qt draws such a picture scaled twice as fast.
                image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                if (full) {
                    band.mids.push_back(
                        image.scaled(std::max(1, static_cast<int>(std::ceil(image.width() * kMidLevelScale))),
                                     std::max(1, static_cast<int>(std::ceil(image.height() * kMidLevelScale))),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                    band.tiles.push_back(std::move(image));
                } else {
                    band.halves.push_back(std::move(image));
                }
            }
            std::lock_guard lock(decoder->mutex);
            decoder->finished.push_back(std::move(band));
            --decoder->running;
            decoder->idle.notify_all();
        },
        full ? 0 : 1);
}

void MapBackgroundComponent::takeFinishedBands() {
    std::deque<Band> bands;
    {
        std::lock_guard lock(m_decoder->mutex);
        bands.swap(m_decoder->finished);
    }
    for (auto& band : bands) {
        if (band.row >= m_rows) continue;  // removed meanwhile
        if (band.fromTileFile) {
            Tile& t = m_tiles[static_cast<std::size_t>(band.row * m_columns + band.firstColumn)];
            (band.fullTile ? t.fullPending : t.halfPending) = false;
            if (band.failed) {
                // Whichever of its files failed, the tile's band of the picture serves it from now on.
                t.halfPending = t.fullPending = false;
                t.fileFailed = true;
                logger().w("地图图块文件解码失败，改用条带: 第 " + std::to_string(band.row) + " 行第 " +
                           std::to_string(band.firstColumn) + " 列");
                continue;
            }
        } else {
            m_bandPending[static_cast<std::size_t>(band.row)] = false;
        }
        const int count = band.fromTileFile ? 1 : m_columns;
        for (int k = 0; k < count; ++k) {
            const int c = band.firstColumn + k;
            Tile& t = m_tiles[static_cast<std::size_t>(band.row * m_columns + c)];
            const auto i = static_cast<std::size_t>(k);
            // With tile files, a band stands in only for the tiles whose files failed.
            if (!band.fromTileFile && !m_tileDir.isEmpty() && !t.fileFailed) continue;
            if (band.failed) {
                t.failed = true;
                continue;
            }
            const bool wasDecoded = !t.image.isNull() || !t.half.isNull();
            if (t.half.isNull() && i < band.halves.size()) t.half = std::move(band.halves[i]);
            if (t.image.isNull() && i < band.tiles.size()) {
                t.image = std::move(band.tiles[i]);
                t.lastFullUse = m_frame;
            }
            if (t.mid.isNull() && !t.image.isNull() && i < band.mids.size()) t.mid = std::move(band.mids[i]);
            if (!wasDecoded) t.lastUsed = 0;  // tiles not drawn yet go first when the bound is reached
        }
        if (band.failed) logger().w("地图背景图块解码失败: 第 " + std::to_string(band.row) + " 行");
        // Pictures the tiles already had are freed off this thread.
        for (auto* list : {&band.tiles, &band.mids, &band.halves})
            for (QImage& img : *list) releaseLater(img);
    }
}

void MapBackgroundComponent::releaseLater(QImage& image) {
    if (image.isNull()) return;
    m_released.push_back(std::move(image));
    image = QImage();
}

void MapBackgroundComponent::releaseBatch() {
    if (m_released.empty()) return;
    auto decoder = m_decoder;
    {
        std::lock_guard lock(decoder->mutex);
        ++decoder->running;
    }
    decodePool().start([decoder, pictures = std::move(m_released)]() mutable {
        pictures.clear();
        std::lock_guard lock(decoder->mutex);
        --decoder->running;
        decoder->idle.notify_all();
    });
    m_released.clear();
}

bool MapBackgroundComponent::hasPendingTiles() const {
    return std::find(m_bandPending.begin(), m_bandPending.end(), true) != m_bandPending.end() ||
           std::any_of(m_tiles.begin(), m_tiles.end(), [](const Tile& t) { return t.halfPending || t.fullPending; });
}

void MapBackgroundComponent::waitForPendingTiles() {
    {
        std::unique_lock lock(m_decoder->mutex);
        m_decoder->idle.wait(lock, [this] { return m_decoder->running == 0; });
    }
    takeFinishedBands();
}

std::size_t MapBackgroundComponent::decodedTileCap(double viewWidth, double viewHeight) {
    constexpr double kSmallestZoom = 0.4;
    if (!(viewWidth > 0) || !(viewHeight > 0)) return kMaxDecodedTiles;
    // A span of n tile widths touches at most ceil(n) + 1 tiles; one more on each axis keeps a ring.
    const auto span = [](double side) {
        return static_cast<std::size_t>(std::min(std::ceil(side / kSmallestZoom / kTileSize), 64.0)) + 2;
    };
    return std::max(kMaxDecodedTiles, span(viewWidth) * span(viewHeight));
}

void MapBackgroundComponent::evictTiles() {
    std::vector<Tile*> decoded;
    for (auto& t : m_tiles) {
        // Screen copies are kept for the tiles on screen only.
        if (t.lastUsed != m_frame && !t.screen.isNull()) {
            releaseLater(t.screen);
            t.screenScale = 0;
        }
        // Full tiles only while the zoom uses them: the half ones serve the small zooms.
        if (!t.image.isNull() && t.lastFullUse + kFullTileKeepFrames < m_frame) {
            releaseLater(t.image);
            releaseLater(t.mid);
        }
        if (!t.image.isNull() || !t.half.isNull()) decoded.push_back(&t);
    }
    const Vec2 view = game() ? game()->viewportSize() : Vec2{};
    const std::size_t cap = decodedTileCap(view.x, view.y);
    if (decoded.size() <= cap) return;
    std::sort(decoded.begin(), decoded.end(), [](const Tile* a, const Tile* b) { return a->lastUsed < b->lastUsed; });
    for (std::size_t i = 0; i + cap < decoded.size(); ++i) {
        releaseLater(decoded[i]->image);
        releaseLater(decoded[i]->mid);
        releaseLater(decoded[i]->half);
        releaseLater(decoded[i]->screen);
        decoded[i]->screenScale = 0;
    }
}

std::vector<std::pair<int, int>> MapBackgroundComponent::visibleTiles() const {
    std::vector<std::pair<int, int>> out;
    if (m_columns == 0 || m_rows == 0) return out;
    const MapGame* g = game();
    if (!g) return out;
    const MapRect v = g->visibleMapRect();
    if (v.isEmpty()) return out;
    const int c0 = std::clamp(static_cast<int>(std::floor(v.left / kTileSize)), 0, m_columns - 1);
    const int c1 = std::clamp(static_cast<int>(std::floor(v.right / kTileSize)), 0, m_columns - 1);
    const int r0 = std::clamp(static_cast<int>(std::floor(v.top / kTileSize)), 0, m_rows - 1);
    const int r1 = std::clamp(static_cast<int>(std::floor(v.bottom / kTileSize)), 0, m_rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) out.emplace_back(r, c);
    return out;
}

void MapBackgroundComponent::render(QPainter& painter) {
    if (!m_file.isEmpty()) takeFinishedBands();
    const auto tiles = visibleTiles();
    if (tiles.empty()) return;
    ++m_frame;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double scale = painter.transform().m11();
    const bool zoomSteady = scale == m_lastScale;
    m_lastScale = scale;
    const bool halfLevel = scale <= kHalfLevelScale;
    if (!m_tileDir.isEmpty()) {
        // Every half tile of the view is asked for before any full one.
        for (const auto& [r, c] : tiles) {
            const Tile& t = m_tiles[static_cast<std::size_t>(r * m_columns + c)];
            if (t.half.isNull() && !t.fileFailed) requestTileFile(r, c, false);
        }
        if (!halfLevel)
            for (const auto& [r, c] : tiles) {
                const Tile& t = m_tiles[static_cast<std::size_t>(r * m_columns + c)];
                if (t.image.isNull() && !t.fileFailed) requestTileFile(r, c, true);
            }
    }
    for (const auto& [r, c] : tiles) {
        Tile& t = m_tiles[static_cast<std::size_t>(r * m_columns + c)];
        const bool missing = halfLevel ? t.half.isNull() : t.image.isNull();
        const bool fromBand = m_tileDir.isEmpty() || t.fileFailed;
        if (missing && fromBand && !t.failed && !m_file.isEmpty()) requestBand(r, !halfLevel);
        if (t.image.isNull() && t.half.isNull()) {
            painter.fillRect(t.dest, kPlainMapColor);
            continue;
        }
        t.lastUsed = m_frame;
        if (!halfLevel) t.lastFullUse = m_frame;
        drawTile(painter, t, zoomSteady, halfLevel);
    }
    evictTiles();
    releaseBatch();
}

void MapBackgroundComponent::drawTile(QPainter& painter, Tile& tile, bool zoomSteady, bool halfLevel) {
    const QTransform& t = painter.transform();
    const bool plainScale = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22();
    const double scale = t.m11();
    // One screen pixel more than the tile covers, so that neighbours drawn on whole pixels never gap.
    const QSize screenSize(static_cast<int>(std::ceil(tile.dest.width() * scale)) + 1,
                           static_cast<int>(std::ceil(tile.dest.height() * scale)) + 1);
    // The level this zoom wants, else the other one as a stand-in until it has been decoded.
    const QImage& wanted = halfLevel ? tile.half : tile.image;
    const bool wantedLevel = !wanted.isNull();
    const QImage& source = wantedLevel ? wanted : (halfLevel ? tile.image : tile.half);
    if (plainScale && zoomSteady && wantedLevel && tile.screenScale != scale && game() &&
        game()->tryConsumeFrameWork()) {
        // Smooth: nearest-neighbour scaling drops the picture's thin lines (rivers, roads).
        releaseLater(tile.screen);
        tile.screen = source.scaled(screenSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The map picture is a JPEG, so opaque: as RGB32 the blit below is a plain copy, not a per-pixel blend.
        tile.screen.reinterpretAsFormat(QImage::Format_RGB32);
        tile.screenScale = scale;
    }
    if (plainScale && !tile.screen.isNull() && tile.screenScale == scale) {
        const QPointF device = t.map(tile.dest.topLeft());
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPointF(std::floor(device.x()), std::floor(device.y())), tile.screen);
        painter.restore();
        return;
    }
    // While the zoom moves, the painter scales the tile; an upscaled stand-in is smoothed.
    if (!wantedLevel && !halfLevel) painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const bool midLevel = wantedLevel && !halfLevel && scale <= kMidLevelScale && !tile.mid.isNull();
    painter.drawImage(tile.dest, midLevel ? tile.mid : source);
    if (!wantedLevel && !halfLevel) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void MapBackgroundComponent::onRemove() {
    // Bands still being decoded land in the decoder and are never taken in.
    m_decoder = std::make_shared<Decoder>();
    m_released.clear();
    m_tiles.clear();
    m_bandPending.clear();
    m_tileDir.clear();
    m_columns = 0;
    m_rows = 0;
}

}  // namespace th

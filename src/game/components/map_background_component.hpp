#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/engine/component.hpp"

namespace th {

/// The map picture under everything else, cut into tiles of 512 × 512 map pixels. The picture is never
/// decoded whole: when a tile first comes into view it is decoded on a worker thread from its own file
/// beside the picture ("map_tiles/", cut from the picture ahead of time: the full tile losslessly and a
/// half-resolution copy), half ones first, and a plain fill stands in until it is ready. Without those
/// files (or where one fails) its row of tiles is decoded from that band of the picture instead (a band
/// costs little more than one tile, since the rows above it must be read anyway). Each tile is kept at full resolution and at
/// half resolution; frames drawn at half a screen pixel per map pixel or less use the half one, and the
/// full one is decoded again only when the view needs it (the half one stands in, scaled, meanwhile).
/// Only a bounded number of decoded tiles is kept, and full ones only while the zoom uses them. Without a
/// readable picture the map is a plain fill.
class MapBackgroundComponent : public PositionComponent {
public:
    static constexpr int kPriority = -1000;
    static constexpr int kTileSize = 512;
    /// Decoded tiles kept at least (a 1280 × 800 view at the smallest zoom touches 40).
    static constexpr std::size_t kMaxDecodedTiles = 72;
    /// Decoded tiles kept at most for a view of that size: every tile the view can touch at the smallest
    /// zoom plus one ring for panning, never fewer than kMaxDecodedTiles.
    static std::size_t decodedTileCap(double viewWidth, double viewHeight);
    /// Screen pixels per map pixel at or below which the half-resolution tiles are drawn.
    static constexpr double kHalfLevelScale = 0.5;
    /// Side of the middle copy kept beside each full tile, as a share of the full one. While the zoom
    /// moves between the half level and this, the painter shrinks the middle copy rather than the full
    /// tile: shrinking reads every source row it skips past, so a smaller source draws faster.
    static constexpr double kMidLevelScale = 0.7071067811865476;
    /// Frames after which a full-resolution tile that no frame used is dropped (the half one stays).
    static constexpr std::uint64_t kFullTileKeepFrames = 120;
    /// The picture's name in the image folder of the bundle.
    static inline const QString kPictureName = QStringLiteral("map_bk.jpg");
    /// The folder of the picture's tile files in the image folder, and the file describing them.
    static inline const QString kTileFolder = QStringLiteral("map_tiles");
    static inline const QString kTileManifest = QStringLiteral("map_tiles/manifest.json");

    MapBackgroundComponent();
    ~MapBackgroundComponent() override;

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    /// Whether the map picture could be opened at load.
    bool hasPicture() const { return !m_file.isEmpty(); }
    /// Whether tiles are decoded from their own files (found at load and matching the picture).
    bool hasTileFiles() const { return !m_tileDir.isEmpty(); }
    /// The map rectangle a tile covers (with half a map pixel of overlap against seams).
    QRectF tileDestRect(int row, int column) const;
    /// The picture rectangle a tile is cut from (one picture pixel wider on every side).
    QRectF tileSourceRect(int row, int column) const;
    /// Number of tiles decoded now (at either resolution).
    std::size_t decodedTileCount() const;
    /// Number of tiles held at full resolution now.
    std::size_t fullTileCount() const;
    /// Whether that tile is decoded now (at either resolution).
    bool isTileDecoded(int row, int column) const;
    /// Whether that tile is held at full resolution now.
    bool isFullTileDecoded(int row, int column) const;
    /// Whether that tile's middle copy is held now.
    bool isMidTileDecoded(int row, int column) const;
    /// Indices (row, column) of the tiles that the current camera touches, row by row.
    std::vector<std::pair<int, int>> visibleTiles() const;
    /// Whether bands are still being decoded (a later frame will show more of the picture).
    bool hasPendingTiles() const;
    /// Waits until the bands being decoded are done and takes them in (tests, benchmarks).
    void waitForPendingTiles();

protected:
    async::Task<void> onLoad() override;
    void onRemove() override;
    void render(QPainter& painter) override;

private:
    struct Tile {
        QRectF source;
        QRectF dest;
        QImage image;
        QImage half;  // the same at half resolution
        QImage mid;   // the same at kMidLevelScale, kept and dropped with the full one
        // The tile scaled once to the screen's pixels while the zoom holds still: drawn 1:1.
        QImage screen;
        double screenScale = 0;
        std::uint64_t lastUsed = 0;
        std::uint64_t lastFullUse = 0;
        bool failed = false;  // its part of the file could not be decoded; not tried again
        bool fileFailed = false;  // its own files could not be decoded: its band of the picture serves
        bool halfPending = false;  // a worker decodes its half file
        bool fullPending = false;  // a worker decodes its full file
    };
    struct Band;
    struct Decoder;

    void buildTiles(QSize pictureSize);
    /// The tile files' folder when its description matches the picture file; empty otherwise.
    static QString findTileFiles(const QString& pictureFile, QSize pictureSize, const QString& manifestFile,
                                 int& margin);
    /// Decodes a row of tiles; `full` asks for the full-resolution tiles as well as the half ones.
    void requestBand(int row, bool full);
    /// Decodes one tile from its own file: the full one (and its middle copy) or the half one.
    void requestTileFile(int row, int column, bool full);
    /// Moves finished bands into their tiles.
    void takeFinishedBands();
    void evictTiles();
    /// Moves a picture into the batch that a worker thread frees after this frame.
    void releaseLater(QImage& image);
    /// Hands the batch to a worker: returning a large picture's memory to the system is slow.
    void releaseBatch();
    void drawTile(QPainter& painter, Tile& tile, bool zoomSteady, bool halfLevel);

    QString m_file;
    QString m_tileDir;
    int m_tileMargin = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Tile> m_tiles;  // row-major
    std::vector<bool> m_bandPending;
    std::shared_ptr<Decoder> m_decoder;
    std::uint64_t m_frame = 0;
    double m_lastScale = 0;
    std::vector<QImage> m_released;
};

}  // namespace th

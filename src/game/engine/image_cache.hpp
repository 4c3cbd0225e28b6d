#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace th {

/// A picture of the asset bundle could not be found or decoded; the message names the file.
class ImageLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Decoded pictures of the asset bundle by name. The bundle root is the folder that holds "assets/";
/// names are looked up under "assets/images/". Paths from game data never leave the bundle.
class ImageCache {
public:
    explicit ImageCache(QString bundleRoot);

    const QString& bundleRoot() const { return m_root; }

    /// The picture "assets/images/<name>", decoded once and kept; throws ImageLoadError.
    QImage load(const QString& name);
    bool contains(const QString& name) const { return m_images.contains(name); }
    /// Drops a kept picture.
    void remove(const QString& name) { m_images.remove(name); }
    void clear() { m_images.clear(); }

    /// The file of "assets/images/<name>"; none when the name is not a plain relative path.
    std::optional<QString> imageFile(const QString& name) const;
    /// The file of a bundle path such as "assets/officers/x.png"; none when the path is absolute,
    /// empty or climbs out of the bundle with "..".
    std::optional<QString> assetFile(std::string_view assetPath) const;
    /// Decodes a bundle picture (not kept), scaled down to fit `maxSize` when larger; throws ImageLoadError.
    QImage loadAsset(std::string_view assetPath, QSize maxSize = {});

private:
    QString m_root;
    QHash<QString, QImage> m_images;
};

}  // namespace th

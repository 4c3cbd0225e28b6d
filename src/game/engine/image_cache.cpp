/*
 * Maps picture names and bundle paths to files under the bundle root, refusing any path that could
 * leave it, and decodes them with QImageReader. load keeps each decoded picture by name. loadAsset
 * decodes afresh on every call and may scale the picture down.
 */
#include "game/engine/image_cache.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace th {

namespace {

bool isSafeRelativePath(const QString& path) {
    // Rejects empty and absolute paths, paths with a leading slash or backslash, and any ".."
    // segment once backslashes are read as slashes, so "a\..\b" is refused.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(u'/') || path.startsWith(u'\\')) return false;
    const auto parts = QString(path).replace(u'\\', u'/').split(u'/');
    for (const auto& part : parts)
        if (part == QStringLiteral("..")) return false;
    return true;
}

QImage decode(const QString& file, QSize maxSize) {
    QImageReader reader(file);
    // Applies the orientation stored in the file's metadata.
    reader.setAutoTransform(true);
    if (maxSize.isValid()) {
        const QSize full = reader.size();
        if (full.isValid() && (full.width() > maxSize.width() || full.height() > maxSize.height()))
            reader.setScaledSize(full.scaled(maxSize, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        throw ImageLoadError("cannot decode picture " + file.toStdString() + ": " + reader.errorString().toStdString());
    return image;
}

}  // namespace

ImageCache::ImageCache(QString bundleRoot) : m_root(std::move(bundleRoot)) {}

std::optional<QString> ImageCache::imageFile(const QString& name) const {
    if (!isSafeRelativePath(name)) return std::nullopt;
    return QDir(m_root).filePath(QStringLiteral("assets/images/") + name);
}

std::optional<QString> ImageCache::assetFile(std::string_view assetPath) const {
    const QString path = QString::fromUtf8(assetPath.data(), static_cast<qsizetype>(assetPath.size()));
    if (!isSafeRelativePath(path)) return std::nullopt;
    return QDir(m_root).filePath(path);
}

QImage ImageCache::load(const QString& name) {
    if (auto it = m_images.constFind(name); it != m_images.constEnd()) return *it;
    const auto file = imageFile(name);
    if (!file) throw ImageLoadError("picture name outside the bundle: " + name.toStdString());
    // A failed decode throws before the insert, so failures are never kept and are tried again on
    // the next call.
    QImage image = decode(*file, {});
    m_images.insert(name, image);
    return image;
}

QImage ImageCache::loadAsset(std::string_view assetPath, QSize maxSize) {
    const auto file = assetFile(assetPath);
    if (!file) throw ImageLoadError("picture path outside the bundle: " + std::string(assetPath));
    // Asset pictures are not cached, since they may be asked for at different sizes.
    return decode(*file, maxSize);
}

}  // namespace th

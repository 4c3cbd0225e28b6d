#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace th {

/// Something that keeps pictures only to draw faster and can make them again when next drawn.
class DroppablePictures {
public:
    virtual ~DroppablePictures() = default;
    /// Releases the kept pictures.
    virtual void dropPictures() = 0;
};

/// Bounds the memory of the pictures that markers keep for speed. Owners report, each time they draw,
/// how many bytes they keep; after a frame, the pictures of the owners drawn longest ago are dropped
/// until the total fits, but never those of an owner drawn in that frame.
class PictureBudget {
public:
    explicit PictureBudget(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    std::size_t maxBytes() const { return m_maxBytes; }
    void setMaxBytes(std::size_t bytes) { m_maxBytes = bytes; }

    /// `owner` drew in `frame` and now keeps `bytes` of pictures.
    void use(const std::shared_ptr<DroppablePictures>& owner, std::size_t bytes, std::uint64_t frame);
    /// `owner` keeps nothing any more (it released its pictures or is going away).
    void forget(const DroppablePictures* owner);
    /// Drops the pictures of the owners drawn longest ago, not in `frame`, until the total fits.
    void trim(std::uint64_t frame);

    /// Bytes reported by live owners.
    std::size_t bytes() const;

private:
    struct Entry {
        std::weak_ptr<DroppablePictures> owner;
        std::size_t bytes = 0;
        std::uint64_t frame = 0;
    };
    std::size_t m_maxBytes;
    std::unordered_map<const DroppablePictures*, Entry> m_entries;
};

}  // namespace th

#include "host/platform/x11_window_background.hpp"

#include <QImage>
#include <QSysInfo>
#include <QWindow>

#if TH_HOST_XCB
#include "host/platform/x11_connection.hpp"

#include <algorithm>
#include <cstdlib>
#endif

namespace th {

#if TH_HOST_XCB
bool setX11WindowBackground(QWindow* window, const QImage& picture) {
    xcb_connection_t* c = x11Connection();
    if (!c || !window || picture.isNull()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return false;
    const uint8_t depth = geometry->depth;
    std::free(geometry);
    // The picture's bytes go as they are: only a server that takes 32-bit pixels in this byte order.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) return false;
    bool fits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) fits = it.data->bits_per_pixel == 32;
    if (!fits) return false;
    // 32 bits per pixel in the server's byte order is what Qt's own xcb backing store sends too.
    QImage image;
    if (depth == 24)
        image = picture.convertToFormat(QImage::Format_RGB32);
    else if (depth == 32)
        image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        return false;

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, id, static_cast<uint16_t>(image.width()), static_cast<uint16_t>(image.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // A request holds at most the server's maximum length: the picture goes in bands of rows.
    const uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4u - 64u;
    const int stride = static_cast<int>(image.bytesPerLine());
    const int rowsPerBand = std::max(1, static_cast<int>(maxBytes / static_cast<uint32_t>(stride)));
    for (int y = 0; y < image.height(); y += rowsPerBand) {
        const int rows = std::min(rowsPerBand, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(image.width()),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, depth,
                      static_cast<uint32_t>(stride * rows), image.constScanLine(y));
    }
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window holds its own reference to its background.
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return true;
}

void clearX11WindowBackground(QWindow* window) {
    xcb_connection_t* c = x11Connection();
    if (!c || !window) return;
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window->winId()), XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
}

#else

bool setX11WindowBackground(QWindow*, const QImage&) { return false; }
void clearX11WindowBackground(QWindow*) {}

#endif

}  // namespace th

/*
 * Maps icon names to glyphs of an icon font and draws them. ensureLoaded registers the font once.
 * It first checks whether the family is already known, then tries a system font file and then a
 * copy under the game's data folder. A flag records success, so later calls return at once. glyph
 * looks names up in a static table. paint draws the glyph centred. pixmap renders through paint
 * into a transparent pixmap and caches it by name, size, colour and device-pixel ratio.
 */
#include "app/icons.hpp"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

namespace th {

namespace {

constexpr const char* kFamily = "Material Icons";
// This system path is tried before the copy under the data folder.
constexpr const char* kSystemFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The flag is set only on success, so a failed load is tried again on each later call.
bool& loadedFlag() {
    static bool loaded = false;
    return loaded;
}

// The code points of the icons the game draws, from the font's own name table.
const QHash<QString, char16_t>& codepoints() {
    // Built once, on first use; lookups are by exact, case-sensitive name.
    static const QHash<QString, char16_t> table{
        {"add", 0xe145},          {"arrow_back", 0xe5c4},       {"arrow_forward", 0xe5c8},
        {"block", 0xe14b},        {"bolt", 0xea0b},             {"cancel", 0xe5c9},
        {"check", 0xe5ca},        {"check_circle", 0xe86c},     {"chevron_left", 0xe5cb},
        {"chevron_right", 0xe5cc}, {"close", 0xe5cd},           {"crop_square", 0xe3c6},
        {"diamond", 0xead5},      {"engineering", 0xea3d},      {"error", 0xe000},
        {"error_outline", 0xe001}, {"filter_none", 0xe3e0},     {"flag", 0xe153},
        {"group", 0xe7ef},        {"handshake", 0xebcb},        {"history", 0xe889},
        {"home", 0xe88a},         {"info", 0xe88e},             {"info_outline", 0xe88f},
        {"language", 0xe894},     {"location_on", 0xe0c8},      {"lock", 0xe897},
        {"map", 0xe55b},          {"menu", 0xe5d2},             {"minimize", 0xe931},
        {"music_note", 0xe405},   {"music_off", 0xe440},        {"notifications", 0xe7f4},
        {"pause", 0xe034},        {"people", 0xe7fb},           {"person", 0xe7fd},
        {"play_arrow", 0xe037},   {"refresh", 0xe5d5},          {"remove", 0xe15b},
        {"save", 0xe161},         {"search", 0xe8b6},           {"send", 0xe163},
        {"sentiment_dissatisfied", 0xe811}, {"settings", 0xe8b8}, {"shield", 0xe9e0},
        {"speed", 0xe9e4},        {"star", 0xe838},             {"swap_horiz", 0xe8d4},
        {"timer", 0xe425},        {"volume_off", 0xe04f},       {"volume_up", 0xe050},
        {"warning", 0xe002},      {"warning_amber", 0xf083},    {"account_balance", 0xe84f},
        {"fort", 0xeaad},         {"sports_kabaddi", 0xea34},   {"directions_walk", 0xe536},
        {"military_tech", 0xea3f}, {"close_fullscreen", 0xf1cf}, {"open_in_full", 0xf1ce},
        {"exit_to_app", 0xe879},  {"folder_open", 0xe2c8},      {"brightness_auto", 0xe1ab},
        {"radio_button_unchecked", 0xe836}, {"inbox", 0xe156},     {"smart_toy", 0xf06c},
        {"school", 0xe80c},       {"sports_esports", 0xea28},
        {"location_city", 0xe7f1}, {"skip_next", 0xe044},
        {"favorite", 0xe87d},     {"alt_route", 0xf184},        {"schedule", 0xe8b5},
        {"gps_fixed", 0xe1b3},    {"person_off", 0xe510},       {"security", 0xe32a},
        {"touch_app", 0xe913},    {"person_add", 0xe7fe},       {"keyboard_return", 0xe31b},
        {"do_not_disturb", 0xe612}, {"report", 0xe160},
        {"gavel", 0xe90e},
        {"sentiment_neutral", 0xe812},
        {"person_remove", 0xef66},
        {"person_search", 0xf106},
        {"emoji_events", 0xea23},
        {"outlined_flag", 0xe16e},
        {"pan_tool", 0xe925},
        {"compare_arrows", 0xe915},
        {"business", 0xe0af},      {"directions", 0xe52e},      {"lock_open", 0xe898},
        {"casino", 0xeb40},        {"celebration", 0xea65},     {"thumb_down", 0xe8db},
        {"notifications_active", 0xe7f7}, {"clear_all", 0xe0b8},  {"delete", 0xe872},
        {"keyboard_arrow_down", 0xe313}, {"account_balance_wallet", 0xe850},
        // Side panels: sort direction, growth, a diplomat's identity card.
        {"arrow_upward", 0xe5d8}, {"arrow_downward", 0xe5db}, {"trending_up", 0xe8e5}, {"badge", 0xea67},
    };
    return table;
}

}  // namespace

bool Icons::ensureLoaded(const QString& dataDir) {
    if (loadedFlag()) return true;
    // A family that is already registered counts as loaded without adding any file.
    if (QFontDatabase::families().contains(kFamily)) return loadedFlag() = true;
    for (const QString& file : {QString(kSystemFile), dataDir + "/assets/fonts/MaterialIcons-Regular.ttf"}) {
        if (!QFile::exists(file)) continue;
        // addApplicationFont returns a negative id on failure, and the next candidate file is then
        // tried.
        if (QFontDatabase::addApplicationFont(file) >= 0) return loadedFlag() = true;
    }
    return false;
}

// No data folder is passed here, so a retry looks only at the system file and at a path rooted at
// /assets.
bool Icons::available() { return loadedFlag() || ensureLoaded(); }

QFont Icons::font(int pixelSize) {
    QFont f(kFamily);
    f.setPixelSize(pixelSize);
    // NoFontMerging stops Qt from substituting a look-alike character from another font when a
    // code point is missing from this one.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QChar Icons::glyph(const QString& name) {
    auto it = codepoints().find(name);
    // The null character stands for an unknown name; paint checks for it.
    return it == codepoints().end() ? QChar() : QChar(*it);
}

void Icons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int pixelSize) {
    const QChar g = glyph(name);
    // The name is checked first, so an unknown name never triggers an attempt to load the font.
    if (g.isNull() || !available()) return;
    // save and restore leave the caller's font and pen as they were.
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString(g));
    painter.restore();
}

QPixmap Icons::pixmap(const QString& name, int pixelSize, const QColor& color, qreal dpr) {
    // For example, "close" at 24 px in opaque red at ratio 2 gives the key
    // icon:close:24:4294901760:2, and each distinct combination is cached on its own.
    const QString key = QStringLiteral("icon:%1:%2:%3:%4").arg(name).arg(pixelSize).arg(color.rgba()).arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return pm;
    // The buffer is sized in device pixels: 24 at ratio 2 gives 48 by 48. The ratio set next makes
    // it paint as 24 by 24 logical pixels.
    pm = QPixmap(QSize(pixelSize, pixelSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        // The painter is scoped so it ends before the pixmap is cached.
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        // With an unknown name or no font nothing is drawn, and the blank pixmap is cached under
        // this key all the same.
        paint(p, QRectF(0, 0, pixelSize, pixelSize), name, color, pixelSize);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

}  // namespace th

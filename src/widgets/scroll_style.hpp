#pragma once

#include <QScrollArea>
#include <QString>

// The one look of the scroll areas: no frame, a transparent ground, slim gold bars without arrows.
namespace th::scroll_style {

/// The measures of a scroll bar; the defaults are the dialogs' slim vertical bar.
struct BarLook {
    Qt::Orientation orientation = Qt::Vertical;
    int thickness = 6;
    QString margin = QStringLiteral("2px 0");
    int handleAlpha = 110;
    /// The handle's alpha under the pointer; 0 keeps it unchanged.
    int hoverAlpha = 180;
    int radius = 3;
    int minLength = 28;
};

/// The bar of the full-screen pages (chapters, factions): wider, dimmer, no hover.
inline BarLook pageBar() {
    return {.thickness = 8, .margin = QStringLiteral("4px 2px 4px 0"), .handleAlpha = 90, .hoverAlpha = 0,
            .minLength = 40};
}

/// The bar of the dialogs' lists that fit their content.
inline BarLook listBar() { return {.margin = QStringLiteral("0"), .handleAlpha = 120, .hoverAlpha = 0, .minLength = 24}; }

/// The thin bar under a sideways strip.
inline BarLook stripBar() {
    return {.orientation = Qt::Horizontal, .thickness = 4, .margin = QStringLiteral("0"), .hoverAlpha = 0,
            .radius = 2, .minLength = 24};
}

/// A transparent ground for a scroll area and the widget it scrolls.
inline QString ground() {
    return QStringLiteral("QScrollArea { background: transparent; }"
                          " QScrollArea > QWidget > QWidget { background: transparent; }");
}

/// The style sheet of a scroll bar of `look`'s measures.
inline QString bar(const BarLook& look = {}) {
    const bool vertical = look.orientation == Qt::Vertical;
    const QString o = vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
    QString sheet =
        QStringLiteral("QScrollBar:%1 { background: transparent; %2: %3px; margin: %4; border: none; }"
                       "QScrollBar::handle:%1 { background: rgba(212,165,116,%5); border-radius: %6px; %7: %8px; }")
            .arg(o, vertical ? QStringLiteral("width") : QStringLiteral("height"))
            .arg(look.thickness)
            .arg(look.margin)
            .arg(look.handleAlpha)
            .arg(look.radius)
            .arg(vertical ? QStringLiteral("min-height") : QStringLiteral("min-width"))
            .arg(look.minLength);
    if (look.hoverAlpha > 0)
        sheet += QStringLiteral("QScrollBar::handle:%1:hover { background: rgba(212,165,116,%2); }")
                     .arg(o)
                     .arg(look.hoverAlpha);
    sheet += QStringLiteral("QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { width: 0; height: 0; border: none;"
                            " background: none; }"
                            "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: none; }")
                 .arg(o);
    return sheet;
}

/// The dialogs' slim vertical bar.
inline QString slimScrollBar() { return bar(); }

/// Makes `scroll` frameless and transparent, resizing its widget, with a bar of `look` in its direction
/// and none across it.
inline void style(QScrollArea* scroll, const BarLook& look = {}) {
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (look.orientation == Qt::Vertical)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(ground() + bar(look));
}

}  // namespace th::scroll_style

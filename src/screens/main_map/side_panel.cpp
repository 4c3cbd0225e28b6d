// The side panel's frame and the pieces its three lists share: sort chips, cards, emblems, count
// badges and the one-line coloured texts.
#include "screens/main_map/side_panel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/icons.hpp"
#include "i18n/locale_text.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/scroll_style.hpp"

namespace th::main_map {

namespace {

}  // namespace

// ---- SegmentLabel ----

SegmentLabel::SegmentLabel(QWidget* parent, const QString& name, int pixelSize)
    : QWidget(parent), m_pixelSize(pixelSize) {
    setObjectName(name);
    // Fixed vertical policy keeps the row at one line's height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// updateGeometry makes the layout ask for the new sizeHint; update repaints with the new segments.
void SegmentLabel::setSegments(std::vector<Segment> segments) {
    m_segments = std::move(segments);
    updateGeometry();
    update();
}

// The segments joined in order, without their colours or weights.
QString SegmentLabel::text() const {
    QString all;
    for (const auto& s : m_segments) all += s.text;
    return all;
}

QFont SegmentLabel::fontFor(const Segment& s, double pixelSize) const {
    QFont f = font();
    f.setPixelSize(std::max(1, static_cast<int>(std::floor(pixelSize))));  // never wider than measured
    // The segment's weight number is cast straight to a font weight, so 400 and 700 give normal
    // and bold.
    f.setWeight(static_cast<QFont::Weight>(s.weight));
    return f;
}

// Sum of each segment's advance in its own weight at the given size; paintEvent compares this with
// the widget's width.
double SegmentLabel::naturalWidth(double pixelSize) const {
    double w = 0;
    for (const auto& s : m_segments) w += QFontMetricsF(fontFor(s, pixelSize)).horizontalAdvance(s.text);
    return w;
}

QSize SegmentLabel::sizeHint() const {
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    // Width is the full-size natural width rounded up; height comes from the widget font at
    // m_pixelSize, whatever the segments' weights.
    return {static_cast<int>(std::ceil(naturalWidth(m_pixelSize))), QFontMetrics(f).height()};
}

QSize SegmentLabel::minimumSizeHint() const {
    // It shrinks its font instead of pushing its row wider.
    return {std::min(sizeHint().width(), 16), sizeHint().height()};
}

void SegmentLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    double size = m_pixelSize;
    const double natural = naturalWidth(size);
    // Scales the font by the ratio of available to natural width, but never below 60% of the set
    // size. Example: natural 200 at 12px in a 150px widget gives 12*150/200 = 9px; in an 80px
    // widget 4.8 is below 7.2, so 7.2 is used and fontFor floors it to 7.
    if (natural > width() && natural > 0) size = std::max(size * 0.6, size * width() / natural);
    double x = 0;
    for (const auto& s : m_segments) {
        const QFont f = fontFor(s, size);
        p.setFont(f);
        p.setPen(s.color);
        const double w = QFontMetricsF(f).horizontalAdvance(s.text);
        // Each segment starts where the previous one's advance ended; the extra pixel in the rect
        // keeps rounding from clipping its last glyph.
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s.text);
        x += w;
    }
}

// ---- RoundEmblem ----

RoundEmblem::RoundEmblem(QWidget* parent, const std::vector<std::string>& assetPaths, const QString& fallback,
                         int diameter)
    : QWidget(parent), m_fallback(fallback) {
    setObjectName(QStringLiteral("emblem"));
    setFixedSize(diameter, diameter);
    // Paths are tried in order, skipping empty ones; the first that loads is kept and named in
    // m_shownAsset, and if none loads the picture stays null and the fallback text is drawn.
    for (const auto& path : assetPaths) {
        if (path.empty()) continue;
        m_picture = entry::assetPixmap(path);
        if (!m_picture.isNull()) {
            m_shownAsset = path;
            break;
        }
    }
}

void RoundEmblem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect());
    if (!m_picture.isNull()) {
        entry::paintCircularPicture(p, r, m_picture);
        return;
    }
    QPainterPath circle;
    circle.addEllipse(r);
    p.fillPath(circle, kEmblemGround);
    QFont f = font();
    f.setBold(true);
    // Fallback text is bold white at 45% of the diameter, at least 10px: a 40px emblem gives 18px.
    f.setPixelSize(std::max(10, static_cast<int>(r.height() * 0.45)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, m_fallback);
}

// ---- PanelCard ----

PanelCard::PanelCard(QWidget* parent, const QString& name, const QColor& border) : QFrame(parent), m_border(border) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    // The rule is scoped by object name so only this frame gets the card look; the QLabel rule
    // keeps labels inside from drawing a background or border.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(58,36,25,110); border: 1px solid %2; border-radius: 10px; }"
                                 " QLabel { background: transparent; border: none; }")
                      .arg(name, cssRgba(border)));
}

void PanelCard::mousePressEvent(QMouseEvent* event) {
    // Only a left-button press arms the tap.
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void PanelCard::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs a left press on this card and a left release still inside it; dragging out
    // before release cancels it, and the armed flag is cleared either way.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && onTap) {
        auto fn = onTap;  // the tap may replace the list this card is in
        fn();
    }
}

// ---- SortChip ----

SidePanelList::SidePanelList(QWidget* parent) : QWidget(parent) {
    // At first the column holds only the card list; replaceSortBar later inserts the sort bar
    // above it at index 0.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_cards = new CardList(this);
    column->addWidget(m_cards, 1);
}

void SidePanelList::replaceSortBar(QWidget* bar) {
    if (m_sortBar) {
        // The new bar takes the old bar's slot in the layout, so it stays above the card list.
        delete layout()->replaceWidget(m_sortBar, bar);  // the old bar's layout item is ours to free
        m_sortBar->hide();
        // Hidden at once and deleted later, because the chip tap that caused this reload runs
        // inside the old bar.
        m_sortBar->deleteLater();
    } else {
        // The first bar goes to the top of the column the constructor set up.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
    }
    m_sortBar = bar;
}

SortChip::SortChip(QWidget* parent, const SortChipLook& look, bool selected, bool ascending)
    : QWidget(parent), m_look(look), m_selected(selected), m_ascending(ascending) {
    setObjectName(QStringLiteral("sortChip"));
    setCursor(Qt::PointingHandCursor);
    // Fixed at construction: a chip never changes its selection or arrow, so its size never
    // changes.
    setFixedSize(sizeHint());
}

QSize SortChip::sizeHint() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(m_selected);
    const int text = QFontMetrics(f).horizontalAdvance(m_look.label);
    const int arrow = m_selected ? 2 + 12 : 0;
    // Padding 8, icon 14, gap 4, label, then for the selected chip a 2 gap and a 12 arrow, padding
    // 8. Example: a 24px label, selected, gives 8+14+4+24+14+8 = 72 wide, 30 high.
    return {8 + 14 + 4 + text + arrow + 8, 30};
}

void SortChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double borderWidth = m_selected ? 1.5 : 1.0;
    // Inset by half the pen width so the whole stroke falls inside the widget.
    const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    const QColor fill = m_selected ? withOpacity(m_look.color, 0.15) : kEmblemGround;
    const QColor border = m_selected ? m_look.color : C::sortBtnBorder;
    const QColor ink = m_selected ? m_look.color : QColor::fromRgba(0xFF9C8672);
    p.setPen(QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(r, 6, 6);
    double x = 8;
    Icons::paint(p, QRectF(x, (height() - 14) / 2.0, 14, 14), m_look.icon, ink, 14);
    x += 14 + 4;
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(m_selected ? QFont::Bold : QFont::Normal);
    p.setFont(f);
    p.setPen(ink);
    const int textWidth = QFontMetrics(f).horizontalAdvance(m_look.label);
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_look.label);
    // The 2px gap before the arrow matches the 2 counted in sizeHint.
    x += textWidth + 2;
    if (m_selected)
        Icons::paint(p, QRectF(x, (height() - 12) / 2.0, 12, 12),
                     m_ascending ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), ink, 12);
}

void SortChip::mouseReleaseEvent(QMouseEvent* event) {
    // Fires on a left release inside the chip when a callback is set.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !onTap) return;
    auto fn = onTap;  // the tap rebuilds the bar this chip is in
    fn();
}

QWidget* buildSortBar(QWidget* parent, const std::vector<SortChipLook>& chips, int selected, bool ascending,
                      const std::function<void(int)>& onTap) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("sortBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(bar);
    scroll_style::style(scroll, scroll_style::stripBar());
    auto* row = new QWidget(scroll);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    for (int i = 0; i < static_cast<int>(chips.size()); ++i) {
        auto* chip = new SortChip(row, chips[i], i == selected, ascending);
        // Copies onTap into each chip, so the chips do not depend on the caller's function object
        // after this returns.
        chip->onTap = [onTap, i] { onTap(i); };
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    // Chip height 30 plus the row's 8+8 vertical margins, with 4 more.
    scroll->setFixedHeight(30 + 16 + 4);
    column->addWidget(scroll);
    auto* divider = new QFrame(bar);
    divider->setObjectName(QStringLiteral("sortDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssRgba(withOpacity(palette::gold, 0.15))));
    column->addWidget(divider);
    return bar;
}

QLabel* badge(QWidget* parent, const QString& name, const QString& text, const QColor& fg, const QColor& bg,
              int pixelSize, int radius, const QColor& border) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // The two-string arg fills %1 and %2 with the text and background colours; the following args
    // fill %3 size, %4 radius and %5 border in turn.
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; font-size: %3px; font-weight: bold;"
                                    " border-radius: %4px; padding: 1px 5px; border: 1px solid %5; }")
                         .arg(cssRgba(fg), cssRgba(bg))
                         .arg(pixelSize)
                         .arg(radius)
                         .arg(cssRgba(border)));
    // The colours are also kept as properties next to the style sheet.
    l->setProperty("fg", fg);
    l->setProperty("bg", bg);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

QWidget* iconText(QWidget* parent, const QString& name, const QString& icon, const QString& text, const QColor& color,
                  int pixelSize, int iconSize, int weight) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setProperty("text", text);
    box->setProperty("color", color);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(dialog_kit::iconLabel(box, icon, color, iconSize));
    auto* l = new QLabel(text, box);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                         .arg(cssRgba(color))
                         .arg(pixelSize)
                         .arg(weight));
    row->addWidget(l);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// ---- CardList ----

CardList::CardList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cardList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    scroll_style::style(m_scroll);
    column->addWidget(m_scroll);
}

void CardList::setCards(const std::vector<QWidget*>& cards) {
    // Read before the swap, since the new body starts scrolled to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(2);
    for (auto* card : cards) column->addWidget(card);
    column->addStretch(1);
    // The old body is taken out of the scroll area and deleted later, because a card tap that
    // caused this reload may still be running inside it.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(body);
    m_body = body;
    m_scroll->verticalScrollBar()->setValue(scrolled);  // a reload keeps the reader's place
}

std::vector<QWidget*> CardList::cards() const {
    std::vector<QWidget*> out;
    if (!m_body) return out;
    // Only direct children that are frames count, which PanelCard is; other widgets added as cards
    // are not returned.
    for (auto* child : m_body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QFrame*>(child)) out.push_back(child);
    return out;
}

// ---- SidePanelHost ----

SidePanelHost::SidePanelHost(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("sidePanel"));
    setAttribute(Qt::WA_StyledBackground);
    // The right edge stands in for the raised surface's shadow.
    setStyleSheet(QStringLiteral("QFrame#sidePanel { background: #2C1810; border: none;"
                                 " border-right: 1px solid rgba(212,165,116,60); }"));
    auto* column = new QVBoxLayout(this);
    // The 1px right margin leaves the border-right line uncovered by the content.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sidePanelHeader"));
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 8, 0);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("sidePanelTitle"));
    m_title->setStyleSheet(QStringLiteral("QLabel { color: #D4A574; font-size: 18px; font-weight: bold; }"));
    row->addWidget(m_title);
    row->addStretch(1);
    m_close = dialog_kit::iconCloseButton(header, QStringLiteral("sidePanelClose"), 40, 22,
                                          dialog_kit::qs(byLocale("关闭", "關閉", "閉じる", "Close")));
    m_close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 20px; }"
                                          " QPushButton:hover { background: rgba(212,165,116,40); }"));
    // onClose may be unset; then the button does nothing.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (onClose) onClose();
    });
    row->addWidget(m_close);
    column->addWidget(header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);
    // Starts hidden and transparent to the mouse so the closed panel does not block the map;
    // setOpen changes both.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    hide();
}

int SidePanelHost::widthFor(int screenWidth) {
    // 42% of the screen, clamped to 280..380. Example: 800 gives 336, 600 gives 280, 1200 gives
    // 380.
    return static_cast<int>(std::clamp(0.42 * screenWidth, 280.0, 380.0));
}

void SidePanelHost::setList(int key, const QString& title, SidePanelList* list) {
    // The old list is pulled out, hidden at once and deleted later.
    if (m_list) {
        m_body->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();  // the tap that switched lists may come from inside it
    }
    m_key = key;
    m_list = list;
    m_title->setText(title);
    // A null list leaves the body empty under the new title.
    if (list) {
        list->setParent(this);
        m_body->addWidget(list, 1);
        list->show();
    }
}

QString SidePanelHost::title() const { return m_title->text(); }

void SidePanelHost::setTitle(const QString& title) { m_title->setText(title); }

void SidePanelHost::setOpen(bool open) {
    // Closing empties the panel even when it is already closed, before the same-state check
    // returns.
    if (!open) setList(0, QString(), nullptr);  // slides out already empty
    if (open == m_open) return;
    m_open = open;
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (open) show();
    // The slide starts from the current progress, so reversing mid-slide continues from where the
    // panel is.
    const double from = m_progress;
    const double to = open ? 1.0 : 0.0;
    m_slide.start(
        kSlideMs, Curve::linear,
        [this, from, to](double t) {
            // The animation runs linearly and the cubic ease-out is applied here to the span from
            // start to target.
            const double cubic = easeOutCubic(t);
            applyProgress(from + (to - from) * cubic);
        },
        [this] {
            // Hides only if the panel is still closed when the slide ends, so reopening during a
            // close keeps it visible.
            if (!m_open) hide();
        });
}

void SidePanelHost::applyProgress(double p) {
    m_progress = p;
    place(m_screen);
}

void SidePanelHost::place(const QSize& screen) {
    m_screen = screen;
    const int w = widthFor(screen.width());
    // x = -w*(1-progress): 0 puts the panel just off the left edge, 1 at x 0; a 336-wide panel at
    // 0.5 sits at -168.
    setGeometry(static_cast<int>(std::lround(-w * (1.0 - m_progress))), 0, w, screen.height());
}

}  // namespace th::main_map

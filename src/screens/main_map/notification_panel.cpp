/*
 * Shows the unread game notifications as a card at the top right of the main map: a header with a
 * bell, a title carrying the unread count and a clear-all button, over a scrolling list with one
 * row per unread notification. The panel listens to the service's unread-count and list-version
 * notifiers; either change calls refresh, which rebuilds every row from the service's unread list,
 * resets the texts, hides the panel when there are no rows and refits its height. A row reports a
 * tap or a swipe through callbacks that reach the service via a weak pointer. Because those calls
 * can trigger a rebuild while the row is still handling its event, old rows are only hidden and
 * deleted later. A rise of the count to a positive value plays the bell's elastic pop.
 */
#include "screens/main_map/notification_panel.hpp"
#include "app/qt_text.hpp"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/icons.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "services/game_notification_service.hpp"
#include "theme/style.hpp"
#include "widgets/scroll_style.hpp"

namespace th {

// Eases 0..1 with a decaying wobble past the target. Example: at t = 0.2, s = 0.1, 2^-2 = 0.25 and
// sin(0.1·2π/0.4) = sin(π/2) = 1, giving 1.25; at t = 0.5 the sine is sin(2π) = 0, giving 1.0.
double elasticOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Without this guard t = 1 would give 2^-10·sin(4.5π) + 1 ≈ 1.00098, so the ends are returned
    // exactly.
    if (t == 0.0 || t == 1.0) return t;
    constexpr double period = 0.4;
    const double s = period / 4.0;
    return std::pow(2.0, -10.0 * t) * std::sin((t - s) * (2.0 * std::numbers::pi) / period) + 1.0;
}

namespace {
}  // namespace

namespace main_map {
namespace {

// Takes the colour by value, so the caller's colour keeps its alpha.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

/// Wrapped text cut after `maxLines` lines with an ellipsis.
class ClampedText : public QWidget {
public:
    // Height-for-width lets the row's layout ask for the wrapped height at the real width. Being
    // transparent to the mouse, the text lets presses fall through to the row.
    ClampedText(const QString& text, int pixelSize, double lineHeight, int maxLines, const QColor& color,
                QWidget* parent)
        : QWidget(parent), m_text(text), m_lineHeight(lineHeight), m_maxLines(maxLines), m_color(color) {
        QFont f = font();
        f.setPixelSize(pixelSize);
        setFont(f);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Height is the count of shown lines (at most m_maxLines) times the line step, rounded up;
        // empty text or a zero width gives 0.
        return static_cast<int>(std::ceil(lines(width).size() * lineStep()));
    }
    // The hint is taken at a nominal width of 120; the layout later asks heightForWidth at the
    // real width.
    QSize sizeHint() const override { return {120, heightForWidth(120)}; }
    // At least one line tall, so a row never collapses below its title.
    QSize minimumSizeHint() const override { return {20, static_cast<int>(std::ceil(lineStep()))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(m_color);
        p.setFont(font());
        const auto shown = lines(width());
        const QFontMetricsF fm(font());
        // Centres each line's font height inside the taller line step.
        const double lead = (lineStep() - fm.height()) / 2;
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            p.drawText(QPointF(0, lead + i * lineStep() + fm.ascent()), shown[static_cast<std::size_t>(i)]);
    }

private:
    // The line step is the font height scaled relative to a base of 1.2: a lineHeight of 1.2 gives
    // exactly the font height, and 1.4 gives about 1.167 times it (a 14 px height becomes about
    // 16.3 px).
    double lineStep() const { return QFontMetricsF(font()).height() * m_lineHeight / 1.2; }
    std::vector<QString> lines(int width) const {
        std::vector<QString> out;
        if (m_text.isEmpty() || width <= 0) return out;
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each line's width must be set before the next createLine, so wrapping is decided at
        // `width`.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // With maxLines 2, the first line is laid out normally and the second takes all
            // remaining text, elided to fit. With maxLines 1, the very first line is this case.
            if (static_cast<int>(out.size()) == m_maxLines - 1) {
                // The last shown line holds the rest of the text, cut to fit.
                const QString rest = m_text.mid(line.textStart());
                out.push_back(QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width));
                break;
            }
            // Trimming drops the space left at the end of a line that broke at a word boundary.
            out.push_back(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    }

    QString m_text;
    double m_lineHeight;
    int m_maxLines;
    QColor m_color;
};

/// The rounded body of a row in its kind's colour.
class ItemBody : public QWidget {
public:
    ItemBody(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(m_color, 0.5), 1));
        p.setBrush(withAlpha(m_color, 0.2));
        // The half-pixel inset keeps the 1 px border on whole pixels and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QColor m_color;
};

/// The kind's emoji in a small tinted box.
class IconBox : public QWidget {
public:
    IconBox(const QString& icon, const QColor& color, QWidget* parent) : QWidget(parent), m_icon(icon), m_color(color) {
        setFixedSize(30, 30);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.3));
        p.drawRoundedRect(rect(), 6, 6);
        QFont f = font();
        f.setPixelSize(18);
        p.setFont(f);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, m_icon);
    }

private:
    QString m_icon;
    QColor m_color;
};

/// The ringing bell, drawn at the panel's current bell scale.
class BellIcon : public QWidget {
public:
    // Keeps a reference to the panel's scale field and reads it at each paint, so the panel only
    // has to change the value and call update.
    BellIcon(const double& scale, QWidget* parent) : QWidget(parent), m_scale(scale) {
        setFixedSize(24, 24);
        setObjectName("notificationBell");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling about the centre makes the bell grow outward from its middle.
        p.translate(rect().center());
        p.scale(m_scale, m_scale);
        Icons::paint(p, QRectF(-10, -10, 20, 20), "notifications_active", QColor::fromRgba(0xFFFFC107), 20);
    }

private:
    const double& m_scale;
};

}  // namespace

// The body is a child placed by placeBody, not managed by a layout. This lets it slide left over
// the red delete ground that the row paints itself.
NotificationItem::NotificationItem(const GameNotification& notification, std::function<void()> onTap,
                                   std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      m_id(notification.id),
      m_color(QColor::fromRgba(notificationColor(notification.type))),
      m_onTap(std::move(onTap)),
      m_onDismiss(std::move(onDismiss)) {
    setObjectName("notificationItem");
    setProperty("notificationId", QString::fromStdString(notification.id));
    setCursor(Qt::PointingHandCursor);
    m_body = new ItemBody(m_color, this);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(0);
    row->addWidget(new IconBox(qs(notificationIcon(notification.type)), m_color, m_body), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 4, 0, 4);
    texts->setSpacing(2);
    auto* title = new ClampedText(QString::fromStdString(notification.title), 12, 1.2, 1, m_color, m_body);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setObjectName("notificationItemTitle");
    auto* message = new ClampedText(QString::fromStdString(notification.message), 11, 1.4, 2, Qt::white, m_body);
    message->setObjectName("notificationItemMessage");
    texts->addWidget(title);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    m_close = new QPushButton(m_body);
    m_close->setObjectName("notificationItemClose");
    m_close->setFixedSize(24, 24);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; }");
    m_close->setIcon(QIcon(Icons::pixmap("close", 16, QColor(255, 255, 255, 138))));
    m_close->setIconSize(QSize(16, 16));
    // Runs a copy of the dismiss callback, so the callable stays alive for the whole call.
    connect(m_close, &QPushButton::clicked, this, [this] {
        auto dismiss = m_onDismiss;
        if (dismiss) dismiss();
    });
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // A fixed vertical policy with height-for-width makes layouts take the row's height from
    // heightForWidth.
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void NotificationItem::resizeEvent(QResizeEvent*) { placeBody(); }

QSize NotificationItem::sizeHint() const { return m_body->sizeHint(); }

// Delegates to the body, whose layout accounts for the wrapped title and message at that width.
int NotificationItem::heightForWidth(int width) const {
    return m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
}

// Shifts the body left by the swipe offset at full size, exposing a strip of the row's own
// painting on the right.
void NotificationItem::placeBody() { m_body->setGeometry(-m_offset, 0, width(), height()); }

void NotificationItem::paintEvent(QPaintEvent*) {
    // Nothing of the row itself shows unless the body has been slid aside.
    if (m_offset <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.957f, 0.263f, 0.212f, 0.8f));
    p.drawRoundedRect(rect(), 8, 8);
    // The delete icon sits 16 px from the right edge, centred vertically.
    Icons::paint(p, QRectF(width() - 16 - 20, (height() - 20) / 2.0, 20, 20), "delete", Qt::white, 20);
}

void NotificationItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragged = false;
    m_pressX = event->position().toPoint().x();
}

void NotificationItem::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) return;
    // dx is positive for leftward movement. A press at x = 200 moved to 150 gives dx = 50 and an
    // offset of 50, while a rightward move clamps to 0. Passing 4 px marks the gesture as a drag
    // until the next press.
    const int dx = m_pressX - event->position().toPoint().x();
    if (std::abs(dx) > 4) m_dragged = true;
    // Only a swipe from right to left moves the row.
    m_offset = std::clamp(dx, 0, width());
    placeBody();
    update();
}

void NotificationItem::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // Dismissal needs the offset at release to be at least 40% of the width: on a 300 px row that
    // means 120 px. Sliding back under the mark cancels it.
    const bool swiped = m_dragged && m_offset >= 0.4 * width();
    const bool tapped = !m_dragged;
    m_offset = 0;
    placeBody();
    update();
    // The callbacks may rebuild the list that holds this row; it is deleted later, not now.
    if (swiped) {
        auto dismiss = m_onDismiss;
        if (dismiss) dismiss();
    } else if (tapped && m_body->geometry().contains(event->position().toPoint())) {
        auto tap = m_onTap;
        if (tap) tap();
    }
}

}  // namespace main_map

// The service is held weakly; every later use locks it first.
GameNotificationPanel::GameNotificationPanel(std::shared_ptr<GameNotificationService> service,
                                             TapCallback onNotificationTap, QWidget* parent)
    : QWidget(parent), m_service(service), m_onTap(std::move(onNotificationTap)) {
    setObjectName("notificationPanel");
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 110));
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName("notificationHeader");
    m_header->setFixedHeight(48);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(0);
    // The bell shares m_bellScale by reference, so the bell animation only writes this field.
    m_bellIcon = new main_map::BellIcon(m_bellScale, m_header);
    row->addWidget(m_bellIcon);
    row->addSpacing(6);
    m_title = new QLabel(m_header);
    m_title->setObjectName("notificationTitle");
    m_title->setStyleSheet("QLabel { color: white; font-size: 14px; font-weight: bold; background: transparent; }");
    row->addWidget(m_title, 1);
    m_clearAll = new QPushButton(m_header);
    m_clearAll->setObjectName("notificationClearAll");
    m_clearAll->setFixedSize(28, 28);
    m_clearAll->setCursor(Qt::PointingHandCursor);
    m_clearAll->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; }");
    m_clearAll->setIcon(QIcon(Icons::pixmap("clear_all", 18, QColor(255, 255, 255, 178))));
    m_clearAll->setIconSize(QSize(18, 18));
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        if (auto service = m_service.lock()) service->clearAll();
    });
    row->addWidget(m_clearAll);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("notificationScroll");
    scroll_style::style(m_scroll);
    // The list has no parent until setWidget hands it to the scroll area.
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(8, 8, 8, 2);
    m_listLayout->setSpacing(6);
    // The trailing stretch keeps rows at the top; rebuildItems inserts rows before it by index.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    // Listeners are only added for a live service; the destructor removes them only if the service
    // still exists.
    if (service) {
        m_countListener = service->unreadCountNotifier().addListener([this] { onUnreadCountChanged(); });
        m_listListener = service->listVersionNotifier().addListener([this] { refresh(); });
    }
    refresh();
}

GameNotificationPanel::~GameNotificationPanel() {
    if (auto service = m_service.lock()) {
        service->unreadCountNotifier().removeListener(m_countListener);
        service->listVersionNotifier().removeListener(m_listListener);
    }
}

// A third of the screen width, capped at the overlay maximum: a 900 px screen gives 297 when the
// cap is larger.
int GameNotificationPanel::cardWidth(int screenWidth) {
    return static_cast<int>(std::min(0.33 * screenWidth, UIConfig::overlayMaxWidth));
}

void GameNotificationPanel::placeIn(const QSize& screen) {
    m_screen = screen;
    fitHeight();
}

void GameNotificationPanel::fitHeight() {
    // Before placeIn has given a screen size there is nothing to fit.
    if (m_screen.isEmpty()) return;
    const int w = cardWidth(m_screen.width());
    // Rows wrap their messages, so their heights are taken at the width they will get.
    const QMargins margins = m_listLayout->contentsMargins();
    const int rowWidth = w - margins.left() - margins.right();
    int listHeight = margins.top() + margins.bottom();
    for (const auto& item : m_items) {
        if (!item) continue;
        // Each row adds its wrapped height plus the spacing. Two rows of 44 px each, with margins
        // 8 and 2 and spacing 6, give 10 + 2 × 50 = 110.
        listHeight += item->heightForWidth(rowWidth) + m_listLayout->spacing();
    }
    // Beyond kMaxHeight the card stops growing and the scroll area scrolls instead.
    const int h = std::min(m_header->height() + listHeight, kMaxHeight);
    // Right-aligned against the screen edge at height kTop.
    setGeometry(m_screen.width() - w, kTop, w, h);
}

QString GameNotificationPanel::titleText() const { return m_title->text(); }

// Skips entries that have become null.
std::vector<main_map::NotificationItem*> GameNotificationPanel::items() const {
    std::vector<main_map::NotificationItem*> out;
    for (const auto& item : m_items)
        if (item) out.push_back(item);
    return out;
}

void GameNotificationPanel::onUnreadCountChanged() {
    auto service = m_service.lock();
    if (service && service->unreadCountNotifier().value() > 0) {
        // Runs on every count change that leaves unread notifications. At t = 0.2 the scale
        // reaches 1 + 0.2 × 1.25 = 1.25, and the pop settles back to 1.2 at its end.
        m_bell.start(kBellMs, Curve::linear, [this](double t) {
            m_bellScale = 1.0 + 0.2 * elasticOut(t);
            m_bellIcon->update();
        });
    }
    refresh();
}

void GameNotificationPanel::refresh() {
    rebuildItems();
    auto service = m_service.lock();
    const int count = service ? service->unreadCountNotifier().value() : 0;
    // The title is the translated prefix, then the count, then a closing parenthesis.
    m_title->setText(qs(t().notificationPanel.titlePrefix) + QString::number(count) + ")");
    m_clearAll->setToolTip(qs(t().notificationPanel.clearAllTooltip));
    const bool any = !m_items.empty();
    // An empty list hides the whole card, header included.
    setVisible(any);
    if (any) fitHeight();
}

void GameNotificationPanel::rebuildItems() {
    for (auto& item : m_items) {
        if (!item) continue;
        m_listLayout->removeWidget(item);
        item->hide();
        // A row may be the one whose tap or swipe led here.
        item->deleteLater();
    }
    m_items.clear();
    auto service = m_service.lock();
    // A missing or disposed service leaves no rows, so refresh hides the panel.
    if (!service || service->isDisposed()) return;
    int at = 0;
    for (const GameNotification& n : service->unreadNotifications()) {
        std::weak_ptr<GameNotificationService> weak = service;
        auto* item = new main_map::NotificationItem(
            n,
            [this, weak, n] {
                auto tap = m_onTap;
                if (tap) tap(n);
                if (auto s = weak.lock()) s->markAsRead(n.id);
            },
            [weak, id = n.id] {
                if (auto s = weak.lock()) s->removeNotification(id);
            },
            m_list);
        m_listLayout->insertWidget(at++, item);
        // Shown now, not at the layout's queued show, so the card's height counts the row at once.
        item->show();
        m_items.emplace_back(item);
    }
}

void GameNotificationPanel::changeEvent(QEvent* event) {
    // The title and tooltip follow the language; the notifications keep the one they were made in.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

void GameNotificationPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px border stroke on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(r, 12, 12);
    // The card body is black at about 85% opacity, under a faint white border drawn last.
    p.fillPath(card, QColor(0, 0, 0, 217));
    // The header's lighter ground, rounded with the card's top corners.
    QPainterPath header;
    header.addRect(QRectF(r.left(), r.top(), r.width(), m_header->height()));
    p.fillPath(card.intersected(header), QColor(255, 255, 255, 26));
    p.setPen(QPen(QColor(255, 255, 255, 51), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
}

}  // namespace th

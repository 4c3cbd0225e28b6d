#include "widgets/language_menu.hpp"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "i18n/locale_settings.hpp"
#include "theme/style.hpp"

namespace th {

namespace {

constexpr int kEdge = 4;  // room kept between the panel and the edges of what it is drawn over

}  // namespace

LanguageMenu::LanguageMenu(QWidget* parent, QWidget* opener, QRect panel, std::function<void(AppLocale)> onChoose)
    : QWidget(parent), m_panel(panel), m_opener(opener), m_onChoose(std::move(onChoose)) {
    const auto current = std::find(kOrder.begin(), kOrder.end(), LocaleSettings::currentLocale());
    m_highlight = current == kOrder.end() ? 0 : static_cast<int>(current - kOrder.begin());
    setObjectName("languageMenu");
    setGeometry(parent->rect());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Drawn for the parent's size: a resize (the window's) closes it rather than leave it astray.
    parent->installEventFilter(this);
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

QRect LanguageMenu::placeUnder(QRect field) {
    const int width = std::max(kWidth, field.width());
    return {field.right() + 1 - width, field.bottom() + 1 + kEdge, width, panelHeight()};
}

const char* LanguageMenu::languageName(AppLocale locale) {
    switch (locale) {
        case AppLocale::en: return "English";
        case AppLocale::ja: return "日本語";
        case AppLocale::zhTw: return "繁體中文";
        case AppLocale::zhCn: break;
    }
    return "简体中文";
}

QRect LanguageMenu::entryRect(int i) const {
    return {m_panel.left(), m_panel.top() + 4 + i * kEntryHeight, m_panel.width(), kEntryHeight};
}

void LanguageMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(palette::gold, 0.3), 1));
    p.setBrush(QColor(0x3D, 0x24, 0x15, 245));
    p.drawRoundedRect(QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const AppLocale current = LocaleSettings::currentLocale();
    for (int i = 0; i < 4; ++i) {
        const QRect r = entryRect(i);
        const bool isCurrent = kOrder[i] == current;
        if (i == m_highlight) p.fillRect(r.adjusted(4, 0, -4, 0), withOpacity(palette::gold, 0.08));
        if (isCurrent) Icons::paint(p, QRectF(r.left() + 14, r.center().y() - 9, 18, 18), "check", palette::gold, 18);
        QFont f = Fonts::ui(14);
        // Each name in its own script's font, whatever the current language.
        f.setFamilies(Fonts::families(kOrder[i]));
        p.setFont(f);
        p.setPen(isCurrent ? palette::gold : palette::lightText);
        p.drawText(r.adjusted(44, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, languageName(kOrder[i]));
    }
}

void LanguageMenu::mousePressEvent(QMouseEvent* e) { e->accept(); }

void LanguageMenu::mouseMoveEvent(QMouseEvent* e) {
    for (int i = 0; i < 4; ++i)
        if (entryRect(i).contains(e->position().toPoint())) highlight(i);
}

void LanguageMenu::mouseReleaseEvent(QMouseEvent* e) {
    for (int i = 0; i < 4; ++i)
        if (entryRect(i).contains(e->position().toPoint())) {
            choose(i);
            return;
        }
    if (!m_panel.contains(e->position().toPoint())) dismiss();
}

// The list stays where it opened: nothing under it scrolls while it is open.
void LanguageMenu::wheelEvent(QWheelEvent* e) { e->accept(); }

void LanguageMenu::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Escape: dismiss(); break;  // the list only, not the dialog or screen beneath it
        case Qt::Key_Up: highlight(std::max(0, m_highlight - 1)); break;
        case Qt::Key_Down: highlight(std::min(static_cast<int>(kOrder.size()) - 1, m_highlight + 1)); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: choose(m_highlight); break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: break;
        default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

bool LanguageMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) dismiss();
    return QWidget::eventFilter(watched, event);
}

void LanguageMenu::choose(int i) {
    auto choose = m_onChoose;  // the choice may rebuild what holds this menu
    const AppLocale locale = kOrder[static_cast<std::size_t>(i)];
    dismiss();
    if (choose) choose(locale);
}

void LanguageMenu::highlight(int i) {
    if (i == m_highlight) return;
    m_highlight = i;
    update(m_panel);
}

void LanguageMenu::dismiss() {
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    // The keyboard goes back to what opened the list: hiding it with the focus would pass the focus on
    // along the chain, to whatever page lies beneath.
    if (m_opener && hasFocus()) m_opener->setFocus(Qt::PopupFocusReason);
    hide();
    deleteLater();
}

LanguageField::LanguageField(QWidget* parent, QWidget* menuParent) : QComboBox(parent), m_menuParent(menuParent) {
    setCursor(Qt::PointingHandCursor);
    for (AppLocale locale : LanguageMenu::kOrder) addItem(QString::fromUtf8(LanguageMenu::languageName(locale)));
}

void LanguageField::showPopup() {
    if (m_menu || !m_menuParent) return;
    // A field cut by the edge of the body that scrolls it comes whole into view, by no more than was cut,
    // so that it stays under the pointer that tapped it; the body is not scrolled to make room for the
    // list, which would slide an entry under that pointer for the next tap to pick.
    for (QWidget* p = parentWidget(); p && p != m_menuParent; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(p)) {
            const QWidget* viewport = scroll->viewport();
            const QRect inView(mapTo(viewport, QPoint(0, 0)), size());
            QScrollBar* bar = scroll->verticalScrollBar();
            if (inView.top() < 0)
                bar->setValue(bar->value() + inView.top());
            else if (inView.bottom() >= viewport->height())
                bar->setValue(bar->value() + inView.bottom() - viewport->height() + 1);
            break;
        }
    const QRect field(mapTo(m_menuParent, QPoint(0, 0)), size());
    QRect panel = LanguageMenu::placeUnder(field);
    // No room under the field: right above it, as a desktop list opens; never past the top.
    if (panel.bottom() >= m_menuParent->height() - kEdge) panel.moveBottom(field.top() - 1 - kEdge);
    if (panel.top() < kEdge) panel.moveTop(kEdge);
    panel.moveLeft(std::clamp(panel.left(), kEdge, std::max(kEdge, m_menuParent->width() - kEdge - panel.width())));
    QPointer<LanguageField> self(this);
    m_menu = new LanguageMenu(m_menuParent, this, panel, [self](AppLocale locale) {
        if (!self) return;
        const auto& order = LanguageMenu::kOrder;
        const int index = static_cast<int>(std::find(order.begin(), order.end(), locale) - order.begin());
        self->setCurrentIndex(index);
        self->setFocus(Qt::PopupFocusReason);
        emit self->activated(index);
    });
    update();
}

void LanguageField::hidePopup() {
    if (m_menu) m_menu->dismiss();
    m_menu = nullptr;
    update();
}

QSize LanguageField::sizeHint() const {
    const QFontMetrics fm(font());
    int text = 0;
    for (int i = 0; i < count(); ++i) text = std::max(text, fm.horizontalAdvance(itemText(i)));
    return {12 + text + 8 + 18 + 8, std::max(30, fm.height() + 12)};
}

void LanguageField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = m_menu || hasFocus() || underMouse();
    p.setPen(QPen(lit ? palette::gold : QColor::fromRgba(0xFF8B6914), 1));
    p.setBrush(QColor::fromRgba(0xFF3A2419));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setFont(font());
    p.setPen(palette::lightText);
    p.drawText(rect().adjusted(12, 0, -34, 0), Qt::AlignVCenter | Qt::AlignLeft, currentText());
    Icons::paint(p, QRectF(width() - 28, (height() - 18) / 2.0, 18, 18), QStringLiteral("keyboard_arrow_down"),
                 palette::gold, 18);
}

}  // namespace th

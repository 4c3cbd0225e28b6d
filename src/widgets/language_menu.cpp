#include "widgets/language_menu.hpp"

#include <QAbstractScrollArea>
#include <QCursor>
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

LanguageMenu::LanguageMenu(QWidget* parent, QRect panel, std::function<void(AppLocale)> onChoose)
    : QWidget(parent), m_panel(panel), m_onChoose(std::move(onChoose)) {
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
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    for (int i = 0; i < 4; ++i) {
        const QRect r = entryRect(i);
        const bool isCurrent = kOrder[i] == current;
        if (r.contains(pointer)) p.fillRect(r.adjusted(4, 0, -4, 0), withOpacity(palette::gold, 0.08));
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

void LanguageMenu::mouseMoveEvent(QMouseEvent*) { update(m_panel); }

void LanguageMenu::mouseReleaseEvent(QMouseEvent* e) {
    for (int i = 0; i < 4; ++i)
        if (entryRect(i).contains(e->position().toPoint())) {
            auto choose = m_onChoose;  // the choice may rebuild what holds this menu
            const AppLocale locale = kOrder[i];
            dismiss();
            if (choose) choose(locale);
            return;
        }
    if (!m_panel.contains(e->position().toPoint())) dismiss();
}

// The list stays where it opened: nothing under it scrolls while it is open.
void LanguageMenu::wheelEvent(QWheelEvent* e) { e->accept(); }

void LanguageMenu::keyPressEvent(QKeyEvent* e) {
    // Escape closes the list only, not the dialog or screen beneath it.
    if (e->key() == Qt::Key_Escape) {
        dismiss();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool LanguageMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) dismiss();
    return QWidget::eventFilter(watched, event);
}

void LanguageMenu::dismiss() {
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
}

LanguageField::LanguageField(QWidget* parent, QWidget* menuParent) : QComboBox(parent), m_menuParent(menuParent) {
    setCursor(Qt::PointingHandCursor);
    for (AppLocale locale : LanguageMenu::kOrder) addItem(QString::fromUtf8(LanguageMenu::languageName(locale)));
}

void LanguageField::showPopup() {
    if (m_menu || !m_menuParent) return;
    const auto fieldRect = [this] { return QRect(mapTo(m_menuParent, QPoint(0, 0)), size()); };
    QRect panel = LanguageMenu::placeUnder(fieldRect());
    const int bottom = m_menuParent->height() - kEdge;
    if (panel.bottom() >= bottom) {
        // Bring the field up in the body that scrolls it, so the list still opens right under it.
        for (QWidget* p = parentWidget(); p && p != m_menuParent; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(p)) {
                QScrollBar* bar = scroll->verticalScrollBar();
                bar->setValue(bar->value() + panel.bottom() - bottom + 1);
                break;
            }
        panel = LanguageMenu::placeUnder(fieldRect());
        // Too low a window even so: above the field, and never past the top.
        if (panel.bottom() >= bottom) panel.moveBottom(fieldRect().top() - 1 - kEdge);
        if (panel.top() < kEdge) panel.moveTop(kEdge);
    }
    panel.moveLeft(std::clamp(panel.left(), kEdge, std::max(kEdge, m_menuParent->width() - kEdge - panel.width())));
    QPointer<LanguageField> self(this);
    m_menu = new LanguageMenu(m_menuParent, panel, [self](AppLocale locale) {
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
    if (m_menu) {
        m_menu->hide();
        m_menu->deleteLater();
    }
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

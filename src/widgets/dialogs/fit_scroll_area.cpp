#include "widgets/dialogs/fit_scroll_area.hpp"

#include <QLayout>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include "app/navigator.hpp"
#include "widgets/scroll_style.hpp"

namespace th::dialog_kit {

FitScrollArea::FitScrollArea(QWidget* parent, const QString& name) : QScrollArea(parent) {
    setObjectName(name);
    scroll_style::style(this, scroll_style::listBar());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FitScrollArea::setMaxHeight(int height) {
    m_maxHeight = std::max(0, height);
    updateGeometry();
}

void FitScrollArea::contentChanged() {
    if (QWidget* w = widget()) {
        if (w->layout()) w->layout()->activate();
    }
    updateGeometry();
}

void FitScrollArea::fitCard(QWidget* card, double fraction) {
    auto* nav = Navigator::of(card);
    const int screenHeight = nav ? nav->height() : 800;
    m_maxHeight = 100000;
    // The layout's hint is cached with the body's old cap in it; without a fresh one the chrome comes out
    // too small and the cap too large.
    if (card->layout()) {
        card->layout()->invalidate();
        card->layout()->activate();
    }
    const int chrome = card->layout() ? card->layout()->sizeHint().height() - sizeHint().height() : 0;
    setMaxHeight(static_cast<int>(fraction * screenHeight) - chrome);
}

bool FitScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The body's layout changed (rows added, shown or hidden): the dialog must take its new height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void FitScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Wrapped texts need another height at another width.
    if (event->size().width() != m_lastWidth) {
        m_lastWidth = event->size().width();
        updateGeometry();
    }
}

QSize FitScrollArea::sizeHint() const {
    QWidget* w = widget();
    if (!w) return QScrollArea::sizeHint();
    const int width = viewport()->width() > 0 ? viewport()->width() : w->sizeHint().width();
    const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    // A few pixels of slack so rounding never brings up a scroll bar for nothing.
    return {w->sizeHint().width(), std::min(height + 4, m_maxHeight)};
}

QSize FitScrollArea::minimumSizeHint() const {
    QWidget* w = widget();
    const int width = w ? w->minimumSizeHint().width() : 0;
    return {width, std::min(60, sizeHint().height())};
}

}  // namespace th::dialog_kit

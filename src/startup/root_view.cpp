/*
 * Builds the window's root widget: a margin-free column with the title bar on top and the
 * navigator taking all spare height, plus a translation provider; the first screen is pushed
 * without a fade and not awaited.
 */
#include "startup/root_view.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "theme/style.hpp"
#include "widgets/custom_title_bar.hpp"

namespace th {

RootView::RootView(WindowControl* windowControl, std::function<QWidget*()> firstScreen, QWidget* parent)
    : QWidget(parent) {
    setObjectName("rootView");
    // Opaque painting holds because paintEvent fills the whole rect on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new CustomTitleBar(windowControl, this);
    m_navigator = new Navigator(this);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_navigator, 1);
    m_provider = new TranslationProvider(this);
    if (firstScreen) async::detach(m_navigator->push(firstScreen(), RouteOptions{.fade = false}));
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette::pageBackground);
}

}  // namespace th

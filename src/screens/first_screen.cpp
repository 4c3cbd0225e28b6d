#include "screens/first_screen.hpp"

#include <QWidget>

namespace th {

QWidget* makeFirstScreen() {
    // Until the title screen exists the first route is an empty page on the page background.
    auto* page = new QWidget;
    page->setObjectName("emptyFirstScreen");
    return page;
}

}  // namespace th

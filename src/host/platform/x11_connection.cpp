/*
 * Returns Qt's X connection only when the xcb platform plugin runs and an application object
 * exists; otherwise it returns null.
 */
#include "host/platform/x11_connection.hpp"

#if TH_HOST_XCB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace th {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace th
#endif

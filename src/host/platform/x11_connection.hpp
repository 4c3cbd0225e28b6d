#pragma once

#if TH_HOST_XCB
#include <xcb/xcb.h>

namespace th {

/// The program's X connection, or null where Qt does not run on an X server (other platforms, offscreen).
xcb_connection_t* x11Connection();

}  // namespace th
#endif

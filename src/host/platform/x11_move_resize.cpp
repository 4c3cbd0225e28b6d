/*
 * Starts a move or resize driven by the X window manager by sending a _NET_WM_MOVERESIZE client
 * message to the root window. Before sending, it checks that the window manager lists that atom in
 * _NET_SUPPORTED and that the left button is still down. It then maps the press point to root
 * coordinates through the server. Builds without xcb, and runs without an X connection, get false.
 */
#include "host/platform/x11_move_resize.hpp"

#include <QWindow>

#if TH_HOST_XCB
#include "host/platform/x11_connection.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#endif

namespace th {

#if TH_HOST_XCB
namespace {

// With only_if_exists 0 the server creates the atom if needed; a failed request yields
// XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

bool wmOffers(xcb_connection_t* c, xcb_window_t root, xcb_atom_t what) {
    const xcb_atom_t supported = internAtom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || what == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The value length is in bytes; dividing by the atom size gives the number of atoms.
    const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = atoms[i] == what;
    std::free(reply);
    return found;
}

/// _NET_WM_MOVERESIZE's direction for the edges; 8 moves.
uint32_t direction(Qt::Edges edges) {
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    // Top wins over bottom when both are set: Top|Left gives 0, Top alone 1, Bottom|Right 4, Right
    // alone 3, and no edges give 8.
    if (edges & Qt::TopEdge) return left ? 0 : right ? 2 : 1;
    if (edges & Qt::BottomEdge) return left ? 6 : right ? 4 : 5;
    if (right) return 3;
    if (left) return 7;
    return 8;
}

}  // namespace

bool startX11MoveResize(QWindow* window, QPointF inWindow, Qt::Edges edges) {
    xcb_connection_t* c = x11Connection();
    if (!c || !window) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!geometry) return false;
    // The root comes from the geometry reply, so the search for support and the message both go to
    // the screen the window is on.
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    const xcb_atom_t moveResize = internAtom(c, "_NET_WM_MOVERESIZE");
    if (!wmOffers(c, root, moveResize)) return false;
    // A press handled after its release (a busy moment) hands nothing over: the window manager would keep
    // the window on the pointer until the next click.
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    // A failed pointer query counts as the button not being held.
    const bool held = pointer && (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1);
    std::free(pointer);
    if (!held) return true;
    // The press point is scaled to device pixels: at a ratio of 1.5 a press at x 10 becomes 15.
    const double ratio = window->devicePixelRatio();
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, id, root, static_cast<int16_t>(std::lround(inWindow.x() * ratio)),
                                  static_cast<int16_t>(std::lround(inWindow.y() * ratio))),
        nullptr);
    if (!at) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = moveResize;
    // The translated point is the press in root coordinates, which the window manager takes as the
    // pointer's start.
    message.data.data32[0] = static_cast<uint32_t>(at->dst_x);
    message.data.data32[1] = static_cast<uint32_t>(at->dst_y);
    message.data.data32[2] = direction(edges);
    // The message names button 1 as the one that drives the move or resize.
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1;  // asked by an application
    std::free(at);
    // The press's implicit grab would keep the pointer from the window manager.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // The message goes to the root with the substructure masks, which is where the window manager
    // listens for such requests.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

#else

bool startX11MoveResize(QWindow*, QPointF, Qt::Edges) { return false; }

#endif

}  // namespace th

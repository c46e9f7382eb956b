/*
 * Sets window-manager properties straight over the X connection Qt already holds. markStatusWindow
 * turns each property name into an atom, one round trip to the server apiece, then writes the
 * state list and the desktop number onto the window, leaving out whatever got no atom.
 */
#include "x11_window_state.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vessik::app {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  // A failed request gives no reply; returning the none atom lets the caller skip that property.
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t found = reply->atom;
  std::free(reply);
  return found;
}

}  // namespace

void markStatusWindow(QWindow& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  // winId() creates the native window when there is none yet, so the properties have an id to go
  // on before the first show.
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Qt keeps states it does not manage when it maps the window, so these survive the show.
  std::vector<xcb_atom_t> states;
  for (const char* name :
       {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    if (xcb_atom_t a = atom(connection, name); a != XCB_ATOM_NONE) states.push_back(a);
  }
  const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
  if (state != XCB_ATOM_NONE && !states.empty())
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
  const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
  const std::uint32_t allDesktops = 0xFFFFFFFF;
  if (desktop != XCB_ATOM_NONE)
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
  // The property changes wait for no reply, so without a flush they could stay in the client's
  // buffer.
  xcb_flush(connection);
}

}  // namespace vessik::app

/*
 * Searches the X window tree depth first from the default screen's root for an exact title match,
 * then posts that window a WM_DELETE_WINDOW client message, so the closing itself is left to the
 * client. Each call opens and closes its own display connection.
 */
#include "tests/app/x_window_close.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

// The first window at or under `w` whose name is `title`; 0 when there is none.
Window find_titled(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  // The loop stops at the first hit instead of returning, so the child list is still freed below.
  for (unsigned int i = 0; i < count && !found; ++i) found = find_titled(d, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

bool x_window_close(const char* title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Window w = find_titled(d, DefaultRootWindow(d), title);
  if (w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // Format 32 data travels as longs, even where a long has 64 bits.
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  }
  XCloseDisplay(d);
  return w != 0;
}

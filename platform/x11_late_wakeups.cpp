// The chained Xlib error handler for wakeup messages to closed windows.
#include "platform/x11_late_wakeups.h"

#ifdef GLYF_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

XErrorHandler Previous = nullptr;
bool Installed = false;

int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return Previous != nullptr ? Previous(display, error) : 0;
}

}  // namespace

void TolerateLateWakeups() {
  if (Installed) return;
  Previous = XSetErrorHandler(IgnoreLateWakeup);
  Installed = true;
}
#else
void TolerateLateWakeups() {}
#endif

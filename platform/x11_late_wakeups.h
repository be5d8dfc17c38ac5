// On X11, SDL wakes its own event wait by sending a message to the window
// over a second connection to the display. When the program quits at once,
// the window can be gone by the time the display handles that message, and
// Xlib's default answer to the error is to end the process with status 1.
// This keeps that one harmless error from ending the program.
#pragma once

// Installs, once, an Xlib error handler that ignores a message sent to a
// window that no longer exists and hands every other error on. Call it
// before SDL opens the display: SDL chains its own handler to this one and
// restores this one when it closes. Does nothing without Xlib, and costs
// nothing where the display is not X11.
void TolerateLateWakeups();

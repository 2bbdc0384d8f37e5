#pragma once
// System events (sign-in change, lost session, ...) waiting to be shown, and the quit request.

// Records a pending system event; the first pending one wins until it is taken.
void system_event_post(int event);
bool system_event_pending();
// The pending event's kind, 0 when none.
int pending_system_event();
// Returns the pending event (0 when none) and clears it.
int system_event_take();

// Set when the window asks to close (or the headless frame limit is reached); start-up stops
// and the frame queues a switch to the quit state.
extern bool quit_requested_flag;

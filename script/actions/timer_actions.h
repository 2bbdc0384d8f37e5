#pragma once
// The eight timer actions: make, set, add to, show, hide, pause, resume and remove the script
// timers (script/script_timers.h) that a script holds in its variables.

// Registers them on the action list; false with a reason.
bool script_register_timer_actions();

#pragma once
// The interface's control mode: 0 in normal play; the other modes (1..9) change which of the
// player's controls act.

// MINIMAL: the user-interface subsystem: the interface's mode stack; the mode is the one set here
// (0 unless a test sets it).
int ui_control_mode();
void ui_control_mode_set(int mode);

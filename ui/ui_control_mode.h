#pragma once
// The interface's control mode: 0 in normal play; the other modes (1..9) change which of the
// player's controls act.

// MINIMAL: the interface system is not built: the mode is the one set here (0 unless a test sets
// it), with no mode stack.
int ui_control_mode();
void ui_control_mode_set(int mode);

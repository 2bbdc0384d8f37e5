#pragma once
// The front end's start (game state 0).

// MINIMAL: the front end and menus subsystem: the main menu. State 0 only calls `start_level` when
// entered (the world asks for the level the last-level file named, if any); when that fails, the
// reason is shown and the run ends with APP_FATAL_EXIT_CODE.
bool front_end_start_register(bool (*start_level)());

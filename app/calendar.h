#pragma once
// The in-game clock: the hour, minute and second as bytes that the time of day reads every
// frame. The gameplay frame moves it on with game time (it stands while the game clock is
// paused), at `clock_time_scale` in-game seconds per second. The calendar section of a saved
// game holds its three bytes.

#include <cstdint>

class cfile;

extern uint8_t clock_hour;    // 0..23
extern uint8_t clock_minute;  // 0..59
extern uint8_t clock_second;  // 0..59
// The clock advances only while this is set and clock_pause_switch is clear.
extern uint8_t clock_running;
extern uint8_t clock_pause_switch;
// In-game seconds per second of game time (tweak "Clock_time_scale"; by default 60: an in-game
// day lasts 24 minutes of play).
constexpr float CLOCK_TIME_SCALE_DEFAULT = 60.0f;
extern float clock_time_scale;

// Sets the time (seconds to 0); false, with the clock unchanged, for an hour outside 0..23 or a
// minute outside 0..59.
bool clock_set_time(int hour, int minute);
// True from 18:00 up to 05:59:59.
bool clock_is_night();
// The time as hours with a fraction (14:30:00 is 14.5).
float clock_hours();
// Moves the clock on by `game_seconds` of game time; nothing while it is stopped.
void clock_advance(float game_seconds);
// 11:00:00, running, not paused (a new game, a test).
void clock_reset();
// Registers "Clock_time_scale" (app's registry).
void calendar_tweaks_register();

// Section 18 of a saved game: hour, minute, second. Restoring refuses a short read or a time
// out of range (with a reason) and leaves the clock as it was.
bool calendar_save(cfile* file);
bool calendar_restore(cfile* file);

#pragma once
// Script timers: 64 records on the game clock, each on one of three lists (running, elapsed,
// paused) under the timer lock. A timer made with 0 ms counts up from its start; any other counts
// down and raises the timer-elapsed event when it runs out. One timer at a time is shown on the
// HUD as minutes and seconds with countdown sounds; a second one asked for waits as the kept
// timer. A handle is the record's index 0..63; every operation ignores -1, handles outside the
// pool and free records.

#include <cstdint>

#include "base/timestamp.h"

class cfile;

constexpr int SCRIPT_TIMER_COUNT = 64;
// The interface sounds of the shown timer: its first showing, 1:00, 0:10, and each second from
// 0:05 down.
constexpr int SCRIPT_TIMER_SOUND_SHOWN = 8;
constexpr int SCRIPT_TIMER_SOUND_ONE_MINUTE = 9;
constexpr int SCRIPT_TIMER_SOUND_TEN_SECONDS = 10;
constexpr int SCRIPT_TIMER_SOUND_LAST_SECONDS = 11;

enum script_timer_list : int {
  SCRIPT_TIMERS_RUNNING = 0,
  SCRIPT_TIMERS_ELAPSED = 1,
  SCRIPT_TIMERS_PAUSED = 2,
};

struct script_timer {
  uint8_t byte0 = 0;      // kept and saved; unused by the operations
  uint8_t counts_up = 0;  // made with 0 ms: shows the time since its start
  uint8_t paused = 0;
  int32_t time = 0;     // the length when set; the milliseconds until the end while paused
  int32_t handle = -1;  // the record's index, -1 when free
  timestamp end;        // when it runs out on the game clock
};

// Start-up: no timer shown.
void script_timers_init();
// Level end: hides the shown timer, frees every timer and clears the display state.
void script_timers_reset();

// A new timer on the running list: counting up for 0 ms, else counting down from `ms`. Its handle,
// or -1 (with a reason) when all 64 are in use.
int32_t script_timer_create(int32_t ms);
// Hides the timer when it is shown or kept, then frees it.
void script_timer_remove(int32_t handle);
// The timer's length becomes `ms` from now (counting up for 0); an elapsed timer runs again, a
// paused one stays paused.
void script_timer_set(int32_t handle, int32_t ms);
// Milliseconds left of a count-down timer (0 once passed), or since the start of a count-up timer;
// a paused timer reads the time it was paused at.
int32_t script_timer_time(const script_timer& timer);
// The same by handle; 0 for -1, a handle outside the pool or a free record.
int32_t script_timer_get_time(int32_t handle);
// A running or elapsed timer stops, keeping its time; a paused one keeps its first time.
void script_timer_pause(int32_t handle);
// A paused timer runs on from its kept time; with none left it goes to the elapsed list without a
// new event.
void script_timer_unpause(int32_t handle);
// Shows the timer on the HUD, or keeps it for later when a timer of at least its priority is shown
// (a lower one shown becomes the kept timer instead).
void script_timer_display(int32_t handle, int32_t priority);
// Forgets a kept timer; a shown one leaves the HUD and the kept timer, if any, is shown instead.
void script_timer_hide(int32_t handle);

// Once a frame: every running timer whose end has come moves to the elapsed list and raises the
// timer-elapsed event; then the shown timer's text and sounds are brought up to date.
void script_timers_update();

// The timers on a list (0 running, 1 elapsed, 2 paused; 0 for others) and those in use.
int script_timers_count(int list);
int script_timers_in_use();
// The list a timer is on, -1 for a free record or a handle outside the pool.
int script_timer_list_of(int32_t handle);
// The record of a timer in use, null otherwise.
const script_timer* script_timer_at(int32_t handle);
// The shown and the kept timer (-1 for none).
int32_t script_timer_displayed();
int32_t script_timer_kept();

// The timers' saved state: the display state, then each list's count and timers. The load is
// outside input: it frees every timer first and answers false with a reason (every timer free)
// for a handle outside the pool or read twice, a count beyond the pool or the bytes left, a flag
// other than 0 or 1, a paused flag that disagrees with its list, or a shown or kept handle that
// names no saved timer.
bool script_timers_save(cfile* file);
bool script_timers_load(cfile* file);

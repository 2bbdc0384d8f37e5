/*
 * Lets scripts create, change, show and remove timers by passing checked arguments on to the
 * script timer module, which holds the timers themselves. Scripts know a timer by an integer
 * handle, with -1 for none; spawn_timer hands it out as the action's result and the other actions
 * take it as argument 0. Times arrive in seconds and are turned into whole milliseconds before
 * they reach a timer.
 */
#include "script/actions/timer_actions.h"

#include <cstdint>

#include "base/timestamp.h"
#include "script/actions/action_conventions.h"
#include "script/script_action_result.h"
#include "script/script_atoms.h"
#include "script/script_nodes.h"
#include "script/script_timers.h"
#include "script/script_variables.h"

namespace {

// The signed reading of 0xffffffff, the value spawn_timer reports when it has no timer to give.
constexpr int32_t NO_TIMER = -1;

// The timer handle of an argument; -1 when it is missing or names none.
int32_t timer_of(script_node* const* args, int position) { return static_cast<int32_t>(action_handle(args, position)); }

// A number of seconds as whole milliseconds (truncated); false when it is missing, not a number or
// beyond what the game clock can count to.
bool ms_from_seconds(script_node* const* args, int position, int64_t* ms) {
  // Presence is tested first, so a missing argument is refused instead of being converted as some
  // number.
  return action_arg(args, position) && action_ms_from_seconds(action_number(args, position), ms);
}

// Both limits are excluded. The sum is tested in 64 bits, before it is narrowed to the 32 bits a
// timer takes.
bool ms_in_range(int64_t ms) { return ms > -TIMESTAMP_HALF_RANGE && ms < TIMESTAMP_HALF_RANGE; }

void spawn_timer(script_node* const* args) {
  // Set before anything can fail, so the early return below leaves the script with -1 and not an
  // earlier action's result.
  script_action_result_set(0xffffffffu);
  int64_t ms = 0;
  if (!ms_from_seconds(args, 0, &ms)) return;
  script_action_result_set(static_cast<uint32_t>(script_timer_create(static_cast<int32_t>(ms))));
}

void remove_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  if (handle == NO_TIMER) return;
  // The script no longer holds a handle that may soon name another timer.
  script_node* node = action_arg(args, 0);
  // Only a variable has a slot to clear; a handle from any other expression leaves nothing behind.
  // The kind test also makes the cast valid. The handle was read beforehand, so clearing the
  // variable does not lose it.
  if (node->node_kind == SCRIPT_NODE_VARIABLE) script_variable_clear(static_cast<script_variable*>(node)->slot);
  script_timer_remove(handle);
}

void set_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  int64_t ms = 0;
  // A time that cannot be converted leaves the timer as it was.
  if (handle == NO_TIMER || !ms_from_seconds(args, 1, &ms)) return;
  script_timer_set(handle, static_cast<int32_t>(ms));
}

// The timer's current time (left, or since a count-up start) plus the seconds becomes its time.
void add_time_to_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  int64_t ms = 0;
  // The timer itself must exist here, since its current time is read next; a handle other than -1
  // would not be enough.
  if (!script_timer_at(handle) || !ms_from_seconds(args, 1, &ms)) return;
  // With 12.5 seconds left and -2.5 given, -2500 + 12500 sets the timer to 10000 ms.
  const int64_t sum = ms + script_timer_get_time(handle);
  // A sum out of range is dropped, not clamped, and the timer keeps its time.
  if (ms_in_range(sum)) script_timer_set(handle, static_cast<int32_t>(sum));
}

void display_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  if (handle != NO_TIMER) script_timer_display(handle, 0);
}

void hide_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  if (handle != NO_TIMER) script_timer_hide(handle);
}

void pause_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  if (handle != NO_TIMER) script_timer_pause(handle);
}

void unpause_timer(script_node* const* args) {
  const int32_t handle = timer_of(args, 0);
  // Looks the timer up instead of comparing with -1, so a handle whose timer is gone is ignored
  // here.
  if (script_timer_at(handle)) script_timer_unpause(handle);
}

using namespace script_signature_codes;

constexpr const char* TIMERS = "Timers";

const action_row ROWS[] = {
    {"spawn_timer",
     spawn_timer,
     1,
     {N},
     TIMERS,
     "[ spawn_timer ]\nA new timer counting down from the time, or up when it is 0; -1 when none is free.\n"
     "NUMBER:\tthe time in seconds",
     T},
    {"remove_timer",
     remove_timer,
     1,
     {T},
     TIMERS,
     "[ remove_timer ]\nHides and frees the timer; a variable that held it no longer does.\nTIMER:\tthe timer"},
    {"set_timer",
     set_timer,
     2,
     {T, N},
     TIMERS,
     "[ set_timer ]\nThe time left becomes the time; an elapsed timer runs again.\nTIMER:\tthe timer\nNUMBER:\tthe "
     "time in seconds"},
    {"add_time_to_timer",
     add_time_to_timer,
     2,
     {T, N},
     TIMERS,
     "[ add_time_to_timer ]\nAdds the time (may be negative) to the timer's current time.\nTIMER:\tthe timer\n"
     "NUMBER:\tthe time in seconds"},
    {"display_timer",
     display_timer,
     1,
     {T},
     TIMERS,
     "[ display_timer ]\nShows the timer on the HUD; while another is shown, this one waits until that one is "
     "hidden.\nTIMER:\tthe timer"},
    {"hide_timer",
     hide_timer,
     1,
     {T},
     TIMERS,
     "[ hide_timer ]\nTakes the timer off the HUD (a waiting one is shown instead).\nTIMER:\tthe timer"},
    {"pause_timer",
     pause_timer,
     1,
     {T},
     TIMERS,
     "[ pause_timer ]\nStops the timer, keeping its time.\nTIMER:\tthe timer"},
    {"unpause_timer",
     unpause_timer,
     1,
     {T},
     TIMERS,
     "[ unpause_timer ]\nRuns a paused timer on from its kept time.\nTIMER:\tthe timer"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Sized from ROWS, so each row has its descriptor at the same index.
script_action_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_timer_actions() { return action_rows_register(ROWS, g_descriptors, ROW_COUNT); }

// Driving a walker from the console: a stick held for a time, and a melee or charge command at a
// time. The held stick replaces the driver's for its duration; the commands run from the walker's
// pre-physics step.
#include "vehicles/walker/walker_console.h"

#include <strings.h>

#include <cstdlib>

#include "base/console.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/walker/walker.h"
#include "world/world.h"

namespace {

constexpr float WALKER_MS_PER_SECOND = 1000.0f;
constexpr int WALKS = 8;
constexpr int STRIKES = 8;

// A record is free while `walker` is OBJECT_HANDLE_NONE, so assigning a default-built one is how
// it is given back. Both times are stamped when the command is taken.
struct scripted_walk {
  object_handle walker = OBJECT_HANDLE_NONE;
  float forward = 0.0f, side = 0.0f;
  timestamp start, end;
};
struct scripted_strike {
  object_handle walker = OBJECT_HANDLE_NONE;
  int move = 0;
  timestamp at;
};

// Fixed pools filled first free slot first, so their order is neither the order of the commands
// nor that of their times.
scripted_walk g_walks[WALKS];
scripted_strike g_strikes[STRIKES];

// A walker by its handle (a number) or the first of its row name.
walker* console_walker(const char* name) {
  if (!name) return nullptr;
  char* end = nullptr;
  // Base 0 takes decimal, 0x hex and leading-zero octal. The number must use up the whole text:
  // "12abc" goes on to the name search, while a row name made of digits alone is read as a handle.
  const unsigned long handle = std::strtoul(name, &end, 0);
  if (end && *end == '\0') return walker_from_handle(static_cast<object_handle>(handle));
  const world& wd = world_main();
  for (int i = 0; i < wd.object_count; ++i) {
    walker* w = walker_from_object(wd.objects[i]);
    if (w && w->info && w->info->name && strcasecmp(w->info->name, name) == 0) return w;
  }
  return nullptr;
}

// Cuts off toward zero: 1.5 s gives 1500 ms, anything under a millisecond gives 0.
int32_t to_ms(float seconds) { return static_cast<int32_t>(seconds * WALKER_MS_PER_SECOND); }

void walker_walk_command() {
  const char* usage =
      "Usage: walker_walk NAME FORWARD SIDE SECONDS [AFTER]\nHolds the walker's stick (its row name or handle) at "
      "FORWARD and SIDE (-1..1) for SECONDS, AFTER seconds from now when given, in place of its driver's.\n";
  float forward = 0.0f, side = 0.0f, seconds = 0.0f, after = 0.0f;
  // The values are parsed inside the condition, left to right, so the range checks at its end see
  // the given numbers. Writing `!(seconds > 0.0f)` turns away a NaN duration too.
  if (console_current_mode() != console_mode::run || console_arg_count() < 4 || !console_arg_float(1, &forward) ||
      !console_arg_float(2, &side) || !console_arg_float(3, &seconds) ||
      (console_arg_count() > 4 && !console_arg_float(4, &after)) || !(seconds > 0.0f) || after < 0.0f ||
      forward < -1.0f || forward > 1.0f || side < -1.0f || side > 1.0f) {
    msg_set("%s", usage);
    return;
  }
  walker* w = console_walker(console_arg(0));
  if (!w) {
    msg_set("walker_walk: no walker \"%s\"\n", console_arg(0));
    return;
  }
  if (!walker_walk_for(w, forward, side, to_ms(seconds), to_ms(after))) {
    msg_set("walker_walk: %d walks already wait\n", WALKS);
    return;
  }
  msg_set("walker_walk: forward %.2f side %.2f for %.2f s in %.2f s\n", static_cast<double>(forward),
          static_cast<double>(side), static_cast<double>(seconds), static_cast<double>(after));
}

void walker_strike_command() {
  const char* usage =
      "Usage: walker_strike NAME MOVE [AFTER]\nGives the walker (its row name or handle) the command MOVE (0-3 the "
      "melee blows, 4 the charge), AFTER seconds from now when given.\n";
  float move = -1.0f, after = 0.0f;
  // The move is read as a float and cut to an int only after the range check: 2.7 gives move 2,
  // while 4.5 is refused.
  if (console_current_mode() != console_mode::run || console_arg_count() < 2 || !console_arg_float(1, &move) ||
      (console_arg_count() > 2 && !console_arg_float(2, &after)) || move < 0.0f || move > 4.0f || after < 0.0f) {
    msg_set("%s", usage);
    return;
  }
  walker* w = console_walker(console_arg(0));
  // The lookup is tested first, so a null walker never reaches walker_strike_at; one message
  // answers both failures.
  if (!w || !walker_strike_at(w, static_cast<int>(move), to_ms(after))) {
    msg_set("walker_strike: no walker \"%s\" or %d strikes already wait\n", console_arg(0), STRIKES);
    return;
  }
  msg_set("walker_strike: move %d in %.2f s\n", static_cast<int>(move), static_cast<double>(after));
}

}  // namespace

// The walker must not be null. It may hold several records; where their times overlap, the lowest
// slot wins in walker_scripted_stick.
bool walker_walk_for(walker* w, float forward, float side, int32_t ms_long, int32_t delay_ms) {
  for (scripted_walk& s : g_walks) {
    if (s.walker != OBJECT_HANDLE_NONE) continue;
    s = scripted_walk{w->handle, forward, side, {}, {}};
    timestamp_set(s.start, delay_ms);
    // The end counts from now, not from the start: delay 500 and length 2000 hold the stick from
    // 500 to 2500 ms.
    timestamp_set(s.end, delay_ms + ms_long);
    return true;
  }
  return false;
}

bool walker_strike_at(walker* w, int move, int32_t delay_ms) {
  for (scripted_strike& s : g_strikes) {
    if (s.walker != OBJECT_HANDLE_NONE) continue;
    s = scripted_strike{w->handle, move, {}};
    timestamp_set(s.at, delay_ms);
    return true;
  }
  return false;
}

// Without a held stick the outputs stay untouched; walker_set_move_input relies on that, passing
// its own axes in.
bool walker_scripted_stick(const walker* w, float* forward, float* side) {
  for (scripted_walk& s : g_walks) {
    if (s.walker != w->handle || !timestamp_elapsed(s.start)) continue;
    if (timestamp_elapsed(s.end)) {
      // A walk is freed only when its own walker asks after the end. The search goes on, so
      // another walk can take over in the same call.
      s = scripted_walk{};
      continue;
    }
    *forward = s.forward;
    *side = s.side;
    return true;
  }
  return false;
}

// Hands out one strike a call, by slot and not by due time; others already due wait for the next
// calls.
bool walker_scripted_strike_due(const walker* w, int* move) {
  for (scripted_strike& s : g_strikes) {
    if (s.walker != w->handle || !timestamp_elapsed(s.at)) continue;
    *move = s.move;
    s = scripted_strike{};
    return true;
  }
  return false;
}

void walker_console_reset() {
  for (scripted_walk& s : g_walks) s = scripted_walk{};
  for (scripted_strike& s : g_strikes) s = scripted_strike{};
}

// Commands found already are kept, so registering again is harmless. If the first cannot be
// created, the second is not tried.
bool walker_console_register() {
  return (console_find("walker_walk") ||
          console_command_create("walker_walk", "walker_walk NAME FORWARD SIDE SECONDS [AFTER]", 0,
                                 walker_walk_command)) &&
         (console_find("walker_strike") ||
          console_command_create("walker_strike", "walker_strike NAME MOVE [AFTER]", 0, walker_strike_command));
}

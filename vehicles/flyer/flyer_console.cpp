// Commanding flyers from the console, as the AI's vehicle behaviours will.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/console.h"
#include "base/message.h"
#include "physics/rigid_body.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/tables/vehicle_info.h"
#include "world/world.h"

namespace {

constexpr float GOTO_MS_PER_SECOND = 1000.0f;

// One report serves the whole run: the goto command counts into it and the report pass fills in
// the rest. It is handed out by reference, so a caller holding that reference sees later frames'
// values.
flyer_flight_report g_report;

// A flyer by its handle (a number) or the first of its row name.
flyer* console_flyer(const char* name) {
  if (!name) return nullptr;
  char* end = nullptr;
  const unsigned long handle = std::strtoul(name, &end, 0);
  // Base 0 lets a handle be written in decimal, in hex (0x1F) or in octal with a leading 0. The
  // whole text must be used up, so a row name that merely starts with digits still goes to the
  // name search. An all-digit name is taken as a handle and never falls back to that search.
  if (end && end != name && *end == '\0') return flyer_from_handle(static_cast<object_handle>(handle));
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    flyer* f = flyer_from_object(w.objects[i]);
    // Case is ignored and the first match in the world's object order wins, so of several flyers
    // sharing a row only one is reachable by name; the others need their handle.
    if (f && f->info && f->info->name && strcasecmp(f->info->name, name) == 0) return f;
  }
  return nullptr;
}

// On failure the values read before the bad one are already in `out`; the commands then print
// their usage and drop them.
bool read_floats(int first, int count, float* out) {
  for (int i = 0; i < count; ++i)
    if (!console_arg_float(first + i, &out[i])) return false;
  return true;
}

// Keeps a goto for later; false when the flyer's slots are full.
bool queue_goto(flyer* f, const vector3& target, bool arrive, float after) {
  for (flyer_pending_goto& g : f->console_gotos) {
    if (g.used) continue;
    g.used = 1;
    g.target = target;
    g.arrive = arrive ? 1 : 0;
    // The timer takes whole milliseconds: an AFTER of 2.5 waits 2500, and the cast drops any
    // fraction of a millisecond. The slot's index says nothing about which goto is due first; only
    // `when` does.
    timestamp_set(g.when, static_cast<int32_t>(after * GOTO_MS_PER_SECOND));
    return true;
  }
  return false;
}

void flyer_goto_command() {
  const char* usage =
      "Usage: flyer_goto NAME X Y Z [arrive] [AFTER]\nSends the flyer (its row name or handle) to the point, "
      "stopping there with \"arrive\" and flying through it without; AFTER seconds from now when given.\n";
  float xyz[3] = {};
  // Outside run mode the count stays 0, so the test below prints the usage and nothing is sent.
  const int count = console_current_mode() == console_mode::run ? console_arg_count() : 0;
  if (count < 4 || !read_floats(1, 3, xyz)) {
    msg_set("%s", usage);
    return;
  }
  bool arrive = false;
  float after = 0.0f;
  // The optional words may come in either order, as "arrive 5" or "5 arrive"; if several numbers
  // are given, the last one counts. All of them are checked before the flyer is looked up, so a
  // malformed command changes nothing.
  for (int i = 4; i < count; ++i) {
    if (strcasecmp(console_arg(i), "arrive") == 0) {
      arrive = true;
    } else if (!console_arg_float(i, &after) || after < 0.0f) {
      msg_set("%s", usage);
      return;
    }
  }
  flyer* f = console_flyer(console_arg(0));
  if (!f) {
    msg_set("flyer_goto: no flyer \"%s\"\n", console_arg(0));
    return;
  }
  const vector3 target{xyz[0], xyz[1], xyz[2]};
  ++g_report.gotos;
  if (after > 0.0f) {
    if (!queue_goto(f, target, arrive, after)) msg_set("flyer_goto: %d gotos already wait\n", FLYER_CONSOLE_GOTOS);
    return;
  }
  flyer_set_goto(f, target, arrive);
}

void flyer_move_command() {
  float d[3] = {};
  if (console_current_mode() != console_mode::run || console_arg_count() < 4 || !read_floats(1, 3, d)) {
    msg_set("Usage: flyer_move NAME DX DY DZ\nMoves the flyer along the direction (shorter than 0.1: it holds).\n");
    return;
  }
  if (flyer* f = console_flyer(console_arg(0)))
    flyer_set_move(f, vector3{d[0], d[1], d[2]});
  else
    msg_set("flyer_move: no flyer \"%s\"\n", console_arg(0));
}

void flyer_face_command() {
  float d[2] = {};
  if (console_current_mode() != console_mode::run || console_arg_count() < 3 || !read_floats(1, 2, d)) {
    msg_set("Usage: flyer_face NAME DX DZ\nTurns the flyer to face the direction (0 0: it faces where it flies).\n");
    return;
  }
  // The two numbers become x and z with y at 0, so the facing asked for is level.
  if (flyer* f = console_flyer(console_arg(0)))
    flyer_set_facing(f, vector3{d[0], 0.0f, d[1]});
  else
    msg_set("flyer_face: no flyer \"%s\"\n", console_arg(0));
}

void flyer_stop_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: flyer_stop NAME\nThe flyer holds where it is once it has stopped.\n");
    return;
  }
  if (flyer* f = console_flyer(console_arg(0)))
    flyer_request_stop(f);
  else
    msg_set("flyer_stop: no flyer \"%s\"\n", console_arg(0));
}

bool add_flyer_command(const char* name, const char* usage, void (*fn)()) {
  // A command that already exists counts as success, so registering again creates nothing and
  // still returns true.
  return console_find(name) || console_command_create(name, usage, 0, fn);
}

}  // namespace

bool flyer_console_register() {
  return add_flyer_command("flyer_goto", "flyer_goto NAME X Y Z [arrive] [AFTER]", flyer_goto_command) &&
         add_flyer_command("flyer_move", "flyer_move NAME DX DY DZ", flyer_move_command) &&
         add_flyer_command("flyer_face", "flyer_face NAME DX DZ", flyer_face_command) &&
         add_flyer_command("flyer_stop", "flyer_stop NAME", flyer_stop_command);
}

// The flyer is looked up afresh on each call, and the return at the end of the loop body stops at
// the first one with a model and a table row.
void flyers_report_pass(float) {
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    flyer* f = flyer_from_object(w.objects[i]);
    if (!f || !f->model_present || !f->info) continue;
    if (!g_report.seen) {
      g_report.seen = true;
      snprintf(g_report.name, sizeof g_report.name, "%s", f->info->name ? f->info->name : "");
      // The farthest point starts at the start itself, so a flyer that never moves reports its own
      // position and 0 m.
      g_report.start = g_report.farthest_point = f->position;
    }
    g_report.last = f->position;
    // This is the straight distance from the start, not the path flown: 100 m out and 60 m back
    // leaves `farthest` at 100.
    const float from_start = vector3_distance(f->position, g_report.start);
    if (from_start > g_report.farthest) {
      g_report.farthest = from_start;
      g_report.farthest_point = f->position;
    }
    const float speed = f->body != BODY_NONE ? vector3_length(physkit_body_get_linear_velocity(f->body)) : 0.0f;
    g_report.top_speed = std::fmax(g_report.top_speed, speed);
    g_report.up_y = f->orientation.up.y;
    g_report.lowest_up_y = std::fmin(g_report.lowest_up_y, g_report.up_y);
    g_report.engine_running = (f->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
    return;
  }
}

const flyer_flight_report& flyer_flight_report_get() { return g_report; }

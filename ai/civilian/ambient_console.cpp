/*
 * Resolves console words to a character and a vehicle, then marks the character as part of the
 * ambient population. Both commands answer with their usage text outside run mode or on a word
 * they cannot resolve, and leave the change itself to two functions other code can call too.
 * Seating ends by calling the pedestrian marking, so a rider carries those flags as well. A failed
 * seating passes its reason back through the thread's message buffer.
 */
#include "ai/civilian/ambient_console.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "ai/behaviour_state_console.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/records/ambient_vehicle_task.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/npc.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/object_names.h"
#include "world/world.h"

namespace {

// Needs an AI record; its caller tests for one first.
void ask_replan(npc* n) { n->ai_info->planner.flags |= AI_PLANNER_REPLAN | AI_PLANNER_REEVALUATE; }

void npc_ambient_command() {
  npc* n = console_arg_count() == 1 ? ai_npc_find_for_console(console_arg(0)) : nullptr;
  if (console_current_mode() != console_mode::run || !n) {
    msg_set("%s", "Usage: npc_ambient NPC\nThe character strolls as an ambient pedestrian.\n");
    return;
  }
  if (!npc_make_ambient(n)) {
    msg_set("npc_ambient: 0x%08x has no AI\n", n->handle);
    return;
  }
  msg_set("npc_ambient: 0x%08x\n", n->handle);
}

void npc_seat_command() {
  npc* n = console_arg_count() == 3 ? ai_npc_find_for_console(console_arg(0)) : nullptr;
  vehicle* v = n ? ambient_console_vehicle(console_arg(1), n) : nullptr;
  char* end = nullptr;
  const char* seat_word = console_arg(2);
  // Without a third word `end` stays null, and a word such as "2x" stops it at the x, so the test
  // below refuses both. With four seats, 0 to 3 pass.
  const long seat = seat_word ? std::strtol(seat_word, &end, 10) : -1;
  if (console_current_mode() != console_mode::run || !n || !v || !end || *end != '\0' || seat < 0 ||
      seat >= vehicle_get_seat_count(v)) {
    msg_set("%s", "Usage: npc_seat NPC VEHICLE SEAT\nSeats the character at once as an ambient rider.\n");
    return;
  }
  if (!npc_seat_ambient(n, v, static_cast<int>(seat))) {
    // The reason sits in the buffer that msg_set writes, so it is copied out before the reply is
    // formatted over it.
    char why[256];
    std::snprintf(why, sizeof why, "%s", thread_scratch_text());
    msg_set("npc_seat: %s\n", why);
    return;
  }
  msg_set("npc_seat: 0x%08x in 0x%08x seat %ld\n", n->handle, v->handle, seat);
}

}  // namespace

bool npc_make_ambient(npc* n) {
  if (!n || !n->ai_info) return false;
  // The mark is held twice, on the character and in its AI record, and the two are set together so
  // that they agree.
  n->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
  n->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
  ask_replan(n);
  return true;
}

bool npc_seat_ambient(npc* n, vehicle* v, int seat) {
  if (!n || !n->ai_info || !v) {
    msg_set("%s", "no character with an AI or no vehicle");
    return false;
  }
  const vehicle_enter_request request{seat, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
  if (!human_enter_vehicle(n, v, &request)) {
    msg_set("0x%08x cannot take seat %d of 0x%08x", n->handle, seat, v->handle);
    return false;
  }
  // Marked only once the seat is taken, so a refusal leaves the character's flags as they were.
  npc_make_ambient(n);
  n->ai_info->pedestrian.flags |= AI_PED_VEHICLE_RIDER | AI_PED_STAYS_IN_VEHICLE;
  return true;
}

vehicle* ambient_console_vehicle(const char* word, const npc* near) {
  if (!word || !*word) return nullptr;
  char* end = nullptr;
  const unsigned long number = std::strtoul(word, &end, 0);
  // Base 0 reads "0x1f" as 31. A word that is a number throughout is looked up as a handle and not
  // tried as a name, while "12a" goes on to the names.
  if (end && *end == '\0' && end != word) return vehicle_from_handle(static_cast<object_handle>(number));
  const world& w = world_main();
  vehicle* best = nullptr;
  float best_distance = 0.0f;
  for (int i = 0; w.objects && i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (!v) continue;
    // An object's own name ends the search at once, even after a type match was found; type
    // matches compete by distance until the list ends.
    if (strcasecmp(object_get_name(v), word) == 0) return v;
    if (!v->info || !v->info->name || strcasecmp(v->info->name, word) != 0) continue;
    const float d = near ? vector3_distance_squared(v->position, near->position) : 0.0f;
    if (!best || d < best_distance) {
      best = v;
      best_distance = d;
    }
  }
  return best;
}

bool ambient_console_register() {
  // Looking for the name first is what makes a second call harmless. If the first command cannot
  // be created, the second is not tried.
  return (console_find("npc_ambient") ||
          console_command_create("npc_ambient", "npc_ambient NPC: the character strolls as an ambient pedestrian", 0,
                                 npc_ambient_command)) &&
         (console_find("npc_seat") ||
          console_command_create("npc_seat", "npc_seat NPC VEHICLE SEAT: seats the character as an ambient rider", 0,
                                 npc_seat_command));
}

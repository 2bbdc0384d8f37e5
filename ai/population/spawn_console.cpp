/*
 * Lets someone at the console spawn characters and vehicles at a point while the game runs. Each
 * spawn command checks its arguments, keeps the type loaded, fills a request on the stack, runs it
 * and prints the answer. spawn_console_register ties the command names to these handlers.
 */
#include "ai/population/spawn_console.h"

#include <cstdint>
#include <cstdlib>

#include "ai/population/human_spawn.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_types.h"
#include "ai/population/vehicle_spawn.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_tables.h"

namespace {

// The point starts at argument 1, after the type in argument 0, which is why the optional last
// argument is number 4.
bool read_place(vector3* at) { return console_arg_point(1, at); }

// The spawn commands stand in for the scripts' spawns, which bring their own types: the type is
// kept loaded (pending) before the request, which only makes types that are.
void keep_for_command(spawn_type_set* set, spawn_type_record* record) {
  if (record) spawn_type_keep_pending(set, record);
}

// spawn_npc TYPE X Y Z [COUNT]
void spawn_npc_command() {
  vector3 at;
  const character_info* type = console_arg(0) ? character_info_find(console_arg(0)) : nullptr;
  if (console_current_mode() != console_mode::run || !type || !read_place(&at)) {
    msg_set("%s", "Usage: spawn_npc TYPE X Y Z [COUNT]\nRuns a human spawn request; prints its answer.\n");
    return;
  }
  float count = 1.0f;
  // An unreadable count falls back to 1 instead of refusing the command.
  if (console_arg(4) && !console_arg_float(4, &count)) count = 1.0f;
  keep_for_command(spawn_type_set_human(), spawn_type_record_human(type));
  human_spawn_request r;
  human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
  r.position = at;
  // The count is cut to a whole number and capped: 2.7 adds two members, while 0 or less adds none
  // and the request still runs.
  for (int i = 0; i < static_cast<int>(count) && i < HUMAN_SPAWN_MEMBERS_MAX; ++i) human_spawn_request_add(&r, type);
  const int answer = human_spawn_request_run(&r);
  // A refused request's characters go again: nobody would own them.
  if (answer != 0) human_spawn_request_destroy_created(&r);
  msg_set("spawn_npc: %d\n", answer);
}

// spawn_vehicle TYPE X Y Z [FLAGS]
void spawn_vehicle_command() {
  vector3 at;
  const vehicle_info* type = console_arg(0) ? vehicle_info_find(console_arg(0)) : nullptr;
  if (console_current_mode() != console_mode::run || !type || !read_place(&at)) {
    msg_set("%s", "Usage: spawn_vehicle TYPE X Y Z [FLAGS]\nRuns a vehicle spawn request; prints its answer.\n");
    return;
  }
  keep_for_command(spawn_type_set_vehicle(), spawn_type_record_vehicle(type));
  vehicle_spawn_request r;
  vehicle_spawn_request_init(&r);
  r.vehicle_type = type;
  r.position = at;
  // Base 0 lets the prefix choose the notation: 0x10 gives 16, 010 gives 8 and 10 gives ten. Text
  // that is no number gives 0; without the argument the flags stay as vehicle_spawn_request_init
  // left them.
  if (const char* flags = console_arg(4)) r.flags = static_cast<uint32_t>(std::strtoul(flags, nullptr, 0));
  const int answer = vehicle_spawn_request_run(&r);
  if (answer == 2 && *thread_scratch_text()) {
    msg_set("spawn_vehicle: 2 (failed: %s)\n", thread_scratch_text());
    return;
  }
  msg_set("spawn_vehicle: %d\n", answer);
}

void mission_ready_command() {
  if (console_current_mode() == console_mode::run)
    msg_set("spawn_types_ready: %s\n", spawn_types_ready() ? "true" : "false");
}

}  // namespace

// The chain stops at the first command that cannot be created and returns false, with the later
// ones not tried. Another call passes over the names already found and goes on with the missing
// ones.
bool spawn_console_register() {
  return (console_find("spawn_npc") ||
          console_command_create("spawn_npc", "spawn_npc TYPE X Y Z [COUNT]", 0, spawn_npc_command)) &&
         (console_find("spawn_vehicle") ||
          console_command_create("spawn_vehicle", "spawn_vehicle TYPE X Y Z [FLAGS]", 0, spawn_vehicle_command)) &&
         (console_find("spawn_types_ready") ||
          console_command_create("spawn_types_ready", "spawn_types_ready", 0, mission_ready_command));
}

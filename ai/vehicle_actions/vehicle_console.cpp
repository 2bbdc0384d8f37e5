/*
 * Lets a console user or test order a character to drive to a point or to leave its vehicle. The
 * command handlers check the console mode and arguments, then call npc_drive_to or
 * npc_leave_vehicle, which find the character, change its move order and flags, and ask for a
 * replan. The driving itself is left to the planner. A drive order needs an object as its target,
 * so a navpoint is created for it and its handle is kept in a file-wide variable.
 */
#include "ai/vehicle_actions/vehicle_console.h"

#include <cstdlib>

#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_console.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/fodder.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// The navpoint the last drive order made; the next order replaces it.
object_handle g_order_point = OBJECT_HANDLE_NONE;

// All characters share the one stored point, so a new order for anyone destroys the previous
// target. The handle is cleared before creation, so a failed creation leaves no stale handle
// behind.
object* make_order_point(const vector3& at) {
  if (object* old = object_from_handle(g_order_point)) object_destroy(old, &world_main(), false);
  g_order_point = OBJECT_HANDLE_NONE;
  prop_block block;
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  object* made = object_create(&world_main(), object_type_id("navpoint"), &block, nullptr, OBJECT_HANDLE_NONE);
  // The block is released whether or not the object was created.
  prop_block_free(&block);
  if (made) g_order_point = made->handle;
  return made;
}

// The nearest vehicle round the character that it may drive, null when none.
vehicle* nearest_drivable(const npc* n) {
  const world& w = world_main();
  vehicle* best = nullptr;
  // Starts at the squared search radius, 100 x 100 = 10000, so the loop needs no separate range
  // test. A vehicle at exactly 100 m is rejected, and of two at equal distance the earlier in the
  // object list wins.
  float best_squared = NPC_DRIVE_TO_VEHICLE_SEARCH * NPC_DRIVE_TO_VEHICLE_SEARCH;
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (!v || v->is_dead() || !npc_can_use_vehicle_seat(v, n, VEHICLE_TASK_ROLE_DRIVER)) continue;
    const float d = vector3_distance_squared(v->position, n->position);
    if (d < best_squared) {
      best = v;
      best_squared = d;
    }
  }
  return best;
}

// By name, or by a handle number.
npc* named(const char* name) {
  // The name is tried first, so a character whose name looks like a number is still found by name.
  npc* n = ai_npc_find_by_name(name);
  if (!n && name && *name) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. The whole text must be used
    // up: "12a" stops at the letter and is refused.
    const unsigned long handle = std::strtoul(name, &end, 0);
    if (end && *end == '\0') n = npc_from_handle(static_cast<object_handle>(handle));
  }
  if (!n || !n->ai_info) msg_set("No non-player character \"%s\" with an AI\n", name ? name : "");
  return n && n->ai_info ? n : nullptr;
}

void npc_drive_to_command() {
  vector3 point;
  // The point takes arguments 1 to 3 after the character in argument 0, hence the minimum of four.
  if (console_current_mode() != console_mode::run || console_arg_count() < 4 || !console_arg_point(1, &point)) {
    msg_set("Usage: npc_drive_to NPC X Y Z\nThe character drives a vehicle to the point, boarding one first.\n");
    return;
  }
  if (npc_drive_to(console_arg(0), point.x, point.y, point.z))
    msg_set("%s drives to %.1f %.1f %.1f\n", console_arg(0), point.x, point.y, point.z);
}

void npc_leave_vehicle_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: npc_leave_vehicle NPC\nThe character gets out of its vehicle.\n");
    return;
  }
  if (npc_leave_vehicle(console_arg(0))) msg_set("%s gets out\n", console_arg(0));
}

}  // namespace

bool npc_drive_to(const char* name, float x, float y, float z) {
  npc* n = named(name);
  if (!n) return false;
  // A character already in a vehicle keeps it, and no search is made.
  if (!vehicle_from_handle(n->vehicle_handle)) {
    vehicle* v = nearest_drivable(n);
    if (!v) {
      msg_set("\"%s\" has no vehicle it may drive within %.0f m\n", name, NPC_DRIVE_TO_VEHICLE_SEARCH);
      return false;
    }
    // Set before the point is created, so the assignment remains even if the order then fails.
    n->ai_info->duty.assigned_vehicle = v->handle;
  }
  object* target = make_order_point(vector3{x, y, z});
  if (!target) {
    msg_set("The drive order's point could not be made\n");
    return false;
  }
  n->move_order = npc_move_order{target->handle, 0, false, true};
  // Withdraws an earlier order to get out, which would otherwise stand beside the new drive order.
  ai_npc_flag_set(n, AI_NF_LEAVE_VEHICLE, false);
  // Asked for last, once the order and flags are in place for the new plan to read.
  npc_ask_replan(n);
  return true;
}

bool npc_leave_vehicle(const char* name) {
  npc* n = named(name);
  if (!n) return false;
  if (!vehicle_from_handle(n->vehicle_handle)) {
    msg_set("\"%s\" is in no vehicle\n", name);
    return false;
  }
  // Ends the drive order as well as raising the leave flag, so the two requests do not stand
  // together. The assigned vehicle is not changed.
  n->move_order.driving_active = false;
  ai_npc_flag_set(n, AI_NF_DRIVE_TO_LOCATION, false);
  ai_npc_flag_set(n, AI_NF_LEAVE_VEHICLE, true);
  npc_ask_replan(n);
  return true;
}

bool vehicle_actions_console_register() {
  // A command that already exists counts as registered, so these two may be registered again. The
  // chain stops at the first failure, leaving later commands unregistered.
  return (console_find("npc_drive_to") ||
          console_command_create("npc_drive_to", "npc_drive_to NPC X Y Z: the character drives there by vehicle", 0,
                                 npc_drive_to_command)) &&
         (console_find("npc_leave_vehicle") ||
          console_command_create("npc_leave_vehicle", "npc_leave_vehicle NPC: the character gets out", 0,
                                 npc_leave_vehicle_command)) &&
         chase_console_register() && fodder_console_register();
}

/*
 * Fills the hook table through which the level areas reach characters, vehicles, teams and follow
 * groups, and adds the world-load and start-up steps for their tables. The character and vehicle
 * functions take handles and look the object up again on each call, so a handle that no longer
 * resolves gives false or does nothing. The info functions copy state into a plain struct, which
 * is a snapshot of that moment. The follow-order functions share one group number: the one
 * returned on creation is what the leader, membership and release calls expect.
 */
#include "game/convoy_wiring.h"

#include <cstdio>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/squads/follow_groups.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/squad.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

void area_npc_removal(object_handle handle, int fade_ms) {
  if (npc* n = npc_from_handle(handle)) npc_start_removal(n, fade_ms);
}

// A character as the ambushes and convoys read it, with the squad its AI record belongs to.
bool area_character_info(object_handle handle, level_area_character* out) {
  // On failure the function returns before touching the output, so a caller must test the result
  // before reading it.
  human* h = human_from_handle(handle);
  if (!h) return false;
  *out = level_area_character{};
  out->character = true;
  out->npc = h->subtype == OBJECT_SUBTYPE_NPC;
  out->alive = !h->is_dead();
  out->team = h->team;
  // Only an NPC has an AI record to read a squad from; the player and an NPC without a squad both
  // end with OBJECT_HANDLE_NONE.
  const npc* n = out->npc ? npc_from_handle(handle) : nullptr;
  const object_squad* squad = n ? ai_get_squad(n->ai_info) : nullptr;
  out->squad = squad ? squad->handle : OBJECT_HANDLE_NONE;
  return true;
}

// A timer that was never set counts as passed, so the result is false only while a set timer is
// still running.
bool timer_passed(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// missing: the abandon fields of a convoy's vehicle view (area_vehicle_info below leaves
// abandon_check and abandon_hitpoints unset, though the vehicle rows carry abandon hit points); the
// abandon test is off.
// The entry test as a convoy asks it: no boarder, no force, no overturned allowance, no request.
bool area_vehicle_can_be_entered(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v && vehicle_can_be_entered(v, nullptr, false, false, nullptr);
}

void area_vehicle_removal(object_handle handle, int fade_ms) {
  if (vehicle* v = vehicle_from_handle(handle)) vehicle_begin_removal(v, fade_ms, false);
}

bool area_vehicle_info(object_handle handle, level_area_vehicle* out) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  *out = level_area_vehicle{};
  out->dead = v->is_dead();
  out->walker = v->subtype == 6;
  out->flyer = v->subtype == VEHICLE_SUBTYPE_FLYER;
  // This tells only whether the time was ever recorded, not how long ago; the two NPC-use fields
  // below instead tell whether their timers have run out.
  out->driver_left_time_set = timestamp_valid(v->driver_left_time);
  out->driver = v->driver_handle;
  out->hit_points = static_cast<float>(v->hit_points);
  out->npc_use_timer_passed = timer_passed(v->ai_drive.npc_use_time);
  out->npc_use_timer2_passed = timer_passed(v->ai_drive.npc_use_time2);
  out->up_y = v->orientation.up.y;
  vehicle_get_forward_speed(v, &out->forward_speed);
  out->speed = vector3_length(v->linear_velocity);
  out->on_fire = (v->veh_flags & VEH_F_ON_FIRE) != 0;
  out->no_damage = (v->veh_flags & VEH_F_NO_DAMAGE) != 0;
  out->smoking = (v->veh_flags & VEH_F_SMOKING) != 0;
  out->being_destroyed = (v->veh_flags & VEH_F_BEING_DESTROYED) != 0;
  out->position = v->position;
  v->get_world_bbox(&out->box_min, &out->box_max);
  return true;
}

// A vehicle of the row at the transform, put on the ground; its two NPC-use timers start now.
object_handle area_vehicle_create(const char* type, const vector3& position, const matrix33& orientation) {
  prop_block block;
  const uint8_t at_ground = 1;
  world& w = world_main();
  object* o = nullptr;
  // The position is raised by 1 along y, so a request at height 10 puts 11 in the block, and the
  // at-ground property goes along with it. The conditions short-circuit: if one property can't be
  // added, the object is not created and stays null.
  if (prop_block_make_transform(position + vector3{0.0f, 1.0f, 0.0f}, &block, orientation, nullptr) &&
      prop_block_add_string(type, &block, pk_vehicle_type) &&
      prop_block_set_value(&block, pk_pos_at_ground.hash, &at_ground, 1))
    o = object_create(&w, object_type_id("automobile"), &block, zone_from_position(&w, position), OBJECT_HANDLE_NONE);
  // The block is freed on both paths, whether or not an object was created from it.
  prop_block_free(&block);
  vehicle* v = vehicle_from_object(o);
  if (!v) return OBJECT_HANDLE_NONE;
  // Setting both timers with 0 makes them valid from the start, so they differ from timers that
  // were never set.
  timestamp_set(v->ai_drive.npc_use_time, 0);
  timestamp_set(v->ai_drive.npc_use_time2, 0);
  return v->handle;
}

int area_attitude(int a, int b) { return team_get_attitude(a, b); }

// The convoy's follow orders are the squads' single-file follow group behind the lead squad.
int32_t area_follow_orders_create(object_handle squad, object_handle lead, int32_t) {
  // The third argument is ignored; the kind is fixed to the convoy one.
  return follow_group_join(object_from_handle(squad), object_from_handle(lead), FOLLOW_KIND_CONVOY);
}

object_handle area_order_group_leader(int32_t group) { return follow_group_target_handle(group); }

bool area_order_group_contains(int32_t group, object_handle squad) { return follow_group_is_follower(group, squad); }

void area_order_group_release(int32_t group) { follow_group_release(group); }

bool areas_world_load(int) {
  restricted_areas_world_load();
  return true;
}

// The squads' stand-in tables first: the convoys' members name them.
bool convoy_tables_step() {
  // A table that fails to load is only logged and the step still returns true, so start-up goes on
  // without it.
  if (!squad_tables_load()) debug_printf("squad tables: %s\n", thread_scratch_text());
  if (!convoy_table_load()) debug_printf("convoy table: %s\n", thread_scratch_text());
  return true;
}

}  // namespace

void convoy_wiring_install_hooks() {
  level_area_hooks& hooks = level_area_hooks_get();
  hooks.npc_start_removal = area_npc_removal;
  hooks.character_info = area_character_info;
  hooks.team_attitude = area_attitude;
  hooks.vehicle_info = area_vehicle_info;
  hooks.vehicle_create = area_vehicle_create;
  hooks.vehicle_can_be_entered = area_vehicle_can_be_entered;
  hooks.vehicle_begin_removal = area_vehicle_removal;
  hooks.follow_orders_create = area_follow_orders_create;
  hooks.order_group_leader = area_order_group_leader;
  hooks.order_group_contains = area_order_group_contains;
  hooks.order_group_release = area_order_group_release;
}

bool convoy_wiring_install() {
  convoy_wiring_install_hooks();
  // The static adds the world-load hook once, while the start-up step below is added on each call,
  // and only if that hook was accepted.
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "restricted areas", areas_world_load);
  return world_hook && startup_hook_add(STARTUP_SECOND_INIT, "convoy tables", convoy_tables_step);
}

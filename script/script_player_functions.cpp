/*
 * Answers script queries about the local player and the world by binding each query name in ROWS
 * to a small function that reads its argument nodes and writes one result word. The functions that
 * need the player look him up afresh on each call, resolve handles to objects and write a flag, a
 * number or an object handle. Queries that can return early write their nothing value first, so a
 * missing player, object or zone still leaves a defined answer; the team attitude query alone
 * leaves the result untouched instead. Registration hands the rows and the descriptor storage to
 * the shared row code.
 */
#include "script/script_player_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness_checks.h"
#include "app/missions.h"
#include "app/upgrades.h"
#include "base/hash.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "script/activity_services.h"
#include "script/script_function_rows.h"
#include "script/script_timers.h"
#include "services/activity_services.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/human_actor.h"
#include "world/inventory_items.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/trigger_region.h"
#include "world/world.h"

namespace {

using args_t = script_node* const*;
using result_t = script_value_word*;

using namespace script_signature_codes;

// The behaviour states in which a character counts for the nearest-of-a-team search: on foot,
// airborne, at a turret, or dying without a ragdoll.
constexpr int STATE_DYING = 4;
// Tested against human_flags[2], not the other flag words; it is bit 15 of that word.
constexpr uint32_t RAGDOLL_FLAG = 0x8000;

// Can be null, so each caller tests the pointer or hands it to a helper that does.
player* local() { return local_player_get(); }

// The vehicle the player's vehicle handle names, when the player is in it.
vehicle* player_car(player* p) {
  // The recorded handle alone does not prove that the player sits in the vehicle, so
  // human_is_in_vehicle has to agree. A null player gives null, which lets callers pass local()
  // straight in.
  vehicle* v = p ? vehicle_from_handle(p->vehicle_handle) : nullptr;
  return v && human_is_in_vehicle(p, v) ? v : nullptr;
}

// Null both without a player and when he operates no turret, so the turret queries need a single
// test.
object* player_turret(player* p) { return p ? human_get_operated_turret(p) : nullptr; }

// The local player's current level of the upgrade of that name has a value.
bool owns_upgrade(int index) { return index >= 0 && upgrade_current_value(index) > 0; }
// The name's checksum serves as the lookup key. A negative index from the lookup counts as not
// owned, because the overload above tests the index before it asks for the value.
bool owns_upgrade(const char* name) { return owns_upgrade(upgrade_index_from_key(checksum_stri(name).value)); }

// Filter for the building ray: false drops the object from the cast, true keeps it. The caller's
// filter_data arrives as self, here the player.
bool keeps_object(object* obj, void* self) { return obj != self; }

// The clamp holds the answer to 0..3 whatever the alert code returns: a level of 5 would be
// reported as 3.
void fn_alert_level(result_t result, result_t, args_t) {
  script_result_number(result, static_cast<float>(std::clamp(alert_level_get(), 0, 3)));
}

// Unlike the level, the value is passed on without a clamp.
void fn_alert_value(result_t result, result_t, args_t) { script_result_number(result, alert_value_get()); }

void fn_player_in_car(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const vehicle* v = player_car(local());
  // The enumerated argument is used as a row number of the vehicle table. The row may come back
  // null, which the test below turns into false.
  const vehicle_info* row = vehicle_info_at(script_arg_enum(args, 0));
  // Types are matched by the text of their names, not by row address, so two rows with the same
  // name count as the same type. The comparison is case-sensitive, and a missing info record or
  // name on either side gives false.
  script_result_flag(result,
                     v && v->info && row && v->info->name && row->name && std::strcmp(v->info->name, row->name) == 0);
}

// Compares handles without resolving the argument: the player's own vehicle has already been
// resolved, so a stale handle simply fails to match.
void fn_player_in_specific_car(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const vehicle* v = player_car(local());
  script_result_flag(result, v && v->handle == script_arg_handle(args, 0));
}

void fn_player_in_any_car(result_t result, result_t, args_t) {
  script_result_flag(result, false);
  script_result_flag(result, player_car(local()) != nullptr);
}

// Works on the turret the player operates at this moment; standing beside the named turret gives
// false.
void fn_player_in_turret(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const object* t = player_turret(local());
  script_result_flag(result, t && t->handle == script_arg_handle(args, 0));
}

void fn_player_in_any_turret(result_t result, result_t, args_t) {
  script_result_flag(result, false);
  script_result_flag(result, player_turret(local()) != nullptr);
}

// The first thing a ray straight down onto the player meets, from SCRIPT_BUILDING_RAY_LENGTH above
// (the player's own body passed), is the building: its roof or an upper floor over him, so that a
// building without a floor of its own (the ground inside its walls) holds him too.
void fn_player_in_building(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  player* p = local();
  const uint32_t building = script_arg_handle(args, 0);
  // The building must still resolve before the ray is cast, so a handle to a removed object costs
  // no physics query.
  if (!p || !object_from_handle(building)) return;
  physics_ray_request r;
  // With the player at height 12 the ray runs from 112 down to 12. Only x and z of the player
  // decide which roof or floor it can meet.
  r.from = p->position + vector3{0.0f, SCRIPT_BUILDING_RAY_LENGTH, 0.0f};
  r.to = p->position;
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  r.filter_callback = keeps_object;
  r.filter_data = p;
  physics_hit_list hits;
  // Only the first entry of the hit list is compared. If another object comes ahead of the
  // building in it, the answer is false even though the ray also crosses the building. The count
  // is tested first because an empty list has no entry 0.
  script_result_flag(result, physics_ray_cast(&r, &hits) && hits.count() > 0 && hits[0].object == building);
}

void fn_player_in_trigger_region(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const player* p = local();
  const trigger_region* r = trigger_region_from_handle(script_arg_handle(args, 0));
  // Both conditions are needed: a region that is switched off gives false even with the player
  // inside it. The player test stands first, so his position is not read when there is none.
  script_result_flag(result, p && trigger_region_is_on(r) && trigger_region_contains_point(r, p->position));
}

void fn_player_in_restricted_area(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const player* p = local();
  const object_restricted_area* a = restricted_area_from_handle(script_arg_handle(args, 0));
  // The area's own contains_restricted decides, so any condition beyond the bare shape is kept in
  // one place and not repeated here.
  script_result_flag(result, p && a && a->contains_restricted(p->position));
}

// The loaded zone under the player has the grid coordinates of its zone id's x (bits 12..15) and y
// (bits 8..11).
void fn_player_in_zone(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const player* p = local();
  const world_zone* zone = p ? zone_from_position(&world_main(), p->position) : nullptr;
  // A zone in any other state gives false, even when its grid cell is the one asked for.
  if (!zone || zone->state != ZONE_STATE_OBJECTS_CREATED) return;
  // For example, zone id 0x5300 gives x = 5 and y = 3. Both are masked to four bits, so an
  // argument outside 0..15 can never match.
  const int x = (zone->zone_id >> 12) & 0xf, y = (zone->zone_id >> 8) & 0xf;
  script_result_flag(result, x == script_arg_integer(args, 0) && y == script_arg_integer(args, 1));
}

// The distance over x and z alone is below the radius.
void fn_player_in_radius(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const player* p = local();
  const object* o = object_from_handle(script_arg_handle(args, 0));
  if (!p || !o) return;
  // Height is left out, so a player on a roof straight above the object is at distance 0. With dx
  // = 3 and dz = 4 the distance is 5: a radius of 5 gives false, a radius of 6 gives true.
  const float dx = o->position.x - p->position.x, dz = o->position.z - p->position.z;
  script_result_flag(result, std::sqrt(dx * dx + dz * dz) < script_arg_number(args, 1));
}

void fn_player_in_npc_los(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  player* p = local();
  const npc* n = npc_from_handle(script_arg_handle(args, 0));
  // The line test works on the awareness record inside ai_info, so a character without one gives
  // false.
  if (!p || !n || !n->ai_info) return;
  vector3 eye;
  // The line goes to the player's eye point rather than to his position, so cover that hides the
  // body but not the eyes does not block it.
  human_get_eye_point(p, &eye);
  script_result_flag(result, ai_clear_line_to_point(&n->ai_info->awareness, eye, false));
}

void fn_radiation_upgrade(result_t result, result_t, args_t) {
  // Goes through the index overload, since this upgrade has a constant of its own; the next two
  // queries find theirs by name.
  script_result_flag(result, owns_upgrade(static_cast<int>(UPGRADE_RADIATION_PROTECTION)));
}

void fn_nano_forge(result_t result, result_t, args_t) { script_result_flag(result, owns_upgrade("nano_forge")); }

void fn_completed_got(result_t result, result_t, args_t) {
  script_result_flag(result, owns_upgrade("zira_zo_ridodar"));
}

void fn_missions_complete(result_t result, result_t, args_t) {
  script_result_number(result, static_cast<float>(missions_completed_count()));
}

// Uses the district the player is in at the time of the call, so the answer can change as he
// moves, without any change in control.
void fn_district_control(result_t result, result_t, args_t) {
  script_result_number(result, district_control(player_district()));
}

void fn_district_specific_control(result_t result, result_t, args_t args) {
  script_result_number(result, district_control(district_from_name(script_arg_string(args, 0))));
}

// The first of the player's squads (the second holds the activities' friends, among them the
// hostages a house arrest frees).
void fn_player_squad_size(result_t result, result_t, args_t) {
  script_result_number(result, 0.0f);
  const player* p = local();
  const object_squad* s = p ? squad_from_handle(p->ally_squads[0]) : nullptr;
  // Without a player, or when the squad handle does not resolve, the 0 written above stands.
  if (s) script_result_number(result, static_cast<float>(s->member_count));
}

void fn_air_bomb_running(result_t result, result_t, args_t args) {
  script_result_flag(result, script_activity_services_get().air_bomb_running(script_arg_enum(args, 0)));
}

void fn_mission_is_active(result_t result, result_t, args_t) {
  script_result_flag(result, mission_current() != nullptr);
}

void fn_activity_is_active(result_t result, result_t, args_t) {
  // The service reports that no activity is active, so the answer is turned round here.
  script_result_flag(result, !activity_services_get().activity_none_active());
}

void fn_player_handle(result_t result, result_t, args_t) {
  const player* p = local();
  script_result_object(result, p ? p->handle : SCRIPT_NO_OBJECT);
}

// Returns the recorded handle without asking whether the player is inside, unlike the in-car
// queries. A script can therefore get a vehicle here while player_in_any_car is false.
void fn_player_vehicle_handle(result_t result, result_t, args_t) {
  const player* p = local();
  script_result_object(result, p ? p->vehicle_handle : SCRIPT_NO_OBJECT);
}

void fn_courier_squad(result_t result, result_t, args_t) {
  script_result_object(result, script_activity_services_get().courier_squad_handle());
}

void fn_vrail_vehicle(result_t result, result_t, args_t) {
  object_handle h = SCRIPT_NO_OBJECT;
  // The service fills h only as an out parameter; its return value decides whether h is used, so a
  // handle left there by a failed call never reaches the script.
  script_result_object(result, activity_services_get().vrail_vehicle_handle(&h) ? h : SCRIPT_NO_OBJECT);
}

void fn_vrail_squad(result_t result, result_t, args_t) {
  object_handle h = SCRIPT_NO_OBJECT;
  script_result_object(result, activity_services_get().vrail_squad_handle(&h) ? h : SCRIPT_NO_OBJECT);
}

// The subtype test keeps the player himself out of the search. Dead characters are refused before
// the state is looked at, so the dying state counts only while is_dead is still false and the
// ragdoll flag is clear. Movement state 1, and those above 4, never count.
bool counts_for_nearest(human* h, int team) {
  if (h->subtype != OBJECT_SUBTYPE_NPC || h->team != team || h->is_dead()) return false;
  const int state = h->movement_state;
  return state == 0 || state == 2 || state == 3 || (state == STATE_DYING && !(h->human_flags[2] & RAGDOLL_FLAG));
}

// A linear search over all humans that keeps the closest match so far directly in the result word.
// Without a player, or when nobody qualifies, the result stays at the no-object value written
// first.
void fn_nearest_npc_on_team(result_t result, result_t, args_t args) {
  script_result_object(result, SCRIPT_NO_OBJECT);
  const player* p = local();
  if (!p) return;
  const int team = script_arg_enum(args, 0);
  float best = 0.0f;
  for (int i = 0; i < human_count(); ++i) {
    human* h = human_of(human_at(i));
    if (!h || !counts_for_nearest(h, team)) continue;
    // Squared distances order the same way as real ones, so no square root is needed.
    const float d = vector3_distance_squared(h->position, p->position);
    // The result word doubles as the mark that something was found; until then best holds no real
    // distance and must not be compared. With squared distances 25, 9 and 9, the second character
    // replaces the first and the third does not replace the second, so on a tie the earlier one
    // stays.
    if (result->word != SCRIPT_NO_OBJECT && d >= best) continue;
    best = d;
    script_result_object(result, h->handle);
  }
}

void fn_player_is_damaged(result_t result, result_t, args_t) {
  script_result_flag(result, false);
  player* p = local();
  // The comparison is exact: 99.5 hit points of 100 already count as damaged. Death is asked
  // separately, so it counts whatever the hit points say. Without a player the answer is false.
  script_result_flag(result, p && (p->is_dead() || p->hit_points != static_cast<float>(p->max_hit_points)));
}

// The seconds given are at least the timer's time (a paused timer's stored time).
void fn_timer_less_time(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  // The timer argument carries an index in the same word as a handle, hence the cast. An index
  // without a timer gives null and so false.
  const script_timer* t = script_timer_at(static_cast<int32_t>(script_arg_handle(args, 0)));
  // Timer times are in milliseconds and the argument is in seconds. With 2500 ms on the timer, 3
  // seconds gives true and 2 seconds gives false.
  script_result_flag(result, t && script_arg_number(args, 1) >= static_cast<float>(script_timer_time(*t)) * 0.001f);
}

// A weapon of the row in the player's inventory whose reserve and magazine take no more rounds.
void fn_ammo_type_is_full(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const player* p = local();
  const int row = script_arg_enum(args, 0);
  // A negative row stands for no weapon, so it ends the query before the walk.
  if (!p || row < 0) return;
  const inventory_entry* e = p->inventory;
  // The walk is bounded by the inventory count as well as by the null test, so it ends at
  // whichever comes first. An entry of the right weapon that still has room does not end it; a
  // later entry can still give true.
  for (int i = 0; e && i < inventory_count(p); ++i, e = e->next) {
    const weapon* w = weapon_from_handle(e->held);
    if (w && w->winfo && weapon_info_index(w->winfo) == row && weapon_reserve_room(w) == 0 &&
        weapon_magazine_room(w) == 0)
      return script_result_flag(result, true);
  }
}

// Left as it was for teams outside 0..3 or the same team twice.
void fn_team_dispositions(result_t result, result_t, args_t args) {
  // The one query here that writes nothing up front: whatever the result word held before survives
  // a refused pair of teams. Writing a default first would break that.
  const int a = script_arg_integer(args, 0), b = script_arg_integer(args, 1);
  if (a < 0 || a >= TEAM_COUNT || b < 0 || b >= TEAM_COUNT || a == b) return;
  // The arguments are passed in reverse: the second team comes first in the call. Attitudes are
  // looked up by ordered pair, so keep this order when changing the code.
  script_result_number(result, static_cast<float>(team_get_attitude(b, a)));
}

// Each row gives the script name, the function, the result code, the argument count, the argument
// codes, the category and the help text. Going by the help texts, N is a number, F a flag, O an
// object, E an enumerated value, S a string and T a timer. Count and codes must match the indices
// and kinds the function reads: player_in_radius declares {O, N} and reads a handle at 0 and a
// number at 1. Scripts refer to the name, so renaming a row breaks those that use it.
const script_function_row ROWS[] = {
    {"get_alert_level", fn_alert_level, N, 0, {}, "General", "[ get_alert_level ]\nThe alert level, 0 to 3."},
    {"get_alert_value", fn_alert_value, N, 0, {}, "General", "[ get_alert_value ]\nThe alert value."},
    {"player_in_car",
     fn_player_in_car,
     F,
     1,
     {E},
     "General",
     "[ player_in_car ]\nThe player is in his vehicle and it is of that type.\nENUMERATED:\tthe vehicle type"},
    {"player_in_specific_car",
     fn_player_in_specific_car,
     F,
     1,
     {O},
     "General",
     "[ player_in_specific_car ]\nThe player is in that vehicle.\nOBJECT:\tthe vehicle"},
    {"player_in_any_car",
     fn_player_in_any_car,
     F,
     0,
     {},
     "General",
     "[ player_in_any_car ]\nThe player is in his vehicle."},
    {"player_in_turret",
     fn_player_in_turret,
     F,
     1,
     {O},
     "General",
     "[ player_in_turret ]\nThe player operates that turret.\nOBJECT:\tthe turret"},
    {"player_in_any_turret",
     fn_player_in_any_turret,
     F,
     0,
     {},
     "General",
     "[ player_in_any_turret ]\nThe player operates a turret."},
    {"player_in_building",
     fn_player_in_building,
     F,
     1,
     {O},
     "General",
     "[ player_in_building ]\nThe building is the first thing above the player.\nOBJECT:\tthe building"},
    {"player_in_trigger_region",
     fn_player_in_trigger_region,
     F,
     1,
     {O},
     "General",
     "[ player_in_trigger_region ]\nThe player stands in the trigger region, which is on.\nOBJECT:\tthe trigger "
     "region"},
    {"player_in_restricted_area",
     fn_player_in_restricted_area,
     F,
     1,
     {O},
     "General",
     "[ player_in_restricted_area ]\nThe player stands in the restricted area, which is enabled.\nOBJECT:\tthe "
     "restricted area"},
    {"player_in_zone",
     fn_player_in_zone,
     F,
     2,
     {N, N},
     "General",
     "[ player_in_zone ]\nThe loaded zone under the player is at that grid cell.\nNUMBER:\tthe column (x)\nNUMBER:\t"
     "the row (y)"},
    {"player_in_radius",
     fn_player_in_radius,
     F,
     2,
     {O, N},
     "General",
     "[ player_in_radius ]\nThe player is nearer the object than the radius, measured over the ground.\nOBJECT:\tthe "
     "object\nNUMBER:\tthe radius"},
    {"player_in_npc_los",
     fn_player_in_npc_los,
     F,
     1,
     {O},
     "AI",
     "[ player_in_npc_los ]\nThe character has a clear line to the player's eyes.\nOBJECT:\tthe character"},
    {"player_has_radiation_upgrade",
     fn_radiation_upgrade,
     F,
     0,
     {},
     "General",
     "[ player_has_radiation_upgrade ]\nThe player owns the radiation shield."},
    {"player_has_purchased_nano_forge",
     fn_nano_forge,
     F,
     0,
     {},
     "General",
     "[ player_has_purchased_nano_forge ]\nThe player bought the nano forge."},
    {"player_completed_GoT",
     fn_completed_got,
     F,
     0,
     {},
     "General",
     "[ player_completed_GoT ]\nThe player owns the Zira zo Ridodar upgrade."},
    {"num_missions_complete",
     fn_missions_complete,
     N,
     0,
     {},
     "General",
     "[ num_missions_complete ]\nHow many missions are completed."},
    {"district_control",
     fn_district_control,
     N,
     0,
     {},
     "General",
     "[ district_control ]\nThe control value of the player's district, 0 when none."},
    {"district_specific_control",
     fn_district_specific_control,
     N,
     1,
     {S},
     "General",
     "[ district_specific_control ]\nThe control value of the district of that name.\nSTRING:\tthe district"},
    {"player_squad_size",
     fn_player_squad_size,
     N,
     0,
     {},
     "General",
     "[ player_squad_size ]\nHow many members the player's squad has."},
    {"air_bomb_running",
     fn_air_bomb_running,
     F,
     1,
     {E},
     "General",
     "[ air_bomb_running ]\nAn air bomb of that kind runs.\nENUMERATED:\tthe air bomb"},
    {"mission_is_active", fn_mission_is_active, F, 0, {}, "General", "[ mission_is_active ]\nA mission is selected."},
    {"activity_is_active",
     fn_activity_is_active,
     F,
     0,
     {},
     "General",
     "[ activity_is_active ]\nA modal activity is active."},
    {"get_player_handle", fn_player_handle, O, 0, {}, "General", "[ get_player_handle ]\nThe player."},
    {"get_player_vehicle_handle",
     fn_player_vehicle_handle,
     O,
     0,
     {},
     "General",
     "[ get_player_vehicle_handle ]\nThe vehicle the player records as his."},
    {"get_active_courier_squad_handle",
     fn_courier_squad,
     O,
     0,
     {},
     "General",
     "[ get_active_courier_squad_handle ]\nThe squad of the running courier activity."},
    {"get_vehicle_from_vrail",
     fn_vrail_vehicle,
     O,
     0,
     {},
     "General",
     "[ get_vehicle_from_vrail ]\nThe vehicle of the running vehicle rail."},
    {"vrail_get_patrol_squad",
     fn_vrail_squad,
     O,
     0,
     {},
     "General",
     "[ vrail_get_patrol_squad ]\nThe squad of the running vehicle rail."},
    {"get_nearest_npc_on_team",
     fn_nearest_npc_on_team,
     O,
     1,
     {E},
     "AI",
     "[ get_nearest_npc_on_team ]\nThe living character of the team nearest the player.\nENUMERATED:\tthe team"},
    {"player_is_damaged",
     fn_player_is_damaged,
     F,
     0,
     {},
     "General",
     "[ player_is_damaged ]\nThe player is dead or below his full hit points."},
    {"timer_has_less_time_remaining",
     fn_timer_less_time,
     F,
     2,
     {T, N},
     "General",
     "[ timer_has_less_time_remaining ]\nThe timer's time is at most the seconds.\nTIMER:\tthe timer\nNUMBER:\tthe "
     "seconds"},
    {"player_ammo_type_is_full",
     fn_ammo_type_is_full,
     F,
     1,
     {E},
     "General",
     "[ player_ammo_type_is_full ]\nThe player carries that weapon and it takes no more rounds.\nENUMERATED:\tthe "
     "weapon"},
    {"get_team_dispositions",
     fn_team_dispositions,
     N,
     2,
     {N, N},
     "AI",
     "[ get_team_dispositions ]\nThe attitude between two different teams (0 to 3); else the last answer.\nNUMBER:\t"
     "the first team\nNUMBER:\tthe second team"},
};

// Derived from the array, so the row count and the size of the descriptor storage cannot drift
// apart.
constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Adding or removing a row stops the build until this number is changed too.
static_assert(ROW_COUNT == 33, "the player and world queries");
// One descriptor per row, in static storage, so they outlive the registration call they are passed
// to.
script_function_descriptor g_descriptors[ROW_COUNT];

}  // namespace

// The row code's verdict is passed on unchanged, so a caller can stop on false.
bool script_register_player_functions() { return script_function_rows_register(ROWS, ROW_COUNT, g_descriptors); }

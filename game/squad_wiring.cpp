/*
 * Connects the squads to the characters, the vehicles and the AI by filling hook tables with
 * functions. Squads name objects by handle, and the adapters look the handle up anew at the call,
 * so an object that has gone gives false, null or no action instead of a stale pointer. Views are
 * copies taken at that moment, and changes go through the separate setter hooks. The last hooks
 * run the other way: guard nodes, vehicles, level areas and the AI's own passes ask about squads
 * and known targets. No state is kept here; it lives in the objects and their AI records.
 */
#include "game/squad_wiring.h"

#include "ai/ai_script_services.h"
#include "ai/campaign/squad_progression.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/road_path_search.h"
#include "ai/stuck_checks.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player_squads.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_hooks.h"
#include "weapons/ai_services.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

// ---- the definitions' characters ----

const void* find_character(const char* name) { return character_info_find(name); }
// The pointer must be a character_info, as find_character returns; the cast can't check it. No
// character gives -1.
int character_team(const void* c) { return c ? static_cast<const character_info*>(c)->team : -1; }
const char* character_name(const void* c) { return c ? static_cast<const character_info*>(c)->name : nullptr; }

// The squad progression's member for the team: a held type of its faction's table at its level
// and the row's loadout.
const void* character_for_team(int team, int32_t* loadout) {
  progression_entry e;
  // A failed pick leaves *loadout as it was, so the caller must test the returned pointer before
  // using the loadout.
  if (!squad_member_pick(team, false, &e)) return nullptr;
  *loadout = e.loadout;
  return e.human_type;
}

// ---- members ----

npc_ai_info* ai_of(object_handle handle) {
  npc* n = npc_from_handle(handle);
  // Null has two meanings here: the handle gave no NPC, or the NPC has no AI record. Callers can't
  // tell them apart.
  return n ? n->ai_info : nullptr;
}

// Looks up any human, not just NPCs, and out->npc tells which it is. When the answer is false, out
// has not been written.
bool member(object_handle handle, squad_member_view* out) {
  human* h = human_from_handle(handle);
  if (!h) return false;
  *out = squad_member_view{};
  out->npc = h->subtype == OBJECT_SUBTYPE_NPC;
  // This tests death alone; removal is reported apart in being_destroyed, so a caller that needs a
  // usable member should look at both.
  out->alive = !h->is_dead();
  out->being_destroyed = h->is_being_destroyed();
  out->team = h->team;
  out->position = h->position;
  out->vehicle = h->vehicle_handle;
  return true;
}

void set_team(object_handle handle, int32_t team) {
  npc* n = npc_from_handle(handle);
  if (!n) return;
  // A team of -1 asks for the character's own team from its table row: an NPC moved to team 2
  // whose row says 5 goes back to 5. Without a row the team stays -1 and is set as such.
  if (team == -1) team = n->info ? n->info->team : -1;
  // Called on a real change only, so asking for the current team again does nothing.
  if (n->team != team) n->set_team(team);
}

void set_ai_squad(object_handle handle, object_handle squad) {
  if (npc_ai_info* info = ai_of(handle)) info->squad = squad;
}

void reset_orders(object_handle handle) { ai_reset_orders(ai_of(handle)); }

void request_replan(object_handle handle) {
  if (npc_ai_info* info = ai_of(handle)) ai_planner_request_replan(&info->planner);
}

void release_npc(object_handle handle, int kind, object_handle releasing) {
  if (npc* n = npc_from_handle(handle)) npc_mark_squad_released(n, kind, releasing);
}

// ---- vehicles ----

bool vehicle_view(object_handle handle, squad_vehicle_view* out) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  *out = squad_vehicle_view{};
  out->dead = v->is_dead();
  out->being_destroyed = v->is_being_destroyed();
  // Nothing is asked of the vehicle for this: a handle that resolves counts as active.
  out->active = true;
  out->flyer = v->subtype == VEHICLE_SUBTYPE_FLYER;
  out->position = v->position;
  // Stops at the smaller of 8 and VEHICLE_SEAT_KEYS. With fewer seat keys, the remaining occupants
  // keep what the empty view gave them.
  for (int i = 0; i < 8 && i < VEHICLE_SEAT_KEYS; ++i) out->occupants[i] = v->seat_occupants[i];
  // The first three slots follow the order restore_hit_points reads: locked, maximum, current.
  // Change both places together, or a restored vehicle gets its values mixed up. Slots 3 and 4 are
  // filled with -1, and the restore doesn't read them.
  out->hit_points[0] = v->hit_points_locked;
  out->hit_points[1] = v->max_hit_points;
  out->hit_points[2] = v->hit_points;
  out->hit_points[3] = out->hit_points[4] = -1;
  return true;
}

// A squad member put straight into a seat, without the boarding moves (a crew that spawns seated).
bool seat_member(object_handle member, object_handle car, int32_t seat) {
  npc* n = npc_from_handle(member);
  vehicle* v = vehicle_from_handle(car);
  const vehicle_enter_request request{seat, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
  // Success is judged by the outcome as well as the call: the NPC's vehicle_handle must name this
  // very car afterwards. Both lookups are tested before the enter call uses them.
  return n && v && human_enter_vehicle(n, v, &request) && n->vehicle_handle == car;
}

bool player_sees(object_handle handle) {
  object* o = object_from_handle(handle);
  // Seen means the object is not off screen; an object that no longer exists counts as unseen.
  return o && !object_is_off_screen(o);
}

void restore_hit_points(object_handle handle, const int32_t record[5]) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return;
  v->hit_points_locked = record[0];
  // The maximum goes in before the current value, so the current one is set with the restored
  // maximum already in place.
  vehicle_set_max_hit_points(handle, record[1]);
  vehicle_set_hit_points(handle, record[2]);
}

// Hands over a new maximum only; the current hit points are not passed. The product is cut toward
// zero: a maximum of 1001 with factor 0.5 gives 500.5 and is set as 500.
void scale_hit_points(object_handle handle, float factor) {
  if (const vehicle* v = vehicle_from_handle(handle))
    vehicle_set_max_hit_points(handle, static_cast<int32_t>(static_cast<float>(v->max_hit_points) * factor));
}

bool road_route(const vector3& start, const vector3& destination, vector3* points, int capacity, int* count) {
  // The destination goes first in this call, the reverse of the hook's own order.
  return road_route_points(destination, start, points, capacity, count);
}

// ---- the AI's questions of squads ----

void claim_guard_node(object_handle npc_handle, object* node) {
  ai_claim_guard_node(guard_node_from_object(node), ai_of(npc_handle), AI_GUARD_FACING_KEEP);
}

bool guard_spot_allowed(object_handle npc_handle, const vector3& point) {
  return ai_guard_spot_allowed(ai_of(npc_handle), point);
}

bool follows_player(object_handle handle) { return ai_led_by_local_player(npc_from_handle(handle)); }

// The kind of the orders the character's squad follows (0 without a squad or orders).
int squad_orders_kind(object* o) { return ai_squad_kind(ai_of(o ? o->handle : OBJECT_HANDLE_NONE)); }

// The ambushes and convoys read and write the AI's known targets.
bool knows_enemy(object_handle handle, object_handle target) {
  const npc_ai_info* info = ai_of(handle);
  return info && ai_awareness_has_target(&info->awareness, target);
}
void add_known_target(object_handle handle, object_handle target) {
  npc_ai_info* info = ai_of(handle);
  human* t = human_from_handle(target);
  // Needs the NPC's AI record and a target that is a human; otherwise the request is dropped
  // without notice.
  if (info && t) ai_engage_enemy(&info->awareness, t);
}

}  // namespace

// Slots are assigned, not appended to a list, so installing again leaves the same tables.
void squad_wiring_install_hooks() {
  squad_definition_hooks& d = squad_definition_hooks_get();
  d.character_find = find_character;
  d.character_team = character_team;
  d.character_name = character_name;
  d.character_for_team = character_for_team;

  squad_object_hooks& s = squad_object_hooks_get();
  s.member = member;
  s.set_team = set_team;
  s.set_ai_squad = set_ai_squad;
  s.reset_orders = reset_orders;
  s.request_replan = request_replan;
  s.release_npc = release_npc;
  s.vehicle = vehicle_view;
  s.player_sees = player_sees;
  s.vehicle_restore_hit_points = restore_hit_points;
  s.vehicle_set_flag = [](object_handle v, uint32_t bits, bool on) { vehicle_set_squad_flags(v, bits, on); };
  s.vehicle_scale_hit_points = scale_hit_points;
  s.seat_member = seat_member;
  s.road_route = road_route;
  s.player_ally_squads = player_ally_squads_of;
  s.ally_member_lost = player_ally_member_lost;

  level_node_hooks_get().ai_claim_guard_node = claim_guard_node;
  level_node_hooks_get().ai_guard_spot_allowed = guard_spot_allowed;
  ai_move_hooks_get().squad_guards_human = ai_squad_guards_human;
  ai_stuck_hooks_get().follows_leader_or_player = ai_follows_leader_or_player;
  vehicle_ai_hooks_get().ai_follows_player = follows_player;
  vehicle_damage_hooks_get().npc_squad_orders_kind = squad_orders_kind;
  level_area_hooks_get().ai_knows_enemy = knows_enemy;
  level_area_hooks_get().ai_add_known_target = add_known_target;
}

bool squad_wiring_install() {
  squad_wiring_install_hooks();
  return true;
}

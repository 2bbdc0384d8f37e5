#pragma once
// The AI helper library: team attitudes (rules A, B and C), the NPC's squad and what it guards,
// follows or patrols, guard-node claims and guard positions, the attack-slot table (how many NPCs
// may attack the local player at once), typed casts, random rolls and weapon queries.
//
// Rule A (a human toward a team) is human_get_attitude_to_team and rule C (two humans) is
// human_get_attitude with the objects_are_* predicates, all of characters/teams.h as they stand;
// rule B (two teams) is added here.

#include <cstdint>

#include "ai/navigation/nav_helpers.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
class object_squad;
class guard_node;
struct npc_ai_info;
struct orders;
struct weapon_info;

constexpr int AI_ATTACK_SLOTS_MAX = 32;
constexpr int32_t AI_ATTACK_SLOT_HOLD_MS = 5000;
constexpr float AI_ATTACK_SLOT_HOLDER_BONUS = 6.0f;
constexpr float AI_ATTACK_SLOT_CONTACT_BONUS = 10.0f;
constexpr int32_t AI_ATTACK_SLOT_CONTACT_MS = 10000;
constexpr int32_t AI_GUARD_CLAIM_MS = 5000;
constexpr uint8_t AI_GUARD_FACING_KEEP = 0x80;
constexpr float REINFORCEMENT_SPOT_KEEP_SQUARED = 1600.0f;  // 40 m from the orders' position
constexpr float REINFORCEMENT_SPOT_ANCHOR_MARGIN = 10.0f;

// ---- rule B ----
bool teams_are_allied(int team_a, int team_b);
bool teams_are_friendly(int team_a, int team_b);
bool teams_are_unfriendly(int team_a, int team_b);

// ---- squads ----
object_squad* ai_get_squad(const npc_ai_info* info);
const orders* ai_get_squad_orders(const npc_ai_info* info);
// The orders' kind, 0 without squad or orders; and whether it is `kind`.
int ai_squad_kind(const npc_ai_info* info);
bool ai_squad_kind_is(const npc_ai_info* info, int kind);
// The object a squad of kind 1 or 12 is bound to; the orders' target whatever the kind.
object* ai_get_squad_target_object(const npc_ai_info* info);
// A guard spot (a guard node) the NPC may take: any while its squad defends no object; else only one
// inside that object's keep-out area, the ground its defenders hold (a node beside a defended
// building is theirs, one across the map is not).
bool ai_guard_spot_allowed(const npc_ai_info* info, const vector3& point);
object* ai_squad_target(const npc_ai_info* info);
// The squad's leader; with `allow_player`, the player that a kind-1 squad follows when it has none.
object* ai_get_squad_leader_or_player(const npc_ai_info* info, bool allow_player);
// The local player leads the npc's squad (its leader, or the player its defend orders follow).
bool ai_led_by_local_player(const npc* n);
// The npc leads its squad or follows a leader or player other than itself (the stuck checks and
// route planning ask).
bool ai_follows_leader_or_player(const npc* n);
object* ai_get_squad_convoy(const npc_ai_info* info);
// The npc's squad has a convoy.
bool ai_npc_in_convoy(const npc_ai_info* info);
// False when the point lies within the squad target's keep-out radius (7 m around a human, 10 m
// around another object's box, plus `margin`); true for the zero vector and without a target.
bool ai_position_clear_of_squad_target(const npc_ai_info* info, const vector3& point, float margin);
// The npc leaves its squad (run when it is destroyed or reset).
void ai_leave_squad(npc* n, npc_ai_info* info);
bool ai_near_squad_anchor(const npc_ai_info* info, float margin);
// Whether the NPC has reached the place its reinforcement orders send it to: its reinforcement spot
// holds while it lies within 40 m of the orders' position (orders that follow the player a little
// do not send it off again); failing that, an NPC near its squad anchor (10 m of margin) whose
// target is among its first contacts takes the orders' position as its spot. Otherwise the spot
// is cleared.
bool ai_reinforcement_spot_valid(npc_ai_info* info);
bool ai_squad_is_patrolling(const npc_ai_info* info);
object* ai_squad_patrol(const npc_ai_info* info);
// The squad guards a human (its kind-1 target is a human).
bool ai_squad_guards_human(const npc_ai_info* info);

// ---- guard nodes and guard positions ----
guard_node* ai_current_guard_node(const npc_ai_info* info);
bool ai_claim_guard_node(guard_node* node, npc_ai_info* info, uint8_t facing);
void ai_release_guard_node(npc_ai_info* info);
bool ai_has_guard_position(const npc_ai_info* info);
bool ai_at_guard_post(const npc_ai_info* info);
// The same answer under the name the world-state computation asks it by.
bool ai_npc_at_guard_post(const npc_ai_info* info);
int32_t ai_guard_time_at_post(const npc_ai_info* info);
int32_t ai_guard_time_facing(const npc_ai_info* info);
int32_t ai_guard_time_since_node_change(const npc_ai_info* info);
uint8_t ai_guard_facing_index(const npc_ai_info* info);
bool ai_set_guard_position(npc_ai_info* info, const vector3& position);
bool ai_guard_position_if_valid(const npc_ai_info* info, vector3* out);
// A squad resets its members' orders: a replan, the guard claim dropped without handing it back.
void ai_reset_orders(npc_ai_info* info);

// ---- attack slots ----
struct ai_attack_slot {
  object_handle npc = OBJECT_HANDLE_NONE;
  float score = 0.0f;
  int32_t expiry = -1;  // a timestamp value
  uint8_t flags = 0;    // bit 0 held, bit 1 scored this frame
};
bool ai_request_attack_slot(npc* n);
// The table's frame: the next request refreshes the table once.
void ai_attack_slots_new_frame();
void ai_attack_slots_clear();
// Empties the attack-slot table (world load).
void ai_attack_slots_reset();
int ai_attack_slot_capacity();
int ai_attack_slot_count();
const ai_attack_slot* ai_attack_slot_at(int index);

// ---- casts, rolls and small helpers ----
object_squad* object_squad_from_handle(object_handle handle);
bool object_is_null_or_dead(object* o);
// True when the percent is at least a random whole number modulo 100.
bool random_percent(int percent);
// The human says the named voice line at priority 3 (nothing for a name the table lacks).
void ai_say(human* h, const char* line);
bool weapon_info_ammo_is_attack_type(const weapon_info* info);
// weapon_has_ammo and weapon_set_clip_ammo are weapons/weapon.h's; human_action_timer_running is
// characters/human_queries.h's.
// object_box_distance_squared is ai/navigation/nav_helpers.h's.
// float_nearly_equal and the vector helpers are base/vector.h's.

// ---- attached navpoints ----
class object;
// A bounded list of navpoint objects.
struct navpoint_list {
  object** items = nullptr;
  int capacity = 0;
  int count = 0;
};
// Whether a navpoint may join the list (the navpoint, -1 and the caller's value).
using navpoint_filter = bool (*)(object* navpoint, int32_t unused, void* user);
// Walks the object's attached children depth first, appending navpoints that pass the filter
// (all when none), and descends into every child; stops as soon as the list is full. Whether the
// list is full (with no object: whether it already is).
bool attached_navpoints_collect(object* o, navpoint_list* list, navpoint_filter filter, void* user);

// How far an ally may stand from an NPC that goes to him for his sight of a lost target.
constexpr float ALLY_RANGE = 40.0f;
// The ally among the world's NPCs in order that qualifies for "go to ally with LOS": within
// ALLY_RANGE, targeting the same human and holding first contact with him; null when none does.
npc* lost_target_find_ally(npc* n, const human* target);

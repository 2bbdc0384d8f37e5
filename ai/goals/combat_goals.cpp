/*
 * Decides when an NPC takes up each combat goal and prepares what the goal works on. A table pairs
 * goal class names with up to three hooks: evaluate returns a priority or -1 when the goal does
 * not apply, before fills the goal context and may refuse, and found writes that context back into
 * the NPC's target, look state or goal memory. The before hooks look targets up again instead of
 * receiving them from evaluate. What must outlast a hook call, such as advance times and the cover
 * pose, lives in the goal memory of the NPC's AI info. combat_goals_install registers the table.
 */
#include "ai/goals/combat_goals.h"

#include <algorithm>
#include <cmath>

#include "ai/civilian/vehicle_use.h"
#include "ai/combat/combat_target.h"
#include "ai/combat/cover_choice.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/danger_passes.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "app/match_state.h"
#include "base/random.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_render.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/inventory_items.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/population.h"
#include "world/object_stream.h"
#include "world/world.h"

namespace {

constexpr int SEATED_A = 8;
constexpr int SEATED_B = 9;
constexpr int POSTURE_PRONE = 2;
constexpr float MELEE_NEAR_SQ = 5.0f;
constexpr float MELEE_REACH = 3.0f;
constexpr float MELEE_REACH_LOW_AMMO = 5.0f;
constexpr float MELEE_REACH_UNARMED_TARGET = 7.0f;
constexpr float VURUREDO_REACH_FACTOR = 1.2f;
constexpr float REACH_HEIGHT_MARGIN = 1.2f;
constexpr float SAFE_POSITION_REACH = 5.0f;
constexpr int32_t SAFE_POSITION_FACT_MS = 5000;
constexpr int SAFE_POSITION_FACTS = 20;
constexpr uint64_t VEHICLE_NO_MELEE = 1ull << 30;
constexpr int WEAPON_CLASS_THROWN_GRENADE = 5;
constexpr int32_t DODGE_ATTACK_STEP_MS = 1000;
constexpr int32_t DODGE_CONTACT_AGE_MS = 2000;
constexpr int32_t DODGE_SHOT_AT_MS = 1000;
constexpr int32_t DODGE_IMPACT_MS = 500;
constexpr float RELOAD_EMPTY_RATIO = 0.2f;
constexpr float RELOAD_RATIO = 0.5f;
constexpr int32_t ADVANCE_REPLAN_MS = 3000;
constexpr int32_t ADVANCE_RECENT_MS = 30000;
constexpr int32_t PURSUIT_LIMIT_LEADER_MS = 12000;
constexpr int32_t PURSUIT_LIMIT_MS = 8000;
constexpr int32_t PURSUIT_COMBAT_MS = 3000;
constexpr float PURSUIT_FAR = 10.0f;
// Also squared, so a target within 10 units of the orders' anchor counts as near.
constexpr float ORDERS_NEAR_SQ = 100.0f;
constexpr float HEAVY_NEAR_ON_MOVER = 13.0f;
constexpr float HEAVY_NEAR = 30.0f;
constexpr int SNIPER_ANIMATION_GROUP = 17;
constexpr float FALL_BACK_OUTSIDE = 25.0f;
constexpr float FALL_BACK_INSIDE = 10.0f;
constexpr float RETREAT_REACH = 10.0f;
constexpr float RETREAT_TURRET_MARGIN = 5.0f;
constexpr float RETREAT_MARGIN = 1.0f;
constexpr float RETREAT_RADIUS = 30.0f;
constexpr int STANCE_CROUCHED = 2;

float g_pursuit_threshold = -2.0f;

// ---- small questions about the NPC ----

npc_ai_info* info_of(const npc* n) { return ai_npc_info(n); }

const weapon_info* winfo_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

// Seated in a vehicle.
bool rides(const human* h) {
  // The vehicle handle alone is not enough here: it also resolves while someone is getting in or
  // out, and the two seated movement states rule that out.
  return h && object_from_handle(h->vehicle_handle) && (h->movement_state == SEATED_A || h->movement_state == SEATED_B);
}
// Riding or getting in or out: the vehicle handle names a vehicle.
bool uses_vehicle(const human* h) { return h && object_from_handle(h->vehicle_handle); }

bool on_turret(const npc* n) { return human_get_operated_turret(n) != nullptr; }
bool in_cover(const npc* n) { return n->movement_state == HUMAN_ACTION_STATE_COVER; }
bool is_vururedo(const npc* n) { return n->team == TEAM_VURUREDO; }

// The inventory weapon of the melee goals: the first firearm of the inventory, else the melee one.
object* inventory_weapon(const npc* n) {
  const inventory_entry* e = human_inventory_find_firearm(n);
  if (!e) e = human_inventory_find_melee(n);
  return e ? weapon_from_handle(e->held) : nullptr;
}

float distance_sq(const object* a, const object* b) { return vector3_distance_squared(a->position, b->position); }

// Compares the current step by address with its row in the action table. A class name that is not
// in the table, or an NPC without a step, gives false.
bool step_is(const npc* n, const char* action_class) {
  const int index = ai_action_row_find(action_class);
  const ai_action* step = ai_npc_current_step(n);
  return step && index >= 0 && index < ai_actions().count && ai_actions().actions[index] == step;
}

bool in_cover_step(const npc* n) {
  return step_is(n, "go_to_cover_action") || step_is(n, "defensive_combat_cover_action");
}

// Damage between NPCs counts as on when no callback is installed; it takes a callback that answers
// false to switch it off.
bool npc_damage_between_npcs_off() {
  bool (*enabled)() = script_services_get().npc_combat_damage_enabled;
  return enabled && !enabled();
}

bool both_npcs_without_damage(const npc* n, const human* target) {
  return target->subtype == OBJECT_SUBTYPE_NPC && npc_damage_between_npcs_off();
}

// missing: the awareness's pursuit probe; it never finds a way towards the target.
bool pursuit_probe(const npc*, const human*, float, vector3*) { return false; }

// ---- kill enemy ----

int kill_enemy_evaluate(npc* n, const ai_world_state& current) {
  if (ai_npc_is_civilian(n)) return -1;
  human* t = ai_npc_living_target(n);
  if (!t || ai_npc_truce_with(n, t) || !ai_target_known(current) || !ai_npc_may_engage(n, t)) return -1;
  return AI_PRIORITY_KILL_ENEMY;
}

// The target is looked up afresh, so one that died after the evaluation makes the hook refuse, and
// the context then carries a null target.
bool kill_enemy_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_living_target(n);
  c.target = t;
  return t != nullptr;
}

void kill_enemy_found(npc* n, const ai_goal_context& c) {
  if (!c.target) return;
  ai_awareness_set_target(ai_npc_awareness(n), c.target->handle, -1, -1, -1, -1);
  combat_raise_target_event(c.target, n);
}

// ---- the melee goals ----

// Step 6 of melee: a turret the NPC operates must damage structures and reach the target.
bool turret_allows_melee(npc* n, float d2) {
  // Off a turret there is nothing to check. On one, the target must lie inside the crumble radius:
  // a radius of 4 accepts squared distances below 16. A weapon without an explosion has radius 0,
  // which accepts none, since a squared distance is not below 0.
  if (!on_turret(n)) return true;
  const weapon_info* wi = winfo_of(human_get_weapon(n));
  if (!wi || !weapon_info_can_damage_structures(wi)) return false;
  const float crumble = wi->explosion ? wi->explosion->crumble_radius : 0.0f;
  return d2 < crumble * crumble;
}

// Starts at 3 units and grows to 5 when the weapon has no ammunition, no firearm is drawn or the
// magazine is under a quarter full. Of 30 rounds, 7 left is below 7.5 and gives 5, while 8 left
// keeps 3.
float melee_reach(npc* n, human* t, const ai_world_state& current, object* inv) {
  float reach = MELEE_REACH;
  weapon* held = weapon_from_object(human_get_weapon(n));
  const int size = held ? weapon_get_magazine_size(held) : 0;
  if (!ai_world_state_has(current, WS_WEAPON_HAS_AMMO) || !ai_world_state_has(current, WS_FIREARM_DRAWN) ||
      (held && size > 0 && static_cast<float>(held->magazine_rounds) < static_cast<float>(size) * 0.25f))
    reach = MELEE_REACH_LOW_AMMO;
  const weapon_info* wi = winfo_of(inv);
  // The weapon's minimum engagement distance can lengthen the reach but not shorten it: a distance
  // of 5 gives 6, while a distance of 1 gives 1.2 and leaves the 3 or 5 from above.
  if (is_vururedo(n) && wi) reach = std::max(reach, VURUREDO_REACH_FACTOR * wi->min_engagement_distance);
  // Runs last and raises the reach to 7 against a target without a weapon in hand. The comparison
  // keeps a longer reach that the step before may have produced.
  if (teams_are_allied(n->team, TEAM_VIZ) && !on_turret(n) && !human_get_weapon(t) &&
      reach <= MELEE_REACH_UNARMED_TARGET)
    reach = MELEE_REACH_UNARMED_TARGET;
  return reach;
}

int melee_evaluate(npc* n, const ai_world_state& current) {
  npc_ai_info* info = info_of(n);
  // The reuse timer holds the goal back for as long as it runs, whatever the distance to the
  // target.
  if (!info || ai_timer_running(info->goal_memory.melee_reuse)) return -1;
  if (ai_npc_is_civilian(n) || rides(n) || ai_npc_entering_seat(n)) return -1;
  if (!ai_target_known(current)) return -1;
  object* inv = inventory_weapon(n);
  const weapon_info* inv_info = winfo_of(inv);
  if (!inv_info) return -1;
  human* t = ai_npc_living_target(n);
  if (!t || uses_vehicle(t) || !ai_npc_may_engage(n, t) || ai_npc_truce_with(n, t)) return -1;
  // (A target in the last stage of a confrontation is left to the confrontation goals.)
  const bool ready = ai_world_state_has(current, WS_MELEE_WEAPON_DRAWN) ||
                     (!ai_world_state_has(current, WS_FIREARM_DRAWN) && inv_info->ammo_type == AMMO_MELEE);
  // The squared distance serves both the priority choice and the turret test; a square root is
  // taken further down, where the range band needs a real distance.
  const float d2 = distance_sq(n, t);
  const int base = d2 <= MELEE_NEAR_SQ ? AI_PRIORITY_MELEE_NEAR : AI_PRIORITY_MELEE_FAR;
  if (!turret_allows_melee(n, d2)) return -1;
  // With the melee weapon ready the goal applies at whatever distance the target is. The structure
  // and reach tests below matter when the NPC would still have to change weapons.
  if (ready) return base;
  const int response = combat_structure_threat(n);
  if (response != 0) {
    // A structure threat lets the NPC skip the reach test, but just in range bands 0 and 1. In a
    // higher band control falls through to the ordinary reach test.
    const int band = weapon_range_band(weapon_from_object(inv), std::sqrt(d2));
    if (band <= 1) return response == 2 ? AI_PRIORITY_MELEE_ATTACHED : base;
  }
  const float reach = melee_reach(n, t, current, inv);
  return ai_melee_reach(ai_npc_awareness(n), t, reach, REACH_HEIGHT_MARGIN) ? base : -1;
}

bool melee_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_target(n);
  if (!t) return false;
  c.target = t;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

void melee_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  combat_raise_target_event(c.target, n);
}

int melee_vehicle_evaluate(npc* n, const ai_world_state& current) {
  // A vururedo that carries a thrown grenade is refused, so this goal does not compete with using
  // the grenade.
  if (!n || (is_vururedo(n) && human_inventory_find_weapon_class(n, WEAPON_CLASS_THROWN_GRENADE))) return -1;
  if (ai_npc_is_civilian(n) || uses_vehicle(n) || on_turret(n) || ai_npc_entering_seat(n)) return -1;
  if (!ai_target_known(current)) return -1;
  if (!ai_world_state_has(current, WS_MELEE_WEAPON_DRAWN) && !human_inventory_find_melee(n)) return -1;
  human* t = ai_npc_living_target(n);
  if (!t || !ai_npc_may_engage(n, t) || ai_npc_truce_with(n, t)) return -1;
  const vehicle* v = vehicle_from_handle(t->vehicle_handle);
  // Needs a target whose vehicle handle resolves, while melee_goal refuses such a target, so the
  // two goals split targets between them by whether they use a vehicle.
  if (!v || (v->veh_flags & VEHICLE_NO_MELEE)) return -1;
  return AI_PRIORITY_MELEE_VEHICLE;
}

bool melee_vehicle_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_living_target(n);
  if (!t || !uses_vehicle(t)) return false;
  c.target = t;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

// False when the NPC has no cover node, so a missing node does not read as an expired one.
bool cover_timer_ran_out(const npc* n) {
  const cover_node* node = cover_node_from_handle(n->status.cover_node);
  return node && ai_timer_elapsed(node->available_from);
}

// Looks for damage, shots or impacts of the last 5 seconds and wants at least one whose source is
// a living, hostile human. Facts whose handle no longer resolves to a human are passed over.
bool hostile_fact_recent(npc* n) {
  ai_awareness_query queries[3];
  const int kinds[3] = {AI_AW_DAMAGE_TAKEN, AI_AW_SHOT_AT, AI_AW_BULLET_IMPACT};
  for (int i = 0; i < 3; ++i) {
    queries[i].kind = kinds[i];
    queries[i].max_age_ms = SAFE_POSITION_FACT_MS;
  }
  ai_awareness_entry* found[SAFE_POSITION_FACTS];
  const int count =
      ai_awareness_query_all(ai_npc_awareness(n), queries, 3, found, SAFE_POSITION_FACTS, OBJECT_HANDLE_NONE);
  for (int i = 0; i < count; ++i) {
    human* h = human_from_handle(found[i]->handle);
    if (h && !h->is_dead() && objects_are_hostile(n, h)) return true;
  }
  return false;
}

int melee_safe_position_evaluate(npc* n, const ai_world_state&) {
  if (!n || is_vururedo(n) || ai_npc_is_civilian(n) || uses_vehicle(n)) return -1;
  // inventory_weapon prefers a firearm, so an NPC that carries one normally fails the ammunition
  // test below. The goal is meant for those left with a melee weapon.
  const weapon_info* wi = winfo_of(inventory_weapon(n));
  if (!wi || wi->ammo_type != AMMO_MELEE) return -1;
  human* t = ai_npc_living_target(n);
  if (!t || uses_vehicle(t) || !ai_npc_enemy_location(n, t) || !ai_npc_may_engage(n, t) || ai_npc_truce_with(n, t))
    return -1;
  // These two cases need no recent hostile fact. They are tested first, and
  // melee_safe_position_before exempts the same two from its reach test.
  if (ai_npc_flag_get(n, AI_NF_MELEE_ANYWHERE) || both_npcs_without_damage(n, t))
    return AI_PRIORITY_MELEE_SAFE_POSITION;
  // Lets a running goal carry on from cover once the node's time has passed, even if the hostile
  // facts have aged beyond 5 seconds meanwhile.
  if (ai_npc_current_goal_is(n, "melee_safe_position_goal") && in_cover(n) && cover_timer_ran_out(n))
    return AI_PRIORITY_MELEE_SAFE_POSITION;
  return hostile_fact_recent(n) ? AI_PRIORITY_MELEE_SAFE_POSITION : -1;
}

bool melee_safe_position_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_living_target(n);
  if (!t || uses_vehicle(n)) return false;
  c.target = t;
  c.look_state = -1;
  if (ai_npc_flag_get(n, AI_NF_MELEE_ANYWHERE) || both_npcs_without_damage(n, t)) return true;
  // Refuses when the target can be struck within 5 units, since an NPC that close has no need of
  // another position first.
  return !ai_melee_reach(ai_npc_awareness(n), t, SAFE_POSITION_REACH, REACH_HEIGHT_MARGIN);
}

// ---- finding the target ----

int flush_out_evaluate(npc* n, const ai_world_state& current) {
  // An NPC in a cover step, or one listed for house arrest, does not leave its place to search.
  if (ai_npc_is_civilian(n) || in_cover_step(n) || activity_services_get().house_arrest_lists_npc(n)) return -1;
  human* t = ai_npc_target(n);
  if (!t || ai_npc_truce_with(n, t) || ai_target_known(current) || ai_npc_current_goal_is(n, "acquire_target_goal"))
    return -1;
  // The draw is made only while the goal is not yet running. Otherwise each new evaluation could
  // drop a search already under way by chance. A refusal constant of 0.3, for example, would turn
  // down about three starts in ten.
  if (!ai_npc_current_goal_is(n, "flush_out_target_goal") && random_unit_float() < AI_FLUSH_OUT_REFUSAL) return -1;
  if (!ai_npc_enemy_location(n, t) || !ai_npc_may_engage(n, t)) return -1;
  return ai_target_vs_squad_area(n, t) == 2 ? AI_PRIORITY_FLUSH_OUT_OUTSIDE : AI_PRIORITY_FLUSH_OUT;
}

bool flush_out_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_target(n);
  const ai_awareness* a = ai_npc_awareness(n);
  // A target the NPC already has in its look state needs no flushing out, so the hook refuses even
  // though the location is known.
  if (!t || !a || !ai_npc_enemy_location(n, t) || a->look.target_handle == t->handle) return false;
  c.awareness_kind = AI_AW_ENEMY_LOCATION;
  c.awareness_key = OBJECT_TYPE_HUMAN;
  c.look_state = -1;
  c.target = t;
  // In cover the weapon follows the search; outside cover just the look does.
  c.aim_mode = in_cover(n) ? AI_AIM_WEAPON : AI_AIM_LOOK;
  return true;
}

void apply_target_found(npc* n, const ai_goal_context& c) { ai_apply_goal_target(n, c); }

int acquire_target_evaluate(npc* n, const ai_world_state& current) {
  if (ai_npc_is_civilian(n)) return -1;
  human* t = ai_npc_target(n);
  const player* p = local_player_get();
  // Holds an ally of the local player back while the line between it and the target crosses the
  // player's aim, so it does not walk into the player's fire. NPCs that are not allied skip the
  // test.
  if (p && t && objects_are_allied(n, p) && segment_crosses_player_aim(t->position, n)) return -1;
  if (in_cover_step(n)) return -1;
  // Wants a remembered location without present knowledge of the target: once the target counts as
  // known the goal ends, and a place already searched in vain does not start it again.
  if (!t || !ai_npc_enemy_location(n, t) || ai_npc_truce_with(n, t) || ai_target_known(current) ||
      !ai_npc_may_engage(n, t) || ai_npc_target_searched_unseen(n, t))
    return -1;
  return AI_PRIORITY_ACQUIRE_TARGET;
}

bool acquire_target_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_target(n);
  if (!t || !ai_npc_enemy_location(n, t)) return false;
  c.target = t;
  c.awareness_key = OBJECT_TYPE_HUMAN;
  c.awareness_kind = AI_AW_ENEMY_LOCATION;
  c.look_state = AI_LOOK_WATCH_TARGET;
  return true;
}

// ---- defensive combat and support ----

human* located_target(const npc* n) {
  human* t = ai_npc_living_target(n);
  return t && ai_npc_enemy_location(n, t) ? t : nullptr;
}

int defensive_combat_evaluate(npc* n, const ai_world_state&) {
  if (ai_npc_is_civilian(n)) return -1;
  if (human* t = located_target(n)) {
    if (ai_npc_truce_with(n, t)) return -1;
    // Block reasons 0 and 1 let defensive combat go on; the others end it. Combat support accepts
    // reason 1 alone, so both goals can apply to one target and their priorities then decide.
    const int block = ai_engage_block_reason(ai_npc_awareness(n), t);
    if (block != 0 && block != 1) return -1;
    const int area = ai_target_vs_squad_area(n, t);
    // Being listed for house arrest gives the outside priority whatever the area says. For others,
    // area 0, which means no usable squad area, yields -1 below.
    if (activity_services_get().house_arrest_lists_npc(n) || area == 2) return AI_PRIORITY_DEFENSIVE_OUTSIDE;
    return area == 1 ? AI_PRIORITY_DEFENSIVE : -1;
  }
  // Reached without a located target: an NPC tracked by an activity still defends, at a priority
  // of its own.
  return ai_npc_flag_get(n, AI_NF_ACTIVITY_TRACKED) ? AI_PRIORITY_DEFENSIVE_TRACKED : -1;
}

bool defensive_combat_before(ai_goal_context& c, npc* n) {
  npc_ai_info* info = info_of(n);
  human* t = located_target(n);
  // A raid defender may go on without a located target, so the context's target can be null. That
  // is why t is tested again before the awareness lookup further down.
  const bool raid = activity_services_get().defensive_raid_defender(n);
  if (!info || (!t && !raid)) return false;
  object* squad_target = ai_squad_target(info);
  if (!squad_target) return false;
  const orders* orders = ai_get_squad_orders(info);
  c.escort_object = squad_target;
  c.awareness_kind = AI_AW_ENEMY_LOCATION;
  c.awareness_key = OBJECT_TYPE_HUMAN;
  // The orders' own position comes first; without orders the squad target's position stands in,
  // which the null check above makes available.
  c.destination = orders ? orders->position : squad_target->position;
  // Aiming needs an explicit entry that says to engage this target. Without one the NPC just
  // watches.
  const bool engage = t && ai_awareness_find_entry(ai_npc_awareness(n), t->handle, AI_AW_SHOULD_ENGAGE_ENEMY);
  c.look_state = engage ? AI_LOOK_OBJECT_AIMING : AI_LOOK_WATCH_TARGET;
  c.aim_mode = AI_AIM_LOOK;
  c.target = t;
  return true;
}

void defensive_combat_found(npc* n, const ai_goal_context& c) {
  npc_ai_info* info = info_of(n);
  // A raid defender keeps the place to defend in its goal memory and does not take the context's
  // target. The other NPCs take the target and leave the stored position alone.
  if (info && activity_services_get().defensive_raid_defender(n)) {
    info->goal_memory.defensive_position = c.destination;
    info->goal_memory.has_defensive_position = true;
  } else {
    ai_apply_goal_target(n, c);
  }
  combat_raise_target_event(c.target, n);
}

int combat_support_evaluate(npc* n, const ai_world_state&) {
  if (ai_npc_is_civilian(n)) return -1;
  // A passenger in this seat state gives up support when the vehicle's turret is already manned.
  if (n->movement_state == SEATED_B && vehicle_has_manned_turret(vehicle_from_handle(n->vehicle_handle))) return -1;
  human* t = located_target(n);
  if (!t || ai_npc_truce_with(n, t) || ai_engage_block_reason(ai_npc_awareness(n), t) != 1) return -1;
  return AI_PRIORITY_COMBAT_SUPPORT;
}

bool combat_support_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_target(n);
  if (!t || !ai_npc_enemy_location(n, t)) return false;
  c.target = t;
  c.look_state = AI_LOOK_OBJECT_AIMING;
  return true;
}

// ---- cover, reload, dodge ----

// The pose the cover layer recommends, -1 when the goal does not apply.
int recommended_pose(npc* n) {
  if (ai_npc_is_civilian(n)) return -1;
  object* node = human_get_cover_node(n);
  human* t = ai_npc_target(n);
  if (!node || !in_cover(n) || !t || !ai_npc_enemy_location(n, t) || ai_npc_truce_with(n, t)) return -1;
  const ai_awareness* a = ai_npc_awareness(n);
  // While the NPC leans out, aims and perceives its enemy, the pose stays as it is, so the attack
  // is not broken off for a change of stance.
  if (human_stepping_out_of_cover(n) && a->look.look_state == AI_LOOK_OBJECT_AIMING &&
      ai_perceives_enemy(ai_npc_awareness(n), t))
    return -1;
  const int pose = cover_pose_adjust_for_target(n, cover_node_from_object(node), t->position);
  // Returning -1 for the pose already held lets the goal stop applying once the pose has been
  // taken.
  return pose != ai_npc_cover_pose(n) ? pose : -1;
}

int adjust_cover_stance_evaluate(npc* n, const ai_world_state&) {
  return recommended_pose(n) >= 0 ? AI_PRIORITY_ADJUST_COVER_STANCE : -1;
}

bool adjust_cover_stance_before(ai_goal_context& c, npc* n) {
  const int pose = recommended_pose(n);
  if (pose < 0) return false;
  // The pose travels in an unsigned context field and adjust_cover_stance_found casts it back.
  // Negative poses were refused above, so the round trip loses nothing.
  c.roadblock_or_pose = static_cast<uint32_t>(pose);
  return true;
}

void adjust_cover_stance_found(npc* n, const ai_goal_context& c) {
  if (npc_ai_info* info = info_of(n)) info->goal_memory.cover_pose = static_cast<int32_t>(c.roadblock_or_pose);
}

int reload_evaluate(npc* n, const ai_world_state&) {
  // Turrets come first: an NPC that operates one, or has one to use, does not reload its own
  // weapon.
  if (ai_npc_is_civilian(n) || human_get_turret_to_use(n) || on_turret(n)) return -1;
  const weapon* w = weapon_from_object(human_get_weapon(n));
  const int size = w ? weapon_get_magazine_size(w) : 0;
  if (size <= 0) return -1;  // a weapon without a magazine is never reloaded
  // A size above 0 also proves that w is not null. With a magazine of 30, 6 rounds give 0.2 and
  // the urgent priority, 15 give 0.5 and the ordinary one, and 16 give none.
  const float fill = static_cast<float>(w->magazine_rounds) / static_cast<float>(size);
  if (fill <= RELOAD_EMPTY_RATIO) return AI_PRIORITY_RELOAD_EMPTY;
  return fill <= RELOAD_RATIO ? AI_PRIORITY_RELOAD : -1;
}

// The entry that makes the NPC dodge, null when the goal does not apply.
ai_awareness_entry* dodge_entry(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return nullptr;
  // The engagement timer normally blocks dodging. The exception is an attack step that has run for
  // at least a second, which may be interrupted.
  if (ai_timer_running(info->goal_memory.engagement) &&
      !(step_is(n, "attack_action") && ai_npc_step_age_ms(n) >= DODGE_ATTACK_STEP_MS))
    return nullptr;
  if (n->posture == POSTURE_PRONE || uses_vehicle(n) || human_is_flinching(n) || on_turret(n)) return nullptr;
  human* t = ai_npc_target(n);
  const ai_awareness* a = ai_npc_awareness(n);
  const ai_awareness_entry* contact = t ? ai_awareness_find_entry(a, t->handle, AI_AW_FIRST_CONTACT) : nullptr;
  // The first contact with the target must be at least 2 seconds old, so the NPC does not dodge at
  // the moment the enemies meet. No contact entry at all also means no dodge.
  if (!contact || timestamp_time_since(contact->time) < DODGE_CONTACT_AGE_MS) return nullptr;
  // The two queries are not alike: the impact must belong to the present target and be at most
  // half a second old, while being shot at may be a second old and names no source.
  ai_awareness_query queries[2];
  queries[0].kind = AI_AW_SHOT_AT;
  queries[0].max_age_ms = DODGE_SHOT_AT_MS;
  queries[1].kind = AI_AW_BULLET_IMPACT;
  queries[1].handle = t->handle;
  queries[1].max_age_ms = DODGE_IMPACT_MS;
  return ai_awareness_query_first(a, queries, 2, OBJECT_HANDLE_NONE);
}

int dodge_evaluate(npc* n, const ai_world_state&) {
  if (ai_npc_is_civilian(n)) return -1;
  return dodge_entry(n) ? AI_PRIORITY_DODGE : -1;
}

bool dodge_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = dodge_entry(n);
  if (!e) return false;
  // The context takes the human named by the entry, who need not be the NPC's own target, as the
  // shot-at query names no source. An entry whose human is gone makes the hook refuse.
  human* h = human_from_handle(e->handle);
  if (!h) return false;
  c.destination = e->position;
  c.target = h;
  c.awareness_kind = e->kind;
  return true;
}

// ---- advance ----

bool rides_flyer(const human* t) {
  const object* v = object_from_handle(t->vehicle_handle);
  return v && v->type == OBJECT_TYPE_VEHICLE && v->subtype == VEHICLE_SUBTYPE_FLYER;
}

// Step 5 of advance: the band a vehicle target asks for.
bool vehicle_target_allows(npc* n, human* t, int band, const weapon_info* wi) {
  if (!uses_vehicle(t)) return true;
  // A flyer is approached in band 3 when its horizontal distance exceeds the weapon's range.
  // Height is left out, so an aircraft straight overhead does not draw the NPC on.
  if (rides_flyer(t)) return band == 3 && wi && vector3_distance_xz(n->position, t->position) > wi->range;
  if (human_rides_heavy_vehicle(t)) {
    // If the mover in reach is the target's own vehicle, the NPC may advance from 13 units on;
    // otherwise it needs 30. At 20 units the first case passes and the second does not.
    object* mover = nullptr;
    const bool on_mover = ai_target_mover_in_reach(n, ai_npc_awareness(n), 0.0f, AI_GROUND_TOLERANCE, &mover) &&
                          mover == object_from_handle(t->vehicle_handle);
    const float r = on_mover ? HEAVY_NEAR_ON_MOVER : HEAVY_NEAR;
    return band == 3 && vector3_distance(n->position, t->position) >= r;
  }
  // Other vehicles are not advanced on, whatever the band.
  return false;
}

int advance_evaluate(npc* n, const ai_world_state& current) {
  npc_ai_info* info = info_of(n);
  if (!info || ai_npc_is_civilian(n) || activity_services_get().house_arrest_lists_npc(n)) return -1;
  object* w = npc_get_firearm(n);
  combat_target_info record;
  record.owner = n;
  combat_target_info_begin(w, &record);
  human* t = ai_npc_target(n);
  const player* p = local_player_get();
  if (p && t && objects_are_allied(n, p) && segment_crosses_player_aim(t->position, n)) return -1;
  const timestamp& last = info->goal_memory.last_advance;
  // For 3 seconds after the last advance the goal cannot start again, but one that is still
  // running may continue. An NPC that has not advanced before has no valid stamp and passes.
  if (timestamp_valid(last) && timestamp_time_since(last) < ADVANCE_REPLAN_MS &&
      !ai_npc_current_goal_is(n, "advance_goal"))
    return -1;
  int band = 0;
  // The range check fills band, which the tests below read, so it has to run before them.
  if (!t || ai_npc_target_searched_unseen(n, t) || !ai_combat_range_check(n, current, false, &band)) return -1;
  if (!vehicle_target_allows(n, t, band, winfo_of(w))) return -1;
  // The line of fire of an ally's turret keeps the NPC away, except in band 3, where it still has
  // to close in.
  if (ai_point_near_ally_turret_aim(info, t->position) && band != 3) return -1;
  if (!combat_target_info_update(&record, false)) return -1;
  const int response = combat_structure_threat_for(record);
  // For a vururedo or against a structure threat the engagement timer is not consulted: a band
  // above 1 is enough, and response 2 advances even in the lowest bands.
  if (is_vururedo(n) || response != 0) return band > 1 || response == 2 ? AI_PRIORITY_ADVANCE : -1;
  if (band <= 1) return -1;
  if (band == 3) return AI_PRIORITY_ADVANCE;
  // Band 3 has returned above without waiting; the remaining case holds its ground until the
  // engagement timer has run out.
  return ai_timer_running(info->goal_memory.engagement) ? -1 : AI_PRIORITY_ADVANCE;
}

// The weapon to advance with: the held one when its ammunition attacks, else the first such firearm.
object* advance_weapon(npc* n) {
  object* held = human_get_weapon(n);
  if (weapon_info_ammo_is_attack_type(winfo_of(held))) return held;
  const inventory_entry* e = human_inventory_find_firearm(n);
  object* w = e ? weapon_from_handle(e->held) : nullptr;
  return weapon_info_ammo_is_attack_type(winfo_of(w)) ? w : nullptr;
}

// The squad's orders make the advance welcome at once.
bool orders_accept_advance(npc_ai_info* info, const human* t) {
  const orders* o = ai_get_squad_orders(info);
  if (!o) return false;
  const object* orders_target = object_from_handle(o->target);
  // Orders that name this very target settle the matter, whatever the distance.
  if (orders_target == t) return true;
  // The distance is measured from the orders' object if it still exists, otherwise from the
  // position stored in the orders.
  const vector3 anchor = orders_target ? orders_target->position : o->position;
  if (vector3_distance_squared(t->position, anchor) <= ORDERS_NEAR_SQ) return true;
  // Under defend orders a target inside the squad area is welcome too, even when it is more than
  // 10 units from the anchor.
  return o->kind == ORDERS_KIND_DEFEND && !ai_position_clear_of_squad_target(info, t->position, 0.0f);
}

// Unlike hostile_fact_recent, this asks about one given target, over 3 seconds, and counts combat
// sounds and explosions as well.
bool recent_combat_about(npc* n, const human* t) {
  ai_awareness_query queries[4];
  const int kinds[4] = {AI_AW_DAMAGE_TAKEN, AI_AW_BULLET_IMPACT, AI_AW_COMBAT_SOUND, AI_AW_EXPLOSION};
  for (int i = 0; i < 4; ++i) {
    queries[i].kind = kinds[i];
    queries[i].handle = t->handle;
    queries[i].max_age_ms = PURSUIT_COMBAT_MS;
  }
  return ai_awareness_query_first(ai_npc_awareness(n), queries, 4, OBJECT_HANDLE_NONE) != nullptr;
}

// The vururedo forgets a target it has chased too long.
void forget_target(npc* n) {
  ai_awareness* a = ai_npc_awareness(n);
  // The target is stored both in the NPC's status and in its look state. Both are cleared
  // together, or one would still name the forgotten target.
  n->status.target = OBJECT_HANDLE_NONE;
  a->look.target_handle = OBJECT_HANDLE_NONE;
  a->look.target_kind = -1;
  ai_set_look_state(a, AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
}

bool vururedo_pursues(ai_goal_context& c, npc* n, human* t) {
  npc_ai_info* info = info_of(n);
  const timestamp& last = info->goal_memory.last_advance;
  const int32_t since = timestamp_valid(last) ? timestamp_time_since(last) : INT32_MAX;
  if (since < ADVANCE_RECENT_MS && vector3_distance_xz(n->position, t->position) > PURSUIT_FAR) {
    vector3 way{};
    const bool probed = pursuit_probe(n, t, 1.5f, &way);
    vector3 to_target = t->position - n->position;
    const float dot = vector3_dot(way, to_target);
    if (probed && (dot > 2.0f || (dot > g_pursuit_threshold && recent_combat_about(n, t)))) return true;
  }
  // Takes back the flag that advance_before set. advance_found then leaves advance_start alone
  // while the last advance is under 30 seconds old, so a continued chase is not counted as a new
  // one.
  c.flags &= static_cast<uint8_t>(~AI_CONTEXT_WITH_WEAPON);
  const bool follows = t->subtype == OBJECT_SUBTYPE_PLAYER || ai_follows_leader_or_player(n);
  // The limit is 12 seconds when the target is a player or the NPC follows someone, otherwise 8.
  // With 10 seconds since the last advance, the first chase goes on and the second ends.
  const int32_t limit = follows ? PURSUIT_LIMIT_LEADER_MS : PURSUIT_LIMIT_MS;
  if (since > limit) {
    const weapon_info* wi = winfo_of(npc_get_firearm(n));
    const float engage = wi ? wi->max_engagement_distance : 0.0f;
    // Past the limit the chase ends either way, but the target is forgotten just when it is beyond
    // the weapon's maximum engagement distance. Without a firearm that distance is 0, so a target
    // standing apart from the NPC is dropped.
    if (vector3_distance(n->position, t->position) > engage) forget_target(n);
    return false;
  }
  return true;
}

bool advance_before(ai_goal_context& c, npc* n) {
  human* t = ai_npc_living_target(n);
  npc_ai_info* info = info_of(n);
  if (!t || !info || ai_npc_truce_with(n, t)) return false;
  c.target = t;
  c.look_state = -1;
  object* w = advance_weapon(n);
  if (!w) return false;
  c.flags |= AI_CONTEXT_WITH_WEAPON;
  c.weapon = w;
  // The order matters: vururedo_pursues can clear the weapon flag and forget the target, so it is
  // asked last, after the orders and the team have had their say.
  if (orders_accept_advance(info, t) || !is_vururedo(n)) return true;
  return vururedo_pursues(c, n, t);
}

void advance_found(npc* n, const ai_goal_context& c) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  ai_apply_goal_target(n, c);
  ai_goal_memory& m = info->goal_memory;
  // Must be tested before last_advance is stamped below, or the gap would read as zero. A last
  // advance 40 seconds ago restarts advance_start; one 10 seconds ago keeps it unless the weapon
  // flag is set.
  if (!timestamp_valid(m.last_advance) || timestamp_time_since(m.last_advance) >= ADVANCE_RECENT_MS ||
      (c.flags & AI_CONTEXT_WITH_WEAPON))
    timestamp_set(m.advance_start, 0);
  timestamp_set(m.last_advance, 0);
  const ai_goal* previous = info->planner.previous_goal;
  // A new sideways offset is drawn when the NPC comes from some other goal. Going from advance to
  // reload and back keeps the old one, so it does not switch sides midway. A spread of 4 draws
  // between -4 and 4.
  if (previous != ai_goal_of_class("advance_goal") && previous != ai_goal_of_class("reload_weapon_goal")) {
    const float s = ai_tweaks_get().advance_flanking_spread;
    m.flanking_offset = random_float_range(-s, s);
  }
}

// ---- fall back and retreat ----

int fall_back_evaluate(npc* n, const ai_world_state& current) {
  if (!n || is_vururedo(n) || ai_npc_is_civilian(n)) return -1;
  const weapon_info* held = winfo_of(human_get_weapon(n));
  const bool sniper = held && held->anim_group == SNIPER_ANIMATION_GROUP;
  // A sniper needs an entry for a closest ally before it falls back; others are held to the
  // general rule in the next line instead.
  if (sniper && !ai_awareness_head(ai_npc_awareness(n), AI_AW_CLOSEST_ALLY)) return -1;
  if (!sniper && ai_npc_no_fall_back(n)) return -1;
  const float threshold = ai_world_state_has(current, WS_INSIDE_BUILDING) ? FALL_BACK_INSIDE : FALL_BACK_OUTSIDE;
  int band = 0;
  // Engagement is skipped here, so the NPC may fall back from a target it is not allowed to
  // attack.
  if (!ai_combat_range_check(n, current, true, &band)) return -1;
  human* t = ai_npc_target(n);
  // Snipers fall back from whatever target comes close, others just from one that rides a heavy
  // vehicle.
  if (!t || (!sniper && !human_rides_heavy_vehicle(t))) return -1;
  // Band 3 is far enough already. Below it the NPC gives ground when the target is nearer than 25
  // units, or 10 inside a building.
  if (band >= 3 || vector3_distance(n->position, t->position) >= threshold) return -1;
  return in_cover(n) ? AI_PRIORITY_FALL_BACK_IN_COVER : AI_PRIORITY_FALL_BACK;
}

// The defended object of orders of kind 1, null when the goal cannot apply.
object* defended_object(const npc_ai_info* info) {
  const orders* o = ai_get_squad_orders(info);
  if (!o || o->kind != ORDERS_KIND_DEFEND) return nullptr;
  object* target = object_from_handle(o->target);
  return target && target->type != OBJECT_TYPE_HUMAN ? target : nullptr;
}

float retreat_margin(npc* n) {
  // The margin keeps the goal from flickering. Starting takes 1 unit beyond the perimeter, or 5 on
  // a turret, but once running the margin is 0, so the NPC goes on until it is back at the
  // perimeter itself.
  if (ai_npc_current_goal_is(n, "retreat_defensive_perimeter_goal")) return 0.0f;
  return on_turret(n) ? RETREAT_TURRET_MARGIN : RETREAT_MARGIN;
}

bool is_unset(const vector3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

int retreat_evaluate(npc* n, const ai_world_state&) {
  if (ai_npc_is_civilian(n)) return -1;
  npc_ai_info* info = info_of(n);
  const orders* o = ai_get_squad_orders(info);
  if (!o || o->kind != ORDERS_KIND_DEFEND) return -1;
  object* target = object_from_handle(o->target);
  if (target && target->type == OBJECT_TYPE_HUMAN) return -1;
  const float margin = retreat_margin(n);
  // An all-zero position counts as unset and skips the location tests, including the null check on
  // target.
  if (!is_unset(n->position)) {
    if (is_vururedo(n) && ai_awareness_head(ai_npc_awareness(n), AI_AW_ENEMY_LOCATION)) return -1;
    if (!target) return -1;
    bool answer = true;
    // An activity that claims the position decides alone, and a false answer means no retreat. The
    // box distance below is used when none claims it.
    if (ai_npc_flag_get(n, AI_NF_ACTIVITY_AREA) &&
        activity_services_get().activity_any_claims(n, n->position, &answer, margin)) {
      if (!answer) return -1;
    } else {
      // A bounding box is itself the perimeter, so just the margin is added. Around another object
      // the NPC has 10 units of room: it starts back beyond 11 and, with the goal running, stops
      // at 10.
      const float r = (target->type == BOUNDING_BOX_TYPE ? 0.0f : RETREAT_REACH) + margin;
      if (object_box_distance_squared(n->position, target) <= r * r) return -1;
    }
  }
  // A crouched NPC does not start the goal while it is still within the squad area plus the
  // margin; a goal already running is not stopped by this.
  if (!ai_npc_current_goal_is(n, "retreat_defensive_perimeter_goal") && n->crouch_state == STANCE_CROUCHED &&
      !ai_position_clear_of_squad_target(info, n->position, margin))
    return -1;
  int priority = ai_npc_alerted(ai_npc_awareness(n)) ? AI_PRIORITY_RETREAT_ALERT : AI_PRIORITY_RETREAT;
  // Replaces both the alert and the calm priority for a tracked raid member that is not seated,
  // outside a multi match.
  if (ai_npc_flag_get(n, AI_NF_ACTIVITY_TRACKED) && !multi_match_active() &&
      activity_services_get().raid_member_npc(n) && !rides(n))
    priority = AI_PRIORITY_RETREAT_RAID;
  const bool orders_clear = ai_position_clear_of_squad_target(info, o->position, 0.0f);
  // If the orders' point lies outside the squad area, and the target as well, there is no place
  // inside to return to. The target may be null here when the NPC's position was unset.
  if (orders_clear && (!target || ai_position_clear_of_squad_target(info, target->position, 0.0f))) return -1;
  return priority;
}

bool retreat_before(ai_goal_context& c, npc* n) {
  npc_ai_info* info = info_of(n);
  object* target = defended_object(info);
  // Uses the same margin as the evaluation, so a waiting NPC has to be past the perimeter by that
  // much before the context is filled. defended_object also refuses a human as target.
  if (!target || !ai_position_clear_of_squad_target(info, n->position, retreat_margin(n))) return false;
  c.radius = RETREAT_RADIUS;
  c.escort_object = target;
  return true;
}

// The hooks stand in the order evaluate, before, found. A null entry means the goal has nothing to
// do at that step, as with reloading.
struct combat_goal_entry {
  const char* class_name;
  ai_goal_hooks hooks;
};

// clang-format off
const combat_goal_entry COMBAT_GOALS[] = {
    {"kill_enemy_goal", {kill_enemy_evaluate, kill_enemy_before, kill_enemy_found}},
    {"melee_goal", {melee_evaluate, melee_before, melee_found}},
    {"melee_vehicle_goal", {melee_vehicle_evaluate, melee_vehicle_before, melee_found}},
    {"melee_safe_position_goal", {melee_safe_position_evaluate, melee_safe_position_before, melee_found}},
    {"adjust_cover_stance_goal", {adjust_cover_stance_evaluate, adjust_cover_stance_before, adjust_cover_stance_found}},
    {"flush_out_target_goal", {flush_out_evaluate, flush_out_before, apply_target_found}},
    {"acquire_target_goal", {acquire_target_evaluate, acquire_target_before, apply_target_found}},
    {"defensive_combat_goal", {defensive_combat_evaluate, defensive_combat_before, defensive_combat_found}},
    {"combat_support_goal", {combat_support_evaluate, combat_support_before, apply_target_found}},
    {"reload_weapon_goal", {reload_evaluate, nullptr, nullptr}},
    {"dodge_goal", {dodge_evaluate, dodge_before, nullptr}},
    {"advance_goal", {advance_evaluate, advance_before, advance_found}},
    {"fall_back_goal", {fall_back_evaluate, nullptr, nullptr}},
    {"retreat_defensive_perimeter_goal", {retreat_evaluate, retreat_before, nullptr}},
};
// clang-format on

}  // namespace

bool combat_goals_install() {
  bool all = true;
  // The call stands before "&& all" on purpose: the other way round, one failed row would
  // short-circuit and leave the rows after it without hooks.
  for (const combat_goal_entry& g : COMBAT_GOALS)
    all = ai_goal_hooks_set(ai_goal_row_find(g.class_name), g.hooks) && all;
  return all;
}

// Answers 0 without a usable area, 2 when the target is outside while the NPC is inside, and 1
// otherwise. An area has to be a bounding box or a building mover.
int ai_target_vs_squad_area(npc* n, const human* target) {
  npc_ai_info* info = info_of(n);
  object* area = ai_get_squad_target_object(info);
  if (!area || !target) return 0;
  const bool building = area->type == OBJECT_TYPE_MOVER && area->subtype == OBJECT_SUBTYPE_ZVK_MOVER;
  if (!building && area->type != BOUNDING_BOX_TYPE) return 0;
  if (building) {
    // With a scoped firearm and a building as area, the target's distance to the box decides
    // alone, wherever the NPC stands: 1 inside the box, 2 outside it.
    const weapon_info* wi = winfo_of(npc_get_firearm(n));
    if (wi && (wi->flags & WEAPON_CAN_SCOPE))
      return object_box_distance_squared(target->position, area) <= 0.0f ? 1 : 2;
  }
  // An NPC that is itself outside the area gets 1 without a look at the target's position.
  if (ai_position_clear_of_squad_target(info, n->position, 0.0f)) return 1;
  return ai_position_clear_of_squad_target(info, target->position, 0.0f) ? 2 : 1;
}

bool ai_combat_range_check(npc* n, const ai_world_state& current, bool skip_engagement, int* band) {
  if (!n || ai_world_state_has(current, WS_MELEE_WEAPON_DRAWN) || ai_world_state_has(current, WS_UNARMED)) return false;
  object* w = npc_get_firearm(n);
  weapon* firearm = weapon_from_object(w);
  if (!firearm || !firearm->winfo || on_turret(n)) return false;
  // (A vehicle's gunner turret operated by someone else: the vehicles answer no operator yet.)
  combat_target_info record;
  record.owner = n;
  combat_target_info_begin(w, &record);
  if (!combat_target_info_update(&record, false) || !record.target || record.target->is_dead()) return false;
  if (!skip_engagement) {
    const ai_awareness* a = ai_npc_awareness(n);
    bool known = false;
    // An entry of whatever kind about the target is enough to count it as known; the loop stops at
    // the first one found.
    for (int kind = 0; kind < AI_AWARENESS_KINDS && !known; ++kind)
      known = ai_awareness_find_entry(a, record.target->handle, kind) != nullptr;
    if (!known || !ai_npc_may_engage(n, record.target)) return false;
  }
  // Written on success alone, so callers set their band to 0 beforehand and must check the result
  // before they use it.
  if (band) *band = weapon_range_band(firearm, record.target_distance);
  return true;
}

float& ai_pursuit_threshold() { return g_pursuit_threshold; }

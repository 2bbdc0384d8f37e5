/*
 * Carries out an NPC's weapon changes through the human layer. A step's cost function prices it or
 * refuses it with -1, enter sets up the look, plan lock and alert timer, and update asks the human
 * for the change and reports running, done or failed. Both draw steps run through draw_enter and
 * draw_update and differ in the inventory search and in how they treat the look. Reload has an
 * enter of its own, since it must also decide whether the NPC stops walking.
 */
#include "ai/combat/weapon_actions.h"

#include <cmath>

#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_target.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/aim_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/world_state.h"
#include "base/geometry.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/script_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// An unset hook counts as no mission running, which keeps the story character from drawing.
bool mission_runs() {
  bool (*running)() = script_services_get().mission_running;
  return running && running();
}

// The story character draws nothing while no mission runs.
bool story_character_idle(const npc* n) { return n->info && (n->info->flags2 & CHARACTER2_VARUZAD) && !mission_runs(); }

// The shared end of the draw updates: select the wanted entry, then wait until it is equipped.
int draw_update(npc* n, inventory_entry* wanted) {
  // The callers search the inventory anew on each update, so a weapon lost half-way arrives here
  // as null and fails the step.
  if (!n || !wanted) return AI_STATUS_FAILED;
  // Selecting is repeated whenever the selection differs from the wanted entry, so a selection
  // changed by other code is put back on the next update.
  if (n->next_inventory_entry != wanted) {
    human_select_inventory_entry(n, wanted);
    return AI_STATUS_RUNNING;
  }
  return n->equipped_entry == wanted ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// The draw enter: the switch, and on a fresh draw the announcement and the armed animation set.
int draw_enter(npc* n, const ai_action* self, const ai_action* previous, bool require_engaging) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  weapon_switch_enter(n, require_engaging);
  // When the step follows itself, the NPC neither speaks again nor sets its animations again.
  if (previous != self) {
    ai_announce_joining_combat(n);
    human_use_armed_animation_set(n);
  }
  return AI_STATUS_DONE;
}

// Height is dropped before the length is taken. Points directly above each other give false and
// leave `out` untouched, which also avoids a division by zero.
bool horizontal_direction(const vector3& from, const vector3& to, vector3* out) {
  vector3 d{to.x - from.x, 0.0f, to.z - from.z};
  const float length = vector3_length(d);
  if (length <= 0.0f) return false;
  *out = d * (1.0f / length);
  return true;
}

bool is_vururedo(const npc* n) { return n->team == TEAM_VURUREDO; }
bool is_moving(const npc* n) { return n->action_sub_state > 0; }

// The weapon the NPC holds finds a strict melee attack against the record's target.
bool melee_attack_found(npc* n, const combat_target_info& info) {
  // Reads ai_info unchecked, so callers must have tested it first, as both reload functions do.
  const weapon_info* wi = human_get_weapon_info(n);
  return wi && info.target && ai_pick_melee_attack(&n->ai_info->awareness, wi, info.target, false);
}

// A moving NPC heading within 30 degrees of its target keeps walking; one standing still stays so.
bool keeps_walking_toward(const npc* n, const human* target) {
  if (!is_moving(n)) return true;
  vector3 to_target;
  if (!target || !horizontal_direction(n->position, target->position, &to_target)) return false;
  const vector3 heading{n->move_direction.x, 0.0f, n->move_direction.z};
  // The dot product is the cosine of the angle when the heading is a flat unit vector: 20 degrees
  // off gives 0.94 and walks on, 40 degrees gives 0.77 and does not. A heading with a vertical
  // part scores lower, because its flat part is not stretched back to unit length.
  return vector3_dot(heading, to_target) >= RELOAD_KEEP_WALKING_COS;
}

// Outside TEAM_VURUREDO only the previous step counts: a reload that follows either advance step
// keeps the walk going. For that team the NPC stops when it has no target, when a melee attack is
// open to it, or when it is walking elsewhere than toward the target. The calls in that branch
// rely on the record having been initialised.
bool reload_stops(npc* n, combat_target_info& info, const ai_action* previous) {
  if (!is_vururedo(n)) {
    return previous != ai_row_action("advance_action") && previous != ai_row_action("partial_advance_action");
  }
  if (!combat_target_info_update(&info, true)) return true;
  if (melee_attack_found(n, info)) return true;
  return !keeps_walking_toward(n, info.target);
}

// The current look state applied again with the weapon raised: states 0 and 3 clear the look
// target, 2 and 5 aim at the focus object; the others keep what they do.
void reapply_focus_aiming(ai_awareness* a) {
  const int32_t state = a->look.look_state;
  ai_set_aim_mode(a, state, AI_AIM_WEAPON);
  if (state == AI_LOOK_NOTHING || state == AI_LOOK_READY || state == AI_LOOK_OBJECT || state == AI_LOOK_OBJECT_AIMING)
    ai_set_look_state(a, state, AI_AIM_WEAPON, -1);
}

bool holds_firearm(const npc* n) {
  const weapon_info* wi = human_get_weapon_info(n);
  return wi && ai_category_is_firearm(wi->ammo_type);
}

// Shared by the drop and reload steps, so a fact added here restricts both.
ai_world_state on_foot_free() {
  return ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                            WS_OFF_TURRET, WS_NOT_IN_CONVOY});
}

}  // namespace

// Checks the given node too, and a null node gives false. Actions are compared by pointer, so only
// the registered rows match.
bool weapon_plan_leaves_vehicle_or_turret(const ai_plan_node* node) {
  const ai_action* get_out = ai_row_action("get_out_of_vehicle_action");
  const ai_action* release = ai_row_action("release_turret_action");
  for (const ai_plan_node* at = node; at; at = at->parent)
    if (at->action && (at->action == get_out || at->action == release)) return true;
  return false;
}

void weapon_switch_enter(npc* n, bool require_engaging) {
  if (!n || !n->ai_info) return;
  npc_ai_info* ai = n->ai_info;
  if (ai->planner.plan) ai_planner_set_lock(&ai->planner, true);
  ai_awareness* a = &ai->awareness;
  // With `require_engaging` set, an NPC in another look state keeps its look as it is, but the
  // lock above and the timer reset below still apply.
  if (!require_engaging || a->look.look_state == AI_LOOK_OBJECT_AIMING) {
    ai_set_aim_mode(a, -1, AI_AIM_LOOK);
    if (object* focus = object_from_handle(a->look.target_handle)) {
      ai_look_at_object(a, focus, false, WEAPON_SWITCH_LOOK_SECONDS, true);
      // Written after the look call, so this state holds whatever that call leaves behind.
      a->look.look_state = AI_LOOK_OBJECT;
    }
  }
  n->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
}

bool ai_announce_joining_combat(npc* n) {
  if (!n || !(n->ai_marks.flags & HUMAN_AI_JOINS_COMBAT)) return false;
  player* p = local_player_get();
  if (!p || !objects_are_allied(n, p)) return false;
  // Compares squares, 20 m becoming 400, and a player at exactly 20 m is not told. The flag stays
  // set after speaking, so it is draw_enter that prevents repeats.
  if (vector3_distance_squared(n->position, p->position) >= COMBAT_JOIN_RANGE * COMBAT_JOIN_RANGE) return false;
  ai_say(n, "com_ally_combat_join");
  return true;
}

// ---- draw firearm ----

draw_firearm_action::draw_firearm_action()
    : ai_action("draw firearm", ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_NO_AMBIENT_PROP, WS_OFF_TURRET}),
                ai_world_state_of({WS_FIREARM_DRAWN})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int draw_firearm_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                   const ai_plan_node* node) {
  if (!n || story_character_idle(n)) return -1;
  if (n->ai_marks.flags & HUMAN_AI_RESTRAINED) return -1;
  // Drawing supplies neither fact. The reload step supplies both and itself needs a drawn firearm,
  // so a plan lacking ammunition must include the reload, with the draw serving that step's
  // precondition.
  if (ai_world_state_has(needed, WS_WEAPON_HAS_AMMO) || ai_world_state_has(needed, WS_WEAPON_LOADED)) return -1;
  if (!human_inventory_find_firearm(n)) return -1;
  if (weapon_plan_leaves_vehicle_or_turret(node)) return -1;
  return DRAW_FIREARM_COST;
}

int draw_firearm_action::enter(npc* n, const ai_action* previous) { return draw_enter(n, this, previous, false); }

// If the search comes to return another firearm part-way, the selection follows it.
int draw_firearm_action::update(npc* n) { return n ? draw_update(n, human_inventory_find_firearm(n)) : 0; }

// ---- draw melee weapon ----

draw_melee_action::draw_melee_action()
    : ai_action("draw melee weapon",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET,
                                   WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_MELEE_WEAPON_DRAWN})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// The price makes melee the dearer choice: drawing a firearm and reloading it costs 200 + 4000 =
// 4200, still below 5000, counting these step costs alone.
int draw_melee_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                 const ai_plan_node* node) {
  if (!n || story_character_idle(n) || !human_inventory_find_melee(n)) return -1;
  if (weapon_plan_leaves_vehicle_or_turret(node)) return -1;
  return DRAW_MELEE_COST;
}

// Passes true, unlike the firearm draw, so the look changes only if the NPC was aiming at an
// object.
int draw_melee_action::enter(npc* n, const ai_action* previous) { return draw_enter(n, this, previous, true); }

int draw_melee_action::update(npc* n) { return n ? draw_update(n, human_inventory_find_melee(n)) : 0; }

// ---- holster ----

holster_weapon_action::holster_weapon_action()
    : ai_action("holster weapon", ai_world_state{}, ai_world_state_of({WS_WEAPON_HOLSTERED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int holster_weapon_action::base_cost(npc*, const ai_goal_context&) { return HOLSTER_WEAPON_COST; }

int holster_weapon_action::enter(npc* n, const ai_action*) {
  weapon_switch_enter(n, true);
  return AI_STATUS_DONE;
}

int holster_weapon_action::update(npc* n) {
  if (!n) return AI_STATUS_FAILED;
  // Holstering passes three stages in order: the selection is cleared, the equipped entry goes,
  // and the equip animation ends. If an entry is selected again meanwhile, the request is simply
  // repeated.
  if (n->next_inventory_entry) {
    human_request_holster(n);
    return AI_STATUS_RUNNING;
  }
  if (n->equipped_entry) return AI_STATUS_RUNNING;
  // Empty hands alone are not enough: ending here early would let the next step start during the
  // animation.
  return human_action_group_playing(n, HUMAN_GROUP_EQUIP) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// ---- drop ----

drop_weapon_action::drop_weapon_action() : ai_action("drop weapon", on_foot_free(), ai_world_state_of({WS_UNARMED})) {}

// Twenty times the melee draw and the dearest step here, so dropping is a last resort.
int drop_weapon_action::base_cost(npc*, const ai_goal_context&) { return DROP_WEAPON_COST; }

// Finishes in a single update without waiting for any animation. The NPC must not be null.
int drop_weapon_action::update(npc* n) {
  human_holster_weapon(n);
  human_drop_weapon(n);
  return AI_STATUS_DONE;
}

// ---- reload ----

reload_weapon_action::reload_weapon_action()
    : ai_action("reload weapon", ai_world_state_union(ai_world_state_of({WS_FIREARM_DRAWN}), on_foot_free()),
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_WEAPON_LOADED})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int reload_weapon_action::base_cost(npc*, const ai_goal_context&) { return RELOAD_WEAPON_COST; }

int reload_weapon_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  combat_target_info info;
  combat_target_info_init(n, &info);
  weapon* w = weapon_from_object(info.weapon);
  // Thrown and melee weapons are refused before the plan is locked or the NPC's movement touched.
  if (!w || !w->winfo || w->winfo->ammo_type == AMMO_THROWN || w->winfo->ammo_type == AMMO_MELEE)
    return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  if (ai->planner.plan) ai_planner_set_lock(&ai->planner, true);
  w->reload_timer = timestamp{};
  // Stopping, turning and aiming go together: an NPC that keeps walking also keeps its direction
  // and look. The turn is skipped when there is no target or it is straight above or below.
  if (reload_stops(n, info, previous)) {
    ai_stop_moving(ai);
    vector3 toward;
    if (human* target = human_get_target(n); target && horizontal_direction(n->position, target->position, &toward))
      n->move_direction = toward;
    reapply_focus_aiming(&ai->awareness);
  }
  // The alert timer is refreshed only while at least one enemy location is known, here and again
  // on each update.
  if (ai_awareness_count(&ai->awareness, AI_AW_ENEMY_LOCATION) > 0) human_refresh_alert_timer(n, 0, true);
  return AI_STATUS_DONE;
}

int reload_weapon_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  if (ai_awareness_count(&ai->awareness, AI_AW_ENEMY_LOCATION) > 0) human_refresh_alert_timer(n, 0, true);
  // A member of this team may have entered the reload still walking, so a melee attack that opens
  // up since then stops it here. The heading is not tested again.
  if (is_vururedo(n) && is_moving(n)) {
    combat_target_info info;
    combat_target_info_init(n, &info);
    if (combat_target_info_update(&info, true) && melee_attack_found(n, info)) {
      ai_stop_moving(ai);
      reapply_focus_aiming(&ai->awareness);
    }
  }
  // A weapon dropped or taken away half-way is no finished reload.
  if (!holds_firearm(n)) return AI_STATUS_FAILED;
  // Called on every update until it returns true, which ends the step.
  return combat_start_reload(n) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// ---- the rules ----

firearm_effective_rule::firearm_effective_rule()
    : ai_production_rule("firearm effective rule", ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN}),
                         ai_world_state_of({WS_WEAPON_EFFECTIVE})) {}

// Gives the same fact as the firearm rule but asks for no ammunition, so a plan can reach an
// effective weapon either way.
melee_effective_rule::melee_effective_rule()
    : ai_production_rule("melee effective rule", ai_world_state_of({WS_MELEE_WEAPON_DRAWN}),
                         ai_world_state_of({WS_WEAPON_EFFECTIVE})) {}

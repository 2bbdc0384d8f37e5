/*
 * Runs the terrorize goal for squads under terrorize orders. While planning, the goal takes the
 * ordered place, or a guard node in it, as target, and the adopted plan stores that as the
 * character's destination. The goto action brings the attacker there, and the terrorize action
 * then stands, picks victims on a timer and fires. Once the player is known but not targeted, the
 * terrorize action asks for a new plan, which leads back to the choice of a guard node. An
 * approach that takes too long turns the squad's orders into an attack on the player.
 */
#include "ai/behaviours/terrorize.h"

#include <algorithm>
#include <cmath>

#include "ai/behaviours/behaviour_helpers.h"
#include "ai/behaviours/scripted_steps.h"
#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_target.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "base/matrix.h"
#include "base/random.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr int STANDING = 0;
constexpr int RUN = 2;
constexpr int PERCENT = 100;

int32_t g_attack_chance = 0;
int g_runs = 0;
int g_attack_orders = 0;

object_squad* squad_of(const npc* n) { return n && n->ai_info ? squad_from_handle(n->ai_info->squad) : nullptr; }

bool terrorize_orders(const npc* n) {
  const object_squad* s = squad_of(n);
  return s && squad_orders_kind(s) == ORDERS_KIND_TERRORIZE;
}

// The destination the plan under construction carries, else the one the adopted plan stored.
object* destination_of(npc* n, const ai_goal_context* goal) {
  // Costs are asked for while a plan is being built, before goal_plan_found has stored its
  // destination; the stored one may still belong to the plan before.
  if (goal && goal->target) return goal->target;
  return object_from_handle(n->ai_info->custom.destination);
}

// The player is in the attacker's awareness.
bool player_known(const npc* n, const player* p) {
  const ai_awareness* a = &n->ai_info->awareness;
  for (int kind : {AI_AW_ENEMY_EXISTS, AI_AW_ENEMY_LOCATION, AI_AW_UNFRIENDLY})
    if (ai_awareness_find_entry(a, p->handle, kind)) return true;
  return false;
}

bool in_awareness(const npc* n, const human* h) {
  const ai_awareness* a = &n->ai_info->awareness;
  for (int kind : {AI_AW_ENEMY_EXISTS, AI_AW_ENEMY_LOCATION, AI_AW_UNFRIENDLY})
    if (ai_awareness_find_entry(a, h->handle, kind)) return true;
  return false;
}

human* current_target(const npc* n) {
  object* o = object_from_handle(n->status.target);
  // The type is tested before the cast, so a target that is not a human, such as a vehicle, counts
  // as no target.
  return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr;
}

// ---- the guard node draw ----

struct node_filter {
  // Passed through the query's untyped user pointer to node_qualifies.
  npc* attacker;
};

// A friendly, living character other than the attacker stands within 0.5 m of the node.
bool node_held(const npc* attacker, const vector3& node) {
  // Walks the whole npc pool for each candidate node, and sees npcs only: the player standing on a
  // node does not make it held.
  for (npc* other = npc_pool_next(nullptr); other; other = npc_pool_next(other)) {
    if (other == attacker || other->is_dead() || !objects_are_friendly(attacker, other)) continue;
    if (vector3_distance_squared(other->position, node) <= TERRORIZE_NODE_CLEARANCE * TERRORIZE_NODE_CLEARANCE)
      return true;
  }
  return false;
}

bool node_qualifies(object* candidate, int32_t, void* user) {
  const npc* n = static_cast<node_filter*>(user)->attacker;
  // The two cheap distance tests come before the walk through the npc pool. The minimum distance
  // also rules out the node the attacker already stands at, so a draw moves it somewhere else.
  if (std::fabs(candidate->position.y - n->position.y) > TERRORIZE_NODE_HEIGHT) return false;
  if (vector3_distance_squared(candidate->position, n->position) <
      TERRORIZE_NODE_MIN_DISTANCE * TERRORIZE_NODE_MIN_DISTANCE)
    return false;
  return !node_held(n, candidate->position);
}

// ---- the goal's hooks ----

int goal_evaluate(npc* n, const ai_world_state&) { return terrorize_orders(n) ? TERRORIZE_PRIORITY : -1; }

bool goal_before_planning(ai_goal_context& context, npc* n) {
  object_squad* s = squad_of(n);
  const orders* o = s ? squad_get_orders(s) : nullptr;
  object* place = o ? object_from_handle(o->target) : nullptr;
  // A missing squad, missing orders or a place that no longer exists all end here, and the goal is
  // not planned.
  if (!place) return false;
  context.target = place;
  const player* p = local_player_get();
  // The same condition under which terrorize_action::update asks for a new plan. If no guard node
  // qualifies, the ordered place stays the target.
  if (p && player_known(n, p) && !ai_awareness_has_target(&n->ai_info->awareness, p->handle))
    if (object* node = terrorize_guard_node(n, place)) context.target = node;
  return true;
}

void goal_plan_found(npc* n, const ai_goal_context& context) {
  // Both actions read this handle in update and fail when it no longer resolves. Apart from this,
  // only the goto action changes it, when it falls back to a parent object.
  if (n && n->ai_info) n->ai_info->custom.destination = context.target ? context.target->handle : OBJECT_HANDLE_NONE;
}

// New orders of the kind for the squad aimed at the object, its members' orders reset; false when
// the pool refuses them.
bool give_orders(object_squad* s, int kind, const object* target) {
  orders_info info;
  orders_info_init(&info);
  info.kind = kind;
  info.team = squad_get_team(s);
  info.position = target->position;
  info.target = target->handle;
  const int32_t id = orders_create(info);
  // The squad is touched only after the new orders exist, so a refusal leaves it with the orders
  // it had. The position is the target's at this moment; the handle is what identifies it later.
  if (id < 0) return false;
  s->orders = id;
  squad_reset_member_orders(s);
  return true;
}

// The squad's orders become an attack on the player.
void attack_player(npc* n) {
  object_squad* s = squad_of(n);
  const player* p = local_player_get();
  // Once the kind is no longer terrorize, goal_evaluate returns -1 and the goal drops out for the
  // whole squad.
  if (s && p && give_orders(s, ORDERS_KIND_ATTACK, p)) ++g_attack_orders;
}

void roll(npc* n) { scripted_mark(n, SCRIPTED_MARK_PREFER_ENEMIES, terrorize_roll_prefer_enemies(random_uint())); }

void keep_alert(npc* n) {
  if (!vehicle_from_handle(n->vehicle_handle)) human_refresh_alert_timer(n, TERRORIZE_ALERT_MS, true);
}

// The victim: the current target when enemies are preferred and it is known, else the nearest.
human* choose_victim(npc* n) {
  if (scripted_marked(n, SCRIPTED_MARK_PREFER_ENEMIES)) {
    human* t = current_target(n);
    if (t && in_awareness(n, t)) return t;
    // The preferred target is gone or unknown, so the preference is dropped until the next roll.
    // Resetting the sum makes a full interval pass before that roll.
    scripted_mark(n, SCRIPTED_MARK_PREFER_ENEMIES, false);
    n->ai_info->custom.reroll_ms = 0;
  }
  return terrorize_nearest_victim(n);
}

void fire(npc* n) {
  combat_target_info info;
  combat_target_info_init(n, &info);
  if (!info.weapon) return;
  combat_target_info_begin(info.weapon, &info);
  // missing: the human's aim override direction; the shot follows the look target.
  if (combat_target_info_update(&info, true) && n->ai_info->awareness.look.look_state == AI_LOOK_OBJECT_AIMING)
    combat_try_fire(info, false);
}

}  // namespace

void terrorize_set_attack_chance(int32_t percent) { g_attack_chance = std::clamp(percent, 0, PERCENT); }
int32_t terrorize_attack_chance() { return g_attack_chance; }

bool terrorize_roll_prefer_enemies(uint32_t random) {
  return static_cast<int32_t>(random % PERCENT) <= g_attack_chance;
}

// Height and horizontal distance are tested apart, so someone directly above or below by more than
// the height limit is not near. Both limits come from the tweaks and are exclusive.
bool terrorize_near(const vector3& a, const vector3& b) {
  const ai_tweaks& t = ai_tweaks_get();
  return std::fabs(a.y - b.y) < t.sniper_prefer_enemy_y_dist &&
         vector3_distance_squared_xz(a, b) < t.sniper_prefer_enemy_xz_dist * t.sniper_prefer_enemy_xz_dist;
}

object* terrorize_guard_node(npc* n, object* place) {
  if (!n || !place) return nullptr;
  vector3 lo, hi;
  place->get_local_bbox(&lo, &hi);
  // The box is local to the place and need not be centred on its origin, so its centre is rotated
  // into the world before it is added. For lo (-2, 0, -1) and hi (4, 3, 1) the local centre is (1,
  // 1.5, 0) and the half extents are (3, 1.5, 1).
  const vector3 centre = place->position + vector3_rotated((lo + hi) * 0.5f, place->orientation);
  const vector3 extents = (hi - lo) * 0.5f;
  object_handle found[TERRORIZE_GUARD_NODES_MAX];
  node_filter filter{n};
  const int count = guard_node_box_query(centre, place->orientation, extents, found, TERRORIZE_GUARD_NODES_MAX,
                                         node_qualifies, &filter);
  // Also protects the remainder below from a division by zero.
  if (count <= 0) return nullptr;
  return object_from_handle(found[random_uint() % static_cast<uint32_t>(count)]);
}

human* terrorize_nearest_victim(npc* n) {
  if (!n || !n->ai_info) return nullptr;
  // missing: the reaction test; every known living target counts as one it would not react to.
  human* t = current_target(n);
  // A living, known target that should be engaged is kept whatever the distances, so the attacker
  // does not turn away from it to someone nearer.
  if (t && !t->is_dead() && in_awareness(n, t) &&
      ai_awareness_find_entry(&n->ai_info->awareness, t->handle, AI_AW_SHOULD_ENGAGE_ENEMY))
    return t;
  const object_handle looked_at = n->ai_info->awareness.look.target_handle;
  human* best = nullptr;
  float best_distance = 0.0f;
  for (int kind : {AI_AW_ENEMY_EXISTS, AI_AW_UNFRIENDLY}) {
    awareness_iterator it;
    for (human* h = human_iter_begin(n->ai_info, kind, &it); h; h = human_iter_advance(&it)) {
      if (h->is_dead() || h == n) continue;
      float d = vector3_distance(n->position, h->position);
      // Favours the one already looked at, so the aim does not flip between two victims at similar
      // distances. The adjusted distance may fall below zero, which the comparison handles; on a
      // tie the first one found stays.
      if (h->handle == looked_at) d -= TERRORIZE_LOOKED_AT_BONUS;
      if (!best || d < best_distance) {
        best = h;
        best_distance = d;
      }
    }
  }
  return best;
}

bool terrorize_running(const human* h) {
  const npc* n = npc_from_handle(h ? h->handle : OBJECT_HANDLE_NONE);
  return n && n->ai_info && ai_npc_current_step_is(n, "terrorize");
}

bool terrorize_order_squad(object_handle squad, object_handle place) {
  object_squad* s = squad_from_handle(squad);
  object* o = object_from_handle(place);
  // give_orders stands last because it changes the squad; the tests before it must all have
  // passed.
  return s && o && s->member_count == 1 && give_orders(s, ORDERS_KIND_TERRORIZE, o);
}

bool terrorize_goal_install() {
  return ai_goal_hooks_set(ai_goal_row_find("terrorize_goal"), {goal_evaluate, goal_before_planning, goal_plan_found});
}

int terrorize_runs() { return g_runs; }
int terrorize_attack_orders() { return g_attack_orders; }

// ---- terrorize goto ----

int terrorize_goto_action::base_cost(npc* n, const ai_goal_context& goal) {
  object* d = destination_of(n, &goal);
  if (!d) return -1;
  // An attacker already in range gets the step for free instead of having it refused, so a plan
  // that contains it remains possible.
  return vector3_distance_squared(n->position, d->position) <= TERRORIZE_ARRIVED_SQUARED ? 0 : TERRORIZE_COST;
}

int terrorize_goto_action::enter(npc* n, const ai_action* previous) {
  // Only a fresh start sets the limit. If re-entry set it too, repeated re-plans could put off the
  // switch to attack orders without end.
  if (previous != this) timestamp_set(n->ai_info->custom.timer, TERRORIZE_GOTO_MS);
  return AI_STATUS_DONE;
}

int terrorize_goto_action::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  combat_engage_target(n, true);
  object* d = object_from_handle(c.destination);
  if (!d) return AI_STATUS_FAILED;
  object_squad* s = squad_of(n);
  const bool leader = s && squad_get_leader(s) == n->handle;
  const float arrived = leader ? TERRORIZE_ARRIVED_SQUARED : TERRORIZE_MEMBER_ARRIVED_SQUARED;
  // Arrival is tested first, so an attacker that reaches the place is done even with an enemy
  // close by or the time used up.
  if (vector3_distance_squared(n->position, d->position) <= arrived) return AI_STATUS_DONE;
  // An enemy close by: ordinary combat first.
  if (human* t = current_target(n); t && terrorize_near(t->position, n->position)) {
    const int index = ai_action_row_find("terrorize_action");
    // What is suspended is the terrorize action, not this one: failing here alone would allow the
    // same plan to be made again at once.
    if (index >= 0) ai_planner_suspend_action(&info->planner, ai_actions().actions[index], TERRORIZE_FIGHT_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  if (timestamp_elapsed(c.timer)) {
    attack_player(n);
    return AI_STATUS_FAILED;
  }
  // A path already leading close to the destination is kept, which avoids a new path request on
  // each think.
  if (ai_move_destination_near(info, d->position, TERRORIZE_PATH_NEAR_SQUARED, TERRORIZE_PATH_HEIGHT))
    return AI_STATUS_RUNNING;
  if (ai_move_result_to_status(ai_move_to(info, d->position, RUN, STANDING, 1, nullptr)) != AI_STATUS_FAILED)
    return AI_STATUS_RUNNING;
  // No way there: once to the place's parent object, then the approach rests for 5 s.
  object* parent = object_from_handle(d->parent_handle);
  if (!parent || parent == d) {
    ai_planner_suspend_action(&info->planner, this, TERRORIZE_PATH_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  // The next update takes the parent as its destination, with the same arrival, enemy and time
  // tests. If that cannot be reached either, it moves on to the parent's own parent, until an
  // object without one ends the approach.
  c.destination = parent->handle;
  return AI_STATUS_RUNNING;
}

// ---- terrorize ----

int terrorize_action::base_cost(npc* n, const ai_goal_context& goal) {
  object* d = destination_of(n, &goal);
  if (!d) return -1;
  // Enemies at the destination: the attacker fights them the ordinary way.
  const ai_awareness* a = &n->ai_info->awareness;
  // Goes by the position held in the awareness entry, which is what the attacker knows and not
  // necessarily where the enemy is now.
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_EXISTS); e; e = ai_awareness_next_entry(a, e))
    if (terrorize_near(e->position, d->position)) return -1;
  return TERRORIZE_COST;
}

int terrorize_action::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  keep_alert(n);
  ai_stop_moving(n->ai_info);
  n->posture = STANDING;
  // A zero wait lets the first update choose a victim without delay.
  timestamp_set(c.action_timer, 0);
  c.reroll_ms = 0;
  roll(n);
  ++g_runs;
  return AI_STATUS_DONE;
}

int terrorize_action::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  object* d = object_from_handle(c.destination);
  if (!d) return AI_STATUS_FAILED;
  keep_alert(n);
  if (timestamp_elapsed(c.action_timer)) {
    // The sum is of the waits drawn, not of time measured, and is checked only when a wait has
    // ended. Rolling before choose_victim lets the new preference count for this choice already.
    if (c.reroll_ms > TERRORIZE_REROLL_MS) {
      c.reroll_ms = 0;
      roll(n);
    }
    human* victim = choose_victim(n);
    const int32_t wait = random_int_range(TERRORIZE_VICTIM_MIN_MS, TERRORIZE_VICTIM_MAX_MS);
    timestamp_set(c.action_timer, wait);
    c.reroll_ms += wait;
    if (victim) {
      scripted_look_at(n, victim->handle, AI_LOOK_OBJECT_AIMING);
    } else {
      ai_set_look_state(&info->awareness, AI_LOOK_ALERT, AI_AIM_LOOK, -1);
      // With nobody to aim at, the attacker faces the way the destination object faces; adding the
      // direction to its own position gives the point to turn to.
      human_turn_towards(n, n->position + d->orientation.forward);
    }
  }
  // Firing is tried on each think, while the victim changes only when the timer runs out.
  fire(n);
  const player* p = local_player_get();
  if (p && player_known(n, p) && !ai_awareness_has_target(&info->awareness, p->handle))
    ai_planner_request_replan(&info->planner);
  // This action does not report itself done: it goes on until the destination is gone or the
  // planner replaces it.
  return AI_STATUS_RUNNING;
}

int terrorize_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

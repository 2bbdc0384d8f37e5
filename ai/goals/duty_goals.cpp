/*
 * Decides when the routine and squad duties of a non-player character apply, how urgent they are,
 * and what a planned duty leaves behind for its execution. An evaluation turns flags, squad
 * orders, distances and timers into a priority or the not-applying value. Where a goal has a
 * planning check, it looks its target up afresh, fills the goal context and can still refuse by
 * returning false. The adoption step then copies the outcome into lasting state, mostly the
 * character's duty record, which later evaluations read back. The installer at the end ties these
 * functions to the goal table by class name, and until it has run the table has none of them from
 * here.
 */
#include "ai/goals/duty_goals.h"

#include "ai/ai_despawn.h"
#include "ai/ai_moods.h"
#include "ai/ai_npc.h"
#include "ai/behaviours/patrols.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/planner/goal_table.h"
#include "ai/records/amb_viz_record.h"
#include "ai/vehicle_use_rules.h"
#include "app/mission_flow.h"
#include "base/random.h"
#include "characters/action_node_claims.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/activity_services.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Returned by an evaluation when its goal is not to compete at the moment; it stands apart from
// the priorities, so test against it and not against zero.
constexpr int NA = AI_GOAL_NOT_APPLYING;
constexpr int ORDERS_KIND_FOLLOW_2 = 8;
constexpr int ORDERS_KIND_SPECIAL = 17;
constexpr int MISSION_MODE_FMC = 5;
constexpr uint32_t PATROL_LEADER_ONLY = 0x4;
constexpr uint8_t OBJECT_SUBTYPE_BUILDING_PIECE = 1;
constexpr uint32_t AI_REACTION_SALUTED = 2048;
constexpr int ACTION_STATE_ENTERING_A = 6;
// A single bit (2 to the power 11) that is ORed into the reaction reasons, so the other reasons
// already noted there survive.
constexpr int ACTION_STATE_ENTERING_B = 7;

// Passes null on for a null character, so the wrappers below hand a null record to the squad
// helpers in that case.
npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
int squad_kind(const npc* n) { return ai_squad_kind(info_of(n)); }
const orders* orders_of(const npc* n) { return ai_get_squad_orders(info_of(n)); }
bool has_squad(const npc* n) { return ai_get_squad(info_of(n)) != nullptr; }
bool riding(const human* n) { return n && n->movement_state == HUMAN_ACTION_STATE_DRIVING; }
object* own_vehicle(const npc* n) { return n ? ai_vehicle_from_handle(n->vehicle_handle) : nullptr; }
bool flag(const npc* n, int name) { return ai_npc_flag_get(n, name); }
float dist_sq(const object* a, const object* b) { return vector3_distance_squared(a->position, b->position); }
object* squad_target(const npc* n) { return ai_squad_target(info_of(n)); }
// The human the squad is bound to by its "Defend" or "Roadblock" orders; the target of other
// orders (an attack on the player) is not one to move with.
human* squad_target_human(const npc* n) { return human_of(ai_get_squad_target_object(info_of(n))); }

// The squad's leader (or the player a kind-1 squad follows) other than the NPC itself.
object* leader_or_player(const npc* n) {
  // Asking for the leader can give back the character itself; that answer becomes null, so a
  // non-null result means there is somebody else to look to.
  object* l = ai_get_squad_leader_or_player(info_of(n), true);
  return l == n ? nullptr : l;
}

bool leads_squad(const npc* n) {
  object_squad* s = ai_get_squad(info_of(n));
  // Compares handles, not pointers. A character without a squad leads nothing, so a lone character
  // fails this test and has to be allowed for separately where it matters, as the patrol
  // evaluation does.
  return s && squad_get_leader(s) == n->handle;
}

int world_alert_level() { return character_world_state_services_get().alert_level_get(); }

// missing: the character table's no-despawn flag; no character entry carries it.
bool character_never_despawns(const npc*) { return false; }

// The despawn services' test: the character may vanish right now (far enough from the local
// player, long past its deadline, or with no local player at all).
bool immediate_despawn_test(const npc* n) {
  // The call wants somewhere to put its off-screen answer; only the returned permission counts
  // here.
  bool off_screen = false;
  return ai_despawn_allowed(n->ai_info, &off_screen);
}

// The character walks with a civilian mood (its animation record's mood is set).
bool has_mood(const npc* n) { return n->anim_mood != AI_MOOD_NONE; }

// Replaces the previous duty destination as a whole. The position is a copy taken now, so a goal
// that must keep up with a moving object stores a handle instead, as the move-with-human goal
// does.
void set_duty_destination(npc* n, const vector3& destination, float radius, float speed) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d) return;
  d->has_destination = true;
  d->destination = destination;
  d->arrival_radius = radius;
  d->speed = speed;
}

bool current_goal_is(const npc* n, const char* class_name) { return ai_npc_current_goal_is(n, class_name); }

}  // namespace

// ---- orders and scripts ----

int ai_wait_evaluate(npc* n, const ai_world_state&) { return squad_kind(n) == ORDERS_KIND_WAIT ? AI_PRI_WAIT : NA; }

// Applies without a condition, so there is a goal to fall back on when the others in this table
// decline.
int ai_idle_evaluate(npc*, const ai_world_state&) { return AI_PRI_IDLE; }

// Idle time alone is not enough: despawning must be permitted by one flag and not blocked by
// another. The limit itself counts, so a character idle for exactly AI_IDLE_DESPAWN_MS qualifies.
int ai_idle_despawn_evaluate(npc* n, const ai_world_state&) {
  if (!n || character_never_despawns(n) || flag(n, AI_NF_DESPAWN_BLOCKED)) return NA;
  if (!flag(n, AI_NF_IDLE_DESPAWN_ALLOWED)) return NA;
  return npc_idle_time(n) >= AI_IDLE_DESPAWN_MS ? AI_PRI_IDLE_DESPAWN : NA;
}

// Nothing is removed here. The request flag is what makes ai_despawn_evaluate apply from now on,
// and it also stops the return-to-orders and action-node goals from applying, so that they do not
// pull the character back to its duties.
void ai_idle_despawn_plan_found(npc* n, const ai_goal_context&) {
  ai_npc_flag_set(n, AI_NF_AMBIENT_DESPAWN, false);
  ai_npc_flag_set(n, AI_NF_DESPAWN_REQUESTED, true);
}

// Works only on an earlier request, whoever set it. How urgent the request is depends on the state
// of the vehicle and the character.
int ai_despawn_evaluate(npc* n, const ai_world_state&) {
  if (!flag(n, AI_NF_DESPAWN_REQUESTED)) return NA;
  object* v = own_vehicle(n);
  // One of four reasons is enough for the highest urgency: the vehicle is already being removed,
  // the character's own removal has begun, it may vanish right now, or it was told to go at once.
  // The vehicle pointer is tested before its flags are read, since a character on foot has none.
  if ((v && (ai_vehicle_flags(v) & AI_VEH_REMOVING)) || flag(n, AI_NF_REMOVAL_STARTED) || immediate_despawn_test(n) ||
      flag(n, AI_NF_DESPAWN_NOW))
    return AI_PRI_DESPAWN_NOW;
  return flag(n, AI_NF_FLEE_PRONE) ? AI_PRI_IDLE_DESPAWN : AI_PRI_DESPAWN;
}

int ai_custom_orders_evaluate(npc* n, const ai_world_state&) {
  return squad_kind(n) == ORDERS_KIND_SPECIAL ? AI_PRI_SCRIPTED : NA;
}

int ai_custom_civ_action_evaluate(npc* n, const ai_world_state&) {
  return flag(n, AI_NF_CUSTOM_CIV_ACTION) ? AI_PRI_SCRIPTED : NA;
}

// The move-to order of scripts and activities stands for the flag as well.
int ai_move_to_location_evaluate(npc* n, const ai_world_state&) {
  return n && (flag(n, AI_NF_MOVE_TO_LOCATION) || n->move_order.walking_active) ? AI_PRI_SCRIPTED : NA;
}

int ai_tied_up_evaluate(npc* n, const ai_world_state&) { return flag(n, AI_NF_TIED_UP) ? AI_PRI_TIED_UP : NA; }

// For characters on foot only: a rider, or one that still has a vehicle assigned, is turned away
// before the stuck flag is looked at.
int ai_recover_from_stuck_evaluate(npc* n, const ai_world_state&) {
  if (!n || riding(n) || own_vehicle(n)) return NA;
  return flag(n, AI_NF_STUCK) ? AI_PRI_RECOVER_FROM_STUCK : NA;
}

// The orders alone do not suffice; the goal ends as soon as the character is no longer in the
// driving state.
int ai_fodder_evaluate(npc* n, const ai_world_state&) {
  return squad_kind(n) == ORDERS_KIND_FODDER && riding(n) ? AI_PRI_FODDER : NA;
}

// The limit is squared: 100 means 10 m. A character 6 m off along one axis and 8 m along another
// gives 36 + 64 = 100 and is sent back; closer than that it is left alone. A requested despawn
// takes precedence over returning.
int ai_return_to_orders_pos_evaluate(npc* n, const ai_world_state&) {
  const orders* o = orders_of(n);
  if (!has_squad(n) || !o || flag(n, AI_NF_DESPAWN_REQUESTED)) return NA;
  return vector3_distance_squared(n->position, o->position) >= 100.0f ? AI_PRI_RETURN_TO_ORDERS_POS : NA;
}

// ---- action nodes ----

bool ai_claim_action_node_chain(npc* n, object_handle node) {
  // Claims the whole chain that starts at the node, not just the node, so the later steps of a
  // sequence are reserved along with the first. Returns false without claiming when the handle no
  // longer resolves or no chain can be collected.
  action_node* first = action_node_of(node);
  if (!n || !first) return false;
  object_handle chain[HUMAN_ACTION_NODES_MAX];
  int count = 0;
  if (!action_node_collect_chain(n->handle, first, chain, &count, HUMAN_ACTION_NODES_MAX) || count <= 0) return false;
  return human_claim_action_node(n, chain, count);
}

namespace {

// A script gave the NPC an action node: it has yet to enter it, or it uses it now.
bool scripted_node_given(const npc* n) {
  // Two separate records are checked: the node waiting to be entered, and the one in use. The
  // second counts only while the character's current node is still that same one and the node
  // still exists, so a stale record does not keep the scripted priority alive.
  const ai_duty_state* d = ai_duty_of(n);
  if (!d) return false;
  if (action_node_of(d->scripted_node)) return true;
  return d->scripted_node_in_use != OBJECT_HANDLE_NONE &&
         static_cast<object_handle>(n->current_action_node) == d->scripted_node_in_use &&
         action_node_of(d->scripted_node_in_use);
}

}  // namespace

// The vehicle and ambient-despawn refusals come first and hold even for a node given by a script.
// After them the patrol and follow orders suffice; with other orders it takes the flee-prone flag
// or a scripted node.
bool ai_may_use_action_nodes(const npc* n) {
  if (!n || own_vehicle(n) || riding(n) || flag(n, AI_NF_AMBIENT_DESPAWN)) return false;
  const int kind = squad_kind(n);
  if (kind == ORDERS_KIND_PATROL || kind == ORDERS_KIND_FOLLOW || kind == ORDERS_KIND_FOLLOW_2) return true;
  return flag(n, AI_NF_FLEE_PRONE) || scripted_node_given(n);
}

// The refusals stand ahead of the scripted case, so a civilian at alert level 2 or more, or a
// character with a walking mood, does not take even a scripted node. A refused node blocks the
// goal only for flee-prone characters.
int ai_use_action_node_evaluate(npc* n, const ai_world_state&) {
  if (!n || (flag(n, AI_NF_FLEE_PRONE) && flag(n, AI_NF_NODE_REFUSED))) return NA;
  if (n->team == TEAM_CIVILIAN && world_alert_level() > 1) return NA;
  if (flag(n, AI_NF_DESPAWN_REQUESTED) || has_mood(n) || !ai_may_use_action_nodes(n)) return NA;
  if (scripted_node_given(n)) return AI_PRI_SCRIPTED;
  return flag(n, AI_NF_ACTION_NODE_USER) ? AI_PRI_ACTION_NODE_USER : AI_PRI_USE_ACTION_NODE;
}

namespace {

// The untried candidate of the group nearest to the NPC (a strictly nearer one replaces), or -1.
int nearest_untried(const ai_node_candidate* c, const bool* tried, int count, bool preferred) {
  // Squared distances are compared, which gives the same order without a square root. With 9, 4
  // and 4 in one group the answer is index 1, because an equal distance does not replace the
  // earlier find.
  int best = -1;
  for (int i = 0; i < count; ++i) {
    if (tried[i] || c[i].preferred != preferred) continue;
    if (best < 0 || c[i].distance_squared < c[best].distance_squared) best = i;
  }
  return best;
}

}  // namespace

namespace {

// Claims the untried candidates of the group nearest first until one is taken.
object_handle claim_nearest_first(const ai_node_candidate* c, bool* tried, int count, bool preferred,
                                  bool (*claim)(object_handle node, void* user), void* user) {
  for (int i = nearest_untried(c, tried, count, preferred); i >= 0; i = nearest_untried(c, tried, count, preferred)) {
    // Marked before the claim is attempted: a refused candidate must not be offered again, or the
    // loop would pick the same nearest one for ever.
    tried[i] = true;
    if (claim(c[i].node, user)) return c[i].node;
  }
  return OBJECT_HANDLE_NONE;
}

}  // namespace

// Preferred candidates go first, nearest to farthest. If none can be claimed, a character that has
// not idled long goes through the others the same way, while one idle for longer than the limit
// gets a random one of them, so it does not keep returning to the nearest node. The claim callback
// does the reserving, so a returned node is already taken for the caller.
object_handle ai_action_node_choose(const ai_node_candidate* candidates, int count, int32_t idle_ms,
                                    bool (*claim)(object_handle node, void* user), void* user) {
  if (!candidates || !claim || count <= 0) return OBJECT_HANDLE_NONE;
  // The two local arrays have this fixed size; a longer list is cut off, and the candidates beyond
  // it are not considered.
  if (count > ACTION_NODE_QUERY_MAX) count = ACTION_NODE_QUERY_MAX;
  bool tried[ACTION_NODE_QUERY_MAX] = {};
  const object_handle preferred = claim_nearest_first(candidates, tried, count, true, claim, user);
  // An idle time equal to the limit still counts as short. Past this return it is certain that no
  // preferred candidate could be claimed, so only the others remain.
  if (preferred != OBJECT_HANDLE_NONE || idle_ms <= AI_ACTION_NODE_IDLE_RANDOM_MS)
    return preferred != OBJECT_HANDLE_NONE ? preferred
                                           : claim_nearest_first(candidates, tried, count, false, claim, user);
  int others[ACTION_NODE_QUERY_MAX];
  int n = 0;
  for (int k = 0; k < count; ++k)
    if (!candidates[k].preferred) others[n++] = k;
  if (n == 0) return OBJECT_HANDLE_NONE;
  // The list is not empty here, so the modulo is defined. With candidate 0 preferred and 1, 2 and
  // 3 not, the list holds 1, 2, 3; a random value of 7 gives 7 % 3 = 1 and so picks candidate 2.
  const int pick = others[random_uint() % static_cast<uint32_t>(n)];
  // A single attempt: if the random choice is refused, the search ends with no node and does not
  // try the rest.
  return claim(candidates[pick].node, user) ? candidates[pick].node : OBJECT_HANDLE_NONE;
}

namespace {

bool claim_chain(object_handle node, void* user) { return ai_claim_action_node_chain(static_cast<npc*>(user), node); }

// A node the character itself already uses counts as free, otherwise it would lose its own claim
// on the next planning check. A null node is not free, which lets callers pass an unresolved
// handle's result straight in.
bool node_is_free_for(const action_node* node, const npc* n) {
  if (!node) return false;
  const object_handle user = action_node_get_user(node);
  return user == OBJECT_HANDLE_NONE || user == n->handle;
}

// Releases the claimed nodes and also leaves a mark in the duty record, so the loss can be told
// apart from never having had a node.
void drop_claim(npc* n) {
  human_reset_action_nodes(n);
  if (ai_duty_state* d = ai_duty_of(n)) d->node_claim_lost = true;
}

}  // namespace

// Settles which node the plan will use, in order: a scripted node, a chain already claimed, then a
// search of the surroundings. True means the character has nodes claimed for the plan.
bool ai_use_action_node_before_planning(ai_goal_context&, npc* n) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d) return false;
  // The claim's result is not read here. Control goes on to the claimed-node test below, which
  // decides from what the character actually holds.
  if (action_node* scripted = action_node_of(d->scripted_node)) {
    timestamp_set(d->node_timer, 0);
    ai_npc_request_replan(n);
    claim_chain(scripted->handle, n);
  }
  // Only the first node of the chain is checked. If somebody else has it, the claim is given up
  // and this planning attempt fails; the search below is left to a later attempt, when the list is
  // empty.
  if (n->action_node_count > 0) {
    if (node_is_free_for(action_node_of(n->action_node_list[0]), n)) return true;
    drop_claim(n);
    return false;
  }
  object_handle found[ACTION_NODE_QUERY_MAX];
  const bool patrols = squad_kind(n) == ORDERS_KIND_PATROL;
  const int count =
      action_node_find_for_human(n->handle, AI_ACTION_NODE_RADIUS, patrols, false, found, ACTION_NODE_QUERY_MAX);
  ai_node_candidate candidates[ACTION_NODE_QUERY_MAX];
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const action_node* node = action_node_of(found[i]);
    // This also drops handles that no longer resolve, so the node can be dereferenced in the next
    // statement.
    if (!node_is_free_for(node, n)) continue;
    candidates[kept++] = {found[i], vector3_distance_squared(n->position, node->position),
                          (node->node_flags & ACTION_NODE_HIGH_PRIORITY) != 0};
  }
  return ai_action_node_choose(candidates, kept, npc_idle_time(n), claim_chain, n) != OBJECT_HANDLE_NONE;
}

void ai_use_action_node_plan_found(npc* n, const ai_goal_context&) {
  if (!n || n->action_node_count <= 0) return;
  // The plan's step uses the first node of the claimed chain: the claim holds it for the NPC.
  if (!human_holds_action_node(n, n->action_node_list[0])) claim_chain(n->action_node_list[0], n);
}

// ---- the ambient army event ----

int ai_ambient_viz_evaluate(npc* n, const ai_world_state&) {
  // Membership of the ambient event comes first. Civilian members, and everybody in a fly-by, get
  // the squad variant of the priority; the remaining members get the plain one.
  if (!amb_viz_member(n)) return NA;
  return amb_viz_civ_member(n) || amb_viz_event_get().kind == AMB_VIZ_FLY_BY ? AI_PRI_AMBIENT_VIZ_SQUAD
                                                                             : AI_PRI_AMBIENT_VIZ;
}

// Succeeds even without orders; in that case the context keeps the destination it came with.
bool ai_ambient_viz_before_planning(ai_goal_context& context, npc* n) {
  const orders* o = orders_of(n);
  context.escort_object = squad_target(n);
  if (o) context.destination = o->position;
  context.radius = 20.0f;
  return true;
}

void ai_ambient_viz_plan_found(npc* n, const ai_goal_context& context) {
  // The adoption uses the destination from the context and the same 20 m radius. A fly-by passes a
  // speed of 0, other events 9.
  set_duty_destination(n, context.destination, 20.0f, amb_viz_event_get().kind == AMB_VIZ_FLY_BY ? 0.0f : 9.0f);
}

// ---- squads ----

int ai_guard_object_evaluate(npc* n, const ai_world_state&) {
  // Human targets are left out on purpose of this goal: moving with a person is handled by the
  // move-with-human goal.
  object* target = squad_target(n);
  return target && target->type != OBJECT_TYPE_HUMAN ? AI_PRI_GUARD_OBJECT : NA;
}

bool ai_guard_object_before_planning(ai_goal_context& context, npc* n) {
  object* target = squad_target(n);
  if (!target || target->type == OBJECT_TYPE_HUMAN) return false;
  context.escort_object = target;
  return true;
}

namespace {

// Every member the definition asks for is there and is a living non-player character.
bool roadblock_squad_complete(const npc* n) {
  // The count must match the definition exactly, so a squad defined with four members and down to
  // three no longer qualifies. A handle that does not resolve to a non-player character fails as
  // well, which keeps a half-manned roadblock from being set up.
  const object_squad* s = ai_get_squad(info_of(n));
  if (!s || !s->definition || s->member_count != s->definition->member_count) return false;
  for (int i = 0; i < s->member_count; ++i) {
    const npc* m = npc_from_handle(s->members[i]);
    if (!m || const_cast<npc*>(m)->is_dead()) return false;
  }
  return true;
}

}  // namespace

// The goal needs the right orders, a full squad and a target together. The member at the wheel
// gets its own priority, since it has the vehicle to place while the others do not.
int ai_roadblock_evaluate(npc* n, const ai_world_state&) {
  if (squad_kind(n) != ORDERS_KIND_ROADBLOCK || !roadblock_squad_complete(n) || !squad_target(n)) return NA;
  object* v = own_vehicle(n);
  return v && ai_vehicle_driver(v) == n ? AI_PRI_ROADBLOCK_DRIVER : AI_PRI_ROADBLOCK;
}

bool ai_roadblock_before_planning(ai_goal_context& context, npc* n) {
  object* target = squad_target(n);
  if (!target) return false;
  // Stored as a handle, unlike the pointers other goals put into the context, so users of this
  // field must resolve it first.
  context.roadblock_or_pose = target->handle;
  return true;
}

int ai_patrol_path_evaluate(npc* n, const ai_world_state&) {
  if (!n || squad_kind(n) != ORDERS_KIND_PATROL) return NA;
  const object_patrol* patrol = patrol_from_object(ai_squad_patrol(n->ai_info));
  if (!patrol) return NA;
  // On a leader-only patrol the leader, or a character without a squad, walks the path with the
  // leader priority. The other members fall through to the ordinary patrol priority here, while
  // ai_follow_leader_evaluate offers them the leader priority for following.
  if ((patrol->patrol_flags & PATROL_LEADER_ONLY) && (!has_squad(n) || leads_squad(n))) return AI_PRI_PATROL_LEADER;
  if (!n->is_dead() && activity_services_get().courier_chase_is_courier_vehicle(n)) return AI_PRI_PATROL_COURIER;
  return AI_PRI_PATROL;
}

bool ai_patrol_path_before_planning(ai_goal_context& context, npc* n) {
  context.patrol = ai_squad_patrol(info_of(n));
  return context.patrol != nullptr;
}

void ai_patrol_path_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d || !context.patrol) return;
  // Keeps the handle and not the pointer, so the patrol has to be looked up again on use and may
  // have gone by then.
  d->patrol = context.patrol->handle;
  // MINIMAL: the activities subsystem: the courier chase (kind 6); it gives no speed of its own.
}

// A chain of exclusions whose order matters: orders that rule following out come first, then
// convoy and leader-only patrol, which return before the combat test and so hold even with an
// enemy in sight. Only after that does an engageable target stop the character from following.
int ai_follow_leader_evaluate(npc* n, const ai_world_state&) {
  npc_ai_info* info = info_of(n);
  if (!has_squad(n) || squad_target_human(n)) return NA;
  const int kind = squad_kind(n);
  if (kind == ORDERS_KIND_FOLLOW_2 || kind == ORDERS_KIND_FOLLOW || kind == ORDERS_KIND_ATTACK) return NA;
  // Under defend orders, having someone else as leader ends the goal; the character stays with
  // what it defends.
  if (kind == ORDERS_KIND_DEFEND && leader_or_player(n)) return NA;
  if (leads_squad(n)) return NA;
  if (kind == ORDERS_KIND_CONVOY) {
    if (object* convoy = ai_get_squad_convoy(info)) {
      // A convoy that has not started yet keeps its members at the convoy priority. Once it has,
      // squad state 2 raises the moving priority, and state 3 alone leaves the block and goes on
      // to the general rules below, as does a squad without a convoy.
      if (!convoy_is_started(convoy)) return AI_PRI_CONVOY;
      const int state = convoy_squad_state(convoy, info->squad);
      if (state == 2) return AI_PRI_CONVOY_MOVING;
      if (state != 3) return AI_PRI_CONVOY;
    }
  }
  if (kind == ORDERS_KIND_PATROL) {
    const object_patrol* patrol = patrol_from_object(ai_squad_patrol(info));
    if (patrol && (patrol->patrol_flags & PATROL_LEADER_ONLY)) return AI_PRI_PATROL_LEADER;
  }
  human* target = ai_npc_target(n);
  if (target && ai_npc_may_engage(n, target)) return NA;
  if (kind == ORDERS_KIND_PATROL || amb_viz_member(n)) return AI_PRI_FOLLOW_LEADER;
  // Reached only with orders other than patrol and outside the ambient event. The leader must
  // resolve to a non-player character with AI data, because its distance to the squad's anchor is
  // asked next.
  const npc* leader = npc_from_handle(squad_get_leader(ai_get_squad(info)));
  if (!leader || !leader->ai_info) return NA;
  // One of the two being at the anchor is enough to stop following: either the leader has arrived
  // and needs no escort, or the member is already where the squad belongs.
  if (ai_near_squad_anchor(leader->ai_info, 0.0f) || ai_near_squad_anchor(info, 0.0f)) return NA;
  return AI_PRI_FOLLOW_LEADER;
}

namespace {

// The member stands at the node the squad's patrol cursor points to: there he waits for his leader
// to come and move the cursor on, so the leader who waited for him would wait for good.
bool waits_at_patrol_node(const object_squad* s, const npc* leader, const npc* m) {
  const object_patrol* patrol = leader->ai_info ? patrol_from_object(ai_squad_patrol(leader->ai_info)) : nullptr;
  vector3 node;
  // The order of the tests matters: the position is read only after the cursor call has succeeded
  // in filling it.
  return patrol && patrol_cursor_position(s, patrol, &node) && patrol_at_node(m->position, node);
}

bool member_lags(const object_squad* s, const npc* leader) {
  for (int i = 0; i < s->member_count; ++i) {
    const npc* m = npc_from_handle(s->members[i]);
    // The dead are skipped, or a fallen member would hold the leader in place for good. The limit
    // is a squared distance, and standing exactly on it is not yet lagging.
    if (m && m != leader && !const_cast<npc*>(m)->is_dead() && dist_sq(m, leader) > AI_SQUAD_LAG_SQUARED &&
        !waits_at_patrol_node(s, leader, m))
      return true;
  }
  return false;
}

}  // namespace

// A member lags behind while it stands more than 15 m from its leader.
int ai_wait_for_squad_evaluate(npc* n, const ai_world_state&) {
  // Only a leader on foot waits; one in a vehicle, or with one assigned, drives on regardless of
  // the members' distance.
  if (!leads_squad(n) || own_vehicle(n) || riding(n)) return NA;
  return member_lags(ai_get_squad(n->ai_info), n) ? AI_PRI_WAIT_FOR_SQUAD : NA;
}

namespace {

// The orders' position, moved to the NPC's reinforcement spot when it has one.
bool reinforcement_position(const npc* n, vector3* out) {
  const orders* o = orders_of(n);
  if (!o) return false;
  *out = o->position;
  // Reads the AI record without a test, so the caller must have checked it, as
  // ai_reinforcement_evaluate does. A zero vector stands for "no spot", in which case the position
  // from the orders is kept.
  const vector3& spot = n->ai_info->reinforcement_spot;
  if (!vector3_is_zero(spot)) *out = spot;
  return true;
}

// The first entry of the kind is at most 20000 ms old.
bool recent_fact(const npc* n, int kind) {
  const ai_awareness_entry* e = ai_awareness_head(&n->ai_info->awareness, kind);
  return e && timestamp_valid(e->time) && timestamp_time_since(e->time) <= 20000;
}

}  // namespace

// A squad listed by a raid is sent off first, whatever its orders. Otherwise only attack orders
// count, and the distance sets the urgency. On foot at 70 m the square is 4900, above 3600, which
// gives the full priority; at 50 m it is 2500, and a recent contact or combat sound decides
// between the two lower ones.
int ai_reinforcement_evaluate(npc* n, const ai_world_state& current) {
  if (!n || !n->ai_info) return NA;
  const bool in_vehicle = own_vehicle(n) != nullptr;
  if (activity_services_get().raid_lists_squad(n) && flag(n, AI_NF_ACTIVITY_TRACKED) && !flag(n, AI_NF_RAID_EXEMPT))
    return in_vehicle ? AI_PRI_REINFORCE_VEHICLE : AI_PRI_REINFORCE;
  // Arrived and in contact, the squad fights where it came to; the goal takes it on again only
  // when the orders have moved on more than 40 m since.
  vector3 at;
  if (squad_kind(n) != ORDERS_KIND_ATTACK || ai_reinforcement_spot_valid(n->ai_info) || !reinforcement_position(n, &at))
    return NA;
  const float d = vector3_distance_squared(n->position, at);
  // The reinforcement position counts as reached within the plan's arrival radius of 10 m.
  if (d <= 100.0f) return NA;
  const bool tank = ai_vehicle_is_tank(own_vehicle(n));
  // A tank that knows its target uses 120 m (14400 squared) instead of 60 m (3600 squared) as the
  // far limit. At 70 m it therefore falls to the lower priorities, where another vehicle would
  // still get the full one.
  if (tank && ai_target_known(current)) {
    if (d >= 14400.0f) return AI_PRI_REINFORCE_VEHICLE;
  } else if (d >= 3600.0f) {
    return in_vehicle ? AI_PRI_REINFORCE_VEHICLE : AI_PRI_REINFORCE;
  }
  return recent_fact(n, AI_AW_LAST_CONTACT) || recent_fact(n, AI_AW_COMBAT_SOUND) ? AI_PRI_REINFORCE_RECENT
                                                                                  : AI_PRI_REINFORCE_QUIET;
}

bool ai_reinforcement_before_planning(ai_goal_context& context, npc* n) {
  // The squad's target object wins over the position in the orders. With neither, there is nowhere
  // to go and planning is refused.
  if (object* target = ai_get_squad_target_object(info_of(n))) {
    context.escort_object = target;
  } else {
    const orders* o = orders_of(n);
    if (!o) return false;
    context.destination = o->position;
  }
  context.radius = 20.0f;
  return true;
}

void ai_reinforcement_plan_found(npc* n, const ai_goal_context& context) {
  // The target's position is copied at adoption. If the target moves on afterwards, this
  // destination stays until a plan is adopted again.
  const vector3 at = context.escort_object ? context.escort_object->position : context.destination;
  float speed = -1.0f;
  if (squad_kind(n) == ORDERS_KIND_ATTACK) {
    speed = 20.0f;
    human* target = ai_npc_target(n);
    // With attack orders the speed is 20, or 20 above the forward speed of the target's vehicle,
    // so the reinforcements can close in: a target doing 15 gives 35. Other orders leave it at -1.
    if (object* v = target ? ai_vehicle_from_handle(target->vehicle_handle) : nullptr)
      speed = ai_vehicle_forward_speed(v) + 20.0f;
  }
  set_duty_destination(n, at, 10.0f, speed);
}

namespace {

// Both entering states count, but only for a passenger seat. Without a vehicle the seat index is
// -1, which the range test rejects before the seat kind is asked.
bool entering_passenger_seat(const human* h) {
  if (!h || (h->movement_state != ACTION_STATE_ENTERING_A && h->movement_state != ACTION_STATE_ENTERING_B))
    return false;
  object* v = ai_vehicle_from_handle(h->vehicle_handle);
  const int seat = v ? character_vehicle_services_get().vehicle_get_seat_index(v, h) : -1;
  return seat >= 0 && ai_vehicle_seat_kind(v, seat) == AI_SEAT_KIND_PASSENGER;
}

}  // namespace

// Applies as long as the squad is bound to a human; distance and vehicles only choose between the
// two priorities. The limits are squares: 1600 is 40 m, 1225 is 35 m and 70.56 is 8.4 m.
int ai_move_with_human_evaluate(npc* n, const ai_world_state&) {
  human* h = squad_target_human(n);
  if (!h) return NA;
  const float d = dist_sq(n, h);
  const float far_sq = n->team == TEAM_VURUREDO && h->subtype == OBJECT_SUBTYPE_PLAYER ? 1600.0f : 70.56f;
  object* v = ai_vehicle_from_handle(h->vehicle_handle);
  if (h->subtype == OBJECT_SUBTYPE_PLAYER) {
    // A player who drives, or is climbing in as a passenger, has to be joined at once, so distance
    // plays no part. Otherwise the longer 40 m leash holds for one team and 8.4 m for the rest.
    if (riding(h) || (v && entering_passenger_seat(h))) return AI_PRI_MOVE_WITH_HUMAN;
    return d > far_sq ? AI_PRI_MOVE_WITH_HUMAN : AI_PRI_MOVE_WITH_HUMAN_NEAR;
  }
  // For a human other than the player, being more than 35 m away lowers the priority. Inside that
  // range one at 10 m (100 squared) gets the full priority and one at 5 m (25 squared) the near
  // one, unless a vehicle is involved, when a usable seat decides.
  if (d > 1225.0f) return AI_PRI_MOVE_WITH_HUMAN_NEAR;
  if (v)
    return npc_can_use_vehicle_seat(vehicle_from_object(v), n, VEHICLE_ROLE_RIDE) ? AI_PRI_MOVE_WITH_HUMAN
                                                                                  : AI_PRI_MOVE_WITH_HUMAN_NEAR;
  return d > 70.56f ? AI_PRI_MOVE_WITH_HUMAN : AI_PRI_MOVE_WITH_HUMAN_NEAR;
}

bool ai_move_with_human_before_planning(ai_goal_context& context, npc* n) {
  human* h = squad_target_human(n);
  if (!h) return false;
  context.escort_object = h;
  context.radius = 20.0f;
  return true;
}

// Records whom to follow and not where, so the destination moves along with the human.
void ai_move_with_human_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  if (d && context.escort_object) d->follow = context.escort_object->handle;
}

int ai_wait_for_bodyguards_evaluate(npc* n, const ai_world_state&) {
  return flag(n, AI_NF_VIP) && bodyguard_wait_state(n) == 2 ? AI_PRI_WAIT_FOR_BODYGUARDS : NA;
}

// ---- salute ----

int ai_salute_evaluate(npc* n, const ai_world_state&) {
  const ai_duty_state* d = ai_duty_of(n);
  if (!d || !ai_npc_is_viz_side(n) || !ai_timer_elapsed(d->salute_timer)) return NA;
  if (n->status.turret != OBJECT_HANDLE_NONE || !leads_squad(n) || squad_kind(n) != ORDERS_KIND_DEFEND) return NA;
  const object* target = squad_target(n);
  if (!target ||
      !((target->type == 2 && target->subtype == OBJECT_SUBTYPE_BUILDING_PIECE) || target->type == BOUNDING_BOX_TYPE))
    return NA;
  return ai_at_guard_post(n->ai_info) ? AI_PRI_SALUTE : NA;
}

namespace {

// Carries the search through the plain function callback: who is looking goes in, and the leader
// found comes out.
struct salute_walk {
  const npc* self;
  npc* found = nullptr;
};

// A living leader of a patrolling squad within 20 m in front of the NPC (45 degrees each side).
void visit_patrol_leader(npc* other, void* user) {
  salute_walk& walk = *static_cast<salute_walk*>(user);
  // The first match ends the search in effect, since later visits return here. The result is
  // therefore the first in visiting order and not necessarily the nearest.
  if (walk.found || other == walk.self || other->is_dead() || !other->ai_info) return;
  if (!leads_squad(other) || squad_kind(other) != ORDERS_KIND_PATROL) return;
  const vector3 to = other->position - walk.self->position;
  const float d = vector3_length_squared(to);
  // The zero test has to come before the normalisation below, which has no direction to give for
  // two characters at the same position.
  if (d > AI_SALUTE_RANGE_SQUARED || d <= 0.0f) return;
  // With unit vectors the dot product is the cosine of the angle: 1 straight ahead, about 0.71 at
  // 45 degrees, 0 directly to the side, so larger means better faced.
  if (vector3_dot(walk.self->orientation.forward, vector3_normalized(to)) >= AI_SALUTE_FACING_DOT) walk.found = other;
}

}  // namespace

bool ai_salute_before_planning(ai_goal_context& context, npc* n) {
  salute_walk walk{n};
  npcs_for_each(visit_patrol_leader, &walk);
  if (!walk.found) return false;
  context.target = walk.found;
  context.look_state = 5;
  context.aim_mode = 1;
  return true;
}

// Writes into the other character's record as well: the saluted leader learns who saluted, gets a
// reaction reason and a reply delay of 2 to 3 seconds. The character's own timer is set whether or
// not the leader had an AI record, and until it has elapsed ai_salute_evaluate declines.
void ai_salute_plan_found(npc* n, const ai_goal_context& context) {
  npc* leader = ai_npc_of(context.target);
  if (leader && leader->ai_info) {
    ai_duty_state& saluted = leader->ai_info->duty;
    saluted.saluter = n->handle;
    leader->ai_info->reaction.reasons |= AI_REACTION_SALUTED;
    timestamp_set_random(saluted.salute_reply_timer, 2000, 3000);
  }
  ai_apply_goal_target(n, context);
  if (ai_duty_state* d = ai_duty_of(n)) timestamp_set(d->salute_timer, AI_SALUTE_AGAIN_MS);
}

// ---- corpses ----

namespace {

// A dead human without `hidden_corpse` that the NPC takes as a friend (attitude 3 or more).
bool examinable(const npc* n, const human* corpse) {
  if (!corpse || !const_cast<human*>(corpse)->is_dead()) return false;
  if (corpse->ai_marks.flags & HUMAN_AI_CORPSE_EXAMINED) return false;  // one examination per body
  const npc* as_npc = ai_npc_of(const_cast<human*>(corpse));
  if (as_npc && ai_npc_flag_get(as_npc, AI_NF_HIDDEN_CORPSE)) return false;
  return human_get_attitude(n, corpse) >= 3;
}

// The remembered corpse is tested again on each use, so one that has been examined or hidden
// meanwhile drops out without the record having to be cleared.
human* noticed_corpse(const npc* n) {
  const ai_duty_state* d = ai_duty_of(n);
  human* c = d ? human_from_handle(d->noticed_corpse) : nullptr;
  return examinable(n, c) ? c : nullptr;
}

// The nearest qualifying corpse among the "corpse" facts (a strictly nearer one replaces).
human* nearest_corpse_fact(const npc* n) {
  human* best = nullptr;
  float best_d = 0.0f;
  const ai_awareness* a = &n->ai_info->awareness;
  for (const ai_awareness_entry* e = ai_awareness_head(a, AI_AW_CORPSE); e; e = ai_awareness_next_entry(a, e)) {
    // A fact can outlive its body; an unresolved handle gives null, which the test on the next
    // line rejects.
    human* h = human_from_handle(e->handle);
    if (!examinable(n, h)) continue;
    const float d = dist_sq(n, h);
    if (!best || d < best_d) {
      best = h;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

// Curiosity gives way to danger: an alerted character does not apply. The distance limit is the
// square of 200 m to the nearest player, so bodies are not examined where no player is around.
int ai_examine_corpse_evaluate(npc* n, const ai_world_state&) {
  if (!n || !n->ai_info || ai_npc_alerted(&n->ai_info->awareness)) return NA;
  if (team_get_attitude(n->team, 1) < 3) return NA;
  if (player_nearest_distance_squared(n->position) > 40000.0f) return NA;
  return noticed_corpse(n) || nearest_corpse_fact(n) ? AI_PRI_EXAMINE_CORPSE : NA;
}

bool ai_examine_corpse_before_planning(ai_goal_context& context, npc* n) {
  if (!n || !n->ai_info) return false;
  // Same order as in the evaluation: the remembered body first, then the nearest known one. With
  // neither, the context target is set to null and planning is refused.
  human* corpse = noticed_corpse(n);
  if (!corpse) corpse = nearest_corpse_fact(n);
  context.target = corpse;
  return corpse != nullptr;
}

void ai_examine_corpse_plan_found(npc* n, const ai_goal_context& context) {
  ai_apply_goal_target(n, context);
  ai_duty_state* d = ai_duty_of(n);
  // Remembering the choice keeps the character on this body: the next evaluation and planning
  // check prefer it over another that has since become the nearest, for as long as it can still be
  // examined.
  if (d && context.target) d->noticed_corpse = context.target->handle;
}

// ---- stepping aside, trouble, honks ----

int ai_move_out_of_way_evaluate(npc* n, const ai_world_state&) {
  const ai_duty_state* d = ai_duty_of(n);
  if (!d) return NA;
  // Once the goal is running, a set timer is enough to keep it going and the asker is no longer
  // looked at; otherwise it would break off as soon as the character had stepped more than 2 m
  // away.
  if (current_goal_is(n, "move_out_of_way_goal"))
    return timestamp_valid(d->move_away_timer) ? AI_PRI_MOVE_OUT_OF_WAY : NA;
  if (!ai_timer_running(d->move_away_timer)) return NA;
  // A request without an asker applies at once. With one, the asker must be alive and either
  // within 2 m (4 squared) or flagged as blocking, so an old request from somebody who has walked
  // on is ignored.
  if (d->move_away_asker == OBJECT_HANDLE_NONE) return AI_PRI_MOVE_OUT_OF_WAY;
  human* asker = human_from_handle(d->move_away_asker);
  if (!asker || asker->is_dead()) return NA;
  const npc* asking_npc = ai_npc_of(asker);
  if (dist_sq(n, asker) <= 4.0f || (asking_npc && ai_npc_flag_get(asking_npc, AI_NF_BLOCKING)))
    return AI_PRI_MOVE_OUT_OF_WAY;
  return NA;
}

int ai_look_for_trouble_evaluate(npc* n, const ai_world_state&) {
  if (!n || n->team != TEAM_KORID) return NA;
  const mission_record* m = mission_current();
  return m && m->mode == MISSION_MODE_FMC ? AI_PRI_LOOK_FOR_TROUBLE : NA;
}

int ai_respond_to_honk_evaluate(npc* n, const ai_world_state&) {
  return flag(n, AI_NF_HONK_HEARD) ? AI_PRI_RESPOND_TO_HONK : NA;
}

// ---- installation ----

bool ai_duty_goals_install() {
  struct row {
    const char* class_name;
    ai_goal_hooks hooks;
  };
  // The three slots are evaluation, planning check and adoption, in that order; they are filled by
  // position, so swapping them would put a function in the wrong role where the types allow it. A
  // null slot means the goal brings no function for that step.
  const row rows[] = {
      {"idle_goal", {ai_idle_evaluate, nullptr, nullptr}},
      {"idle_despawn_goal", {ai_idle_despawn_evaluate, nullptr, ai_idle_despawn_plan_found}},
      {"despawn_goal", {ai_despawn_evaluate, nullptr, nullptr}},
      {"wait_goal", {ai_wait_evaluate, nullptr, nullptr}},
      {"guard_object_goal", {ai_guard_object_evaluate, ai_guard_object_before_planning, nullptr}},
      {"roadblock_goal", {ai_roadblock_evaluate, ai_roadblock_before_planning, nullptr}},
      {"use_action_node_goal",
       {ai_use_action_node_evaluate, ai_use_action_node_before_planning, ai_use_action_node_plan_found}},
      {"move_with_human_goal",
       {ai_move_with_human_evaluate, ai_move_with_human_before_planning, ai_move_with_human_plan_found}},
      {"return_to_orders_pos_goal", {ai_return_to_orders_pos_evaluate, nullptr, nullptr}},
      {"patrol_path_goal", {ai_patrol_path_evaluate, ai_patrol_path_before_planning, ai_patrol_path_plan_found}},
      {"follow_leader_goal", {ai_follow_leader_evaluate, nullptr, nullptr}},
      {"wait_for_squad_goal", {ai_wait_for_squad_evaluate, nullptr, nullptr}},
      {"reinforcement_goal",
       {ai_reinforcement_evaluate, ai_reinforcement_before_planning, ai_reinforcement_plan_found}},
      {"respond_to_honk", {ai_respond_to_honk_evaluate, nullptr, nullptr}},
      {"tied_up_goal", {ai_tied_up_evaluate, nullptr, nullptr}},
      {"wait_for_bodyguards_goal", {ai_wait_for_bodyguards_evaluate, nullptr, nullptr}},
      {"examine_corpse_goal",
       {ai_examine_corpse_evaluate, ai_examine_corpse_before_planning, ai_examine_corpse_plan_found}},
      {"move_out_of_way_goal", {ai_move_out_of_way_evaluate, nullptr, nullptr}},
      {"salute_goal", {ai_salute_evaluate, ai_salute_before_planning, ai_salute_plan_found}},
      {"look_for_trouble_goal", {ai_look_for_trouble_evaluate, nullptr, nullptr}},
      {"move_to_location_goal", {ai_move_to_location_evaluate, nullptr, nullptr}},
      {"fodder_goal", {ai_fodder_evaluate, nullptr, nullptr}},
      {"recover_from_stuck_goal", {ai_recover_from_stuck_evaluate, nullptr, nullptr}},
      {"ambient_viz_goal", {ai_ambient_viz_evaluate, ai_ambient_viz_before_planning, ai_ambient_viz_plan_found}},
      {"custom_orders_goal", {ai_custom_orders_evaluate, nullptr, nullptr}},
      {"custom_civ_action_goal", {ai_custom_civ_action_evaluate, nullptr, nullptr}},
  };
  bool all = true;
  // The call stands to the left of the conjunction so that it is made for every row. The other way
  // round, the first failure would short-circuit the rest and leave those goals without their
  // functions; this way a failure only turns the final result false.
  for (const row& r : rows) all = ai_goal_hooks_set(ai_goal_row_find(r.class_name), r.hooks) && all;
  return all;
}

/*
 * Picks cover nodes for NPCs that defend or support, and runs the planner steps that walk to those
 * nodes, hold them and fight from them. While planning, the raid and guard look steps turn nearby
 * nodes into scored entries, sort them and take the best one, whereas combat support cover runs
 * the cover search. The choice is recorded in the step with a pose and step mode, and
 * on_plan_adopted passes that record to cover_claim_adopt. The walking step reads its node from
 * the NPC's status, so the claim has to be in place before it updates. A cost of -1 rules a step
 * out.
 */
#include "ai/combat/defensive_actions.h"

#include <cmath>

#include "ai/behaviour_hooks.h"
#include "ai/combat/attack_action.h"
#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_target.h"
#include "ai/combat/cover_choice.h"
#include "ai/combat/cover_claim.h"
#include "ai/combat/cover_search.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/aim_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "app/gameflow.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_path_state.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/cover_node.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"

namespace {

// Gaits as ai_move_to and action_sub_state take them; defensive_cover_gait returns one of these
// two.
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int STANCE_STANDING = 0;
constexpr int HUMAN_STATE_COVER = 12;
constexpr int MOVE_MODE_PATH = 2;
// The range of action_sub_state values, both ends included, that counts as shooting while
// movement_state is the cover state. The same field holds a gait while the NPC follows a path, so
// test the movement state first.
constexpr int COVER_SHOOTING_FIRST = 20;
constexpr int COVER_SHOOTING_LAST = 23;
constexpr float DESTINATION_NEAR = 0.25f;
constexpr float DESTINATION_HEIGHT = 1.0f;
constexpr const char* RAID_START_LINE = "act_rd_00A_min_def_start";

ai_awareness* awareness_of(npc* n) { return n && n->ai_info ? &n->ai_info->awareness : nullptr; }

// Null when the NPC has no AI info, when there is no target or when no entry of that kind exists.
// Callers rely on this and pass human_get_target results without checking them.
ai_awareness_entry* entry_of(npc* n, const human* target, int kind) {
  ai_awareness* a = awareness_of(n);
  return a && target ? ai_awareness_find_entry(a, target->handle, kind) : nullptr;
}

// Turns a dead target into null, so callers need only one test for both "no target" and "target
// dead".
human* living(human* h) { return h && !h->is_dead() ? h : nullptr; }

void keep_combat_active(npc* n) { human_refresh_alert_timer(n, 0, true); }

bool riot_shield(const npc* n) { return cover_holds_riot_shield(n); }

bool needs_scoping(npc* n) { return npc_firearm_can_scope(n); }

// The node is out of its block time (a node out of use for good has no time set).
bool node_free(const cover_node* node) { return ai_timer_elapsed(node->available_from); }

bool has_fire_position(const cover_node* node) { return (node->firing_flags & COVER_FIRE_ANY) != 0; }
bool standing(const cover_node* node) { return (node->firing_flags & COVER_FIRE_STANDING) != 0; }

// True only for a node whose direct parent is a building mover; a node attached deeper below a
// building counts as outdoors in the guard score.
bool inside_building(const cover_node* node) {
  const object* parent = object_from_handle(node->parent_handle);
  return parent && parent->type == OBJECT_TYPE_MOVER && parent->subtype == OBJECT_SUBTYPE_BUILDING_MOVER;
}

// Free, with no other user, "standing" when a scoping position is needed.
bool node_may_serve(const cover_node* node, npc* n, bool scoping) {
  if (!node || !node_free(node)) return false;
  // The NPC's own handle is passed so that its own hold on the node does not count as another
  // user; otherwise it could not keep the node it already has.
  if (cover_node_find_other_user(node, n->handle) != OBJECT_HANDLE_NONE) return false;
  return !scoping || standing(node);
}

// The squad's orders keep the NPC out of the point (only an NPC whose squad is bound to an object).
bool outside_squad_area(const npc* n, const vector3& point) {
  return ai_get_squad_target_object(n->ai_info) && ai_position_clear_of_squad_target(n->ai_info, point, 0.0f);
}

// Null when the NPC holds no node. Being held does not mean the NPC has arrived, so callers
// compare positions separately.
cover_node* current_node(const npc* n) { return cover_node_from_handle(n->status.cover_node); }

// Used when the plan must first bring the NPC to a node. WS_AT_COVER is what the "def. go to
// cover" action supplies, so adding it lets the planner put that walk before the step.
void add_cover_bits(ai_world_state& needed) {
  ai_world_state_set(needed, WS_STEPPED_OUT_OF_COVER);
  ai_world_state_set(needed, WS_IN_COVER);
  ai_world_state_set(needed, WS_AT_COVER);
}

// The first usable entry in score order (`fallback`: the first entry when none is usable).
const scored_cover_entry* choose_entry(scored_cover_entry* entries, int count, bool fallback) {
  // Sorting first means the arc and line of fire tests run from the best score upward and stop at
  // the first node that passes. The caller's array is reordered.
  scored_cover_sort(entries, count);
  for (int i = 0; i < count; ++i)
    if (guard_cover_entry_usable(entries[i])) return &entries[i];
  // With `fallback` the best score is returned although it failed the usable test. The raid step
  // accepts that, while the guard step prefers no node at all.
  return fallback && count > 0 ? &entries[0] : nullptr;
}

// The step records the node with its pose and step mode toward the point; the cost when the pose
// exists, else -1.
int record_node(ai_step_context& step, const cover_node* node, const vector3& point, int32_t cost) {
  // A negative pose means the node offers none toward the point. The step mode is then left at -1
  // without being computed, and the -1 returned makes the planner drop the step.
  const int pose = cover_pose_toward_point(point, node);
  cover_claim_record(step, node, pose, pose >= 0 ? cover_step_mode_for(node, pose, point) : -1);
  return pose >= 0 ? cost : -1;
}

// Reads the AI info without a check, as focus does below; callers must have tested n->ai_info
// first.
int alert_state(npc* n) { return n->ai_info->awareness.look.look_state; }

// The target the alert is about becomes current in a look state.
void focus(npc* n, int kind, int32_t look) {
  ai_awareness* a = awareness_of(n);
  ai_awareness_set_target(a, a->look.target_handle, kind, look, -1, -1);
}

// True when the alert's target still has an entry saying it exists or where it is. Callers check
// this before moving the look to the target's location, so the NPC does not turn to a target it
// knows nothing about.
bool alert_target_known(npc* n) {
  ai_awareness* a = awareness_of(n);
  const object_handle h = a->look.target_handle;
  return h != OBJECT_HANDLE_NONE &&
         (ai_awareness_find_entry(a, h, AI_AW_ENEMY_EXISTS) || ai_awareness_find_entry(a, h, AI_AW_ENEMY_LOCATION));
}

bool is_raid_defender(const npc* n) { return activity_services_get().raid_npc_is_defender(n); }

int raid_start_line() {
  // Looked up on the first call and kept for the rest of the run, so the voice lines must be
  // available by then. A negative id is kept too, and enter then plays nothing.
  static const int id = audio_services_get().voice_line_find(RAID_START_LINE);
  return id;
}

bool squad_area_filter(const cover_node* node, void* argument) {
  return !outside_squad_area(static_cast<npc*>(argument), node->position);
}

// The candidate nodes of a defended object: a building's own nodes, else those attached below it,
// else the nodes within 10 m of the NPC inside the squad's area.
int defended_object_candidates(object* defended, npc* n, cover_node** out) {
  int count = 0;
  // The walk stops quietly when the array is full; the first COVER_CANDIDATES_MAX nodes are
  // enough, so the result is not tested. One attached node is already enough to skip the radius
  // query below.
  object_collect_child_cover_nodes(defended, out, COVER_CANDIDATES_MAX, &count, nullptr, nullptr);
  if (count > 0) return count;
  object_handle near[COVER_CANDIDATES_MAX];
  const int found = ai_collect_cover_nodes_near(n->position, GUARD_CANDIDATE_RADIUS, near, COVER_CANDIDATES_MAX);
  for (int i = 0; i < found; ++i) {
    cover_node* c = cover_node_from_handle(near[i]);
    if (c && squad_area_filter(c, n)) out[count++] = c;
  }
  return count;
}

// The straight distance over the path's waypoints still ahead.
float remaining_path_length(const npc* n) {
  // Adds the leg from the NPC to its next waypoint, then each leg after it. From (0,0,0) with
  // points (3,0,0) and (3,0,4) ahead, the result is 3 + 4 = 7. With no waypoints left it is 0.
  float total = 0.0f;
  vector3 at = n->position;
  for (int i = n->path.first; i < n->path.count && i < HUMAN_PATH_MAX; ++i) {
    total += vector3_distance(at, n->path.points[i].position);
    at = n->path.points[i].position;
  }
  return total;
}

// Empty means no round is ready to fire. A rifle with 0 in the magazine and 30 in reserve is
// empty, but a thrown weapon with 0 and 2 is not, nor is one with unlimited ammo. The caller must
// have checked winfo.
bool weapon_empty(const weapon* w) {
  return w->magazine_rounds <= 0 && !(w->winfo->ammo_type == AMMO_THROWN && w->reserve_rounds > 0) &&
         !weapon_has_unlimited_ammo(w);
}

}  // namespace

// ---- scoring and choosing ----

float guard_cover_score(const cover_node* node, npc* n, bool scoping) {
  // Lower is better. For dx 3, dz 4 the horizontal distance is 5. A node 2 m higher scores 5 + 2 =
  // 7 normally but 5 - 2 = 3 when scoping; a node 2 m lower scores 7 either way. So a scoping NPC
  // is drawn to high ground, and the penalties below are added on top.
  const float dx = node->position.x - n->position.x, dz = node->position.z - n->position.z;
  const float h = std::sqrt(dx * dx + dz * dz);
  const float dy = node->position.y - n->position.y;
  float score = scoping ? h - dy : h + std::fabs(dy);
  // Only an NPC allied with the local player's team pays this penalty, which steers it away from
  // routes that cross the player's aim.
  player* local = local_player_get();
  if (local && human_team_attitude_is_allied(n, local->team) && segment_crosses_player_aim(node->position, n))
    score += GUARD_SCORE_PLAYER_AIM;
  if (!inside_building(node)) score += GUARD_SCORE_OUTDOORS;
  if (!standing(node)) score += GUARD_SCORE_NOT_STANDING;
  return score;
}

// Writes `out` only on success. Callers pass the next unused slot and advance their count on true,
// so a rejected node leaves nothing behind.
bool guard_cover_entry_make(scored_cover_entry* out, const cover_node* node, npc* n, const vector3& look_point,
                            bool scoping) {
  if (!out || !n || !node_may_serve(node, n, scoping)) return false;
  // The vector keeps its full length because guard_cover_entry_usable derives its test distance
  // from it. The facing test needs only the sign of the dot product: a point exactly to the side
  // gives 0 and is refused.
  const vector3 to_point = look_point - node->position;
  if (vector3_dot(node->orientation.forward, to_point) <= 0.0f) return false;
  *out = {node->handle, guard_cover_score(node, n, scoping), to_point};
  return true;
}

// Differs from the guard entry in three ways: the facing limit is a cosine, so the direction has
// to be normalized; the score is the squared distance to the threat, so the node closest to the
// threat wins; and the stored vector is a unit vector.
bool raid_cover_entry_make(scored_cover_entry* out, const cover_node* node, npc* n, const vector3& threat,
                           bool scoping) {
  if (!out || !n || !node_may_serve(node, n, scoping)) return false;
  const vector3 unit = vector3_normalized_safe(threat - node->position);
  if (vector3_dot(node->orientation.forward, unit) <= RAID_FACING_COS) return false;
  *out = {node->handle, vector3_distance_squared(node->position, threat), unit};
  return true;
}

// Holds the costlier geometric tests, kept apart from entry making so that they run only on
// entries tried in score order.
bool guard_cover_entry_usable(const scored_cover_entry& entry) {
  const cover_node* node = cover_node_from_handle(entry.node);
  if (!node || !node_free(node) || !has_fire_position(node)) return false;
  const float length = vector3_length(entry.to_point);
  // A look point lying on the node gives no direction, and the division below would be by zero.
  if (length <= 0.0f) return false;
  const vector3 unit = entry.to_point * (1.0f / length);
  // The test point lies halfway to the look point, but no further than GUARD_TEST_REACH. A look
  // point 1 m away is tested at 0.5 m. Raid entries store a unit vector, so theirs is tested at
  // 0.5 m at most, however far the threat is.
  const vector3 test_point = node->position + unit * std::fmin(0.5f * length, GUARD_TEST_REACH);
  // The arcs are tested with the height removed, so a target above or below does not fail them;
  // the line of fire test still uses the point with its height.
  const vector3 flat = vector3_normalized_xz_safe(test_point - node->position);
  if (!cover_node_in_defensive_arc(flat, node) || !cover_node_in_offensive_arc(flat, node)) return false;
  return cover_node_has_line_of_fire(node, test_point);
}

// Runs both stages on a single node, for judging the one the NPC already holds. The score inside
// the entry plays no part, since there is nothing to rank it against.
bool guard_cover_check(const cover_node* node, npc* n, bool scoping, const vector3& look_point) {
  scored_cover_entry entry;
  return guard_cover_entry_make(&entry, node, n, look_point, scoping) && guard_cover_entry_usable(entry);
}

bool raid_cover_filter(const cover_node* node, const raid_cover_record& raid) {
  if (!node || !raid.n) return false;
  // The node must be closer to the raid object than the threat is, which keeps defenders between
  // the two. With the threat 10 m from the object the limit is 100: a node at 8 m (64) passes, one
  // at 10 m (100) does not.
  if (vector3_distance_squared(node->position, raid.raid_object) >=
      vector3_distance_squared(raid.threat, raid.raid_object))
    return false;
  // A cheap front or back test; raid_cover_entry_make applies the stricter cosine limit
  // afterwards.
  if (vector3_dot(node->orientation.forward, raid.threat - node->position) <= 0.0f) return false;
  if (vector3_is_zero(node->position)) return false;
  return !outside_squad_area(raid.n, node->position);
}

// The "or equal" matters: with a strict comparison the sort would move an entry past others of the
// same score and reverse their order.
bool scored_cover_less_equal(const scored_cover_entry& a, const scored_cover_entry& b) { return a.score <= b.score; }

void scored_cover_sort(scored_cover_entry* entries, int count) {
  // An insertion sort: at most 100 entries, and an entry passes only strictly higher scores, so
  // equal scores keep the candidates' order.
  for (int i = 1; i < count; ++i) {
    const scored_cover_entry e = entries[i];
    // Higher scores shift up one slot until e fits. For 3, 1, 2: the 1 passes the 3, giving 1, 3,
    // 2; then the 2 passes the 3 but stops at the 1, giving 1, 2, 3.
    int at = i;
    while (at > 0 && !scored_cover_less_equal(entries[at - 1], e)) {
      entries[at] = entries[at - 1];
      --at;
    }
    entries[at] = e;
  }
}

// Walks the whole tree below `obj`, depth first, and appends from *count on, so the caller must
// set the count beforehand. False means that another matching node was found with the array full:
// three matches with a capacity of 2 give false and a count of 2, while exactly two give true.
bool object_collect_child_cover_nodes(object* obj, cover_node** out, int capacity, int* count, cover_node_filter filter,
                                      void* argument) {
  if (!obj || !out || !count) return true;
  for (object* child = obj->first_child; child; child = object_next_child(obj, child)) {
    if (cover_node* c = cover_node_from_object(child); c && (!filter || filter(c, argument))) {
      if (*count >= capacity) return false;
      out[(*count)++] = c;
    }
    // Children are visited even when the child itself is no cover node or the filter refused it. A
    // false result is passed straight up so that the whole walk ends.
    if (!object_collect_child_cover_nodes(child, out, capacity, count, filter, argument)) return false;
  }
  return true;
}

// ---- engaging ----

void guard_engage_step(combat_target_info& info) {
  // Two ways to engage: a target in first contact or within penetration range is aimed at and
  // fired on directly; otherwise the NPC aims at, and may fire on, the place it believes the
  // target to be.
  npc* n = ai_npc_of(info.owner);
  if (!n || !n->ai_info || !info.target) return;
  keep_combat_active(n);
  ai_awareness* a = awareness_of(n);
  // Restraint holds back only the shots. The look changes below still happen, so the NPC tracks
  // the target while it may not fire.
  const bool restrained = !ai_may_engage_target(info.target, a);
  if (info.target_in_penetration_range || entry_of(n, info.target, AI_AW_FIRST_CONTACT)) {
    // The look is changed only when it differs, so the target is not set anew on every update.
    if (alert_state(n) != AI_LOOK_OBJECT_AIMING) focus(n, AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT_AIMING);
    if (!restrained) combat_try_fire(info, true);
    return;
  }
  if (alert_state(n) != AI_LOOK_FACT_AIMING && alert_target_known(n))
    focus(n, AI_AW_ENEMY_LOCATION, AI_LOOK_FACT_AIMING);
  // Read after focus, because focus may just have changed which entry is current.
  const ai_awareness_entry* known = ai_awareness_current_entry(a);
  if (known && !restrained && human_has_ranged_weapon(n)) combat_try_fire_at_point(n, known->position);
}

// Walks only for a short, nearly level move by an NPC that is not a raid defender, has not been
// shot at by its target and is not in the AI_LOOK_FACT state. With no node it returns the run
// gait.
int defensive_cover_gait(const combat_target_info& info) {
  npc* n = ai_npc_of(info.owner);
  const cover_node* node = n ? current_node(n) : nullptr;
  if (!node || is_raid_defender(n) || alert_state(n) == AI_LOOK_FACT) return GAIT_RUN;
  if (info.target && entry_of(n, info.target, AI_AW_SHOT_AT)) return GAIT_RUN;
  if (std::fabs(node->position.y - n->position.y) > DEFENSIVE_WALK_HEIGHT) return GAIT_RUN;
  float distance = vector3_distance(node->position, n->position);
  // The larger of the two distances counts. A node 3 m away through a wall with 9 m of path left
  // is judged as 9; without a path only the straight distance is known.
  if (n->move_mode == MOVE_MODE_PATH) distance = std::fmax(distance, remaining_path_length(n));
  return distance <= DEFENSIVE_WALK_DISTANCE ? GAIT_WALK : GAIT_RUN;
}

// One update of engaging while on the way to cover, shared by enter and update of the walking
// action. False means the NPC has lost its reason to go: no usable target, unless it is a raid
// defender, or no usable cover information. `out` may be null when the caller does not need the
// info.
bool defensive_cover_engage(npc* n, combat_target_info* out) {
  if (!n || !n->ai_info) return false;
  combat_target_info local;
  combat_target_info& info = out ? *out : local;
  combat_target_info_init(n, &info);
  const bool defender = is_raid_defender(n);
  // A raid defender skips the target update and goes on without one, which is why info.target is
  // tested again below.
  if (!defender && !combat_target_info_update(&info, true)) return false;
  if (!combat_target_info_update_cover(&info)) return false;
  keep_combat_active(n);
  ai_combat_state& combat = n->ai_info->combat;
  // The look and gait are reconsidered once per DEFENSIVE_ALERT_PERIOD_MS and not on each update,
  // which keeps the NPC from switching back and forth quickly. Firing, further down, is not held
  // to this period.
  if (!ai_timer_running(combat.action_time)) {
    timestamp_set(combat.action_time, DEFENSIVE_ALERT_PERIOD_MS);
    if (info.target && entry_of(n, info.target, AI_AW_FIRST_CONTACT)) {
      if (alert_state(n) != AI_LOOK_OBJECT_AIMING) focus(n, AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT_AIMING);
    } else if (alert_state(n) != AI_LOOK_FACT && alert_target_known(n)) {
      focus(n, AI_AW_ENEMY_LOCATION, AI_LOOK_FACT);
    }
    // Changes the gait of a move already under way. The walking action does not ask for the move
    // again while the destination stays the same, so this is where an NPC that gets shot at starts
    // to run.
    if (n->move_mode == MOVE_MODE_PATH) n->action_sub_state = defensive_cover_gait(info);
  }
  if (!defender && alert_state(n) == AI_LOOK_OBJECT_AIMING && ai_may_engage_target(info.target, awareness_of(n)))
    combat_try_fire(info, true);
  return true;
}

// ---- prepare for raid ----

prepare_raid_action::prepare_raid_action()
    : ai_action("prepare for raid",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STEPPED_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_DEFENSIVE_COMBAT_DONE})) {
  // Tells the planner that the action has an entry step. The guard look action has no enter method
  // and leaves the flag unset.
  flags |= AI_ACTION_HAS_ENTER;
}

// Offered only to raid defenders without a riot shield during a raid, outside multiplayer. The
// threat is the goal's destination and not a seen enemy, so a defender can take its place before
// contact.
int prepare_raid_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                                   const ai_plan_node*) {
  if (!n || !n->ai_info || game_is_multiplayer()) return -1;
  if (!activity_services_get().activity_is_current(ACTIVITY_RAID_OFFENSIVE) &&
      !activity_services_get().activity_is_current(ACTIVITY_RAID_DEFENSIVE))
    return -1;
  if (riot_shield(n) || !activity_services_get().raid_npc_is_defender(n)) return -1;
  if (!goal.target && !goal.escort_object) return -1;
  const vector3 threat = goal.destination;
  // A node already held is kept without comparing it with others, so replanning does not send
  // defenders from node to node. Cover bits are added only if the NPC still has to walk there.
  if (cover_node* node = current_node(n)) {
    if (vector3_distance_squared(node->position, n->position) > DEFENSIVE_KEEP_NODE_SQUARED) add_cover_bits(needed);
    return record_node(step, node, threat, PREPARE_RAID_COST);
  }
  add_cover_bits(needed);
  raid_cover_record raid{n, threat, {}};
  // The filter measures distances from this position, so without it no candidate can be judged.
  if (!activity_services_get().raid_get_object_position(&raid.raid_object)) return -1;
  object_handle near[RAID_CANDIDATES_MAX];
  const int found = ai_collect_cover_nodes_near(threat, RAID_CANDIDATE_RADIUS, near, RAID_CANDIDATES_MAX);
  scored_cover_entry entries[SCORED_COVER_MAX];
  int count = 0;
  const bool scoping = needs_scoping(n);
  for (int i = 0; i < found && count < SCORED_COVER_MAX; ++i) {
    const cover_node* c = cover_node_from_handle(near[i]);
    // The count advances only when both tests pass, so a refused node's slot is used again, and
    // the loop condition keeps entries[count] inside the array.
    if (c && raid_cover_filter(c, raid) && raid_cover_entry_make(&entries[count], c, n, threat, scoping)) ++count;
  }
  const scored_cover_entry* chosen = choose_entry(entries, count, true);
  if (!chosen) return -1;
  return record_node(step, cover_node_from_handle(chosen->node), threat, PREPARE_RAID_COST);
}

void prepare_raid_action::on_plan_adopted(npc* n, const ai_step_context& step) { cover_claim_adopt(n, step); }

// Plays the start line for an NPC that has a voice persona. A missing line or persona does not
// hold up the step, which goes on either way.
int prepare_raid_action::enter(npc* n, const ai_action*) {
  const int line = raid_start_line();
  if (n && line >= 0 && n->voice.persona)
    human_play_voice_action(n, line, nullptr, nullptr, 3, false, false, false, false);
  return AI_STATUS_DONE;
}

int prepare_raid_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  keep_combat_active(n);
  weapon* w = weapon_from_object(human_get_weapon(n));
  if (!w || !w->winfo) return AI_STATUS_FAILED;
  if (weapon_empty(w)) {
    // WS_WEAPON_HAS_AMMO is among this action's conditions, so once the weapon is empty a new plan
    // has to deal with that. The step keeps running until the planner replaces it.
    ai_planner_request_replan(&n->ai_info->planner);
    return AI_STATUS_RUNNING;
  }
  combat_target_info info;
  combat_target_info_init(n, &info);
  // Having no target is not a failure here: the defender waits at its node and fires once one
  // appears.
  if (combat_target_info_update(&info, true)) combat_try_fire(info, false);
  return AI_STATUS_RUNNING;
}

// ---- guard look from cover ----

defensive_combat_cover_action::defensive_combat_cover_action()
    : ai_action("guard look from cover",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STEPPED_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_DEFENSIVE_COMBAT_DONE})) {}

int defensive_combat_cover_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                             const ai_goal_context& goal, const ai_plan_node*) {
  if (!n || !n->ai_info || riot_shield(n)) return -1;
  object* defended = goal.escort_object ? goal.escort_object : goal.target;
  human* target = human_get_target(n);
  // The look point comes from the last contact entry and not from the target's real position, so
  // the guard faces where it last noticed the enemy. Without such an entry the step is not
  // offered.
  const ai_awareness_entry* seen = entry_of(n, target, AI_AW_LAST_CONTACT);
  if (!defended || !seen) return -1;
  const vector3 look = seen->position + vector3{0.0f, GUARD_LOOK_RAISE, 0.0f};
  const bool scoping = needs_scoping(n);
  cover_node* own = current_node(n);
  // The held node gets the full check first. If it passes, the NPC stays and no cover bits are
  // added.
  if (own && guard_cover_check(own, n, scoping, look)) return record_node(step, own, look, GUARD_LOOK_COST);
  add_cover_bits(needed);
  cover_node* candidates[COVER_CANDIDATES_MAX];
  const int found = defended_object_candidates(defended, n, candidates);
  scored_cover_entry entries[SCORED_COVER_MAX];
  int count = 0;
  // The held node is left out because it has just failed the same tests.
  for (int i = 0; i < found && count < SCORED_COVER_MAX; ++i)
    if (candidates[i] != own && guard_cover_entry_make(&entries[count], candidates[i], n, look, scoping)) ++count;
  const scored_cover_entry* chosen = choose_entry(entries, count, false);
  if (!chosen) return -1;
  return record_node(step, cover_node_from_handle(chosen->node), look, GUARD_LOOK_COST);
}

void defensive_combat_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) { cover_claim_adopt(n, step); }

int defensive_combat_cover_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  combat_target_info info;
  combat_target_info_init(n, &info);
  if (!combat_target_info_update(&info, true)) return AI_STATUS_FAILED;
  keep_combat_active(n);
  guard_engage_step(info);
  return AI_STATUS_RUNNING;
}

// ---- guard hide in cover ----

defensive_combat_hide_action::defensive_combat_hide_action()
    : ai_action("guard hide in cover",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_BEHIND_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_DEFENSIVE_COMBAT_DONE})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Hiding is for an NPC already in the cover state whose living target is out of its weapon's
// reach, so it could not hit anything from there.
int defensive_combat_hide_action::base_cost(npc* n, const ai_goal_context&) {
  cover_node* node = n && n->ai_info ? current_node(n) : nullptr;
  if (!node || n->movement_state != HUMAN_STATE_COVER) return -1;
  human* target = living(human_get_target(n));
  const ai_awareness_entry* location = entry_of(n, target, AI_AW_ENEMY_LOCATION);
  if (!location) return -1;
  const weapon* w = weapon_from_object(human_get_weapon(n));
  if (!w || !w->winfo || !weapon_info_ammo_is_attack_type(w->winfo)) return -1;
  const float range = w->winfo->range;
  // Compared as squares: with a range of 50 the limit is 2500, so a target at 60 m (3600) allows
  // hiding, and one at exactly 50 m does not.
  if (!(vector3_distance_squared(n->position, target->position) > range * range)) return -1;
  const vector3 look = location->position + vector3{0.0f, GUARD_LOOK_RAISE, 0.0f};
  return guard_cover_check(node, n, needs_scoping(n), look) ? GUARD_HIDE_COST : -1;
}

int defensive_combat_hide_action::enter(npc* n, const ai_action*) {
  human* target = n && n->ai_info ? living(human_get_target(n)) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  ai_awareness_set_target(awareness_of(n), target->handle, AI_AW_ENEMY_LOCATION, AI_LOOK_NOTHING, -1, -1);
  return AI_STATUS_RUNNING;  // the step holds in its entry for as long as the plan lasts
}

int defensive_combat_hide_action::update(npc*) { return AI_STATUS_RUNNING; }

// ---- combat support ----

combat_support_action::combat_support_action()
    : ai_action("combat support",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_COMBAT_SUPPORTED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int combat_support_action::base_cost(npc* n, const ai_goal_context&) {
  return n && human_get_target(n) && npc_get_firearm(n) ? COMBAT_SUPPORT_COST : -1;
}

// Re-entry from the same action leaves the crouch request and movement alone, so a plan renewed
// with this step does not interrupt the NPC's motion.
int combat_support_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  ai_awareness_set_target(awareness_of(n), target->handle, AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT_AIMING, -1, -1);
  if (previous != this) {
    human_set_crouch_request(n, false);
    attack_reset_movement(n);
  }
  return AI_STATUS_DONE;
}

int combat_support_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  combat_target_info info;
  combat_target_info_init(n, &info);
  if (!combat_target_info_update(&info, true)) return AI_STATUS_FAILED;
  keep_combat_active(n);
  // The step lasts only while the NPC may not yet engage. Until then it moves with the fight but
  // does not fire; finishing hands over to whatever is planned next.
  if (ai_may_engage_target(info.target, awareness_of(n))) return AI_STATUS_DONE;
  attack_update_movement(info, false);
  return AI_STATUS_RUNNING;
}

// ---- combat support cover ----

combat_support_cover_action::combat_support_cover_action()
    : ai_action(
          "combat support cover",
          ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_STEPPED_OUT_OF_COVER,
                             WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
          ai_world_state_of({WS_COMBAT_SUPPORTED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Keeps the present node if it protects against the target's aim point; otherwise it asks the
// cover search for another one. A refused or empty search rules the step out.
int combat_support_cover_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                           const ai_goal_context&, const ai_plan_node*) {
  human* target = n && n->ai_info ? living(human_get_target(n)) : nullptr;
  if (!target || !npc_get_firearm(n) || n->vehicle_handle != OBJECT_HANDLE_NONE || riot_shield(n)) return -1;
  const ai_awareness_entry* location = entry_of(n, target, AI_AW_ENEMY_LOCATION);
  vector3 aim;
  if (!location || !ai_aim_point(awareness_of(n), &aim, target, nullptr, nullptr, true)) return -1;
  cover_node* node = current_node(n);
  if (!node || !cover_node_protects(node, n->handle, aim, false)) {
    ai_cover_search_request request;
    // Nodes that protect only partly are accepted, and the present node is excluded because it has
    // just failed the protection test.
    ai_cover_search_request_init(&request, n, aim, true, node, false, ai_tweaks_get().ai_cover_dist_combat_support);
    node = ai_cover_search_run(&request);
    if (!node) return -1;
    add_cover_bits(needed);
  }
  const vector3& known = location->position;
  const int pose = cover_pose_toward_point(known, node);
  if (pose < 0) {
    // Blocking the node for a while keeps the next planning pass from choosing it again and
    // failing in the same way.
    cover_node_block_for(node, COVER_BLOCK_UNSUITED_MS, COVER_BLOCK_NO_POSE);
    return -1;
  }
  int mode = -1;
  if (!has_fire_position(node)) {
    // A node without any firing position cannot be stepped out of. Dropping this condition lets
    // the NPC still use it as shelter, with the mode left at -1.
    ai_world_state_clear_bit(needed, WS_STEPPED_OUT_OF_COVER);
  } else if ((mode = cover_step_mode_for(node, pose, known)) < 0) {
    cover_node_block_for(node, COVER_BLOCK_UNSUITED_MS, COVER_BLOCK_NO_STEP);
    return -1;
  }
  cover_claim_record(step, node, pose, mode);
  return COMBAT_SUPPORT_COVER_COST;
}

void combat_support_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) { cover_claim_adopt(n, step); }

int combat_support_cover_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? living(human_get_target(n)) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  if (previous != this) {
    // An NPC that is in the middle of shooting from cover keeps looking at the target; one that is
    // not gets no look, so entering the step does not draw it out.
    const bool shooting = n->movement_state == HUMAN_STATE_COVER && n->action_sub_state >= COVER_SHOOTING_FIRST &&
                          n->action_sub_state <= COVER_SHOOTING_LAST;
    ai_awareness_set_target(awareness_of(n), target->handle, AI_AW_FIRST_CONTACT,
                            shooting ? AI_LOOK_OBJECT : AI_LOOK_NOTHING, -1, -1);
  }
  return AI_STATUS_DONE;
}

int combat_support_cover_action::update(npc* n) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  keep_combat_active(n);
  return ai_may_engage_target(target, awareness_of(n)) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// ---- def. go to cover ----

defensive_combat_go_to_cover_action::defensive_combat_go_to_cover_action()
    : ai_action("def. go to cover",
                ai_world_state_of({WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                   WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_AT_COVER})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// The order of the tests matters: a civilian target makes the walk free before the goal is looked
// at. Otherwise the walk serves only goals that want WS_DEFENSIVE_COMBAT_DONE, and not an NPC that
// has a covering fire partner.
int defensive_combat_go_to_cover_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!n || !n->ai_info || n->team == TEAM_VURUREDO) return -1;
  const human* target = human_get_target(n);
  if (target && target->team == TEAM_CIVILIAN) return 0;
  if (!goal.goal || !ai_world_state_has(goal.goal->desired, WS_DEFENSIVE_COMBAT_DONE)) return -1;
  if (ai_covering_fire_partner(n->ai_info)) return -1;
  return DEFENSIVE_GO_TO_COVER_COST;
}

int defensive_combat_go_to_cover_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  // Ends the alert period of an earlier step, so that the engage call below sets look and gait at
  // once. Re-entry from the same action leaves the timer running.
  if (previous != this) timestamp_set(n->ai_info->combat.action_time, 0);
  if (!defensive_cover_engage(n, nullptr)) {
    human_leave_cover(n);
    return AI_STATUS_FAILED;
  }
  // Set only when it holds no time yet, so a settle time already counting down is not cut short.
  if (!timestamp_valid(n->ai_info->cover_settle_time)) timestamp_set(n->ai_info->cover_settle_time, 0);
  n->ai_info->step_out_time = timestamp{};
  return AI_STATUS_DONE;
}

int defensive_combat_go_to_cover_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  // Renewed on each update, so the hold lasts as long as the walk and runs out
  // DEFENSIVE_MOVE_HOLD_MS after the last one.
  timestamp_set(ai->combat.move_hold_time, DEFENSIVE_MOVE_HOLD_MS);
  combat_target_info info;
  if (!defensive_cover_engage(n, &info)) {
    human_leave_cover(n);
    return AI_STATUS_FAILED;
  }
  cover_node* node = current_node(n);
  if (!node) return AI_STATUS_FAILED;
  // The same limit that prepare_raid_action uses to decide whether a walk is needed, so a finished
  // walk satisfies that step as well. Changing one without the other could make the NPC plan the
  // walk again.
  if (vector3_distance_squared(node->position, n->position) <= DEFENSIVE_KEEP_NODE_SQUARED) return AI_STATUS_DONE;
  // Already on a path to this node: asking again on each update would restart the move. The flat
  // tolerance is passed squared, 0.25 * 0.25 = 0.0625.
  if (n->move_mode == MOVE_MODE_PATH &&
      ai_move_destination_near(ai, node->position, DESTINATION_NEAR * DESTINATION_NEAR, DESTINATION_HEIGHT))
    return AI_STATUS_RUNNING;
  nav_cell_handle cell;
  const nav_cell_handle* cell_of = nullptr;
  // The 64-bit cell id is split into two 32-bit words, low word first: 0x0000000200000005 gives 5
  // and 2. The id is made unsigned before the shift so that no sign bits come in. A value of -1
  // means no known cell, and a null pointer is passed instead.
  if (node->nav_cell != -1) {
    cell.words[0] = static_cast<int32_t>(node->nav_cell & 0xffffffff);
    cell.words[1] = static_cast<int32_t>(static_cast<uint64_t>(node->nav_cell) >> 32);
    cell_of = &cell;
  }
  // Results above AI_MOVE_BUSY count as failure. The NPC then gives up the node and blocks it for
  // a while, so that the next plan picks a different one.
  if (ai_move_to(ai, node->position, defensive_cover_gait(info), -1, 1, cell_of) > AI_MOVE_BUSY) {
    human_leave_cover(n);
    cover_node_block_for(node, COVER_BLOCK_UNREACHABLE_MS, COVER_BLOCK_NO_PATH);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

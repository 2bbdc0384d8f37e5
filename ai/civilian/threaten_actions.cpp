/*
 * Decides whom a soldier may threaten, watch or taunt, and runs the actions that do it. The
 * finders walk awareness lists or squad members and apply range, stance and orders rules, and the
 * threatening updates apply the same candidate rule again on each think. Actions keep their
 * progress in the character's confront and threat records, so enter resets the fields that update
 * relies on. The default threat ends by marking a beatdown target, and the warning shot needs such
 * an entry to keep running. The shared threat timer on the target keeps several soldiers from
 * shouting at it at once.
 */
#include "ai/civilian/threaten_actions.h"

#include <algorithm>

#include "ai/ai_npc.h"
#include "ai/civilian/ambient_chatter.h"
#include "ai/civilian/restricted_confrontation.h"
#include "ai/civilian/threat_state.h"
#include "ai/civilian_selection.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/reactions/stimulus_reactions.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "world/human_actor.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"

namespace {

constexpr int COST_FROM_TURRET = 1000;
constexpr int COST_TAUNT = 1000;
constexpr int COST_TAUNT_CIVILIAN = 2000;
constexpr int COST_TAUNT_ENEMY = 1000;
// These limits are squared so that they can be compared with squared distances without a root; a
// change in metres must be squared as well.
constexpr float CANDIDATE_RANGE_SQUARED = 100.0f;  // 10 m
constexpr float TURRET_RANGE_SQUARED = 144.0f;     // 12 m
constexpr float CLOSE_RANGE_SQUARED = 25.0f;       // 5 m
constexpr float TURRET_HOSTILE_SQUARED = 9.0f;     // 3 m
constexpr float TURRET_SHOUT_SQUARED = 49.0f;      // 7 m
constexpr float LANE_LENGTH = 4.0f;
constexpr float LANE_HALF_WIDTH = 3.0f;
constexpr float LANE_HEIGHT = 1.5f;
constexpr float LEADER_NEAR_SQUARED = 1.0f;
constexpr float TAUNT_CIVILIAN_RANGE_SQUARED = 324.0f;  // 18 m
constexpr float TAUNT_ENEMY_RANGE_SQUARED = 900.0f;     // 30 m
constexpr float PLAYER_RANGE_SQUARED = 1600.0f;         // 40 m
constexpr float ENEMY_RUN_MIN_SQUARED = 25.0f;          // 5 m
constexpr float WATCH_SIDE = 4.0f;
constexpr float WATCH_END = 2.0f;
constexpr float WATCH_SNAP = 2.0f;
constexpr float WATCH_ARRIVED_SQUARED = 0.25f;
constexpr int32_t WATCH_ALERT_MS = 1500;
constexpr int32_t WATCH_ALERT_SPREAD_MS = 500;
constexpr int32_t WARNING_HOLD_MS = 8000;
constexpr int32_t WARNING_LINE_MS = 3000;
constexpr int32_t TAUNT_LINE_TAIL_MS = 400;
constexpr int TAUNT_STOP_FRAMES = 10;
constexpr int TAUNT_ENEMY_STOP_FRAMES = 5;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int MARKER_WARNING_SHOT = 14;  // "warning shot" among the standard markers
// Stages of the warning shot, kept in the confront record's `warned`. The default threat uses the
// same field with its own meaning, where 1 says that the soldier has turned to the target, so each
// action sets it to 0 on its first enter.
constexpr int WARNED_ANIMATION = 0;
constexpr int WARNED_FIRE = 1;
constexpr int WARNED_DONE = 2;
constexpr const char* TAUNT_LINE = "amb_pat_civ_taunt";

npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
// An action can be entered again while it is already the running one; previous is then the action
// itself, and one-time work such as starting an animation must not be repeated.
bool first_call(const ai_action* self, const ai_action* previous) { return previous != self; }
bool on_turret(const npc* n) { return human_get_operated_turret(n) != nullptr; }
bool on_foot(const human* h) { return h->vehicle_handle == OBJECT_HANDLE_NONE; }
bool standing_on_foot(const human* h) { return on_foot(h) && !human_is_ragdolled(h) && h->posture != 2; }

human* living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}
human* current_target(npc* n) {
  npc_ai_info* info = info_of(n);
  return info ? human_of(ai_awareness_current_target(&info->awareness)) : nullptr;
}
human* living_target(npc* n) {
  human* t = current_target(n);
  return t && !t->is_dead() ? t : nullptr;
}
// A timer that was never set counts as over, so a target nobody has threatened yet can be
// threatened at once.
bool timer_over(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }
bool threaten_timer_over(const human* h) { return timer_over(h->ai_marks.threat_timer); }

void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}
void look_at(npc* n, human* t, bool aim, int32_t state) {
  ai_awareness* a = &n->ai_info->awareness;
  ai_look_at_object(a, t, aim, -1.0f, true);
  ai_set_look_state(a, state, -1, -1);
}
void set_alert_mode(npc* n, int32_t mode) {
  ai_set_aim_mode(&n->ai_info->awareness, n->ai_info->awareness.look.look_state, mode);
}
void stop_tag(npc* n, int tag, int frames) {
  if (anim_controller* c = human_anim_controller(n)) anim_stop_action(tag, c, frames);
}

// The orders kind and the walking direction the threaten rules share; false when the soldier may
// threaten nobody (no squad, patrol orders without a direction, other orders off a turret).
struct orders_view {
  // The direction is filled in for patrol orders and stays zero for the other kinds.
  object_squad* squad = nullptr;
  int kind = 0;
  vector3 direction{0.0f, 0.0f, 0.0f};
};
bool view_orders(npc* n, orders_view* out) {
  npc_ai_info* info = info_of(n);
  if (!info || !ai_npc_is_viz_side(n)) return false;
  out->squad = ai_get_squad(info);
  if (!out->squad) return false;
  out->kind = ai_squad_kind(info);
  // Patrol orders are settled before the turret test, so a patrolling soldier without a walking
  // direction is refused even on a turret. Defend orders pass with or without one, and every other
  // kind needs the turret.
  if (out->kind == ORDERS_KIND_PATROL) return patrol_walk_direction(n, &out->direction);
  return out->kind == ORDERS_KIND_DEFEND || on_turret(n);
}

bool passes(npc* n, const orders_view& v, human* t) {
  return threaten_candidate_ok(n, v.squad, t, on_turret(n), v.kind, v.direction);
}

void post_threat(npc* n, human* t, const char* line) {
  ai_say(n, line);
  alert_shout_threaten_post(t, n->handle);
  // The broadcast sets the timer when the shouts drain; set it now so that the next think does
  // not shout again before.
  timestamp_set(t->ai_marks.threat_timer, ALERT_SHOUT_THREAT_MS);
}

// The watch point beside the line from the civilian to the partner (zero: the soldier stays).
vector3 watch_point_for(const npc* n, const human* civilian, const human* partner) {
  const vector3 none{0.0f, 0.0f, 0.0f};
  const vector3 v = vector3_normalized_xz_safe(partner->position - civilian->position);
  const float length = vector3_distance_xz(partner->position, civilian->position);
  const vector3 rel = n->position - civilian->position;
  // t is how far along the civilian-to-partner line the soldier stands, and m how far it is past
  // the nearer end, negative between the two. With the pair 6 m apart, t = 9 gives m = max(-9, 3)
  // = 3, and t = 2 gives m = max(-2, -4) = -2.
  const float t = rel.x * v.x + rel.z * v.z;
  const float m = std::max(-t, t - length);
  const float k = m > 0.0f ? WATCH_END : 0.0f;
  // m mapped from [k, 4] onto [4, k], clamped.
  float r = WATCH_SIDE;
  if (m >= WATCH_SIDE)
    r = k;
  else if (m > k)
    r = WATCH_SIDE + (m - k) * (k - WATCH_SIDE) / (WATCH_SIDE - k);
  const vector3 p0 = civilian->position + v * t;
  // p0 is the soldier's foot point on the line, so this is its sideways distance. A soldier
  // already far enough out stays where it is.
  if (vector3_distance_squared_xz(n->position, p0) >= r * r) return none;
  const vector3 side{-v.z, 0.0f, v.x};
  const vector3 off = n->position - p0;
  const float sign = off.x * side.x + off.z * side.z >= 0.0f ? 1.0f : -1.0f;
  // The side the soldier already stands on is tried first, which spares it crossing the line
  // between the two. The other side serves when the mesh has no point near the first, and with
  // neither the soldier stays.
  for (float s : {sign, -sign}) {
    vector3 snapped;
    nav_cell* cell = nullptr;
    if (nav_find_nearest_mesh_point(p0 + side * (r * s), WATCH_SNAP, NAV_MESH_FOOT, &snapped, &cell, nullptr, nullptr))
      return snapped;
  }
  return none;
}

// A living squad NPC other than the soldier that oppresses a civilian or runs the default threat.
human* threatening_partner(npc* n) {
  object_squad* squad = ai_get_squad(info_of(n));
  if (!squad) return nullptr;
  // The registry lookup can fail; threat is then null and mates are recognised by their oppression
  // state alone. The first match in squad order wins, not the nearest.
  const int k = ai_action_row_find("threaten_civilian_default_action");
  const ai_action* threat = k >= 0 ? ai_actions().actions[k] : nullptr;
  for (int i = 0; i < squad->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
    npc* mate = npc_from_handle(squad->members[i]);
    if (!mate || mate == n || mate->is_dead() || !mate->ai_info) continue;
    if (oppression_state(mate) != OPPRESS_NONE) return mate;
    if (threat && ai_npc_current_step(mate) == threat) return mate;
  }
  return nullptr;
}

// The alert timer kept at least the time ahead (cleared in a vehicle seat).
void hold_alert(npc* n, int32_t spread_ms) {
  // With a spread of 500 the timer is held for 1500 to 2000 ms ahead; with 0 no random number is
  // drawn. Callers repeat this on each update, so the alert lapses soon after the action stops.
  human_refresh_alert_timer(n, WATCH_ALERT_MS + (spread_ms > 0 ? random_int_range(0, spread_ms) : 0), true);
}
bool follows_path(const human* h) { return h->path.first < h->path.count; }

}  // namespace

// ---- selection rules ----

bool confront_may_continue(npc* soldier, human* target) {
  // A player with an obvious weapon inside the notice distance plus 2 m keeps the confrontation
  // going whatever the squad's orders are, and without the sight and ID tests. Everything else
  // must still pass the full candidate rule, so a target that walks out of range or gets its ID
  // cleared ends the action on its next update.
  if (!soldier || !target || !ai_npc_is_viz_side(soldier)) return false;
  if (target->is_player && human_weapon_is_obvious(target)) {
    const float reach = ai_tweaks_get().viz_notice_player_with_obvious_weapon_dist + 2.0f;
    if (vector3_distance_squared(soldier->position, target->position) < reach * reach) return true;
  }
  orders_view v;
  return view_orders(soldier, &v) && passes(soldier, v, target);
}

// The tests shared by every orders kind come first: horizontal distance under 10 m, listed as an
// unfriendly in sight, alive, on foot and without a cleared ID. What follows depends on the
// orders. A patrol looks at the lanes ahead of its members, while the remaining kinds use a plain
// 5 m radius.
bool threaten_candidate_ok(npc* soldier, object_squad* squad, human* target, bool on_turret_now, int orders_kind,
                           const vector3& direction) {
  npc_ai_info* info = info_of(soldier);
  if (!info || !target) return false;
  const float d2 = vector3_distance_squared_xz(soldier->position, target->position);
  if (d2 >= CANDIDATE_RANGE_SQUARED) return false;
  if (!ai_unfriendly_in_sight(&info->awareness, target->handle)) return false;
  if (target->is_dead() || !on_foot(target) || human_id_cleared(target)) return false;
  if (on_turret_now) return d2 < TURRET_RANGE_SQUARED;
  if (orders_kind == ORDERS_KIND_PATROL) {
    if (in_walk_lane(soldier->position, direction, target->position)) return true;
    for (int i = 0; squad && i < squad->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
      human* mate = living_human(squad->members[i]);
      if (!mate || mate == soldier) continue;
      const vector3 rel = target->position - mate->position;
      // A mate's lane counts just for targets in front of that mate. The soldier's own lane has no
      // such test, so a civilian close behind the soldier itself can still qualify.
      if (rel.x * direction.x + rel.z * direction.z > 0.0f && in_walk_lane(mate->position, direction, target->position))
        return true;
    }
    return false;
  }
  if (orders_kind == ORDERS_KIND_DEFEND && ai_position_clear_of_squad_target(info, target->position, 0.0f))
    return false;
  return d2 <= CLOSE_RANGE_SQUARED;
}

// The lane is the set of points within 3 m of a 4 m segment ahead of the walker, so its ends are
// round. Walking along +z from the origin, a target at x = 2, z = 6 is clamped to z = 4 and lies
// at 4 + 4 = 8, within 9; at z = 7 it is 4 + 9 = 13 and outside. The direction must be horizontal
// and of unit length, or the clamp no longer measures metres.
bool in_walk_lane(const vector3& walker, const vector3& direction, const vector3& target) {
  if (std::fabs(target.y - walker.y) > LANE_HEIGHT) return false;
  const float along =
      std::clamp((target.x - walker.x) * direction.x + (target.z - walker.z) * direction.z, 0.0f, LANE_LENGTH);
  const vector3 nearest{walker.x + direction.x * along, target.y, walker.z + direction.z * along};
  return vector3_distance_squared_xz(nearest, target) <= LANE_HALF_WIDTH * LANE_HALF_WIDTH;
}

// The direction runs from the squad's living leader to the patrol point, so members share the
// leader's heading rather than their own. It fails without a patrol, a squad, a living leader or a
// usable point, and out is written only on success.
bool patrol_walk_direction(const npc* soldier, vector3* out) {
  npc_ai_info* info = info_of(soldier);
  if (!out || !info || !ai_squad_kind_is(info, ORDERS_KIND_PATROL)) return false;
  const object_patrol* patrol = patrol_from_object(ai_squad_patrol(info));
  object_squad* squad = ai_get_squad(info);
  if (!patrol || !squad) return false;
  const human* leader = living_human(squad_get_leader(squad));
  if (!leader) return false;
  patrol_target next;
  patrol_join_target(patrol, &next, soldier->position);
  vector3 point;
  if (!patrol_target_position(next, patrol, &point)) return false;
  // With the leader less than 1 m from the point its heading would be erratic, so the soldier's
  // own position is used instead. The test below refuses a zero-length direction.
  const vector3 from =
      vector3_distance_squared_xz(leader->position, point) < LEADER_NEAR_SQUARED ? soldier->position : leader->position;
  if (vector3_distance_squared_xz(from, point) <= 0.0f) return false;
  *out = vector3_normalized_xz_safe(point - from);
  return true;
}

human* threaten_find_target(npc* soldier) {
  orders_view v;
  if (!view_orders(soldier, &v)) return nullptr;
  // A target already being threatened is kept while it still passes, so the soldier does not jump
  // to whichever candidate comes first in the awareness list on a later think.
  if (ai_npc_current_goal_is(soldier, "threaten_civilian_goal")) {
    human* t = living_target(soldier);
    if (t && passes(soldier, v, t)) return t;
  }
  const ai_awareness* a = &soldier->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e; e = ai_awareness_next_entry(a, e)) {
    human* h = living_human(e->handle);
    if (h && passes(soldier, v, h)) return h;
  }
  return nullptr;
}

// Picks the squad mate whose target is nearest to the soldier, not the mate that is nearest
// itself; on a tie the earlier member stays. out_civilian is cleared first, so it is null whenever
// no partner is returned.
npc* threaten_watch_find_partner(npc* soldier, human** out_civilian) {
  if (out_civilian) *out_civilian = nullptr;
  npc_ai_info* info = info_of(soldier);
  object_squad* squad = ai_get_squad(info);
  if (!squad || ai_squad_kind(info) != ORDERS_KIND_PATROL) return nullptr;
  const ai_goal* threaten = ai_goal_of_class("threaten_civilian_goal");
  const ai_goal* oppress = ai_goal_of_class("oppress_civilian_goal");
  npc* best = nullptr;
  human* best_target = nullptr;
  float best_d2 = 0.0f;
  for (int i = 0; i < squad->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
    npc* mate = npc_from_handle(squad->members[i]);
    if (!mate || mate == soldier || mate->is_dead() || !mate->ai_info) continue;
    const ai_goal* g = mate->ai_info->planner.current_goal;
    // The null test on g comes first because a goal class that was not found is null too, and a
    // mate without a goal would otherwise match it.
    if (!g || (g != threaten && g != oppress)) continue;
    human* target = human_get_target(mate);
    if (!target) continue;
    const float d2 = vector3_distance_squared(soldier->position, target->position);
    if (!best || d2 < best_d2) {
      best = mate;
      best_target = target;
      best_d2 = d2;
    }
  }
  if (out_civilian) *out_civilian = best_target;
  return best;
}

// Returns the first match in list order, not the closest. Besides the 18 m to the soldier, the
// civilian must be within 40 m of the player, so no taunt is picked without a local player.
// Reported entries and civilians whose threat timer is still running are passed over.
human* taunt_civilian_find_target(npc* soldier) {
  npc_ai_info* info = info_of(soldier);
  if (!info || !ai_npc_is_viz_side(soldier) || on_turret(soldier)) return nullptr;
  const player* p = local_player_get();
  const int kind = ai_squad_kind(info);
  if (!p || (kind != ORDERS_KIND_PATROL && kind != ORDERS_KIND_DEFEND)) return nullptr;
  const ai_awareness* a = &info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e; e = ai_awareness_next_entry(a, e)) {
    if (e->flags & AI_AW_F_REPORTED) continue;
    human* h = living_human(e->handle);
    if (!h || !standing_on_foot(h) || !timestamp_elapsed(h->ai_marks.threat_timer)) continue;
    if (vector3_distance_squared(soldier->position, h->position) > TAUNT_CIVILIAN_RANGE_SQUARED) continue;
    if (vector3_distance_squared(p->position, h->position) > PLAYER_RANGE_SQUARED) continue;
    return h;
  }
  return nullptr;
}

// Works like the civilian search but over first contacts, with 30 m of reach and no test of side
// or squad orders.
human* taunt_enemy_find_target(npc* soldier) {
  npc_ai_info* info = info_of(soldier);
  const player* p = local_player_get();
  if (!info || !p || on_turret(soldier)) return nullptr;
  const ai_awareness* a = &info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_FIRST_CONTACT); e; e = ai_awareness_next_entry(a, e)) {
    human* h = living_human(e->handle);
    if (!h || !standing_on_foot(h)) continue;
    if (vector3_distance_squared(soldier->position, h->position) > TAUNT_ENEMY_RANGE_SQUARED) continue;
    if (vector3_distance_squared(p->position, h->position) > PLAYER_RANGE_SQUARED) continue;
    return h;
  }
  return nullptr;
}

bool team_taunt_ready(const human* h) {
  // The team indexes the timer array below, so a value outside it is refused here.
  if (!h || h->team < 0 || h->team >= AI_TAUNT_TEAMS) return false;
  return timer_over(ai_taunt_timers_get().enemy[h->team]);
}

// The third taunt is for a soldier that is following the player along a path with points left.
// Otherwise a draw above 50 gives the second one and the rest the first, so the two come up about
// equally often. The choice is random, so calling this again may give another answer; the plan
// therefore stores the result.
const char* taunt_choose(npc* soldier) {
  const int k = ai_action_row_find("pedestrian_follow_player_action");
  const ai_action* follow = k >= 0 ? ai_actions().actions[k] : nullptr;
  if (follow && ai_npc_current_step(soldier) == follow && follows_path(soldier)) return "taunt c";
  return random_int_range(0, 99) > 50 ? "taunt b" : "taunt";
}

namespace {
int taunt_line() { return audio_services_get().voice_line_find(TAUNT_LINE); }
}  // namespace

bool ai_mark_beatdown_target(npc* soldier, human* civilian) {
  if (!soldier || !soldier->ai_info || !civilian || human_id_cleared(civilian)) return false;
  return note_beatdown_target(&soldier->ai_info->awareness, civilian);
}

// The reaction is recorded before the replan is requested, so the new plan can take the taunter
// into account.
void ai_react_to_taunt(npc* taunted, npc* taunter) {
  if (!taunted || !taunted->ai_info || !taunter) return;
  react_to_unfriendly(&taunted->ai_info->awareness, taunter);
  ai_npc_request_replan(taunted);
}

// ---- threaten from a turret ----

int threaten_civilian_from_turret_action::base_cost(npc* n, const ai_goal_context&) {
  return on_turret(n) ? COST_FROM_TURRET : -1;
}

// The aim point is renewed on each update to follow the target's eye. Distances are measured from
// the turret, not the soldier. Closer than 3 m the soldier turns hostile and the action is done,
// which is tested before the shout; from there up to 7 m it shouts each time the target's threat
// timer has run out.
int threaten_civilian_from_turret_action::update(npc* n) {
  human* t = living_target(n);
  object* turret_object = human_get_operated_turret(n);
  if (!t || !turret_object || !confront_may_continue(n, t)) return AI_STATUS_FAILED;
  turret* tur = turret_from_object(turret_object);
  if (!tur) return AI_STATUS_FAILED;
  turret_set_aim_target(tur, human_eye(t));
  const float d2 = vector3_distance_squared_xz(turret_object->position, t->position);
  if (d2 < TURRET_HOSTILE_SQUARED) {
    confront_turn_hostile(n, nullptr, t);
    return AI_STATUS_DONE;
  }
  if (threaten_timer_over(t) && d2 < TURRET_SHOUT_SQUARED) {
    const bool house_arrest = (n->ai_marks.flags & HUMAN_AI_HOUSE_ARREST_GUARD) != 0;
    post_threat(n, t, house_arrest ? "act_ha_00A_spot_pc" : "ext_res_spot_intruder1");
  }
  return AI_STATUS_RUNNING;
}

// ---- the default threat ----

int threaten_civilian_default_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_confront_state& s = ai_confront_state_of(n);
    // An unset line_wait tells update that the final wait has not begun; a stale value from an
    // earlier action could end this one at once.
    s.line_wait = timestamp{};
    s.warned = 0;
    ai_stop_moving(n->ai_info);
  }
  return AI_STATUS_DONE;
}

// The first thinks turn the soldier until it is within 5 degrees of the target, and the next one
// plays the gesture and shouts. The shout starts the target's timer, which in turn lets the final
// wait start. If another soldier's shout already has that timer running, the action goes straight
// to the wait without one of its own.
int threaten_civilian_default_action::update(npc* n) {
  human* t = living_target(n);
  if (!t || !confront_may_continue(n, t)) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  if (threaten_timer_over(t)) {
    const vector3 dir = vector3_normalized_xz_safe(t->position - n->position);
    if (s.warned == 0) {
      ai_stop_moving(n->ai_info);
      n->move_direction = dir;
      if (npc_faces(n, dir)) s.warned = 1;
    } else {
      look_at(n, t, false, AI_LOOK_OBJECT);
      human_anim_play_action(n, "stand motion move away", HUMAN_GROUP_HELD_ACTION);
      n->posture = 0;
      ai_threat_state_of(n).partner = partner_anim_request{"stand motion move away", n->orientation.forward, 0, 0};
      post_threat(n, t, "amb_pat_civ_req_move");
    }
  }
  // The wait is started once and not restarted. Should the threat timer run out first, the shout
  // above is repeated while this wait goes on.
  if (!threaten_timer_over(t) && !timestamp_valid(s.line_wait))
    timestamp_set(s.line_wait, t->is_player ? THREATEN_PLAYER_WAIT_MS : THREATEN_NPC_WAIT_MS);
  // Once the wait is over the target still stands here, so it is marked for a beatdown, and the
  // action hands over by finishing.
  if (timestamp_valid(s.line_wait) && timestamp_elapsed(s.line_wait)) {
    ai_mark_beatdown_target(n, t);
    return AI_STATUS_DONE;
  }
  return AI_STATUS_RUNNING;
}

// ---- watching a squad mate's threat ----

int threaten_civilian_watch_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_stop_moving(info);
    n->posture = 0;
  }
  human* civilian = human_from_handle(info->goal_memory.confronted);
  if (civilian)
    ai_awareness_set_target(&info->awareness, civilian->handle, AI_AW_UNFRIENDLY, AI_LOOK_OBJECT_AIMING, -1, -1);
  // Unlike the stop above, this runs on every enter, so the watch point is worked out afresh from
  // where the civilian and the partner stand now. Without either of them it stays zero and the
  // soldier holds its place.
  ai_threat_state& st = ai_threat_state_of(n);
  st.watch_point = vector3{0.0f, 0.0f, 0.0f};
  human* partner = threatening_partner(n);
  if (partner && civilian) st.watch_point = watch_point_for(n, civilian, partner);
  return AI_STATUS_DONE;
}

int threaten_civilian_watch_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_threat_state& st = ai_threat_state_of(n);
  // Zero stands for no point. Within 0.5 m the point is cleared, and the next update then stops
  // the soldier. The action has no end of its own and runs until the planner replaces it.
  if (!vector3_is_zero(st.watch_point)) {
    if (vector3_distance_squared(n->position, st.watch_point) > WATCH_ARRIVED_SQUARED)
      ai_move_by_path(info, st.watch_point, nullptr, GAIT_WALK, 0);
    else
      st.watch_point = vector3{0.0f, 0.0f, 0.0f};
  } else {
    ai_stop_moving(info);
  }
  hold_alert(n, WATCH_ALERT_SPREAD_MS);
  return AI_STATUS_RUNNING;
}

// ---- the warning shot ----

int threaten_civilian_warning_shot_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_stop_moving(info);
    n->posture = 0;
    human_anim_play_action(n, "guard warning shot", HUMAN_GROUP_HELD_ACTION);
    ai_confront_state_of(n).warned = WARNED_ANIMATION;
  }
  if (info->awareness.look.look_state != AI_LOOK_OBJECT_AIMING) {
    if (human* t = current_target(n)) look_at(n, t, true, AI_LOOK_OBJECT_AIMING);
  }
  hold_alert(n, 0);
  return AI_STATUS_DONE;
}

// Goes through three stages: waiting for the animation's shot marker, firing, and a pause before
// turning hostile. It fails as soon as the target dies or is lost, or its beatdown entry is gone.
int threaten_civilian_warning_shot_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  human* t = living_target(n);
  if (!info || !t) return AI_STATUS_FAILED;
  const ai_awareness_entry* beat = ai_awareness_find_entry(&info->awareness, t->handle, AI_AW_BEATDOWN_TARGET);
  if (!beat) return AI_STATUS_FAILED;
  if (info->awareness.look.look_state != AI_LOOK_OBJECT_AIMING) look_at(n, t, true, AI_LOOK_OBJECT_AIMING);
  hold_alert(n, 0);
  ai_confront_state& s = ai_confront_state_of(n);
  if (s.warned == WARNED_ANIMATION) {
    const anim_controller* c = human_anim_controller(n);
    if (c && anim_controller_marker_triggered(HUMAN_GROUP_HELD_ACTION, c, anim_standard_marker(MARKER_WARNING_SHOT))) {
      s.warned = WARNED_FIRE;
    } else if (!human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION)) {
      s.warned = WARNED_DONE;
      timestamp_set(s.line_wait, 0);
    }
  }
  // A separate test rather than an else, so the shot is tried in the same think that saw the
  // marker. While firing reports neither failure nor success, it is tried again on the next
  // update.
  if (s.warned == WARNED_FIRE) {
    const int fired = confront_warning_shot_fire(n);
    if (fired == AI_STATUS_FAILED) return AI_STATUS_FAILED;
    if (fired == AI_STATUS_DONE) {
      s.warned = WARNED_DONE;
      timestamp_set(s.line_wait, 0);
      ai_say(n, "ext_res_warn2");
    }
  }
  // Here line_wait marks a start, not a deadline as in the default threat. Both times must have
  // passed: with the shot 6 s after the entry's time, the 8 s are over first, but hostility waits
  // until more than 9 s, which leaves the warning line time to be heard.
  if (s.warned == WARNED_DONE && timestamp_time_since(beat->time) > WARNING_HOLD_MS &&
      timestamp_time_since(s.line_wait) > WARNING_LINE_MS) {
    confront_turn_hostile(n, "ext_res_intruder_hostile", t);
    return AI_STATUS_DONE;
  }
  return AI_STATUS_RUNNING;
}

// ---- taunting the player ----

int taunt_player_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                   const ai_plan_node*) {
  const player* p = local_player_get();
  if (!n || (p && p->team == n->team)) return -1;
  const char* taunt = taunt_choose(n);
  // The choice travels through the plan as a number: "taunt" ends at index 5 and gives 0, "taunt
  // b" has its letter at index 6 and gives 1, and the remaining one gives 2. The order must match
  // the table in on_plan_adopted.
  step.word = taunt[5] == '\0' ? 0 : (taunt[6] == 'b' ? 1 : 2);
  return COST_TAUNT;
}

void taunt_player_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  static const char* const TAUNTS[] = {"taunt", "taunt b", "taunt c"};
  // A word outside 0 to 2 falls back to the plain taunt, so the table is not read past its ends.
  ai_threat_state_of(n).taunt = TAUNTS[step.word >= 0 && step.word < 3 ? step.word : 0];
}

int taunt_player_action::enter(npc* n, const ai_action* previous) {
  player* p = local_player_get();
  if (!info_of(n) || !p || p->is_dead()) return AI_STATUS_FAILED;
  if (!first_call(this, previous)) return AI_STATUS_DONE;
  set_alert_mode(n, AI_AIM_WEAPON);
  if (human* t = current_target(n)) look_at(n, t, true, AI_LOOK_OBJECT_AIMING);
  const char* taunt = ai_threat_state_of(n).taunt ? ai_threat_state_of(n).taunt : "taunt";
  human_anim_play_action(n, taunt, TAG_TAUNT);
  const bool along_path = taunt[6] == 'c' && follows_path(n);
  n->move_direction = along_path ? n->move_direction : vector3_normalized_xz_safe(p->position - n->position);
  lock_plan(n);
  return AI_STATUS_DONE;
}

int taunt_player_action::update(npc* n) {
  return human_anim_action_running(n, TAG_TAUNT) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int taunt_player_action::exit(npc* n, const ai_action* next) {
  // The animation is left running when the same action follows, because enter does not start it
  // again in that case.
  if (n && next != this) stop_tag(n, TAG_TAUNT, TAUNT_STOP_FRAMES);
  return AI_STATUS_DONE;
}

// ---- taunting a civilian ----

int taunt_civilian_action::base_cost(npc* n, const ai_goal_context&) {
  const voice_persona* persona = n ? n->voice.persona : nullptr;
  if (!persona) return -1;
  const int line = audio_services_get().voice_line_find(TAUNT_LINE);
  if (line < 0 || !audio_services_get().persona_has_line(persona, line)) return -1;
  return audio_services_get().line_can_play(line, persona, 0) == 0 ? COST_TAUNT_CIVILIAN : -1;
}

int taunt_civilian_action::enter(npc* n, const ai_action* previous) {
  human* t = living_target(n);
  if (!t) return AI_STATUS_FAILED;
  if (!first_call(this, previous)) return AI_STATUS_DONE;
  ai_say(n, TAUNT_LINE);
  // The request to speak may be refused, for instance while something else is being said. Checking
  // before the animation and the look change means a soldier without the line does not gesture in
  // silence.
  if (n->voice_line_id != taunt_line()) return AI_STATUS_FAILED;
  set_alert_mode(n, AI_AIM_LOOK);
  look_at(n, t, true, AI_LOOK_OBJECT_AIMING);
  human_anim_play_action(n, "taunt", TAG_TAUNT);
  // An NPC is made to react and replan; for the player there is nothing to plan.
  if (npc* civilian = t->is_player ? nullptr : ai_npc_of(t)) ai_react_to_taunt(civilian, n);
  lock_plan(n);
  ai_confront_state_of(n).line_wait = timestamp{};
  return AI_STATUS_DONE;
}

// Runs as long as the line is the soldier's current one, then sets a 400 ms tail once and finishes
// when that is over. Any known enemy breaks it off at once, and exit then cuts the line.
int taunt_civilian_action::update(npc* n) {
  if (!living_target(n) || ai_awareness_head(&n->ai_info->awareness, AI_AW_ENEMY_EXISTS)) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  if (timestamp_valid(s.line_wait) && timestamp_elapsed(s.line_wait)) return AI_STATUS_DONE;
  if (n->voice_line_id != taunt_line() && !timestamp_valid(s.line_wait)) timestamp_set(s.line_wait, TAUNT_LINE_TAIL_MS);
  return AI_STATUS_RUNNING;
}

int taunt_civilian_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  voice_line_cut(n, taunt_line());
  stop_tag(n, TAG_TAUNT, TAUNT_STOP_FRAMES);
  return AI_STATUS_DONE;
}

// ---- taunting a running enemy ----

int taunt_enemy_running_action::base_cost(npc* n, const ai_goal_context&) {
  if (!n || n->move_mode != GAIT_RUN) return -1;
  const human* opponent = human_from_handle(n->status.last_attacker);
  if (!opponent || vector3_distance_squared(n->position, opponent->position) < ENEMY_RUN_MIN_SQUARED) return -1;
  return COST_TAUNT_ENEMY;
}

int taunt_enemy_running_action::enter(npc* n, const ai_action* previous) {
  human* t = living_target(n);
  if (!t) return AI_STATUS_FAILED;
  if (!first_call(this, previous)) return AI_STATUS_DONE;
  ai_say(n, on_foot(t) ? "com_enemy_taunt" : "com_enemy_veh_taunt");
  set_alert_mode(n, AI_AIM_LOOK);
  look_at(n, t, true, AI_LOOK_OBJECT_AIMING);
  human_anim_play_action(n, "run cheer", TAG_TAUNT);
  lock_plan(n);
  ai_confront_state_of(n).line_wait = timestamp{};
  return AI_STATUS_DONE;
}

// The animation sets the length here, not the spoken line as in the civilian taunt.
int taunt_enemy_running_action::update(npc* n) {
  if (!living_target(n)) return AI_STATUS_FAILED;
  return human_anim_action_running(n, TAG_TAUNT) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// Stops the animation on every exit, whatever follows, and over 5 frames where the other taunts
// take 10.
int taunt_enemy_running_action::exit(npc* n, const ai_action*) {
  if (n) stop_tag(n, TAG_TAUNT, TAUNT_ENEMY_STOP_FRAMES);
  return AI_STATUS_DONE;
}

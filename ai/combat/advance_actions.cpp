/*
 * Moves an NPC away from, toward or around its combat target through planner actions: retreats,
 * advances, and returns to the area its squad defends. A cost method refuses with -1 or names a
 * price; where a plan-time search finds a point or cover node, it goes into the step, and
 * on_plan_adopted copies it to the NPC once that plan is chosen. Update is then called again and
 * again and answers running, done or failed. The actions share action_time, step_counter and
 * retreat_point in the combat state, so the enter methods reset what they use only when another
 * action ran before. A plain advance whose movement fails starts advance_hold_time, which blocks
 * that action and at the same time opens the partial advance.
 */
#include "ai/combat/advance_actions.h"

#include <algorithm>
#include <cmath>

#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/combat_target.h"
#include "ai/combat/cover_calls.h"
#include "ai/combat/cover_choice.h"
#include "ai/combat/cover_claim.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/object.h"
#include "world/object_stream.h"
#include "world/world.h"

namespace {

// The bands are compared with < and <=, so their order from close to far must stay as it is.
constexpr int BAND_MIN = 0;
constexpr int BAND_ENGAGE = 1;
constexpr int BAND_RANGE = 2;
constexpr int BAND_BEYOND = 3;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int GAIT_SPRINT = 3;
constexpr int STANCE_KEEP = -1;
constexpr int STANCE_STAND = 0;
constexpr int MOVE_PRIORITY = 1;
constexpr int SNIPER_ANIMATION_GROUP = 17;
constexpr float ADVANCE_DONE_DISTANCE = 2.0f;
// Compared with a squared distance: 0.25 stands for half a unit.
constexpr float ARRIVED_SQUARED = 0.25f;
constexpr float ARRIVED_HEIGHT = 1.0f;
constexpr float NAVMESH_MARGIN = 1.25f;
constexpr float PARTIAL_STEP_MIN = 5.0f;
constexpr float PARTIAL_SHARE = 0.75f;
constexpr int PARTIAL_STEPS = 3;
constexpr float ADVANCE_COVER_REACH = 20.0f;
constexpr float ADVANCE_COVER_REACH_MIN = 10.0f;
constexpr float ADVANCE_COVER_NEAR = 5.0f;
constexpr int32_t COVER_BLOCK_MS = 12000;
constexpr uint8_t COVER_BLOCK_NO_POSE = 5;
constexpr uint8_t COVER_BLOCK_NO_STEP = 6;
constexpr float PERIMETER_GROWTH_VERTICAL = 40.0f;
constexpr float CUT_SHORT_SQUARED = 4.0f;
constexpr float CUT_SHORT_HEIGHT = 1.2f;
constexpr float AWAY_WAYPOINT_SQUARED = 1.0f;
constexpr uint8_t WAYPOINT_CUT_FLAG = WAYPOINT_JUMP_ANIMATED;  // path flag 2
constexpr int32_t MOVE_HOLD_FAIL_MIN_MS = 5000;
constexpr int32_t MOVE_HOLD_FAIL_MAX_MS = 8000;
constexpr int32_t MOVE_HOLD_DONE_MIN_MS = 3000;
constexpr int32_t MOVE_HOLD_DONE_MAX_MS = 5000;
constexpr int32_t RETREAT_STEP_MIN_MS = 800;
constexpr int32_t RETREAT_STEP_MAX_MS = 1000;
constexpr int32_t ADVANCE_STEP_MIN_MS = 2500;
constexpr int32_t ADVANCE_STEP_MAX_MS = 4000;
constexpr int32_t PERIMETER_WAIT_MIN_MS = 2000;
constexpr int32_t PERIMETER_WAIT_MAX_MS = 4000;
constexpr int32_t FOCUS_KEEP_MS = 2000;
constexpr int ORDERS_DEFEND = 1;

bool timer_expired(const timestamp& t) { return !ai_timer_running(t); }

bool is_zero(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

npc_ai_info* ai_of(npc* n) { return n ? n->ai_info : nullptr; }

// A dead target is reported as none, so callers need a single null test for both cases.
human* living_target(const npc* n) {
  human* t = n ? human_get_target(n) : nullptr;
  return t && !t->is_dead() ? t : nullptr;
}

const weapon_info* info_of(const weapon* w) { return w ? w->winfo : nullptr; }

bool ranged(const weapon_info* wi) { return wi && wi->ammo_type != AMMO_THROWN && wi->ammo_type != AMMO_MELEE; }

// Rounds loaded, thrown reserves, or never out.
bool can_still_fire(const weapon* w) {
  if (!w || !w->winfo) return false;
  return w->magazine_rounds > 0 || (w->reserve_rounds > 0 && w->winfo->ammo_type == AMMO_THROWN) ||
         weapon_has_unlimited_ammo(w);
}

// The weapon the goal names, else the one in use.
weapon* planned_weapon(npc* n, const ai_goal_context& goal) {
  // A goal weapon handle that does not resolve to a weapon falls through to the one in use, and
  // the result can still be null.
  if (weapon* w = weapon_from_object(goal.weapon)) return w;
  return weapon_from_object(human_get_weapon(n));
}

bool follows_path(const npc* n) { return n->move_mode == HUMAN_MODE_PATH && human_has_path(n); }

// The common opening of the update phases: the record of the awareness target with a weapon that
// suits (ranged for fall back, able to fire for the others), the alert timer re-armed.
bool open_update(npc* n, combat_target_info& info, bool need_ranged, bool need_awareness_target) {
  if (!ai_of(n)) return false;
  combat_target_info_init(n, &info);
  weapon* w = weapon_from_object(info.weapon);
  if (!w || !w->winfo) return false;
  if (need_ranged ? !ranged(w->winfo) : !can_still_fire(w)) return false;
  // Re-armed before the record is updated, so the NPC stays alert even when the update or the
  // awareness check below makes the action fail.
  human_refresh_alert_timer(n, 0, true);
  if (!combat_target_info_update(&info, true)) return false;
  if (need_awareness_target) {
    // The awareness check is made on the NPC's own current target, asked for after the record
    // update, and not on info.target.
    human* own = human_get_target(n);
    if (!own || !ai_awareness_has_target(&n->ai_info->awareness, own->handle)) return false;
  }
  return true;
}

// Returns early when look state and target both match already, so that repeated calls do not
// register a first contact again. A null target clears the look whatever state was asked for, and
// the weapon is brought to bear in the aiming state alone.
void set_focus(npc* n, human* target, int state) {
  ai_awareness* a = &n->ai_info->awareness;
  if (a->look.look_state == state && a->look.target_handle == (target ? target->handle : OBJECT_HANDLE_NONE)) return;
  if (!target || state == AI_LOOK_NOTHING) {
    ai_set_look_state(a, AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
    return;
  }
  ai_awareness_set_target(a, target->handle, AI_AW_FIRST_CONTACT, state,
                          state == AI_LOOK_OBJECT_AIMING ? AI_AIM_WEAPON : AI_AIM_LOOK, -1);
}

int band_of(const combat_target_info& info) {
  return weapon_range_band(weapon_from_object(info.weapon), info.target_distance);
}

// The horizontal unit vector; `fallback` when too short.
vector3 horizontal_unit(const vector3& v, const vector3& fallback) {
  vector3 h{v.x, 0.0f, v.z};
  const float l = vector3_length(h);
  // The length limit keeps two points that lie almost above each other from causing a division by
  // nearly zero. For example {3, 9, 4} drops its height, has length 5 and gives {0.6, 0, 0.8}.
  return l > 0.001f ? h * (1.0f / l) : fallback;
}

void restore_stance(npc* n, int stance) { human_set_crouch_request(n, stance != STANCE_STAND); }

// Common exit for a failed advance. It starts advance_hold_time, which makes the plain advance
// refuse in base_cost and lets the partial advance bid in plan_cost. A negative stance leaves the
// crouch request as it is; any other value puts back the stance remembered before the move order.
int advance_fails(npc* n, bool stop, int stance) {
  if (stop) ai_stop_moving(n->ai_info);
  timestamp_set(n->ai_info->combat.advance_hold_time, ADVANCE_HOLD_MS);
  if (stance >= 0) restore_stance(n, stance);
  return AI_STATUS_FAILED;
}

// The object the squad defends, or null.
object* defended(const npc_ai_info* info) { return ai_get_squad_target_object(info); }

// The point lies outside the area the squad defends; never without a defended object (the NPC is
// not held then).
bool outside_defended(const npc_ai_info* info, const vector3& p) {
  return defended(info) && ai_position_clear_of_squad_target(info, p, 0.0f);
}
// This is not the negation of outside_defended: without a defended object both answer false.
// Choose between them by which answer an NPC without such an object should get.
bool inside_defended(const npc_ai_info* info, const vector3& p) {
  return defended(info) && !ai_position_clear_of_squad_target(info, p, 0.0f);
}

// The first building of the awareness list: its squared box distance (negative: none).
float building_distance(const npc* n) { return ai_building_distance(&n->ai_info->awareness); }

// Fall back's enter, shared with the in-building form (`voice`: the first form's lines and counter).
int fall_back_enter(npc* n, const ai_action* self, const ai_action* previous, bool first_form) {
  human* target = ai_of(n) ? living_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  // Entering again from the same action keeps the running step timer and the probe counter, so a
  // repeated plan does not restart the retreat.
  if (previous != self) {
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
    // A zero duration leaves nothing to wait for, so the first update goes straight to choosing a
    // destination.
    timestamp_set(combat.action_time, 0);
    combat.retreat_point = n->position;
    if (first_form) {
      if (object* vehicle = object_from_handle(target->vehicle_handle)) {
        // The walker test comes first, so a walker that also counts as heavy gets the walker line.
        // A target on foot has no vehicle and no line is spoken.
        if (ai_vehicle_is_walker(vehicle))
          ai_say(n, "com_enemy_walker_flee");
        else if (vehicle_is_heavy(vehicle))
          ai_say(n, "com_enemy_tank_flee");
      }
      combat.step_counter = 0;
    }
  }
  human_refresh_alert_timer(n, 0, true);
  return AI_STATUS_DONE;
}

void set_focus_if_changed(npc* n, human* target, int state) {
  if (n->ai_info->awareness.look.look_state != state) set_focus(n, target, state);
}

// The retreat walk once a destination is chosen: leave cover, gait and focus by distance, path.
int retreat_walk(npc* n, const combat_target_info& info, const vector3& destination, int gait, int focus) {
  // Returns running without looking at whether a path came of the request. If none did,
  // follows_path stays false and the next update searches again, even while the step timer runs.
  human_leave_cover(n);
  set_focus_if_changed(n, info.target, focus);
  // missing: the path request's walking-style flag; a walking NPC is not told to keep its style.
  ai_move_by_path(n->ai_info, destination, nullptr, gait, STANCE_STAND);
  // Kept beyond this walk: the building perimeter plan reuses this point when it lies inside the
  // defended area.
  n->ai_info->combat.retreat_point = destination;
  return AI_STATUS_RUNNING;
}

// Holds movement for a random 5 to 8 seconds and also suspends the action itself in the planner,
// so the next plan has to use something else for that time.
int retreat_fails(npc* n, const ai_action* self, int32_t suspend_ms) {
  timestamp_set_random(n->ai_info->combat.move_hold_time, MOVE_HOLD_FAIL_MIN_MS, MOVE_HOLD_FAIL_MAX_MS);
  ai_planner_suspend_action(&n->ai_info->planner, self, suspend_ms);
  return AI_STATUS_FAILED;
}

// Gait and focus of the outdoor retreat by the distance to the target.
void fall_back_gait(npc* n, const combat_target_info& info, int* gait, int* focus) {
  const weapon* w = weapon_from_object(info.weapon);
  const bool sniper = w && w->winfo && w->winfo->anim_group == SNIPER_ANIMATION_GROUP;
  const int look = n->ai_info->awareness.look.look_state;
  // Both limits depend on what the NPC is doing now, which stops it from flickering between gaits
  // near a border. At distance 17 an NPC that already runs keeps running, since 17 is below 20,
  // while a walking one keeps walking, since 17 is above 15. In the same way, one that already
  // aims counts as near up to 10 instead of 7.5.
  const float far = n->action_sub_state >= GAIT_RUN ? 20.0f : 15.0f;
  const float near = look == AI_LOOK_OBJECT_AIMING ? 10.0f : 7.5f;
  const float d = info.target_distance;
  // Tested before the distances: without ammunition there is no point in facing the target, so the
  // NPC sprints off at any range.
  if (!weapon_has_ammo(w)) {
    *gait = GAIT_SPRINT;
    *focus = AI_LOOK_NOTHING;
  } else if (d <= near) {
    *gait = GAIT_RUN;
    *focus = sniper ? AI_LOOK_NOTHING : AI_LOOK_OBJECT_AIMING;
  } else if (d > far) {
    *gait = GAIT_WALK;
    *focus = AI_LOOK_OBJECT_AIMING;
  } else {
    const timestamp& step = n->ai_info->planner.step_timer;
    // In the middle distance the NPC aims back while at least two seconds of the planner's step
    // remain, then turns to run. A sniper does not aim back here or at close range, but does when
    // far enough away to walk.
    const bool time_left = timestamp_valid(step) && timestamp_time_left(step) >= FOCUS_KEEP_MS;
    *gait = GAIT_RUN;
    *focus = time_left && !sniper ? AI_LOOK_OBJECT_AIMING : AI_LOOK_NOTHING;
  }
}

bool is_building(const object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_ZVK_MOVER;
}

// The building the defended object stands for: itself, or for a bounding box the building it is
// linked to; null otherwise or when that building is gone.
object* perimeter_building(object* defended_object) {
  if (is_building(defended_object)) return defended_object;
  if (!defended_object || defended_object->type != BOUNDING_BOX_TYPE) return nullptr;
  // missing: a bounding box's own link to a building; its parent is taken as that.
  object* linked = object_from_handle(defended_object->parent_handle);
  return is_building(linked) ? linked : nullptr;
}

// Takes the point into the box's own frame by subtracting the origin and undoing the rotation,
// after which plain comparisons suffice. Points exactly on a face count as inside.
bool point_in_local_box(const vector3& p, const vector3& origin, const matrix33& m, const vector3& lo,
                        const vector3& hi) {
  const vector3 l = vector3_unrotated(p - origin, m);
  return l.x >= lo.x && l.x <= hi.x && l.y >= lo.y && l.y <= hi.y && l.z >= lo.z && l.z <= hi.z;
}

// The box corners are in the local frame given by origin and m, while the collected points are
// world positions. Once the array is full, further navpoints are left out, in the order the object
// tree is walked.
struct navpoint_pick {
  vector3 lo, hi, origin;
  matrix33 m;
  vector3 points[PERIMETER_NAVPOINTS_MAX];
  int count = 0;
};

// Walks the children depth first and looks below every child, navpoint or not. Depth runs from 0
// to 8, so nine levels under the starting object are searched. The count is tested in each loop
// header, which keeps nested calls from writing past the array.
void collect_perimeter_navpoints(object* o, navpoint_pick& pick, int depth) {
  for (object* c = o ? o->first_child : nullptr; c && pick.count < PERIMETER_NAVPOINTS_MAX; c = c->next_sibling) {
    if (navpoint* p = navpoint_from_object(c)) {
      if (p->navpoint_type == NAVPOINT_PATH && point_in_local_box(p->position, pick.origin, pick.m, pick.lo, pick.hi))
        pick.points[pick.count++] = p->position;
    }
    if (depth < 8) collect_perimeter_navpoints(c, pick, depth + 1);
  }
}

// Squadmate drives the vehicle the NPC rides.
bool squad_vehicle_driven_by_member(npc* n) {
  object* vehicle = human_get_vehicle(n);
  human* driver = vehicle ? ai_vehicle_driver(vehicle) : nullptr;
  npc* d = driver ? ai_npc_of(driver) : nullptr;
  // The test for having a squad is needed because two NPCs without one would both hold
  // OBJECT_HANDLE_NONE and compare as equal. An NPC that drives itself does not count either.
  return d && d != n && d->ai_info && n->ai_info->squad != OBJECT_HANDLE_NONE && d->ai_info->squad == n->ai_info->squad;
}

// Step 6 of the advance family: the stance to walk in, or a status when the advance ends here.
bool advance_stance(npc* n, int band, bool structure_threat, int* stance, int* status) {
  // The stance is written when this returns true and the status when it returns false; callers
  // must read only the matching one.
  ai_combat_state& combat = n->ai_info->combat;
  // A Vururedo keeps coming through the engage and range bands and stops only in the closest one.
  if (n->team == TEAM_VURUREDO) {
    *stance = STANCE_STAND;
    if (band == BAND_MIN) {
      *status = AI_STATUS_DONE;
      return false;
    }
    return true;
  }
  // Against a structure threat no band ends the advance, so this has to come before the band
  // tests.
  if (structure_threat) {
    *stance = STANCE_STAND;
    return true;
  }
  if (band <= BAND_ENGAGE) {
    *status = AI_STATUS_DONE;
    return false;
  }
  if (band == BAND_RANGE) {
    // The updates set step_counter to 1 once a move order went through closer than the beyond
    // band. The first pass in the range band therefore grants one more step in the present stance,
    // and the next pass ends the advance with a movement hold of 3 to 5 seconds.
    if (combat.step_counter) {
      timestamp_set_random(combat.move_hold_time, MOVE_HOLD_DONE_MIN_MS, MOVE_HOLD_DONE_MAX_MS);
      *status = AI_STATUS_DONE;
      return false;
    }
    *stance = STANCE_KEEP;
    return true;
  }
  *stance = STANCE_STAND;
  return true;
}

// The advance family's enter: the record's target becomes the combat target; a fresh advance
// restarts its step timer (`reset_timer`) and counter.
int advance_enter(npc* n, const ai_action* self, const ai_action* previous, bool reset_timer) {
  combat_target_info info;
  if (!ai_of(n)) return AI_STATUS_FAILED;
  combat_target_info_init(n, &info);
  // The order counts: info.target may be used only after the record update has succeeded.
  if (!info.weapon || !combat_target_info_update(&info, false) || info.target->is_dead()) return AI_STATUS_FAILED;
  if (previous != self) {
    ai_awareness_set_target(&n->ai_info->awareness, info.target->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
    // The partial advance passes false because its update does not read action_time.
    if (reset_timer) timestamp_set(n->ai_info->combat.action_time, 0);
    n->ai_info->combat.step_counter = 0;
  }
  aim_at_combat_target(info, false);
  return AI_STATUS_DONE;
}

// The Vururedo's flanking destination: sideways by the flank offset, stopped where the mesh ends.
vector3 flanked_destination(npc* n, const combat_target_info& info) {
  const human* t = info.target;
  const vector3 to = horizontal_unit(info.to_target, {1.0f, 0.0f, 0.0f});
  // For a target straight along x the cross product gives {0, 0, 1}. With the NPC at the origin,
  // the target at {10, 0, 0} and an offset of 6, the wanted point is {10, 0, 6}; a negative offset
  // picks the other side.
  const vector3 side = vector3_cross(to, vector3{0.0f, 1.0f, 0.0f});
  const vector3 wanted = t->position + side * n->ai_info->goal_memory.flanking_offset;
  nav_cell* cell = nav_find_nearest_cell(t->position, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  // The ray below starts at the target and needs a cell that really lies under it. The nearest
  // cell may be beside the target, and in that case the flank is given up and the target's own
  // position is used.
  if (!cell || !nav_cell_contains_point_xz(cell, t->position.x, t->position.z)) return t->position;
  vector3 end = wanted;
  nav_cell* end_cell = nullptr;
  // A blocked ray is still useful: the flank is shortened to the place where the mesh stopped it.
  if (!nav_mesh_raycast(t->position, cell, wanted, &end, &end_cell, true, nullptr)) return end;
  return wanted;
}

}  // namespace

// ---- helpers ----

// What the open-ground advances and the perimeter retreats need.
const ai_world_state ADVANCE_NEEDS =
    ai_world_state_of({WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                       WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});
// Differs from ADVANCE_NEEDS in one state: an effective weapon is asked for in place of a drawn
// firearm.
const ai_world_state PERIMETER_NEEDS =
    ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                       WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});

// True means that the NPC aims at the target, not that a shot was fired, since the result of the
// fire attempt is not passed on. With always_aim false, a target not worth engaging is merely
// looked at.
bool aim_at_combat_target(combat_target_info& info, bool always_aim) {
  npc* n = ai_npc_of(info.owner);
  if (!n || !n->ai_info) return false;
  human_refresh_alert_timer(n, 0, true);
  if (!always_aim && !combat_target_worth_engaging(info)) {
    set_focus_if_changed(n, info.target, AI_LOOK_OBJECT);
    return false;
  }
  set_focus_if_changed(n, info.target, AI_LOOK_OBJECT_AIMING);
  combat_try_fire(info, true);
  return true;
}

bool path_heads_away_from_target(const npc* n, const vector3& target) {
  if (!n || !follows_path(n)) return false;
  const path_waypoint* next = human_path_next(n);
  // A waypoint within one unit is about to be passed, and its direction says little about the
  // route, so it is not judged.
  if (!next || vector3_distance_squared_xz(next->position, n->position) <= AWAY_WAYPOINT_SQUARED) return false;
  const vector3 to_point = horizontal_unit(next->position - n->position, {});
  const vector3 to_target = horizontal_unit(target - n->position, {});
  // Negative means more than 90 degrees off the target. With the target toward +x, a waypoint
  // offset of {-3, 0, 1} counts as heading away, while {0, 0, 4} gives zero and does not.
  return vector3_dot(to_point, to_target) < 0.0f;
}

// The chance falls in a straight line from the maximum at the near distance to the minimum at the
// far one. With distances 10 and 30 and chances 0.2 and 0.8, a target at 15 gives s = 0.25 and a
// chance of 0.2 + 0.75 * 0.6 = 0.65.
float vururedo_walk_chance(float distance) {
  const ai_tweaks& t = ai_tweaks_get();
  const float span = t.vururedo_walk_advance_max_dist - t.vururedo_walk_advance_min_dist;
  // Equal distances: the interpolation is not a number and counts as 0 (walk at the full chance
  // within them); beyond them it is 1.
  float s = 0.0f;
  if (span != 0.0f) {
    s = std::clamp((distance - t.vururedo_walk_advance_min_dist) / span, 0.0f, 1.0f);
  } else if (distance > t.vururedo_walk_advance_max_dist) {
    s = 1.0f;
  }
  return t.vururedo_walk_advance_min_chance +
         (1.0f - s) * (t.vururedo_walk_advance_max_chance - t.vururedo_walk_advance_min_chance);
}

// Feels its way toward the target over the navigation mesh in equal steps and keeps the farthest
// point reached that has a line of fire. On failure the output is left untouched. The start cell
// must be the one the NPC stands on, because the first ray begins there.
bool find_partial_advance_point(npc* n, vector3* out, const human* target, nav_cell* start_cell) {
  if (!n || !out || !target || !start_cell) return false;
  const float d = vector3_distance_xz(n->position, target->position);
  int steps = PARTIAL_STEPS;
  // Three quarters of the way is split into three steps, unless they would be shorter than 5. At
  // distance 40 that makes three steps of 10. At 16 a step would be 4, so the length becomes 5 and
  // floor(12 / 5) leaves two steps. At 6 there is room for none and the search fails.
  float step = PARTIAL_SHARE * d / PARTIAL_STEPS;
  if (step < PARTIAL_STEP_MIN) {
    step = PARTIAL_STEP_MIN;
    steps = static_cast<int>(std::floor(PARTIAL_SHARE * d / PARTIAL_STEP_MIN));
    if (steps < 1) return false;
  }
  const vector3 direction = horizontal_unit(target->position - n->position, {1.0f, 0.0f, 0.0f});
  vector3 start = n->position;
  nav_cell* cell = start_cell;
  bool found = false;
  for (int i = 0; i < steps; ++i) {
    const vector3 candidate = start + direction * step;
    // Leaving the defended area ends the walk, but a point found in an earlier step remains valid.
    if (is_zero(candidate) || outside_defended(n->ai_info, candidate)) break;
    vector3 reached = candidate;
    nav_cell* reached_cell = nullptr;
    const bool clear = nav_mesh_raycast(start, cell, candidate, &reached, &reached_cell, true, nullptr);
    // Without a cell there is nothing to continue from. On the first step that means failure;
    // later it just ends the search with what was found so far.
    if (!reached_cell) {
      if (i == 0) return false;
      break;
    }
    // A blocked ray still yields a reachable point short of the obstacle, so the line of fire is
    // tested before the blocked case leaves the loop. Later steps overwrite earlier ones, which
    // favours the farthest point.
    if (combat_line_of_fire_from(n, reached, STANDING_EYE_HEIGHT, target)) {
      *out = reached;
      found = true;
    }
    if (!clear) break;
    start = reached;
    cell = reached_cell;
  }
  return found;
}

int collect_cover_nodes_in_box(const vector3& local_min, const vector3& local_max, const vector3& origin,
                               const matrix33& orientation, object_handle* out, int capacity) {
  return ai_collect_cover_nodes_in_box(origin, local_max, local_min, orientation, out, capacity);
}

cover_node* find_advance_cover_node(bool* searched, npc* n, const weapon* w, const human* target,
                                    const vector3& direction, float distance) {
  *searched = false;
  if (!n || !target || !ranged(info_of(w))) return nullptr;
  // The distance still to be covered until the target comes into weapon range, capped at 20. With
  // the target at 45 and a range of 30 the reach is 15, and the box runs from 5 to 15 ahead and 10
  // to each side. With a range of 40 just 5 remain, and no search is made.
  const float reach = std::min(distance - w->winfo->range, ADVANCE_COVER_REACH);
  if (reach < ADVANCE_COVER_REACH_MIN) return nullptr;
  const float half = std::clamp(distance, ADVANCE_COVER_REACH_MIN, ADVANCE_COVER_REACH) * 0.5f;
  matrix33 frame;
  matrix33_from_direction(frame, direction);
  object_handle nodes[ADVANCE_COVER_NODES_MAX];
  const int count = collect_cover_nodes_in_box({-half, -half, ADVANCE_COVER_NEAR}, {half, half, reach}, n->position,
                                               frame, nodes, ADVANCE_COVER_NODES_MAX);
  cover_node* partial = nullptr;
  // A random starting index with wrap-around visits each node once while varying which of several
  // good ones is taken. The count test avoids a modulo by zero.
  const int start = count > 0 ? static_cast<int>(random_uint() % static_cast<uint32_t>(count)) : 0;
  for (int k = 0; k < count; ++k) {
    cover_node* c = cover_node_from_handle(nodes[(start + k) % count]);
    // missing: the cover nodes' "disabled" and "usable for combat" flags; every node counts.
    if (!c || ai_timer_running(c->available_from) || !timestamp_valid(c->available_from)) continue;
    if (outside_defended(n->ai_info, c->position)) continue;
    // A rating of 2 ends the search at once. A rating of 1 is remembered, and a later one replaces
    // it.
    const int rating = combat_cover_rate_against(c, n, target->position, true, true);
    if (rating == 2) return c;
    if (rating == 1) partial = c;
  }
  *searched = true;
  // The searched flag is true here alone, after the whole list gave no node rated 2. The caller
  // relies on that to tell a partial result from a full one.
  return partial;
}

bool pick_building_perimeter_point(object* building, const vector3& local_min, const vector3& local_max,
                                   const vector3& origin, const matrix33& orientation, vector3* out) {
  if (!building || !out) return false;
  navpoint_pick pick;
  pick.lo = local_min;
  pick.hi = local_max;
  pick.origin = origin;
  pick.m = orientation;
  collect_perimeter_navpoints(building, pick, 0);
  // Also guards the modulo below against zero. The output keeps its old value on this path.
  if (pick.count == 0) return false;
  *out = pick.points[random_uint() % static_cast<uint32_t>(pick.count)];
  return true;
}

// Grows the box by 40 up and down, then cuts each long horizontal side to one window at a randomly
// chosen end. A box that is long on both axes is thus reduced to one of its four corners, and
// another call may give a different one.
void perimeter_search_box(vector3* lo, vector3* hi) {
  lo->y -= PERIMETER_GROWTH_VERTICAL;
  hi->y += PERIMETER_GROWTH_VERTICAL;
  float* los[2] = {&lo->x, &lo->z};
  float* his[2] = {&hi->x, &hi->z};
  for (int axis = 0; axis < 2; ++axis) {
    if (*his[axis] - *los[axis] <= PERIMETER_WINDOW) continue;
    // On a side three windows long the result is the first or the last third; the middle third is
    // not chosen.
    if (random_bool())
      *his[axis] = *los[axis] + PERIMETER_WINDOW;
    else
      *los[axis] = *his[axis] - PERIMETER_WINDOW;
  }
}

// A building is searched through its path navpoints, any other object through the foot navigation
// mesh around it. Callers get a world position, or false with the output unchanged.
bool pick_perimeter_point(vector3* out, object* obj) {
  if (!out || !obj) return false;
  if (is_building(obj)) {
    vector3 lo, hi;
    obj->get_local_bbox(&lo, &hi);
    lo.y -= PERIMETER_GROWTH_VERTICAL;
    hi.y += PERIMETER_GROWTH_VERTICAL;
    return pick_building_perimeter_point(obj, lo, hi, obj->position, obj->orientation, out);
  }
  vector3 lo, hi;
  obj->get_local_bbox(&lo, &hi);
  perimeter_search_box(&lo, &hi);
  nav_cell* cells[PERIMETER_CELLS_MAX];
  const int count =
      nav_cells_query_box(obj->position, obj->orientation, lo, hi, cells, PERIMETER_CELLS_MAX, NAV_MESH_FOOT, nullptr);
  if (count <= 0) return false;
  // As with the cover nodes, a random start with wrap-around tries each cell at most once and
  // takes the first that fits.
  const int start = static_cast<int>(random_uint() % static_cast<uint32_t>(count));
  for (int k = 0; k < count; ++k) {
    const nav_cell* c = cells[(start + k) % count];
    if (!c || (c->flags & AI_CELL_NOT_STANDING)) continue;
    const vector3 centre = nav_cell_center(c);
    // The centre is the point handed out, so the centre itself has to lie in the box; a cell that
    // just reaches into it is not enough.
    if (!point_in_local_box(centre, obj->position, obj->orientation, lo, hi)) continue;
    *out = centre;
    return true;
  }
  return false;
}

// Shortens the current path at the first waypoint that should not be walked to. Returns 0 when
// nothing was cut, -1 when the very next waypoint is already unusable, 2 when what remains is too
// short to be worth walking, and 1 when the shortened path stands with a new move target.
int advance_cut_path(npc* n, const vector3& target_position) {
  human_path_state& path = n->path;
  const npc_ai_info* info = n->ai_info;
  const object* orders_target = ai_squad_target(info);
  const float own_squared = orders_target ? vector3_distance_squared(n->position, orders_target->position) : 0.0f;
  vector3 previous = n->position;
  int cut = -1;
  for (int i = path.first; i < path.count; ++i) {
    path_waypoint& w = path.points[i];
    // A waypoint without a valid cell is tolerated as long as its leg does not lead away from the
    // target, measured from the waypoint before it.
    if (!w.cell.valid() && vector3_dot(w.position - previous, target_position - previous) < 0.0f) {
      cut = i;
      break;
    }
    // An outside waypoint is accepted while it is no farther from the squad's target than the NPC
    // itself, so that an NPC already outside can still walk back in.
    if (outside_defended(info, w.position) &&
        (!orders_target || vector3_distance_squared(w.position, orders_target->position) > own_squared)) {
      cut = i;
      break;
    }
    if (w.flags & WAYPOINT_CUT_FLAG) {
      w.flags = static_cast<uint8_t>(w.flags & ~WAYPOINT_CUT_FLAG);
      // The flagged waypoint is kept and the path ends after it. If it was the last one, the cut
      // equals the count and the result is 0.
      cut = i + 1;
      break;
    }
    previous = w.position;
  }
  if (cut < 0 || cut >= path.count) return 0;
  if (cut == path.first) return -1;
  // With first 0, count 5 and a cut at 3, the count becomes 3 and points[2] is the new end. The
  // path is already shortened when 2 is returned, so the caller has to stop the movement then.
  path.count = cut;  // the waypoints from the cut on are dropped
  const vector3 last = path.points[cut - 1].position;
  // Less than 2 units away on the ground and less than 1.2 in height.
  if (vector3_distance_squared_xz(last, n->position) < CUT_SHORT_SQUARED &&
      std::fabs(last.y - n->position.y) < CUT_SHORT_HEIGHT)
    return 2;
  n->move_target = last;
  return 1;
}

// ---- fall back ----

fall_back_action::fall_back_action()
    : ai_action("fall back",
                ai_world_state_of({WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                   WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_FALLEN_BACK})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int fall_back_action::base_cost(npc* n, const ai_goal_context&) {
  if (!ai_of(n)) return -1;
  const float d = building_distance(n);
  // The distance is negative without a building, positive outside one and zero inside. Inside,
  // this form bids only when the NPC stands on the navigation mesh; the in-building form bids in
  // exactly the opposite case, so the two do not compete.
  if (d < 0.0f || d > 0.0f) return FALL_BACK_COST;
  return ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, nullptr) ? FALL_BACK_COST : -1;
}

int fall_back_action::enter(npc* n, const ai_action* previous) { return fall_back_enter(n, this, previous, true); }

int fall_back_action::update(npc* n) {
  combat_target_info info;
  // Asks for a ranged weapon but not for ammunition, since an empty weapon is a good reason to
  // retreat; the gait choice then makes the NPC sprint.
  if (!open_update(n, info, true, false)) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  if (n->ai_info->awareness.look.look_state == AI_LOOK_OBJECT_AIMING) combat_try_fire(info, false);
  // Both conditions are needed: a path that ends early or a timer that runs out leads to a new
  // destination.
  if (ai_timer_running(combat.action_time) && follows_path(n)) return AI_STATUS_RUNNING;
  const vector3 away = horizontal_unit(info.to_target * -1.0f, {1.0f, 0.0f, 0.0f});
  vector3 direction, destination;
  uint64_t cell = 0;
  // One candidate direction is probed per update, chosen by step_counter. A failed probe moves the
  // counter on and waits for the next update, which spreads the search over time. PROBE_NONE means
  // the candidates are used up, and the action gives up.
  const int found = ai_retreat_candidate(n, away, combat.step_counter, FALL_BACK_STEP, FALL_BACK_REACH, &direction,
                                         &destination, &cell);
  if (found == PROBE_FAILED) {
    ++combat.step_counter;
    return AI_STATUS_RUNNING;
  }
  if (found == PROBE_NONE) return retreat_fails(n, this, FALL_BACK_SUSPEND_MS);
  timestamp_set_random(combat.action_time, RETREAT_STEP_MIN_MS, RETREAT_STEP_MAX_MS);
  combat.step_counter = 0;
  // The retreat has to stay within the defended area and keep a standing line of fire to the
  // target, so that the NPC remains in the fight.
  if (outside_defended(n->ai_info, destination) ||
      !combat_line_of_fire_from(n, destination, STANDING_EYE_HEIGHT, info.target))
    return retreat_fails(n, this, FALL_BACK_SUSPEND_MS);
  int gait = GAIT_RUN, focus = AI_LOOK_NOTHING;
  fall_back_gait(n, info, &gait, &focus);
  return retreat_walk(n, info, destination, gait, focus);
}

// ---- fall back in building ----

fall_back_in_building_action::fall_back_in_building_action()
    : ai_action("fall back building",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET,
                                   WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_FALLEN_BACK})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int fall_back_in_building_action::base_cost(npc* n, const ai_goal_context&) {
  if (!ai_of(n) || building_distance(n) != 0.0f) return -1;
  return ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, nullptr) ? -1 : FALL_BACK_COST;
}

int fall_back_in_building_action::enter(npc* n, const ai_action* previous) {
  return fall_back_enter(n, this, previous, false);
}

int fall_back_in_building_action::update(npc* n) {
  combat_target_info info;
  // Stricter than the first form: the weapon must be able to fire and the target must be in the
  // NPC's awareness.
  if (!open_update(n, info, false, true)) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  if (n->ai_info->awareness.look.look_state == AI_LOOK_OBJECT_AIMING) combat_try_fire(info, false);
  if (ai_timer_running(combat.action_time) && follows_path(n)) return AI_STATUS_RUNNING;
  // Armed before the search because this form finds its destination in one call and has no probes
  // to continue. A failure suspends the action anyway.
  timestamp_set_random(combat.action_time, RETREAT_STEP_MIN_MS, RETREAT_STEP_MAX_MS);
  const vector3 away = horizontal_unit(info.to_target * -1.0f, {1.0f, 0.0f, 0.0f});
  vector3 direction, destination;
  object_handle through = OBJECT_HANDLE_NONE;
  if (!ai_find_building_retreat(n, away, &direction, &destination, &through) ||
      !combat_line_of_fire_from(n, destination, STANDING_EYE_HEIGHT, info.target))
    return retreat_fails(n, this, FALL_BACK_BUILDING_SUSPEND_MS);
  // The distance plays no part in this gait: the NPC walks while aiming if it has ammunition and
  // otherwise sprints without looking back.
  const bool fires = weapon_has_ammo(weapon_from_object(info.weapon));
  return retreat_walk(n, info, destination, fires ? GAIT_WALK : GAIT_SPRINT,
                      fires ? AI_LOOK_OBJECT_AIMING : AI_LOOK_NOTHING);
}

// ---- advance ----

advance_action::advance_action() : ai_action("advance", ADVANCE_NEEDS, ai_world_state_of({WS_ADVANCED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int advance_action::base_cost(npc* n, const ai_goal_context& goal) {
  human* target = ai_of(n) ? living_target(n) : nullptr;
  weapon* w = target ? planned_weapon(n, goal) : nullptr;
  if (!w || ai_timer_running(n->ai_info->combat.advance_hold_time)) return -1;
  // A squad that defends something does not chase flying vehicles, and an NPC whose plan holds the
  // defensive cover action in slot 0 is not drawn out of it.
  if (defended(n->ai_info)) {
    object* vehicle = object_from_handle(target->vehicle_handle);
    if (vehicle && ai_vehicle_is_flyer(vehicle)) return -1;
    if (ai_plan_action_at(&n->ai_info->planner, 0) == ai_row_action("defensive_combat_cover_action")) return -1;
  }
  // Returns before the band tests, because these two cases advance at any range, just as
  // advance_stance lets them.
  if (n->team == TEAM_VURUREDO || combat_structure_threat(n) != 0) return ADVANCE_COST;
  const int band = weapon_range_band(w, vector3_distance(n->position, target->position));
  if (band <= BAND_ENGAGE) return -1;
  // In the range band an NPC already in cover can fight from there, so leaving it is not offered.
  if (band == BAND_RANGE && human_in_cover_state(n)) return -1;
  return ADVANCE_COST;
}

int advance_action::enter(npc* n, const ai_action* previous) { return advance_enter(n, this, previous, true); }

int advance_action::update(npc* n) {
  combat_target_info info;
  if (!open_update(n, info, false, true)) return AI_STATUS_FAILED;
  if (info.target_distance < ADVANCE_DONE_DISTANCE) return AI_STATUS_DONE;
  ai_combat_state& combat = n->ai_info->combat;
  const bool vururedo = n->team == TEAM_VURUREDO;
  bool walk = false;
  // The draw is made when the step timer has run out, so the gait is settled once for the coming
  // step and not on every update. A walking Vururedo also aims whether or not the target is worth
  // engaging.
  if (vururedo && timer_expired(combat.action_time)) walk = random_chance(vururedo_walk_chance(info.target_distance));
  aim_at_combat_target(info, walk);
  const int band = band_of(info);
  vector3 destination = info.target->position;
  if (vururedo && info.target_distance > ai_tweaks_get().advance_flanking_min_dist)
    destination = flanked_destination(n, info);
  if (ai_timer_running(combat.action_time) && follows_path(n)) {
    // Far from the target a detour is acceptable; closer in, a path that turns away from the
    // target is stopped and the advance fails.
    if (band == BAND_BEYOND) return AI_STATUS_RUNNING;
    if (path_heads_away_from_target(n, info.target->position)) return advance_fails(n, true, -1);
    return AI_STATUS_RUNNING;
  }
  int stance = STANCE_KEEP, status = AI_STATUS_DONE;
  if (!advance_stance(n, band, combat_structure_threat_for(info) != 0, &stance, &status)) return status;
  timestamp_set_random(combat.action_time, ADVANCE_STEP_MIN_MS, ADVANCE_STEP_MAX_MS);
  // Read before the move order, which may change the stance, so that each failure below can put it
  // back.
  const int remembered = n->crouch_state;
  const int moved = ai_move_result_to_status(
      ai_move_to(n->ai_info, destination, walk ? GAIT_WALK : GAIT_RUN, stance, MOVE_PRIORITY, nullptr));
  if (moved == AI_STATUS_FAILED) return advance_fails(n, false, remembered);
  // The order is still being worked on, so there is no path yet to check or shorten.
  if (moved == AI_STATUS_RUNNING) return AI_STATUS_RUNNING;
  if (band < BAND_BEYOND) combat.step_counter = 1;
  if (band <= BAND_RANGE && path_heads_away_from_target(n, info.target->position))
    return advance_fails(n, true, remembered);
  // The area is checked on the move target after the order, since the destination is the enemy,
  // who may well stand outside it. In that case the NPC walks just the part of the path that
  // advance_cut_path leaves.
  if (!outside_defended(n->ai_info, n->move_target)) return AI_STATUS_RUNNING;
  const int cut = advance_cut_path(n, info.target->position);
  // Neither result leaves a step worth taking, so the movement stops and the hold begins.
  if (cut == -1 || cut == 2) return advance_fails(n, true, remembered);
  return AI_STATUS_RUNNING;
}

// ---- partial advance ----

partial_advance_action::partial_advance_action()
    : ai_action("partial advance", ADVANCE_NEEDS, ai_world_state_of({WS_ADVANCED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int partial_advance_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                      const ai_plan_node*) {
  // Bids only while the hold of a failed plain advance runs, which is the time when that action
  // refuses, so the two do not bid together.
  if (!ai_of(n) || !ai_timer_running(n->ai_info->combat.advance_hold_time) || human_in_cover_state(n)) return -1;
  human* target = living_target(n);
  weapon* w = target ? planned_weapon(n, goal) : nullptr;
  nav_cell* cell = nullptr;
  if (!w || !ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, &cell)) return -1;
  // The point goes into the step and not into the NPC, because this plan may still lose to another
  // one.
  if (!find_partial_advance_point(n, &step.position, target, cell)) return -1;
  if (n->team == TEAM_VURUREDO) return PARTIAL_ADVANCE_COST;
  return weapon_range_band(w, vector3_distance(n->position, target->position)) >= BAND_RANGE ? PARTIAL_ADVANCE_COST
                                                                                             : -1;
}

void partial_advance_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  // From here on update reads the point from the combat state, as the planning step is not passed
  // to it.
  if (ai_of(n)) n->ai_info->combat.action_position = step.position;
}

int partial_advance_action::enter(npc* n, const ai_action* previous) { return advance_enter(n, this, previous, false); }

int partial_advance_action::update(npc* n) {
  combat_target_info info;
  if (!open_update(n, info, false, true)) return AI_STATUS_FAILED;
  if (info.target_distance < ADVANCE_DONE_DISTANCE) return AI_STATUS_DONE;
  aim_at_combat_target(info, false);
  const int band = band_of(info);
  ai_combat_state& combat = n->ai_info->combat;
  // An NPC already heading to the point needs no new order, so neither the stance nor the move is
  // worked out again.
  if (ai_move_destination_near(n->ai_info, combat.action_position, ARRIVED_SQUARED, ARRIVED_HEIGHT))
    return AI_STATUS_RUNNING;
  int stance = STANCE_KEEP, status = AI_STATUS_DONE;
  // The structure threat is passed as false, so the band limits apply here even where the plain
  // advance would ignore them.
  if (!advance_stance(n, band, false, &stance, &status)) return status;
  const int moved = ai_move_result_to_status(
      ai_move_to(n->ai_info, combat.action_position, GAIT_RUN, stance, MOVE_PRIORITY, nullptr));
  if (moved == AI_STATUS_FAILED) {
    timestamp_set_random(combat.move_hold_time, MOVE_HOLD_FAIL_MIN_MS, MOVE_HOLD_FAIL_MAX_MS);
    return AI_STATUS_FAILED;
  }
  if (moved == AI_STATUS_DONE && band < BAND_BEYOND) combat.step_counter = 1;
  return AI_STATUS_RUNNING;
}

// ---- advance using cover ----

advance_using_cover_action::advance_using_cover_action()
    : ai_action("advance using cover",
                ai_world_state_of({WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_AT_COVER, WS_IN_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_ADVANCED})) {}

// Chooses the cover node to advance to and records a claim on it in the step. The NPC's present
// node is considered first, then the box ahead; a node without a usable pose or step mode is
// blocked for 12 seconds.
int advance_using_cover_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                          const ai_goal_context& goal, const ai_plan_node*) {
  if (!ai_of(n) || n->team == TEAM_VURUREDO || combat_structure_threat(n) != 0) return -1;
  if (n->carried_object != OBJECT_HANDLE_NONE) return -1;
  if (!ai_object_on_navmesh_ground(n, NAVMESH_MARGIN, nullptr)) return -1;
  human* target = human_get_target(n);
  if (!target) return -1;
  const float d2 = vector3_distance_squared(n->position, target->position);
  if (d2 < ADVANCE_COVER_MIN * ADVANCE_COVER_MIN || d2 > ADVANCE_COVER_MAX * ADVANCE_COVER_MAX) return -1;
  const float distance = std::sqrt(d2);
  const vector3 direction = (target->position - n->position) * (1.0f / distance);
  weapon* w = planned_weapon(n, goal);
  if (!w) return -1;
  cover_node* chosen = nullptr;
  cover_node* partial_current = nullptr;
  if (cover_node* current = cover_node_from_object(human_get_cover_node(n))) {
    // An NPC in cover has to step out first, so those states are added to the plan and its present
    // node is no candidate. Out of cover, a node it already holds counts only if it lies ahead,
    // toward the target.
    if (human_in_cover_state(n)) {
      ai_world_state_set(needed, WS_STEPPED_OUT_OF_COVER);
      ai_world_state_set(needed, WS_IN_COVER);
      ai_world_state_set(needed, WS_AT_COVER);
    } else if (vector3_dot(current->position - n->position, direction) > 0.0f) {
      const int rating = combat_cover_rate_against(current, n, target->position, true, true);
      // A full rating spares the search altogether, while a partial one is held back until the
      // search has shown nothing better.
      if (rating == 2) chosen = current;
      if (rating == 1) partial_current = current;
    }
  }
  bool searched = false;
  if (!chosen) {
    chosen = find_advance_cover_node(&searched, n, w, target, direction, distance);
    // Between two partial nodes the NPC's own wins. If the search found a full one, searched is
    // false and that node stays. If the search was not made at all, the partial node is not used.
    if (searched && partial_current) chosen = partial_current;
  }
  if (!chosen) return -1;
  // missing: the cover nodes' claim bits; every node is free of claims.
  const int pose = cover_pose_toward_point(target->position, chosen);
  if (pose < 0) {
    cover_node_block_for(chosen, COVER_BLOCK_MS, COVER_BLOCK_NO_POSE);
    return -1;
  }
  const int step_mode = cover_step_mode_for(chosen, pose, target->position);
  if (step_mode < 0) {
    cover_node_block_for(chosen, COVER_BLOCK_MS, COVER_BLOCK_NO_STEP);
    return -1;
  }
  ai_world_state_set(needed, WS_STEPPED_OUT_OF_COVER);
  cover_claim_record(step, chosen, pose, step_mode);
  return ADVANCE_USING_COVER_COST;
}

void advance_using_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) { cover_claim_adopt(n, step); }

// Getting to the node and into cover is left to the actions that meet this one's needed states.
// What remains here is to hold further movement for 3 to 5 seconds and report the advance as done
// in a single update.
int advance_using_cover_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  timestamp_set_random(n->ai_info->combat.move_hold_time, MOVE_HOLD_DONE_MIN_MS, MOVE_HOLD_DONE_MAX_MS);
  return AI_STATUS_DONE;
}

// ---- the perimeter ----

retreat_defensive_perimeter_building_action::retreat_defensive_perimeter_building_action()
    : ai_action("retreat def building", PERIMETER_NEEDS, ai_world_state_of({WS_AT_DEFENSIVE_PERIMETER})) {}

// Looks for a point from cheapest to dearest: the present move target, the remembered retreat
// point, then a random navpoint of the building. Reusing a point inside the area keeps a new plan
// from sending the NPC somewhere else halfway.
int retreat_defensive_perimeter_building_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n,
                                                           const ai_goal_context&, const ai_plan_node*) {
  if (!ai_of(n)) return -1;
  object* building = perimeter_building(defended(n->ai_info));
  if (!building) return -1;
  const int cost =
      ai_plan_action_at(&n->ai_info->planner, 0) == ai_row_action("retreat_defensive_perimeter_default_action")
          ? PERIMETER_BUILDING_AFTER_DEFAULT_COST
          : PERIMETER_BUILDING_COST;
  if (follows_path(n) && inside_defended(n->ai_info, n->move_target)) {
    step.position = n->move_target;
    return cost;
  }
  const vector3& retreat = n->ai_info->combat.retreat_point;
  // A zero vector stands for no point and must not be taken for a position.
  if (!is_zero(retreat) && inside_defended(n->ai_info, retreat)) {
    step.position = retreat;
    return cost;
  }
  vector3 lo, hi;
  building->get_local_bbox(&lo, &hi);
  const vector3 grow{PERIMETER_BUILDING_GROWTH, PERIMETER_BUILDING_GROWTH, PERIMETER_BUILDING_GROWTH};
  if (!pick_building_perimeter_point(building, lo - grow, hi + grow, building->position, building->orientation,
                                     &step.position))
    return -1;
  return cost;
}

void retreat_defensive_perimeter_building_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (ai_of(n)) n->ai_info->combat.retreat_point = step.position;
}

int retreat_defensive_perimeter_building_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  combat_engage_target(n, false);
  const vector3& point = n->ai_info->combat.retreat_point;
  if (ai_move_destination_near(n->ai_info, point, ARRIVED_SQUARED, ARRIVED_HEIGHT)) return AI_STATUS_RUNNING;
  // Relies on the order of the move results: pending and busy are acceptable, while those above
  // busy count as failure and suspend the action.
  if (ai_move_to(n->ai_info, point, GAIT_RUN, STANCE_STAND, MOVE_PRIORITY, nullptr) > AI_MOVE_BUSY) {
    ai_planner_suspend_action(&n->ai_info->planner, this, PERIMETER_BUILDING_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

retreat_defensive_perimeter_default_action::retreat_defensive_perimeter_default_action()
    : ai_action("retreat def default", PERIMETER_NEEDS, ai_world_state_of({WS_AT_DEFENSIVE_PERIMETER})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int retreat_defensive_perimeter_default_action::base_cost(npc* n, const ai_goal_context&) {
  return ai_of(n) && defended(n->ai_info) ? PERIMETER_DEFAULT_COST : -1;
}

int retreat_defensive_perimeter_default_action::enter(npc* n, const ai_action* previous) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  // Set to zero and not cleared, because update takes a valid timer that has run out as the signal
  // to draw a new point.
  if (previous != this) timestamp_set(n->ai_info->combat.action_time, 0);
  combat_engage_target(n, false);
  return AI_STATUS_DONE;
}

int retreat_defensive_perimeter_default_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  combat_engage_target(n, false);
  ai_combat_state& combat = n->ai_info->combat;
  // A path that ends inside the defended area is left alone; one that leads outside is replaced
  // below.
  if (follows_path(n) && !is_zero(n->move_target) && !outside_defended(n->ai_info, n->move_target))
    return AI_STATUS_RUNNING;
  if (ai_timer_running(combat.action_time)) return AI_STATUS_RUNNING;
  object* obj = defended(n->ai_info);
  if (!obj) return AI_STATUS_FAILED;
  vector3 point = combat.retreat_point;
  // The timer has three meanings. Running means wait, run out means draw a new point, and unset
  // means keep trying the present one. After enter, the first update draws a point and clears the
  // timer, and later updates order the same point again. If that order fails, the timer runs for 2
  // to 4 seconds, and then another point is drawn.
  if (timestamp_valid(combat.action_time)) {
    combat.action_time = timestamp{};
    if (!pick_perimeter_point(&point, obj)) return AI_STATUS_FAILED;
    combat.retreat_point = point;
  }
  // The point is checked again because the search box is larger than the object, so a drawn point
  // can still lie outside the defended area.
  if (!is_zero(point) && !outside_defended(n->ai_info, point)) {
    const int moved = ai_move_to(n->ai_info, point, GAIT_RUN, STANCE_STAND, MOVE_PRIORITY, nullptr);
    if (moved == AI_MOVE_PENDING || moved == AI_MOVE_BUSY) return AI_STATUS_RUNNING;
  }
  timestamp_set_random(combat.action_time, PERIMETER_WAIT_MIN_MS, PERIMETER_WAIT_MAX_MS);
  return AI_STATUS_RUNNING;
}

follow_to_defensive_perimeter_rule::follow_to_defensive_perimeter_rule()
    : ai_production_rule("follow to def perimeter", ai_world_state_of({WS_FOLLOWING_LEADER}),
                         ai_world_state_of({WS_AT_DEFENSIVE_PERIMETER})) {}

// Offered to an NPC riding in a vehicle driven by another member of its squad while it is outside
// the defended area: following the leader then brings it there, and no walk of its own is needed.
int follow_to_defensive_perimeter_rule::base_cost(npc* n, const ai_goal_context&) {
  if (!ai_of(n) || !squad_vehicle_driven_by_member(n)) return -1;
  return outside_defended(n->ai_info, n->position) ? FOLLOW_TO_PERIMETER_COST : -1;
}

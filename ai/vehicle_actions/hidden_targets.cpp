/*
 * Gives a vehicle's driver two planner actions against a target he only remembers. Both take the
 * remembered position from the character's awareness, look for a building mover around it and
 * drive to a point that is kept in his vehicle task between updates; both report done once the
 * target is seen again. The circling action works from the building's box corners or a stand-off
 * point, while the tank action takes a firing point and moves its aim from the remembered spot to
 * pieces of the building. The two share the fields of the vehicle task, so enter has to set them
 * up before update reads them.
 */
#include "ai/vehicle_actions/hidden_targets.h"

#include <cmath>

#include "ai/behaviours/behaviour_helpers.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/combat/combat_fire.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/flyer_slots.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/chase_parts.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "destruction/destroyable_shape.h"
#include "destruction/object_mover.h"
#include "physics/queries.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

namespace {

constexpr int BUILDINGS_MAX = 32;

bool building_filter(object* o, int32_t, void*) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER;
}

// The target with its last known position: a living human the character targets with an awareness
// entry; null otherwise.
human* hidden_target(const npc* n, vector3* last_known) {
  // The enemy-exists entry wins over the last-contact one when both are held. The cost methods
  // pass a null last_known, as they need just the yes or no; when the result is null, last_known
  // is left untouched.
  human* target = n && n->ai_info ? ai_npc_target(n) : nullptr;
  if (!target || target->is_dead()) return nullptr;
  const ai_awareness* a = &n->ai_info->awareness;
  const ai_awareness_entry* e = ai_awareness_find_object(a, target, AI_AW_ENEMY_EXISTS);
  if (!e) e = ai_awareness_find_object(a, target, AI_AW_LAST_CONTACT);
  if (!e) return nullptr;
  if (last_known) *last_known = e->position;
  return target;
}

// Reads ai_info without a check, so a caller has to test it first, as both updates do.
bool target_seen(const npc* n, const human* target) {
  return target && ai_awareness_find_object(&n->ai_info->awareness, target, AI_AW_UNFRIENDLY) != nullptr;
}

vehicle* seated_drivable(const npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  return v && n->movement_state == HUMAN_ACTION_STATE_DRIVING && npc_can_use_vehicle(v, n, VEHICLE_TASK_ROLE_DRIVER)
             ? v
             : nullptr;
}

bool artillery(const vehicle* v) {
  return v && v->info && v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK;
}

bool building_allied(const npc* n, const object* building) {
  // The cast holds because building_filter lets nothing but movers through to hiding_building. A
  // negative team counts as not allied and never reaches the attitude lookup.
  const object_mover* m = static_cast<const object_mover*>(building);
  return m->team >= 0 && human_team_attitude_is_allied(n, m->team);
}

// missing: the movers' chunk value; a building with destroyable data counts 2, any other 1.
int building_chunk_value(object* building) { return object_destroyable_data(building) ? 2 : 1; }

// A point off the mesh replaced by the nearest border point when there is one.
vector3 on_mesh_or_border(const vector3& p) {
  // A point already on the vehicle mesh comes back unchanged, and so does one for which neither
  // search finds anything, so the result can still lie off the mesh.
  nav_handle handle;
  if (nav_find_nearest_cell(p, NAV_MESH_VEHICLE, &handle, false, NAV_ALLOW_ALL, nullptr)) return p;
  vector3 border = p;
  return nav_find_nearest_border_point(p, NAV_MESH_VEHICLE, &border, nullptr) ? border : p;
}

vector3 toward_horizontal(const vector3& from, const vector3& to, float distance) {
  // Only the heading comes from `to`: the height of `from` is kept, and the distance is not
  // limited to the gap, so the point may lie beyond `to`. From (0, 0, 0) toward (30, 5, 40) with
  // distance 40, d is (30, 0, 40), which is 50 long, and the result is (24, 0, 32).
  vector3 d = to - from;
  d.y = 0.0f;
  return from + vector3_normalized_safe(d) * distance;
}

// The grown box's corners and whether the mesh reaches each (the stopping point replacing it).
void building_corners(object* building, vector3 corners[4], bool accepted[4]) {
  vector3 lo, hi;
  building->get_world_bbox(&lo, &hi);
  const float g = ACQUIRE_CORNER_GROWTH;
  const float y = building->position.y;
  // The indices run round the box, each corner beside the next, because acquire_pick_corner
  // circles by stepping through them one at a time. In another order a step could jump across the
  // diagonal.
  corners[0] = {lo.x - g, y, lo.z - g};
  corners[1] = {hi.x + g, y, lo.z - g};
  corners[2] = {hi.x + g, y, hi.z + g};
  corners[3] = {lo.x - g, y, hi.z + g};
  for (int i = 0; i < 4; ++i) {
    accepted[i] = false;
    vector3 start;
    if (!chase_parts::free_point_toward(building->position, corners[i], &start)) continue;
    vector3 end = start;
    const bool reached = chase_parts::mesh_raycast(start, corners[i], &end);
    // A ray stopped after 3 m leaves its corner rejected; one stopped after 8 m accepts it, and
    // the stopping point takes the corner's place. A rejected corner keeps its grown-box position,
    // which is still used when all four are rejected.
    if (!reached && vector3_distance(end, start) <= ACQUIRE_CORNER_STOP) continue;
    accepted[i] = true;
    corners[i] = end;
  }
}

}  // namespace

object* hiding_building(const vector3& last_known) {
  object_handle found[BUILDINGS_MAX];
  const int count =
      ai_collect_objects_in_sphere(last_known, HIDING_BUILDING_RADIUS, found, BUILDINGS_MAX, building_filter, nullptr);
  object* best = nullptr;
  // Starting at the limit drops buildings whose box is 10 m or more from the point, although the
  // search sphere reaches 30 m.
  float best_d = HIDING_BUILDING_NEAR_SQUARED;
  for (int i = 0; i < count; ++i) {
    object* o = object_from_handle(found[i]);
    if (!o) continue;
    const float d = object_box_distance_squared(last_known, o);
    // Zero means that the point is inside the box; the first such building wins and the rest are
    // not looked at.
    if (d <= 0.0f) return o;
    if (d < best_d) {
      best_d = d;
      best = o;
    }
  }
  return best;
}

int acquire_pick_corner(const vector3 corners[4], const bool accepted[4], const vector3& vehicle, int orbit_side) {
  const bool any = accepted[0] || accepted[1] || accepted[2] || accepted[3];
  int best = -1;
  float best_d = 0.0f;
  for (int i = 0; i < 4; ++i) {
    // With no corner accepted all four compete, so the result is a valid index in either case.
    if (any && !accepted[i]) continue;
    const float d = vector3_distance_squared_xz(corners[i], vehicle);
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  if (best_d > ACQUIRE_CORNER_NEAR_SQUARED) return best;
  // Adding 3 modulo 4 is a step back without a negative index. Near corner 2, side 1 gives 3 and
  // side 0 gives (2 + 3) % 4 = 1; if corner 3 is rejected while others are accepted, side 1 goes
  // on to 0. When the near corner is the only accepted one, the fourth step comes back to it.
  const int step = orbit_side ? 1 : 3;
  int next = best;
  for (int k = 0; k < 4; ++k) {
    next = (next + step) % 4;
    if (!any || accepted[next]) return next;
  }
  return best;
}

int pwn_piece_index(int piece_count) { return piece_count > 0 ? random_int_range(0, piece_count - 1) : -1; }

bool pwn_piece_position(const zvk_destroyable_shape* shape, const object* building, int steps, vector3* out) {
  if (!shape || !shape->state || !shape->state->pieces || shape->piece_head == PIECE_NONE || !building) return false;
  uint16_t piece = shape->piece_head;
  // The pieces form a ring, so the walk is bounded by the owned count as well as by the return to
  // the head. With three pieces and steps = 5 it follows two links and stays on the third piece,
  // whose next is the head again.
  const int limit = static_cast<int>(shape->owned_count);
  for (int k = 0; k < steps && k < limit; ++k) {
    const uint16_t next = shape->state->pieces[piece].next;
    if (next == PIECE_NONE || next == shape->piece_head) break;
    piece = next;
  }
  matrix33 orientation;
  destroyable_shape_piece_transform(piece, shape, out, &orientation);
  // Without an owner mover the building's position replaces the piece's own, so any index then
  // gives the same point.
  if (!shape->owner_mover) *out = building->position;
  return true;
}

int pwn_weapon_choice(bool allied, int chunk_value, bool is_artillery) {
  // A building without destroyable data has chunk value 1, so even an allied one is shelled with
  // the primary weapon.
  if (!allied || chunk_value < 2) return 0;
  return is_artillery ? -1 : 1;
}

int32_t& pwn_buildings_shelled() {
  static int32_t count = 0;
  return count;
}

// ---- acquire vis vehicle ----

acquire_visual_in_vehicle_action::acquire_visual_in_vehicle_action()
    : ai_action("acquire vis vehicle", ai_world_state_of({49}), ai_world_state_of({23})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int acquire_visual_in_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  return hidden_target(n, nullptr) && seated_drivable(n) ? ACQUIRE_VISUAL_COST : -1;
}

int acquire_visual_in_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v || !human_of(ai_npc_target(n))) return AI_STATUS_FAILED;
  // Entering again from this same action keeps the point, the circling direction and the route.
  // The direction is drawn once for each fresh start, so the vehicle does not turn back halfway
  // round.
  if (previous != this) {
    ai_vehicle_task& task = n->ai_info->vehicle_task;
    task.step_timer = timestamp{};
    task.pursuit_point = vector3{};
    task.orbit_side = random_unit_float() < 0.5f ? 1 : 0;
    ai_drive_clear_route(&v->ai_drive);
  }
  return AI_STATUS_DONE;
}

namespace {

// Where the circling vehicle drives next round the hiding building.
vector3 circling_point(npc* n, vehicle* v, object* building) {
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  // The zero vector stands for no point yet. A point is kept until the vehicle is within 10 m of
  // it, so the choice below does not flip between corners on the way.
  if (!vector3_is_zero(task.pursuit_point) &&
      vector3_distance_squared_xz(task.pursuit_point, v->position) > ACQUIRE_KEEP_SQUARED)
    return task.pursuit_point;
  if (object_box_distance_squared(n->position, building) > ACQUIRE_FAR_SQUARED) {
    vector3 corners[4];
    bool accepted[4];
    building_corners(building, corners, accepted);
    task.pursuit_point = corners[acquire_pick_corner(corners, accepted, v->position, task.orbit_side)];
  } else {
    // Within 50 m of the box the vehicle makes for the point 40 m from the building's position on
    // its own side, not for a corner.
    task.pursuit_point = toward_horizontal(building->position, v->position, ACQUIRE_STAND_OFF);
  }
  return task.pursuit_point;
}

}  // namespace

int acquire_visual_in_vehicle_action::update(npc* n) {
  human* target = ai_npc_target(n);
  // Tested before the checks that can fail, so a target in sight ends the action as done even when
  // the driver has lost his seat.
  if (n && n->ai_info && target_seen(n, target)) return AI_STATUS_DONE;
  vector3 last_known;
  if (!hidden_target(n, &last_known)) return AI_STATUS_FAILED;
  vehicle* v = seated_drivable(n);
  if (!v) return AI_STATUS_FAILED;
  const bool flyer = chase_parts::is_flyer(v);
  float cap = ACQUIRE_SPEED_CAP;
  if (flyer) {
    if (flyer_from_object(v)) flyer_set_facing(flyer_from_object(v), last_known - v->position);
    cap = ACQUIRE_FLYER_SPEED_CAP;
    // The facing is set before this return, so a flyer waiting for its retry still turns to the
    // last known position.
    if (!vehicle_drive_retry_passed(v)) return AI_STATUS_RUNNING;
  }
  vector3 destination = last_known;
  // A new destination is worked out when the route asks for one; otherwise the one already
  // requested is handed to drive again, so the goal holds still while the route is followed.
  if (chase_parts::route_needs_point(v)) {
    if (flyer) v->ai_drive.flyer_cruise_height = flyer_slot_take(v->handle, v->ai_drive.flyer_default_height);
    // missing: the mounted fire's structure permission; an allied building is not spared.
    if (object* building = hiding_building(last_known))
      destination = circling_point(n, v, building);
    else
      destination = on_mesh_or_border(last_known);
  } else if (v->ai_drive.route_nodes) {
    destination = v->ai_drive.request.destination;
  }
  if (flyer) {
    // The slot's bound can only lower the flyer's cap: 20 with a bound of 8 becomes 8, and with a
    // bound of 30 it stays 20.
    const float bound = flyer_slot_speed_bound(v->handle);
    cap = cap > bound ? bound : (cap < -bound ? -bound : cap);
  }
  vehicle_ai_set_max_speed(v, cap);
  chase_parts::turret_work(n, v);
  return chase_parts::drive(n, v, destination, false, this, false);
}

// ---- pwn in tank ----

pwn_in_tank_action::pwn_in_tank_action() : ai_action("pwn in tank", ai_world_state_of({49}), ai_world_state_of({23})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int pwn_in_tank_action::base_cost(npc* n, const ai_goal_context&) {
  if (!hidden_target(n, nullptr)) return -1;
  const vehicle* v = seated_drivable(n);
  return v && chase_parts::is_tank(v) ? PWN_IN_TANK_COST : -1;
}

int pwn_in_tank_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!chase_parts::is_tank(v) || !human_of(ai_npc_target(n))) return AI_STATUS_FAILED;
  if (previous != this) {
    ai_vehicle_task& task = n->ai_info->vehicle_task;
    ai_drive_clear_route(&v->ai_drive);
    // step_timer starts here and serves both the two-minute limit and the ten-second first phase.
    // step_word_a holds the phase and step_word_b the weapon choice. The cleared aim timer lets
    // phase 2 draw its first piece at once, and the empty building handle makes the first building
    // count as shelled.
    timestamp_set(task.step_timer, 0);
    task.pursuit_point = vector3{};
    task.step_word_a = 1;
    task.pwn_aim_timer = timestamp{};
    task.step_word_b = 0;
    task.pwn_building = OBJECT_HANDLE_NONE;
  }
  return AI_STATUS_DONE;
}

namespace {

int give_up(npc* n, const ai_action* self) {
  // Failing this way also rests the action for 5 s, whereas the plain failures in update leave it
  // open to the next plan.
  ai_planner_suspend_action(&n->ai_info->planner, self, HIDDEN_SUSPEND_MS);
  return AI_STATUS_FAILED;
}

// Phase 2: a random piece of the building every 3 s, the last known position without pieces.
vector3 piece_aim(ai_vehicle_task& task, const vector3& last_known) {
  object* building = object_from_handle(task.pwn_building);
  const zvk_destroyable_shape* shape = object_destroyable_data(building);
  // The index is used as a number of links to walk along the ring, not as a place in the piece
  // array.
  const int index = shape ? pwn_piece_index(static_cast<int>(shape->owned_count)) : -1;
  vector3 aim = last_known + vector3{0.0f, 1.0f, 0.0f};
  vector3 piece;
  if (index >= 0 && pwn_piece_position(shape, building, index, &piece)) {
    float ground = piece.y;
    // Keeps the aim out of the earth: with the terrain at 12, a piece at 11.3 is raised to 12.5,
    // while one at 14 stays.
    if (terrain_height_at(piece.x, piece.z, false, &ground, nullptr) && piece.y < ground + PWN_PIECE_ABOVE_GROUND)
      piece.y = ground + PWN_PIECE_ABOVE_GROUND;
    aim = piece;
  }
  return aim;
}

}  // namespace

int pwn_in_tank_action::update(npc* n) {
  human* target = ai_npc_target(n);
  if (n && n->ai_info && target_seen(n, target)) return AI_STATUS_DONE;
  ai_vehicle_task& task = n->ai_info->vehicle_task;
  if (timestamp_valid(task.step_timer) && timestamp_time_since(task.step_timer) > PWN_GIVE_UP_MS)
    return give_up(n, this);
  vector3 last_known;
  if (!hidden_target(n, &last_known)) return AI_STATUS_FAILED;
  vehicle* v = seated_drivable(n);
  if (!chase_parts::is_tank(v)) return AI_STATUS_FAILED;
  // Building, weapon and firing point are settled together and kept until the route needs a point
  // again; the code below reads them from the task on the updates between.
  if (chase_parts::route_needs_point(v)) {
    object* building = hiding_building(last_known);
    if (!building) return give_up(n, this);
    const int choice = pwn_weapon_choice(building_allied(n, building), building_chunk_value(building), artillery(v));
    if (choice < 0) return give_up(n, this);
    task.step_word_b = choice;
    // Counts changes of building: choosing the same one again adds nothing, while going from one
    // to another and back adds three.
    if (task.pwn_building != building->handle) ++pwn_buildings_shelled();
    task.pwn_building = building->handle;
    task.pursuit_point = on_mesh_or_border(toward_horizontal(last_known, v->position, PWN_FIRING_DISTANCE));
  }
  turret* t = vehicle_get_turret(v, vehicle_task_seat_key(n, v));
  if (!t || !turret_can_aim_at(t, last_known)) return AI_STATUS_FAILED;
  object* weapon_object = task.step_word_b == 1 ? turret_get_secondary_weapon(t) : turret_get_primary_weapon(t);
  const weapon* w = weapon_from_object(weapon_object);
  if (!w) return give_up(n, this);
  // Phase 1 follows the remembered position as it changes; phase 2 holds one aim between draws.
  if (task.step_word_a == 1) {
    task.pwn_aim_point = last_known + vector3{0.0f, 1.0f, 0.0f};
  } else if (!timestamp_valid(task.pwn_aim_timer) || timestamp_elapsed(task.pwn_aim_timer)) {
    task.pwn_aim_point = piece_aim(task, last_known);
    timestamp_set(task.pwn_aim_timer, PWN_AIM_MS);
  }
  turret_set_aim_target(t, task.pwn_aim_point);
  // The turret turns to the aim in either case, but fires only when the point is within the
  // weapon's range of the turret.
  if (w->winfo && vector3_distance(t->position, task.pwn_aim_point) <= w->winfo->range)
    combat_try_fire_mounted_weapon_at_point(n, t, task.pwn_aim_point, task.step_word_b == 1);
  // Comes after the aim is chosen, so pieces are first aimed at on the update after the ten
  // seconds are up.
  if (task.step_word_a == 1 && timestamp_time_since(task.step_timer) >= PWN_FIRST_PHASE_MS) task.step_word_a = 2;
  // Aiming and firing are done by now, so the tank can shell both standing and moving. The bounds
  // are squared: 60 m from the firing point gives 3600 and it stands, 15 m gives 225 and it drives
  // on.
  const float d = vector3_distance_squared_xz(v->position, task.pursuit_point);
  if (d > PWN_STAND_MIN_SQUARED && d < PWN_STAND_MAX_SQUARED) {
    chase_parts::stop_vehicle(v);
    return AI_STATUS_RUNNING;
  }
  vehicle_ai_set_max_speed(v, PWN_SPEED_CAP);
  return chase_parts::drive(n, v, task.pursuit_point, false, this, false);
}

// ---- smash building ----

smash_building_action::smash_building_action()
    : ai_action("smash building", ai_world_state_of({49}), ai_world_state_of({53})) {
  flags |= AI_ACTION_HAS_ENTER;
}
int smash_building_action::base_cost(npc*, const ai_goal_context&) { return -1; }
int smash_building_action::enter(npc*, const ai_action*) { return AI_STATUS_FAILED; }
int smash_building_action::update(npc*) { return AI_STATUS_FAILED; }

/*
 * Gives the planner four steps for riding in a vehicle: working a gun, holding the driver's seat
 * for another gunner, taking a flyer up, and drifting it around a point. While a plan is built, a
 * cost function prices a step or rejects it with -1; the chosen vehicle's handle travels in the
 * step record to the adoption call. At run time enter checks the seat and prepares state, then
 * update repeats until it reports done or failed. Timing and the drift centre live in the
 * character's vehicle task, whose one step timer serves both the gunner and the drifting flyer, so
 * each has to reset it on a fresh start.
 */
#include "ai/vehicle_actions/crews.h"

#include <cmath>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/flyer_slots.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/random.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_fire.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr int HUMAN_ACTION_STATE_HANGING = 15;
constexpr float TWO_PI = 6.2831853f;

bool is_flyer(const vehicle* v) { return v && v->subtype == VEHICLE_SUBTYPE_FLYER; }

// The vehicle's driver link is current and names a human.
human* linked_driver(const vehicle* v) {
  if (!v || v->driver_handle == OBJECT_HANDLE_NONE) return nullptr;
  human* d = human_from_handle(v->driver_handle);
  // A dead driver counts as no driver, so callers need only a null check.
  return d && !d->is_dead() ? d : nullptr;
}

bool is_player(const human* h) { return h && player_from_handle(h->handle) != nullptr; }

// The turret the gunner works now: the one under its seat key (what "man turret" took).
turret* seat_turret(const npc* n, const vehicle* v) {
  return v ? vehicle_get_turret(v, vehicle_task_seat_key(n, v)) : nullptr;
}

// Accepts null, so a lookup result can be passed straight in.
bool turret_open_to_npcs(turret* t) { return t && !(t->flags & TURRET_F_NOT_FOR_NPCS) && turret_is_usable(t, false); }

// Convention 2: the walk to the vehicle and the boarding come first.
void board_first(ai_world_state& candidate) {
  ai_world_state_set(candidate, WS_AT_VEHICLE);
  ai_world_state_set(candidate, WS_IN_VEHICLE);
}

// A "shoot rail" step follows this one in the plan being built.
bool plan_shoots_rail(const ai_plan_node* node) {
  // The parent links lead to the later steps of the plan. A null rule ends the loop before its
  // first pass, so a node without an action cannot match it.
  const ai_action* rule = ai_row_action("shoot_rail_rule");
  for (const ai_plan_node* p = node; rule && p; p = p->parent)
    if (p->action == rule) return true;
  return false;
}

// The vehicle whose gun the goal asks the character to man.
vehicle* turret_vehicle_of(const npc* n, const ai_goal_context& goal, bool* vetoed) {
  *vetoed = false;
  // The sources are tried in order: the second object's vehicle, the goal's own vehicle, then the
  // character's choice. Once a second object is set the other two are not consulted, even if that
  // human rides nothing.
  if (goal.second_object) {
    const human* h = human_of(goal.second_object);
    if (!h) {
      *vetoed = true;
      return nullptr;
    }
    return vehicle_from_object(human_get_vehicle(h));
  }
  if (vehicle* v = vehicle_from_object(goal.vehicle)) return v;
  return npc_choose_turret_vehicle(n);
}

// The target lies so close beside the turret that the gunner cannot fight it from there.
bool target_too_close(npc* n, turret* t, human* target) {
  object* muzzle = turret_get_primary_weapon(t);
  // Reach is the distance from the turret's origin to its muzzle plus a margin, or the margin
  // alone without a primary weapon. A target beyond it is never too close, which skips the box
  // tests below.
  const float reach = (muzzle ? vector3_distance(t->position, muzzle->position) : 0.0f) + MAN_TURRET_MUZZLE_MARGIN;
  if (vector3_distance_squared(t->position, target->position) > reach * reach) return false;
  // The offset is turned into the gunner's own axes, because the bounding box is given in them.
  // Only the target's position is tested, not its extent.
  const vector3 d = target->position - n->position;
  const vector3 local{vector3_dot(d, n->orientation.right), vector3_dot(d, n->orientation.up),
                      vector3_dot(d, n->orientation.forward)};
  vector3 lo, hi;
  n->get_local_bbox(&lo, &hi);
  const bool inside =
      local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y && local.z >= lo.z && local.z <= hi.z;
  if (inside) return true;
  // Outside the box but within the margin, closeness alone is not enough: the target must also be
  // above the gunner's eye and out of the turret's aim.
  const float m = MAN_TURRET_BODY_MARGIN;
  const bool near = local.x >= lo.x - m && local.x <= hi.x + m && local.y >= lo.y - m && local.y <= hi.y + m &&
                    local.z >= lo.z - m && local.z <= hi.z + m;
  // Starts at the body position, so the height test has a defined value if no eye point is
  // written.
  vector3 eye = n->position;
  human_get_eye_point(n, &eye);
  return near && eye.y < target->position.y && !turret_can_aim_at(t, target->position);
}

}  // namespace

// Goes by the turret the character actually operates, not by its seat key, and gives null once
// that turret is closed to NPCs.
turret* man_turret_working_turret(const npc* n) {
  turret* t = n ? turret_from_object(human_get_operated_turret(n)) : nullptr;
  return turret_open_to_npcs(t) ? t : nullptr;
}

// The checks run in order of weight. A living driver keeps the gunner in place whatever else
// holds; a lost turret or a target too close asks for a delayed leave, and only an idle turret
// asks for an immediate one.
man_turret_leave man_turret_leave_test(npc* n, vehicle* v) {
  man_turret_leave out;
  if (linked_driver(v)) return out;
  turret* t = man_turret_working_turret(n);
  if (!t) {
    out.leave = true;
    return out;
  }
  if (vehicle_turret_idle_long_enough(t)) {
    out.leave = out.at_once = true;
    return out;
  }
  human* target = ai_npc_living_target(n);
  out.leave = target && target_too_close(n, t, target);
  return out;
}

// Only the heading's x and z are kept, and the result always has the climb speed as its length. If
// that speed were 5, a forward of (0, 0, 1) would give (0, 5, 1), scaled to about (0, 4.9, 0.98):
// steeply up with a little forward motion.
vector3 man_flyer_climb_velocity(const vector3& forward) {
  const vector3 up{forward.x, MAN_FLYER_CLIMB_SPEED, forward.z};
  return vector3_normalized(up) * MAN_FLYER_CLIMB_SPEED;
}

// Heading 0 points along +x and a quarter turn along +z. From a centre at x 10, z 20, heading 0
// and distance 30 give x 40, z 20. The centre's own height is not used.
vector3 loiter_drift_point(const vector3& centre, float heading, float distance, float terrain_y, float above) {
  return vector3{centre.x + std::cos(heading) * distance, terrain_y + above, centre.z + std::sin(heading) * distance};
}

bool player_attached_to_flyer(const player* p, const object* flyer_object) {
  if (!p || const_cast<player*>(p)->is_dead() || p->movement_state != HUMAN_ACTION_STATE_HANGING) return false;
  // The node index is checked against the count before the list is read, since it can be negative
  // or past the end.
  if (p->current_action_node < 0 || p->current_action_node >= p->action_node_count) return false;
  const object* node = object_from_handle(p->action_node_list[p->current_action_node]);
  if (!node || node->type != ACTION_NODE_OBJECT_TYPE) return false;
  const vehicle* owner = vehicle_from_handle(node->parent_handle);
  if (!is_flyer(owner)) return false;
  // A null flyer matches any flyer the player hangs on; otherwise it has to be that very one.
  return !flyer_object || owner->handle == flyer_object->handle;
}

vehicle_crew_stats& vehicle_crew_stats_get() {
  static vehicle_crew_stats stats;
  return stats;
}

// ---- man turret ----

man_turret_in_vehicle_action::man_turret_in_vehicle_action()
    : ai_action("man turret", ai_world_state_of({49}), ai_world_state_of({46, 78})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int man_turret_in_vehicle_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                            const ai_goal_context& goal, const ai_plan_node* node) {
  bool vetoed = false;
  vehicle* v = turret_vehicle_of(n, goal, &vetoed);
  if (!v || v->is_dead() || !npc_can_use_vehicle(v, n, VEHICLE_TASK_ROLE_GUNNER)) return -1;
  if (!vehicle_find_usable_turret_seat(v, n, false, nullptr)) return -1;
  // Boarding is left out only when the character already rides this vehicle in a gunner's role; a
  // rider in another seat still has to change places.
  if (vehicle_task_ridden(n) != v || vehicle_task_seat_role(n, v, VEHICLE_TASK_ROLE_GUNNER) != VEHICLE_TASK_ROLE_GUNNER)
    board_first(candidate);
  // Shooting from a rail needs somebody else at the wheel, so an empty driver's seat or the
  // character itself as driver rejects the step.
  if (plan_shoots_rail(node)) {
    const human* d = linked_driver(v);
    if (!d || d == n) return -1;
  }
  step.objects[0] = v->handle;
  return MAN_TURRET_COST;
}

void man_turret_in_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_gunner(n, step);
}

int man_turret_in_vehicle_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v) return AI_STATUS_FAILED;
  turret* t = seat_turret(n, v);
  if (!turret_open_to_npcs(t)) return AI_STATUS_FAILED;
  // A turret already recorded in the status is kept; the seat's turret is filled in only when
  // there is none.
  if (n->status.turret == OBJECT_HANDLE_NONE) n->status.turret = t->handle;
  vehicle_task_take_seat_turret(n, v);
  // Coming from another action clears any time left by an earlier step. Re-entry from this same
  // action keeps a leave countdown that is already running.
  if (previous != this) n->ai_info->vehicle_task.step_timer = timestamp{};
  return AI_STATUS_DONE;
}

int man_turret_in_vehicle_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  if (!v) return AI_STATUS_FAILED;
  timestamp& timer = n->ai_info->vehicle_task.step_timer;
  const man_turret_leave leave = man_turret_leave_test(n, v);
  // An invalid timer means no leave is pending. A delayed leave starts the countdown only once,
  // since setting it on each update would keep it from running out; when the reason goes away the
  // countdown is dropped.
  if (!leave.leave)
    timer = timestamp{};
  else if (leave.at_once)
    timestamp_set(timer, 0);
  else if (!timestamp_valid(timer))
    timestamp_set(timer, MAN_TURRET_LEAVE_MS);
  turret* t = man_turret_working_turret(n);
  human* target = ai_npc_living_target(n);
  // A turret with a limited arc is given up for a target the character may engage when nobody
  // drives, or when the gun cannot bear on it. Full-circle turrets are exempt.
  if (t && !(t->flags & TURRET_F_FULL_CIRCLE) && target && ai_npc_may_engage(n, target) &&
      (!linked_driver(v) || !turret_can_aim_at(t, target->position))) {
    ai_planner_suspend_action(&n->ai_info->planner, this, MAN_TURRET_ENGAGE_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  if (!timestamp_valid(timer) || !timestamp_elapsed(timer)) {
    // A working turret with a target in use keeps its last-use mark fresh; one left without
    // anything to shoot at goes stale and is left at once after 3 s.
    if (npc_operate_vehicle_turret(n, v, false, nullptr, false, vector3{0.0f, 0.0f, 0.0f}) && t && target)
      vehicle_turret_note_release(t);
    return AI_STATUS_RUNNING;
  }
  // The reuse timer is set on the turret itself, apart from the suspension of this action for the
  // character. The tweak is scaled by 1000, so a value of 10 is passed on as 10000.
  if (turret* operated = turret_from_object(human_get_operated_turret(n)))
    turret_rearm_reuse_timer(operated, ai_tweaks_get().ai_reuse_turret_after_ineffective_time * 1000);
  ai_planner_suspend_action(&n->ai_info->planner, this, MAN_TURRET_SUSPEND_MS);
  ++vehicle_crew_stats_get().turret_shifts;
  return AI_STATUS_FAILED;
}

// ---- drive for manned turret ----

namespace {

// The vehicle has an active gunner other than the character, and no player.
bool has_other_gunner(const vehicle* v, const npc* n) {
  // Only the one gunner the lookup returns is judged: if it is the character, dead or a player,
  // the answer is no.
  human* g = vehicle_find_turret_gunner(v);
  return g && g != n && !g->is_dead() && !is_player(g);
}

// Seat key 0 is the driver's seat. Both enter and update ask this, so the step fails as soon as
// the gunner is gone or the character sits elsewhere.
bool crew_driver_ok(npc* n, vehicle* v) { return v && has_other_gunner(v, n) && vehicle_task_seat_key(n, v) == 0; }

}  // namespace

drive_for_manned_turret_action::drive_for_manned_turret_action()
    : ai_action("drive for manned turret", ai_world_state_of({49}), ai_world_state_of({78})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int drive_for_manned_turret_action::plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n,
                                              const ai_goal_context&, const ai_plan_node*) {
  if (!n || !n->ai_info) return -1;
  // The vehicle comes from the squad, not from the goal, so a character whose squad has none
  // cannot take this step.
  vehicle* v = vehicle_from_object(squad_get_vehicle(ai_get_squad(n->ai_info)));
  if (!v || v->is_dead()) return -1;
  const human* first = vehicle_get_occupant(v, 0);
  if (first && first != n) return -1;
  if (!has_other_gunner(v, n)) return -1;
  if (!npc_can_use_vehicle(v, n, VEHICLE_TASK_ROLE_DRIVER) || !vehicle_seat_is_free(n, v, 0)) return -1;
  if (vehicle_task_ridden(n) != v || vehicle_task_seat_key(n, v) != 0) board_first(candidate);
  step.objects[0] = v->handle;
  return DRIVE_FOR_TURRET_COST;
}

void drive_for_manned_turret_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  vehicle_step_adopt_as_driver(n, step);
}

int drive_for_manned_turret_action::enter(npc* n, const ai_action*) {
  return crew_driver_ok(n, vehicle_task_ridden(n)) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int drive_for_manned_turret_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  if (!crew_driver_ok(n, v)) return AI_STATUS_FAILED;
  // The driver merely occupies the seat here: the controls are released on every update and no
  // route is requested.
  vehicle_ai_release_controls(v);
  return AI_STATUS_RUNNING;
}

// ---- man flyer ----

man_flyer_action::man_flyer_action() : ai_action("man flyer action", ai_world_state_of({49}), ai_world_state_of({55})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int man_flyer_action::base_cost(npc* n, const ai_goal_context& goal) { return base_cost_50(n, goal); }

int man_flyer_action::enter(npc* n, const ai_action*) {
  return is_flyer(vehicle_task_ridden(n)) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int man_flyer_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  flyer* f = is_flyer(v) ? flyer_from_object(v) : nullptr;
  // A player hanging on this flyer stops the take-off; one hanging on another flyer does not.
  if (!f || player_attached_to_flyer(local_player_get(), v)) return AI_STATUS_FAILED;
  float ground = 0.0f;
  // Height is measured from the terrain where there is some, and otherwise by the flyer's own
  // query.
  const float above = terrain_height_at(v->position.x, v->position.z, false, &ground, nullptr)
                          ? v->position.y - ground
                          : flyer_height_above_ground(f, v->position);
  if (above > MAN_FLYER_CLEAR_HEIGHT) {
    // The landed flag is cleared only above the clear height, so a climb that fails earlier leaves
    // it as it was. The cast brings the inverted mask back from int to the flag's byte width.
    f->flyer_flags &= static_cast<uint8_t>(~FLYER_LANDED);
    ++vehicle_crew_stats_get().flyer_takeoffs;
    return AI_STATUS_DONE;
  }
  // The climb command is renewed on each update, so it follows the flyer's present heading.
  flyer_set_move(f, man_flyer_climb_velocity(v->orientation.forward));
  flyer_set_max_speed(f, MAN_FLYER_CLIMB_SPEED);
  return AI_STATUS_RUNNING;
}

// ---- loiter flyer ----

loiter_flyer_action::loiter_flyer_action()
    : ai_action("loiter flyer action", ai_world_state_of({49}), ai_world_state_of({23})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int loiter_flyer_action::base_cost(npc* n, const ai_goal_context& goal) { return flyer_only_base_cost(n, goal); }

int loiter_flyer_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = vehicle_task_ridden(n);
  flyer* f = is_flyer(v) ? flyer_from_object(v) : nullptr;
  if (!f) return AI_STATUS_FAILED;
  // Re-entry keeps the centre, the timer and the height slot; taking them again would move the
  // centre to wherever the flyer had drifted.
  if (previous == this) return AI_STATUS_DONE;
  // missing: the flyers' loiter mode; the commands are cleared and the flyer is held where it is
  // until the first drift point. Without a command a flyer still climbing from its take-off, or
  // left tilted by it, would drift on far from the centre.
  f->move_direction = vector3{};
  f->move_active = f->stop_requested = 0;
  flyer_reset_driver_input(f);
  flyer_set_goto(f, f->centre_of_mass, true);
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  timestamp_set_random(t.step_timer, LOITER_MIN_MS, LOITER_MAX_MS);
  // Each drift point is measured from this fixed centre and not from the last point, so the drift
  // cannot add up and carry the flyer away.
  t.crew.loiter_center = n->position;
  // The slot keeps the flyer's own default height as the wanted one.
  v->ai_drive.flyer_cruise_height = flyer_slot_take(v->handle, v->ai_drive.flyer_default_height);
  return AI_STATUS_DONE;
}

int loiter_flyer_action::update(npc* n) {
  vehicle* v = vehicle_task_ridden(n);
  flyer* f = is_flyer(v) ? flyer_from_object(v) : nullptr;
  if (!f) return AI_STATUS_FAILED;
  if (ai_awareness_count(&n->ai_info->awareness, LOITER_DONE_AWARENESS_LIST) > 0) return AI_STATUS_DONE;
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  // Until the timer runs out no new command is given, and the flyer keeps its last destination.
  if (!timestamp_elapsed(t.step_timer)) return AI_STATUS_RUNNING;
  const float heading = random_float_range(0.0f, TWO_PI);
  const float distance = random_float_range(LOITER_MIN_DISTANCE, LOITER_MAX_DISTANCE);
  // Only x and z are wanted at first, because the terrain height can be looked up only once they
  // are known; y is filled in below.
  vector3 point = loiter_drift_point(t.crew.loiter_center, heading, distance, 0.0f, 0.0f);
  // Preset so that without a terrain height the point ends up level with the centre: with a centre
  // at 50 and a clearance of 20, ground starts at 30 and y becomes 50 again.
  float ground = t.crew.loiter_center.y - LOITER_ABOVE_TERRAIN;
  terrain_height_at(point.x, point.z, false, &ground, nullptr);
  point.y = ground + LOITER_ABOVE_TERRAIN;
  flyer_set_goto(f, point, true);
  timestamp_set_random(t.step_timer, LOITER_MIN_MS, LOITER_MAX_MS);
  return AI_STATUS_RUNNING;
}

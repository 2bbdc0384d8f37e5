/*
 * Plans and runs three guard duties: manning a ground turret, sitting in the squad's vehicle at
 * its post, and inspecting cars stopped at a checkpoint; two small rules price the roadblock
 * choices. Planning picks a target and stores its handle in the step, adoption copies it into the
 * NPC's own state, and the updates read that state, not the step. An inspection moves through
 * approach, inspecting and released, kept in guard_post.scratch. Guards coordinate through timers
 * on others: the driver's inspected_until keeps further guards off a car, and the vehicle's
 * checkpoint_timer holds the car in place.
 */
#include "ai/guards/equipment_guards.h"

#include <cfloat>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/guards/guard_posts.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/teams.h"
#include "vehicles/vehicle.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr int MARKER_IMPACT_START = 9;
constexpr uint32_t INSPECT_PLAY_FLAGS = 32;
constexpr int INSPECT_STOP_FRAMES = 5;  // 1/6 s
constexpr int STAGE_APPROACH = 0;
constexpr int STAGE_INSPECTING = 1;
constexpr int STAGE_RELEASED = 2;
constexpr float AIM_AHEAD = 5.0f;
constexpr uint8_t OBJECT_TYPE_SQUAD_AREA = 44;

// A timer that was never set counts as not running, so an untouched hold or avoid timer blocks
// nobody.
bool timer_running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }

// Only a vehicle object of the vehicles' own class has a driving record.
vehicle* real_vehicle(object* o) { return dynamic_cast<vehicle*>(o); }

// Height is ignored, and the result is squared, so it must be compared with squared limits: 25
// stands for 5 m.
float horizontal_squared(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// The NPC driving the vehicle (none while its driver changes, or for a human player).
npc* npc_driver(object* v) {
  human* d = v ? ai_vehicle_driver(v) : nullptr;
  return d && d->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(d) : nullptr;
}

bool allied_with_viz(int team) { return team == TEAM_VIZ || teams_are_allied(team, TEAM_VIZ); }

object* seated_vehicle(const npc* n) { return ai_vehicle_from_handle(n->vehicle_handle); }

// The car stops at its checkpoint: within 5 m of it, its driver an NPC unfriendly to the guard,
// and no other guard at it already.
bool examinable(npc* guard, vehicle* v, bool examining_it) {
  // The hold on the driver is waived for the guard already examining this car, because that guard
  // set the hold itself and would otherwise shut itself out.
  const navpoint* checkpoint = navpoint_from_handle(v->ai_drive.checkpoint_navpoint);
  if (!checkpoint || horizontal_squared(v->position, checkpoint->position) > EXAMINE_AT_CHECKPOINT_SQUARED)
    return false;
  npc* d = npc_driver(v);
  if (!d || !d->ai_info || !teams_are_unfriendly(guard->team, d->team)) return false;
  return !timer_running(d->ai_info->guard_post.inspected_until) || examining_it;
}

// A zero delay makes the timer run out at once instead of after the rest of the stop.
void release_stop(vehicle* v) {
  if (v) timestamp_set(v->ai_drive.checkpoint_timer, 0);
}

// Tops the stop up to 1000 ms only when less than that is left, so a longer stop is not cut short.
// With 400 ms left it becomes 1000; with 3000 left it stays.
void keep_stopped(vehicle* v) {
  timestamp& stop = v->ai_drive.checkpoint_timer;
  if (!timestamp_valid(stop) || timestamp_time_left(stop) < EXAMINE_STOP_AHEAD_MS)
    timestamp_set(stop, EXAMINE_STOP_AHEAD_MS);
}

bool inspecting(npc* n) { return human_anim_action_running(n, EXAMINE_INSPECT_ANIM); }

// The point lies within reach of the object the squad defends (7 m of a human, 10 m of another
// object's box, inside an area); a squad that defends nothing has nothing in reach, so a guard
// never walks off to a turret far from its post.
bool in_reach_of_defended(npc* n, const vector3& point) {
  object* defended = ai_get_squad_target_object(n->ai_info);
  if (!defended) return false;
  if (defended->type == OBJECT_TYPE_HUMAN) return vector3_distance_squared(defended->position, point) <= 49.0f;
  // For an area the radius is 0, so the point passes only at distance 0 from the box, which means
  // inside it.
  const float r = defended->type == OBJECT_TYPE_SQUAD_AREA ? 0.0f : 10.0f;
  return object_box_distance_squared(point, defended) <= r * r;
}

}  // namespace

// ---- turrets ----

bool guard_turret_usable(turret* t, npc* n) {
  if (!t || !n || !t->is_streamed_in() || !turret_is_usable(t, false)) return false;
  if ((t->flags & TURRET_F_ON_VEHICLE) || !in_reach_of_defended(n, t->position)) return false;
  const human* op = turret_get_operator(t);
  // The guard already operating the turret passes before the avoid timer is looked at, so a
  // running timer keeps newcomers away without evicting the present operator.
  if (op == n) return true;
  if (op) return false;
  if (timer_running(t->npc_avoid_timer)) return false;
  // A turret this guard has already recorded as its own needs no search for a claimer; for others,
  // somebody still on the way to it is enough to refuse.
  return n->status.turret == t->handle || !turret_find_operator(t);
}

int guard_from_turret_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                        const ai_plan_node*) {
  if (!n || !n->ai_info) return -1;
  // The turret already recorded is kept while it stays usable, so replanning does not send the
  // guard to a nearer one. The search for the nearest runs only when that fails.
  turret* chosen = turret_from_handle(n->status.turret);
  if (!guard_turret_usable(chosen, n)) {
    chosen = nullptr;
    float best = FLT_MAX;
    const world& w = world_main();
    const world_object_list& list = w.type_lists[OBJECT_TYPE_TURRET];
    for (int i = 0; i < list.count; ++i) {
      turret* t = turret_from_object(w.objects[list.items[i]]);
      // A list entry that is no turret gets FLT_MAX, which can never be below best, so it drops
      // out before the usability test.
      const float d = t ? vector3_distance_squared(t->position, n->position) : FLT_MAX;
      if (d < best && guard_turret_usable(t, n)) {
        best = d;
        chosen = t;
      }
    }
  }
  if (!chosen) return -1;
  step.objects[0] = chosen->handle;
  return GUARD_TURRET_COST;
}

void guard_from_turret_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  turret* t = turret_from_handle(step.objects[0]);
  if (!n || !t) return;
  // A different turret is given up before the new one is claimed. The claim is checked again
  // because another guard may have adopted a plan for the same turret since the cost was worked
  // out; in that case nothing is recorded here.
  if (n->status.turret != t->handle) human_dismount_turret(n);
  const human* claimer = turret_find_operator(t);
  if (!claimer || claimer == n) n->status.turret = t->handle;
}

int guard_from_turret_action::enter(npc* n, const ai_action*) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
  return AI_STATUS_DONE;
}

int guard_from_turret_action::update(npc* n) {
  turret* t = n ? turret_from_handle(n->status.turret) : nullptr;
  // Fails as soon as the guard is no longer the operator or the squad has nothing left to defend;
  // there is no normal end, so the guard stays until something else takes over.
  if (!t || turret_get_operator(t) != n || !ai_get_squad_target_object(n->ai_info)) return AI_STATUS_FAILED;
  // The aim point is taken from the turret's own axes, five forward vectors ahead and one up
  // vector above its position, so it faces straight ahead and not at any target.
  turret_set_aim_target(t, t->position + t->orientation.forward * AIM_AHEAD + t->orientation.up);
  return AI_STATUS_RUNNING;
}

// ---- the squad's vehicle at its post ----

int guard_from_vehicle_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                                         const ai_plan_node*) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object_squad* s = info ? ai_get_squad(info) : nullptr;
  const orders* o = ai_get_squad_orders(info);
  vehicle* v = s ? vehicle_from_object(squad_get_vehicle(s)) : nullptr;
  if (!o || !v || !(s->squad_flags & SQUAD_VEHICLE_GUARD)) return -1;
  // Being able to ride is enough, so squad members who cannot drive still share the duty.
  if (!npc_can_use_vehicle(v, n, VEHICLE_ROLE_DRIVE) && !npc_can_use_vehicle(v, n, VEHICLE_ROLE_RIDE)) return -1;
  // Beyond 10 m from the ordered position the plan must first bring the vehicle there. At 8 m the
  // squared distance is 64 and no drive is needed; at 12 m it is 144 and the condition is added.
  if (vector3_distance_squared(v->position, o->position) > GUARD_VEHICLE_POST_SQUARED)
    ai_world_state_set(needed, WS_AT_VEHICLE_DESTINATION);
  step.objects[0] = v->handle;
  return GUARD_VEHICLE_COST;
}

void guard_from_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  vehicle* v = vehicle_from_handle(step.objects[0]);
  const orders* o = ai_get_squad_orders(info);
  if (!info || !v) return;
  info->duty.vehicle_in_use = v->handle;
  // The driver's seat is preferred and riding is the fallback. The seat is tested now, not during
  // planning, since a squad mate may have taken it in between.
  info->vehicle_task.role = npc_can_use_vehicle_seat(v, n, VEHICLE_ROLE_DRIVE) ? VEHICLE_ROLE_DRIVE : VEHICLE_ROLE_RIDE;
  if (o) {
    info->duty.has_destination = true;
    info->duty.destination = o->position;
    info->duty.arrival_radius = GUARD_VEHICLE_POST_RADIUS;
  }
}

int guard_from_vehicle_action::update(npc* n) {
  object* v = n ? seated_vehicle(n) : nullptr;
  human* d = v ? ai_vehicle_driver(v) : nullptr;
  // Any guard aboard releases the controls, not just the driver, but only when an NPC drives, so a
  // human player at the wheel keeps control.
  if (d && d->subtype == OBJECT_SUBTYPE_NPC)
    if (vehicle* real = real_vehicle(v)) vehicle_ai_release_controls(real);
  return AI_STATUS_RUNNING;
}

// ---- inspecting cars at roadblocks ----

vehicle* guard_vehicle_to_examine(npc* n) {
  if (!n || !n->ai_info) return nullptr;
  const object_handle current = n->ai_info->duty.vehicle_in_use;
  vehicle* best = nullptr;
  // Starting at the limit makes the loop both filter and rank: a car must be closer than 10 m to
  // the guard, measured to its box, and closer than the best so far.
  float best_d = EXAMINE_NEAR_SQUARED;
  ai_awareness* a = &n->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_VEHICLE); e; e = ai_awareness_next_entry(a, e)) {
    vehicle* v = real_vehicle(object_from_handle(e->handle));
    if (!v || v->is_dead() || !examinable(n, v, v->handle == current)) continue;
    const float d = object_box_distance_squared(n->position, v);
    if (d < best_d) {
      best_d = d;
      best = v;
    }
  }
  return best;
}

// Slides the driver's position along the vehicle's right axis until it lies outside the box,
// keeping its place along the car's length. With the driver at -0.4, the box edge at 1.0 and the
// guard on the right, the target is 2.5, so the point moves 2.9 to the right.
vector3 guard_inspection_point(object* v, const vector3& driver, const vector3& guard) {
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  const vector3 right = v->orientation.right;
  const bool right_side = vector3_dot(guard - v->position, right) > 0.0f;
  const float along = vector3_dot(driver - v->position, right);
  const float to = right_side ? max.x + EXAMINE_DOOR_OUTSIDE : min.x - EXAMINE_DOOR_OUTSIDE;
  return driver + right * (to - along);
}

int guard_examine_vehicle_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                            const ai_plan_node*) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || n->team < 0 || n->team > 3 || !allied_with_viz(n->team)) return -1;
  if (!ai_squad_kind_is(info, ORDERS_KIND_DEFEND) || n->vehicle_handle != OBJECT_HANDLE_NONE) return -1;
  // When the inspection is already the first step of the plan, its car is kept without asking
  // again for the checkpoint or the 10 m. A released car may roll away while the guard finishes
  // the animation, and the full test would then drop it.
  if (ai_plan_action_at(&info->planner, 0) == this) {
    object* kept = ai_vehicle_from_handle(info->duty.vehicle_in_use);
    npc* d = npc_driver(kept);
    if (d && teams_are_unfriendly(n->team, d->team)) {
      step.objects[0] = kept->handle;
      return GUARD_EXAMINE_COST;
    }
  }
  vehicle* v = guard_vehicle_to_examine(n);
  if (!v) return -1;
  step.objects[0] = v->handle;
  return GUARD_EXAMINE_COST;
}

void guard_examine_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  object* v = ai_vehicle_from_handle(step.objects[0]);
  if (!n || !n->ai_info || !v) return;
  n->ai_info->duty.vehicle_in_use = v->handle;
  npc* d = npc_driver(v);
  if (!d || !d->ai_info) return;
  ai_awareness_set_target(&n->ai_info->awareness, d->handle, -1, AI_LOOK_OBJECT, AI_AIM_LOOK, -1);
  // Marks the driver at adoption, before the guard has walked anywhere, so a second guard planning
  // meanwhile passes over this car.
  timestamp_set(d->ai_info->guard_post.inspected_until, EXAMINE_DRIVER_HOLD_MS);
}

int guard_examine_vehicle_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  // Re-entering after a replan keeps the stage and the 8 s limit; resetting them would restart the
  // approach and could put off the time limit again and again.
  if (previous == this) return AI_STATUS_DONE;
  ai_guard_post_state& s = n->ai_info->guard_post;
  s.scratch = STAGE_APPROACH;
  n->ai_info->awareness.look.aim_mode = AI_AIM_LOOK;
  timestamp_set(s.recheck_timer, EXAMINE_REACH_MS);
  return AI_STATUS_DONE;
}

int guard_examine_vehicle_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  vehicle* v = info ? real_vehicle(ai_vehicle_from_handle(info->duty.vehicle_in_use)) : nullptr;
  npc* d = npc_driver(v);
  if (!v || v->is_dead() || !d || !d->ai_info) return AI_STATUS_FAILED;
  // Renewed on each update, so the hold outlasts the last update by 15 s and the car is not picked
  // for inspection again straight away.
  timestamp_set(d->ai_info->guard_post.inspected_until, EXAMINE_DRIVER_HOLD_MS);
  ai_guard_post_state& s = info->guard_post;
  // The checkpoint and the stop matter only until the release. Renewing the stop afterwards would
  // undo it.
  if (s.scratch == STAGE_APPROACH || s.scratch == STAGE_INSPECTING) {
    if (!navpoint_from_handle(v->ai_drive.checkpoint_navpoint)) return AI_STATUS_FAILED;
    keep_stopped(v);
  }
  if (s.scratch == STAGE_APPROACH) {
    // Out of time: the car is let go first, then the action is suspended so that the next plan
    // does not choose the same unreachable door.
    if (timestamp_elapsed(s.recheck_timer)) {
      release_stop(v);
      ai_planner_suspend_action(&info->planner, this, EXAMINE_SUSPEND_MS);
      return AI_STATUS_FAILED;
    }
    const vector3 door = guard_inspection_point(v, d->position, n->position);
    // The limit is 0.5 m on the ground. Offsets of 0.3 and 0.3 give 0.18 and count as arrived.
    if (horizontal_squared(n->position, door) < EXAMINE_AT_DOOR_SQUARED) {
      ai_stop_moving(info);
      human_turn_towards(n, v->position);
      if (anim_controller* c = human_anim_controller(n))
        anim_play_action(c, EXAMINE_INSPECT_ANIM, -1, INSPECT_PLAY_FLAGS, 1.0f, 1.0f);
      s.scratch = STAGE_INSPECTING;
      return AI_STATUS_RUNNING;
    }
    // The door point is worked out anew on each update, so a new move is requested only when the
    // present destination is no longer close to it.
    if (!ai_move_destination_near(info, door, 0.0625f, 1.5f)) ai_move_to(info, door, 1, -1, 1, nullptr);
    return AI_STATUS_RUNNING;
  }
  if (s.scratch == STAGE_INSPECTING && inspecting(n)) {
    const anim_controller* c = human_anim_controller(n);
    // The car is released at this marker within the animation, not at its end, and the guard plays
    // the rest in the released stage.
    if (c && anim_controller_marker_triggered(EXAMINE_INSPECT_ANIM, c, anim_standard_marker(MARKER_IMPACT_START))) {
      release_stop(v);
      s.scratch = STAGE_RELEASED;
    }
    return AI_STATUS_RUNNING;
  }
  // Reached after the release, or when the animation ended or never started. In the latter cases
  // nothing renews the stop any more and its timer runs out by itself.
  return inspecting(n) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int guard_examine_vehicle_action::exit(npc* n, const ai_action* next) {
  // Cuts the animation short only when another action follows; on a replan into this same action
  // it plays on.
  if (n && next != this && inspecting(n))
    anim_stop_action(EXAMINE_INSPECT_ANIM, human_anim_controller(n), INSPECT_STOP_FRAMES);
  return AI_STATUS_DONE;
}

// ---- the two roadblock rules ----

roadblock_vehicle_rule::roadblock_vehicle_rule()
    : ai_production_rule(civilian_row_display_name("roadblock_vehicle_rule"),
                         civilian_row_state("roadblock_vehicle_rule", false),
                         civilian_row_state("roadblock_vehicle_rule", true)) {}

int roadblock_vehicle_rule::base_cost(npc* n, const ai_goal_context&) {
  object* v = n ? squad_get_vehicle(ai_get_squad(n->ai_info)) : nullptr;
  // Does not apply once the guard sits in the squad's vehicle, or when that vehicle is missing or
  // dead.
  if (!v || v->is_dead() || n->vehicle_handle == v->handle) return -1;
  return ROADBLOCK_VEHICLE_COST;
}

roadblock_guard_rule::roadblock_guard_rule()
    : ai_production_rule(civilian_row_display_name("roadblock_guard_rule"),
                         civilian_row_state("roadblock_guard_rule", false),
                         civilian_row_state("roadblock_guard_rule", true)) {}

// Applies without any condition, at a cost far above the vehicle rule's 10, which leaves it as the
// fallback.
int roadblock_guard_rule::base_cost(npc*, const ai_goal_context&) { return ROADBLOCK_GUARD_COST; }

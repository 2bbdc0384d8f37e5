/*
 * Drives a squad's vehicles at the player along the roads while the squad holds fodder orders. The
 * console command or another caller gives the squad its orders and flags its members to drive. The
 * step's update then takes the target and a facing, lets `choose_point` pick a pursuit point from
 * the roads around vehicle and target, and hands that point to the driving layer. Progress lives
 * in the character's vehicle task: `step_word_a` holds the road phase, `step_word_b` the handle of
 * the road being joined, and `pursuit_point` the place driven to. `enter` must set these up before
 * the first update reads them.
 */
#include "ai/vehicle_actions/fodder.h"

#include <cmath>
#include <cstring>

#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/vehicle_actions/passengers.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/console.h"
#include "base/matrix.h"
#include "base/message.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/object_names.h"
#include "world/world.h"

namespace {

// Null when the character or its `ai_info` is missing, so the callers below hand on a null squad
// instead of testing first.
object_squad* squad_of(const npc* n) { return n && n->ai_info ? ai_get_squad(n->ai_info) : nullptr; }

bool fodder_flag(const npc* n, uint32_t bit) { return n && (n->vehicle_flags & bit); }

void hold_still(vehicle* v) {
  vehicle_ai_release_controls(v);
  vehicle_stop_motion(v->handle);
}

// The road's end in the travel direction: the last node for +1, the first for -1.
vector3 road_end(const object_path_road* road, float sign) {
  // With five nodes the index is 4 for +1 and 0 for -1. When the lookup gives no node, the end
  // falls back to the world origin.
  const path_road_node* node = path_road_get_node(road, sign > 0.0f ? road->node_count - 1 : 0);
  return node ? node->position : vector3{};
}

// The end of the road nearer the point (the other end when the nearer lies within 4 m).
vector3 road_entry(const object_path_road* road, const vector3& from) {
  const vector3 a = road_end(road, -1.0f), b = road_end(road, 1.0f);
  const bool a_nearer = vector3_distance_squared(from, a) <= vector3_distance_squared(from, b);
  const vector3 nearer = a_nearer ? a : b, farther = a_nearer ? b : a;
  // A vehicle already standing at one end is sent to the far one: with ends 3 m and 80 m away the
  // result is the end at 80 m, so there is a stretch of road to drive.
  return vector3_distance(from, nearer) <= FODDER_ROAD_END_NEAR ? farther : nearer;
}

// The road runs on past the parameter in the travel sign.
bool road_continues(const object_path_road* road, float param, float sign) {
  // `param` counts in nodes: on a road of five nodes, 3.5 still continues for +1 while 4.0 does
  // not, and 0.0 does not continue for -1.
  return sign > 0.0f ? param < static_cast<float>(road->node_count - 1) : param > 0.0f;
}

// The road found within FODDER_ROAD_NEAR of the point, with the position along it written to
// `param`. Whether special roads count depends on the character's own flag, so two drivers at one
// spot can get different roads.
object_path_road* road_near(const vector3& p, const npc* n, float* param, const object_path_road* preferred) {
  vector3 nearest;
  const bool special = (n->npc_flags[0] & NPC_F0_SPECIAL_ROADS) != 0;
  return path_road_find_near(p, special, &nearest, param, FODDER_ROAD_NEAR, false, nullptr, preferred, false);
}

struct fodder_view {
  vector3 target;
  vector3 facing;
};

// Fails without a local player, even when the orders name a target of their own, because the
// facing is always taken from the player or the vehicle they ride in. The orders' target replaces
// the position alone, and only if it still resolves.
bool view_of(const npc* n, fodder_view* out) {
  const player* p = local_player_get();
  if (!p) return false;
  const object* target = p;
  if (fodder_flag(n, NPC_VF_FODDER_FOLLOW_ORDERS_TARGET))
    if (object* t = orders_get_target(squad_get_orders(squad_of(n)))) target = t;
  out->target = target->position;
  const object* pv = human_get_vehicle(p);
  out->facing = pv ? pv->orientation.forward : p->orientation.forward;
  return true;
}

// Step 6: a new point to drive to, by the road phases. False when the vehicle is to stop.
bool choose_point(npc* n, vehicle* v, const fodder_view& view, bool* use_road) {
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  ai_vehicle_crew_state& c = t.crew;
  int32_t& phase = t.step_word_a;
  float param = -1.0f;
  object_path_road* current = road_near(v->position, n, &param, nullptr);
  const float s = current ? path_road_direction_sign(current, v->orientation.forward, param) : 1.0f;
  float target_param = -1.0f;
  object_path_road* target_road = road_near(view.target, n, &target_param, current);
  // The cells go with the pursuit point about to be replaced; `update` copies them into the drive
  // options after this call.
  c.pursuit_cells[0] = c.pursuit_cells[1] = -1;
  if (!target_road) {
    phase = FODDER_PHASE_CHOOSE;
    return false;
  }
  const object_handle chosen = static_cast<object_handle>(t.step_word_b);
  // The vehicle has reached the road it set out to join, so it now runs along it. Any other
  // outcome of the link phase, such as ending up on a different road, starts the choice afresh.
  if (current && phase == FODDER_PHASE_TO_LINK && current->handle == chosen)
    phase = FODDER_PHASE_TO_END;
  else if (phase == FODDER_PHASE_TO_LINK)
    phase = FODDER_PHASE_CHOOSE;
  if (phase == FODDER_PHASE_TO_END) {
    // Reset first and set back only if the run goes on, so each path that falls through below
    // leaves with the choosing phase.
    phase = FODDER_PHASE_CHOOSE;
    if (current && current != target_road) {
      // The run to the road's end goes on only while the vehicle is off the target's road, and
      // either a junction ahead leads to that road or the target is near and road remains in
      // front.
      const bool link = fodder_pick_junction(current, target_road, param, s, 0.5f, vector3{}, 0.0f) >= 0;
      const bool near_target = vector3_distance(v->position, view.target) <= FODDER_PLAYER_NEAR;
      if (link || (near_target && road_continues(current, param, s))) {
        t.pursuit_point = road_end(current, s);
        phase = FODDER_PHASE_TO_END;
        *use_road = true;
        return true;
      }
    }
  }
  const float f_sign = path_road_direction_sign(target_road, view.facing, target_param);
  const player* p = local_player_get();
  // Looks along the target's road, in the direction of its facing, for a side road at least one
  // node ahead and not too close to the player. The vehicle then comes in from that side road.
  const int j = fodder_pick_junction(target_road, nullptr, target_param, f_sign, 1.0f, p ? p->position : view.target,
                                     FODDER_PLAYER_NEAR);
  object_path_road* next = j >= 0 ? path_road_from_handle(target_road->junctions[j].road) : nullptr;
  if (next && next->node_count > 0) {
    // `update` sets this flag before calling here; the drive to a side road's entry goes without
    // it.
    v->ai_drive.request_flags &= static_cast<uint8_t>(~AI_REQUEST_NO_LATERAL_OFFSET);
    t.pursuit_point = road_entry(next, v->position);
    phase = FODDER_PHASE_TO_LINK;
    t.step_word_b = static_cast<int32_t>(next->handle);
    *use_road = false;
    return true;
  }
  *use_road = true;
  // With no side road to use, the vehicle heads for a point in front of the target. The phase is
  // still the choosing one, so the next update picks again.
  t.pursuit_point = view.target + view.facing * FODDER_AHEAD_OF_TARGET;
  return true;
}

}  // namespace

bool fodder_orders(const npc* n) { return squad_orders_kind(squad_of(n)) == ORDERS_KIND_FODDER; }

// Places the squad above the pursuit point, looking level at a spot in front of the target. Height
// is left out of the direction; when that spot lies straight above or below, the direction has no
// length and +z is used, since it could not be normalised.
void fodder_catch_up_transform(const vector3& pursuit, const vector3& target, const vector3& facing, vector3* position,
                               vector3* forward) {
  *position = pursuit + vector3{0.0f, FODDER_CATCH_UP_ABOVE, 0.0f};
  const vector3 ahead = target + facing * FODDER_CATCH_UP_FACING;
  vector3 d{ahead.x - position->x, 0.0f, ahead.z - position->z};
  *forward = vector3_length_squared(d) > 0.0f ? vector3_normalized(d) : vector3{0.0f, 0.0f, 1.0f};
}

// Index of the nearest qualifying junction in the travel direction, or -1. `to` limits the search
// to junctions with that road, and a `keep_away` of 0 turns the distance test off. Without `to`,
// param 3.4, sign +1 and `min_ahead` 1 reject node 4 (0.6 ahead) and take node 6 (2.6) over node 8
// (4.6).
int fodder_pick_junction(const object_path_road* road, const object_path_road* to, float param, float sign,
                         float min_ahead, const vector3& away_from, float keep_away) {
  if (!road || road->node_count < 1) return -1;
  // Used only when `to` is given: param 3.4 becomes 2, so with sign +1 and `min_ahead` 0.5 a
  // junction at node 3 counts as 1 ahead and qualifies.
  const float from = std::round(param - 1.0f);
  int best = -1;
  float best_gap = 0.0f;
  for (int i = 0; i < road->junction_count; ++i) {
    const path_road_junction& j = road->junctions[i];
    if (j.road == OBJECT_HANDLE_NONE || (to && j.road != to->handle)) continue;
    const float ahead = (static_cast<float>(j.node_a) - (to ? from : param)) * sign;
    if (ahead < min_ahead) continue;
    if (keep_away > 0.0f) {
      const path_road_node* node = path_road_get_node(road, j.node_a);
      if (node && vector3_distance_squared(node->position, away_from) <= keep_away * keep_away) continue;
    }
    // On equal gaps the junction with the lower index stays.
    if (best >= 0 && ahead >= best_gap) continue;
    best = i;
    best_gap = ahead;
  }
  return best;
}

fodder_action::fodder_action() : ai_action("fodder action", ai_world_state_of({49}), ai_world_state_of({42})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int fodder_action::base_cost(npc* n, const ai_goal_context&) { return fodder_orders(n) ? FODDER_COST : -1; }

int fodder_action::enter(npc* n, const ai_action* previous) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_take_over_driving(v);
  if (!fodder_orders(n)) return AI_STATUS_FAILED;
  // When the step follows itself, the phase, the chosen road and the pursuit point carry over, so
  // a link in progress is not dropped.
  if (previous != this) {
    ai_vehicle_task& t = n->ai_info->vehicle_task;
    t.pursuit_point = v->position;
    t.step_word_a = FODDER_PHASE_CHOOSE;
    t.step_word_b = -1;
  }
  vehicle_ai_set_max_speed(v, FODDER_SPEED_CAP);
  return AI_STATUS_DONE;
}

// Needs the vehicle: if the character no longer drives one, the speed cap is left as it is and the
// exit reports failure.
int fodder_action::exit(npc* n, const ai_action*) {
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  vehicle_ai_set_max_speed(v, 0.0f);
  return AI_STATUS_DONE;
}

// Ends as done once the squad's orders are no longer fodder, and fails only when the character has
// no vehicle to drive. A missing drive flag, player or road just holds the vehicle still for this
// update, and the step tries again on the next.
int fodder_action::update(npc* n) {
  if (!fodder_orders(n)) return AI_STATUS_DONE;
  vehicle* v = passenger_driver_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  if (!fodder_flag(n, NPC_VF_FODDER_DRIVE)) {
    hold_still(v);
    return AI_STATUS_RUNNING;
  }
  fodder_view view;
  if (!view_of(n, &view)) {
    hold_still(v);
    return AI_STATUS_RUNNING;
  }
  ai_vehicle_task& t = n->ai_info->vehicle_task;
  ai_vehicle_crew_state& c = t.crew;
  // Catch-up for a vehicle that is heading for a side road but is far off and behind the target.
  // With the target at the origin facing +z, a vehicle at z = -50 gives a dot product of -50 and
  // counts as behind; one at z = 50 does not.
  if (t.step_word_a == FODDER_PHASE_TO_LINK &&
      vector3_distance_squared(v->position, view.target) > FODDER_CATCH_UP_SQUARED &&
      vector3_dot(v->position - view.target, view.facing) < 0.0f) {
    object_squad* s = squad_of(n);
    if (s) {
      vector3 position, forward;
      fodder_catch_up_transform(t.pursuit_point, view.target, view.facing, &position, &forward);
      matrix33 facing;
      matrix33_from_forward(facing, forward);
      // The transform has to be set first, because the relocation is given nothing but the squad.
      s->set_transform(position, facing, false);
      squad_relocate(s);
    }
    return AI_STATUS_RUNNING;
  }
  bool use_road = t.step_word_a != FODDER_PHASE_TO_LINK;
  // Must come before `choose_point`, which clears the flag again when it picks a side road.
  v->ai_drive.request_flags |= AI_REQUEST_NO_LATERAL_OFFSET;
  // missing: the drive's request for a new route point; a point is chosen while the roads are
  // followed, near the pursuit point, or when the route is due for a replan.
  const bool near_pursuit = vector3_distance_squared(v->position, t.pursuit_point) < FODDER_NEAR_PURSUIT_SQUARED;
  // On the way to a side road the point is kept until the vehicle is near it or the route is
  // stale; in the other phases it is chosen anew on every update, so it follows a moving target.
  if (t.step_word_a != FODDER_PHASE_TO_LINK || near_pursuit || vehicle_ai_route_stale(v)) {
    if (!choose_point(n, v, view, &use_road)) {
      hold_still(v);
      return AI_STATUS_RUNNING;
    }
  }
  t.flags |= VEHICLE_TASK_ROADS;
  if (vector3_distance_squared(v->position, t.pursuit_point) < FODDER_ARRIVED_SQUARED) return AI_STATUS_RUNNING;
  npc_drive_options options;
  options.cells[0] = c.pursuit_cells[0];
  options.cells[1] = c.pursuit_cells[1];
  options.use_road = use_road;
  options.arrival_radius = FODDER_ARRIVAL;
  // A failed drive does not end the step: both retry values go to 0, the repath timer is started
  // and the step stays running.
  if (npc_vehicle_drive_to(n, v, t.pursuit_point, options) == AI_STATUS_FAILED) {
    vehicle_drive_retry_set(v, 0);
    vehicle_entry_retry_set(v, 0);
    timestamp_set(v->ai_drive.repath_timer, FODDER_REROUTE_MS);
  }
  return AI_STATUS_RUNNING;
}

// ---- the orders ----

bool orders_fodder(object_squad* s, object* centre) {
  // The new orders are created before the old ones are freed, so a failed creation leaves the
  // squad with what it had. `centre` may be null. It is stored as the orders' target, but a driver
  // aims at it only with the follow-orders-target flag, which is not set here.
  if (!s) {
    msg_set("orders_fodder: no squad");
    return false;
  }
  orders_info info;
  orders_info_init(&info);
  info.kind = ORDERS_KIND_FODDER;
  info.team = squad_get_team(s);
  info.position = s->position;
  info.target = centre ? centre->handle : OBJECT_HANDLE_NONE;
  const int32_t id = orders_create(info);
  if (id < 0) return false;
  const int32_t old = s->orders;
  s->orders = id;
  if (old >= 0 && old != id) orders_free_by_id(old);
  for (int i = 0; i < s->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (!m) continue;
    m->vehicle_flags |= NPC_VF_FODDER_DRIVE;
    npc_ask_replan(m);
  }
  return true;
}

namespace {

// The first object whose name matches exactly, upper and lower case included; a null or empty name
// finds nothing.
object* named_object(const char* name) {
  if (!name || !*name) return nullptr;
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    object* o = w.objects[i];
    if (o && std::strcmp(object_get_name(o), name) == 0) return o;
  }
  return nullptr;
}

void orders_fodder_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: orders_fodder SQUAD [CENTRE]\nThe squad's vehicles come at the player along the roads.\n");
    return;
  }
  object_squad* s = squad_from_object(named_object(console_arg(0)));
  if (!s) {
    msg_set("No squad \"%s\"\n", console_arg(0));
    return;
  }
  // An omitted centre means the local player, while a name that matches no object gives orders
  // without a target.
  object* centre = console_arg_count() > 1 ? named_object(console_arg(1)) : local_player_get();
  if (orders_fodder(s, centre)) msg_set("%s: fodder orders\n", console_arg(0));
}

}  // namespace

// Can be called again: a command already registered counts as success and is not created twice.
bool fodder_console_register() {
  return console_find("orders_fodder") ||
         console_command_create("orders_fodder", "orders_fodder SQUAD [CENTRE]: fodder orders for the squad", 0,
                                orders_fodder_command);
}

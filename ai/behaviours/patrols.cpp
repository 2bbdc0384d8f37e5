/*
 * Moves squads along patrol routes on foot, in vehicles and as convoy leads, with a radio check-in
 * as a break on foot. Outside convoys, progress is a cursor kept in the squad, not in the
 * character: enter puts it on the patrol, update heads for its node and, on arrival, raises the
 * event and stores the next target. The convoy lead follows the convoy's own route instead and
 * sets its speed by how far the column has stretched. The walk and the check-in hand over to each
 * other through one shared timer, which in flying vehicles times a speed boost.
 */
#include "ai/behaviours/patrols.h"

#include <algorithm>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human_anim.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"

namespace {

constexpr int CHECK_IN_LINE = 32;  // "amb_pat_checkin"
constexpr uint32_t RADIO_PLAY_FLAGS = 16;
constexpr int RADIO_STOP_FRAMES = 5;
constexpr int MOVE_WALK = 1;
constexpr int MOVE_RUN = 2;

bool patrol_kind(int kind) {
  return kind == ORDERS_KIND_PATROL || kind == ORDERS_KIND_CONVOY || kind == ORDERS_KIND_COURIER;
}

bool on_patrol_orders(const npc_ai_info* info) { return ai_get_squad_orders(info) && patrol_kind(ai_squad_kind(info)); }

object_patrol* plan_patrol(const npc* n) { return patrol_from_handle(n->ai_info->duty.patrol); }

// The leader moves the cursor on; a squad without a living leader lets any member do it.
bool writes_cursor(npc* n, object_squad* s) {
  // With leader 7 and member 9, only 7 moves the cursor while it lives; once 7 is dead or its
  // handle no longer resolves, 9 may do it too. Without this rule several members arriving
  // together would each advance the cursor and skip nodes.
  const object_handle leader = squad_get_leader(s);
  npc* l = npc_from_handle(leader);
  return leader == n->handle || !l || l->is_dead();
}

int radio_anim() {
  // Looked up once; a failed lookup is kept too, which is why callers test for a value of at least
  // 0 before using it.
  static const int id = anim_action_from_name("radio");
  return id;
}

bool radio_line_playing(const npc* n) {
  const int line = audio_services_get().voice_line_find(voice_line_name(CHECK_IN_LINE));
  // The sign test keeps a failed lookup from matching a character whose own line id is negative.
  return line >= 0 && n->voice_line_id == line;
}

}  // namespace

// ---- the cursor ----

patrol_target patrol_cursor_of(const object_squad* s) {
  if (!s) return {};
  return {s->patrol_route, s->patrol_point, s->patrol_link_flags};
}

void patrol_cursor_store(object_squad* s, const patrol_target& cursor) {
  if (!s) return;
  s->patrol_route = cursor.from;
  s->patrol_point = cursor.to;
  s->patrol_link_flags = cursor.flags;
}

bool patrol_cursor_position(const object_squad* s, const object_patrol* patrol, vector3* out) {
  return s && patrol && patrol_target_position(patrol_cursor_of(s), patrol, out);
}

float patrol_cursor_speed(const object_squad* s) {
  // Without a squad or a resolvable node the default speed applies, so callers need no check of
  // their own.
  const navpoint* node = s ? navpoint_from_handle(s->patrol_point) : nullptr;
  return node ? node->speed_limit : PATROL_DEFAULT_NODE_SPEED;
}

bool patrol_set_paused(object_patrol* patrol, bool paused) {
  if (!patrol) return false;
  if (paused)
    patrol->patrol_flags |= PATROL_PAUSED;
  else
    patrol->patrol_flags &= ~PATROL_PAUSED;
  return true;
}

bool patrol_is_paused(const object_patrol* patrol) { return patrol && (patrol->patrol_flags & PATROL_PAUSED); }

bool patrol_at_node(const vector3& position, const vector3& node) {
  // Ground distance and height are tested apart, so a character directly below a node on a bridge
  // has not reached it.
  const float dx = position.x - node.x, dz = position.z - node.z;
  return dx * dx + dz * dz < PATROL_NODE_REACHED_SQUARED && std::abs(position.y - node.y) < PATROL_NODE_REACHED_HEIGHT;
}

bool patrol_check_in_allowed_here(const npc* n) {
  return n && character_world_state_services_get().district_control_ratio(n) > PATROL_CHECK_IN_MIN_CONTROL;
}

float convoy_lead_speed(float configured, const vector3* squads, int count, bool no_wait) {
  // With fewer than two places there is no gap to measure, and the configured speed stands.
  if (no_wait || !squads || count < 2) return configured;
  // The widest gap between neighbours decides, not the column's whole length. For a configured
  // speed of 12, the lead drives 12 while the gaps are small, 6 once one passes the slow limit and
  // 0 past the stop limit. The stop limit is tested first because such a gap passes both.
  float widest = 0.0f;
  for (int i = 1; i < count; ++i) widest = std::max(widest, vector3_distance_squared(squads[i - 1], squads[i]));
  if (widest > CONVOY_STOP_GAP_SQUARED) return 0.0f;
  if (widest > CONVOY_SLOW_GAP_SQUARED) return configured * 0.5f;
  return configured;
}

// ---- default patrol ----

int default_patrol_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!n || !goal.patrol) return -1;
  if (activity_services_get().courier_chase_active() && activity_services_get().courier_chase_is_courier_vehicle(n))
    return -1;
  return PATROL_COST;
}

int default_patrol_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object_patrol* patrol = info ? plan_patrol(n) : nullptr;
  if (!patrol) return AI_STATUS_FAILED;
  ai_set_look_state(&info->awareness, AI_LOOK_SWEEP_45, AI_AIM_AUTOMATIC, -1);
  // Re-entry after a replan refreshes only the look state. Setting the timer again here would push
  // the next check-in back with every replan.
  if (previous == this) return AI_STATUS_DONE;
  timestamp_set_random(info->patrol.action_timer, PATROL_CHECK_IN_MIN_MS, PATROL_CHECK_IN_MAX_MS);
  object_squad* s = ai_get_squad(info);
  if (!s) return AI_STATUS_FAILED;
  // A cursor already on this patrol is kept, so a squad that was interrupted resumes at its node
  // instead of joining anew.
  if (s->patrol_route != patrol->handle || s->patrol_point == OBJECT_HANDLE_NONE) {
    if (!on_patrol_orders(info)) return AI_STATUS_FAILED;
    // A member that may not write the cursor still enters successfully; update then makes it stand
    // until the leader has placed it.
    if (writes_cursor(n, s)) {
      patrol_target cursor;
      patrol_join_target(patrol, &cursor, n->position);
      patrol_cursor_store(s, cursor);
    }
  }
  return AI_STATUS_DONE;
}

int default_patrol_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object_patrol* patrol = info ? plan_patrol(n) : nullptr;
  if (!patrol) return AI_STATUS_FAILED;
  // Tested before any movement or arrival, so a paused patrol keeps its cursor and goes on to the
  // same node afterwards.
  if (patrol_is_paused(patrol)) {
    ai_stop_moving(info);
    return AI_STATUS_RUNNING;
  }
  human_refresh_alert_timer(n, 0, true);
  object_squad* s = ai_get_squad(info);
  vector3 node;
  if (!s) return AI_STATUS_FAILED;
  if (!patrol_cursor_position(s, patrol, &node)) {
    // A member waits for its leader to put the squad's cursor on this patrol.
    if (!writes_cursor(n, s) && s->patrol_route != patrol->handle) {
      ai_stop_moving(info);
      return AI_STATUS_RUNNING;
    }
    // Reached when the one who may write the cursor has no usable position, or when the cursor is
    // on this patrol but its node gives none. Waiting would not help, so the action fails.
    return AI_STATUS_FAILED;
  }
  if (!patrol_at_node(n->position, node)) {
    // A move already heading close enough to the node is left alone; a new request is made only
    // when the destination differs.
    if (ai_move_destination_near(info, node, PATROL_PATH_END_SQUARED, PATROL_NODE_REACHED_HEIGHT))
      return AI_STATUS_RUNNING;
    const int gait = n->team == TEAM_VURUREDO ? MOVE_RUN : MOVE_WALK;
    const int status = ai_move_result_to_status(ai_move_to(info, node, gait, -1, 1, nullptr));
    // A finished move still counts as running, because arrival is decided by the node test on the
    // next update and not by the move's result.
    return status == AI_STATUS_FAILED ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
  }
  // Without patrol orders the walk to the node may be completed, but the cursor is not moved
  // further.
  if (!on_patrol_orders(info)) return AI_STATUS_FAILED;
  // Members at the node wait here until the leader's arrival changes the cursor, which sends them
  // on.
  if (!writes_cursor(n, s)) return AI_STATUS_RUNNING;
  const patrol_target current = patrol_cursor_of(s);
  // The event carries the node just reached, so it is raised from the old cursor before the next
  // target is stored.
  squad_raise_patrol_node_reached(s, current.to);
  patrol_target next;
  patrol_advance(patrol, &next, current, n->position);
  patrol_cursor_store(s, next);
  return AI_STATUS_RUNNING;
}

// ---- patrol check in ----

int patrol_check_in_action::base_cost(npc* n, const ai_goal_context& goal) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || !goal.patrol) return -1;
  if (n->team != TEAM_VIZ && !teams_are_allied(n->team, TEAM_VIZ)) return -1;
  if (activity_services_get().courier_chase_active() && activity_services_get().courier_chase_is_courier_vehicle(n))
    return -1;
  const object_patrol* patrol = patrol_from_object(goal.patrol);
  if (!patrol || (patrol->patrol_flags & PATROL_NO_CHECK_IN)) return -1;
  if (n->vehicle_handle != OBJECT_HANDLE_NONE || !patrol_check_in_allowed_here(n)) return -1;
  // The check-in may only interrupt the walking patrol or continue itself; during any other action
  // it is not offered.
  const ai_action* running = ai_plan_action_at(&info->planner, 0);
  if (running != this && running != ai_row_action("default_patrol_action")) return -1;
  // The walking patrol's enter starts this timer. An unset timer means no check-in is due, so
  // validity has to be tested along with expiry.
  const timestamp& t = info->patrol.action_timer;
  return timestamp_valid(t) && timestamp_elapsed(t) ? PATROL_CHECK_IN_COST : -1;
}

int patrol_check_in_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  // An already expired timer keeps base_cost valid while the check-in runs, so a replan midway
  // does not drop it.
  timestamp_set(info->patrol.action_timer, 0);
  ai_stop_moving(info);
  custom_reset_look(n);
  if (anim_controller* c = human_anim_controller(n); c && radio_anim() >= 0)
    anim_play_action(c, radio_anim(), -1, RADIO_PLAY_FLAGS, 1.0f, 1.0f);
  // A character without a persona has no voice for the line and makes do with the animation.
  if (n->voice.persona) human_play_voice_line(CHECK_IN_LINE, n, nullptr, nullptr, 3, false, false);
  return AI_STATUS_DONE;
}

int patrol_check_in_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return AI_STATUS_FAILED;
  // Both the gesture and the line must have ended. Either may be missing, and then the other alone
  // sets the length.
  if ((radio_anim() >= 0 && human_anim_action_running(n, radio_anim())) || radio_line_playing(n))
    return AI_STATUS_RUNNING;
  // Clearing the timer withdraws the check-in's cost. The walking patrol then enters with a
  // different previous action and draws a new random delay.
  info->patrol.action_timer = timestamp{};
  return AI_STATUS_DONE;
}

int patrol_check_in_action::exit(npc* n, const ai_action*) {
  if (!n || !n->ai_info) return AI_STATUS_DONE;
  // Matters when the check-in is cut short; after a normal end neither the gesture nor the line is
  // still running and nothing is stopped.
  if (radio_anim() >= 0 && human_anim_action_running(n, radio_anim()))
    anim_stop_action(radio_anim(), human_anim_controller(n), RADIO_STOP_FRAMES);
  if (radio_line_playing(n)) human_stop_voice_line(3, n);
  return AI_STATUS_DONE;
}

// ---- driving and flying the patrol ----

namespace {

constexpr float BOMB_BELOW = 5.0f;
constexpr float BOMB_AHEAD = 1.5f;
constexpr float BOMB_SIDE = 1.25f;
constexpr int BOMBER_CLASS = 5;
constexpr int BLOCKED_SHOUT_LINE = 3;

// Only a vehicle object of the vehicles' own class has controls and a driving record.
vehicle* real_vehicle(object* o) { return dynamic_cast<vehicle*>(o); }

object* seated_vehicle(const npc* n) { return ai_vehicle_from_handle(n->vehicle_handle); }

void hold(object* v) {
  if (vehicle* real = real_vehicle(v)) vehicle_ai_release_controls(real);
}

// The cursor's node settings: the drive speed becomes the plan's speed and the vehicle's limit.
void apply_node_settings(npc* n, const object_squad* s, object* v) {
  // The speed is also kept in the patrol state because a flyer's limit is worked out from it again
  // on every update.
  const float speed = patrol_node_speed(s);
  n->ai_info->patrol.node_speed = speed;
  n->ai_info->duty.speed = speed;
  if (vehicle* real = real_vehicle(v)) vehicle_ai_set_max_speed(real, speed);
}

bool squad_vehicle_usable(npc* n, object* v) {
  // An object that is not of the vehicle class reaches the seat check as null.
  return npc_can_use_vehicle_seat(real_vehicle(v), n, VEHICLE_ROLE_DRIVE);
}

// One bomb from the bomber's belly, when its timer allows.
void bomber_update(npc* n, object* v) {
  ai_patrol_state& p = n->ai_info->patrol;
  if (!p.bomber || character_vehicle_services_get().vehicle_class(v) != BOMBER_CLASS) return;
  static const weapon_info* bomb = weapon_info_find("aircraft_bomb");
  bool right = false;
  // The weapon is tested first, since asking whether a bomb is due already restarts the timer and
  // switches sides.
  if (!bomb || !patrol_bomb_due(&p.bomb_timer, &p.bomb_side, &right)) return;
  const vector3 at = patrol_bomb_point(v->position, v->orientation, right);
  projectile_create(OBJECT_HANDLE_NONE, bomb, v->orientation, at, vector3{0.0f, 0.0f, 0.0f}, at, 0);
}

// The road ahead is blocked while the driving record's blocked timer runs: the driver shouts at
// the blocker once and waits. True while it waits.
bool blocked_road_wait(npc* n, object* v) {
  vehicle* real = real_vehicle(v);
  ai_patrol_state& p = n->ai_info->patrol;
  // Tanks, and drivers set to push through, never stop for a blocked road.
  if (!real || p.push_through || ai_vehicle_is_tank(v)) return false;
  ai_drive_record& record = real->ai_drive;
  if (timestamp_valid(record.blocked_timer) && !timestamp_elapsed(record.blocked_timer)) {
    // The flag limits the shout to once per blockage, although this branch runs on every update
    // while the timer lasts.
    if (!p.shouted_at_blocker) {
      p.shouted_at_blocker = true;
      human_play_voice_line(BLOCKED_SHOUT_LINE, n, nullptr, nullptr, 3, false, false);
      for (object_handle blocker : record.blockers) {
        object* b = object_from_handle(blocker);
        human* h = human_from_handle(blocker);
        // A blocker may be a person on foot or a vehicle, in which case its driver is meant. Only
        // the first blocker that yields a person is threatened.
        if (!h && b) h = ai_vehicle_driver(b);
        if (h) {
          alert_shout_threaten_post(h, n->handle);
          break;
        }
      }
    }
    vehicle_ai_release_controls(real);
    return true;
  }
  // The wait is over: the flag is reset for the next blockage and the stored route dropped, so the
  // drive does not go on with the one that was blocked.
  if (p.shouted_at_blocker) {
    p.shouted_at_blocker = false;
    ai_drive_clear_route(&record);
  }
  return false;
}

}  // namespace

float patrol_node_speed(const object_squad* s) { return patrol_cursor_speed(s); }

float patrol_flyer_limit(float node_speed, bool boosting) {
  return boosting ? node_speed + PATROL_FLYER_BOOST : node_speed;
}

vector3 patrol_bomb_point(const vector3& position, const matrix33& orientation, bool right) {
  // The offsets follow the aircraft's own axes, so they tilt with it. In level flight at height
  // 100 the bomb appears at 95, 1.5 ahead of the centre and 1.25 to the chosen side.
  return position - orientation.up * BOMB_BELOW + orientation.forward * BOMB_AHEAD +
         orientation.right * (right ? BOMB_SIDE : -BOMB_SIDE);
}

bool patrol_bomb_due(timestamp* timer, bool* side, bool* right) {
  if (!timer || !side) return false;
  // An unset timer counts as due, so the first bomb falls without a delay.
  if (timestamp_valid(*timer) && !timestamp_elapsed(*timer)) return false;
  // A true result uses up the turn: the timer restarts and the side flips. Starting from false,
  // the bombs go right, left, right.
  timestamp_set(*timer, PATROL_BOMB_INTERVAL_MS);
  *side = !*side;
  if (right) *right = *side;
  return true;
}

int patrol_in_vehicle_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                        const ai_goal_context& goal, const ai_plan_node*) {
  if (!n || !n->ai_info || !goal.patrol) return -1;
  object* v = squad_get_vehicle(ai_get_squad(n->ai_info));
  if (!squad_vehicle_usable(n, v)) return -1;
  object* own = seated_vehicle(n);
  if (own && own != v) {
    ai_world_state_set(needed, WS_AT_VEHICLE);
    ai_world_state_set(needed, WS_IN_VEHICLE);
  }
  // The step carries the chosen vehicle to on_plan_adopted, so merely costing a plan changes
  // nothing in the character.
  step.objects[0] = v->handle;
  return PATROL_VEHICLE_COST;
}

void patrol_in_vehicle_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  n->ai_info->duty.vehicle_in_use = step.objects[0];
  n->ai_info->vehicle_task.role = 0;
}

int patrol_in_vehicle_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object* v = info ? seated_vehicle(n) : nullptr;
  object_patrol* patrol = v ? plan_patrol(n) : nullptr;
  if (!patrol) return AI_STATUS_FAILED;
  // The driver works the turret of its own seat while it drives.
  if (vehicle* real = real_vehicle(v)) vehicle_task_take_seat_turret(n, real);
  // On re-entry the turret is taken again, but the timer, cursor and speeds stay as they are.
  if (previous == this) return AI_STATUS_DONE;
  // For a flyer this timer is not a check-in delay: until it runs out, update lets the vehicle fly
  // above the node's speed.
  if (ai_vehicle_is_flyer(v))
    timestamp_set_random(info->patrol.action_timer, PATROL_CHECK_IN_MIN_MS, PATROL_CHECK_IN_MAX_MS);
  object_squad* s = ai_get_squad(info);
  if (!s) return AI_STATUS_FAILED;
  if (s->patrol_route != patrol->handle || s->patrol_point == OBJECT_HANDLE_NONE) {
    if (!on_patrol_orders(info)) return AI_STATUS_FAILED;
    patrol_target cursor;
    // The route is joined from the vehicle's position, which is what travels it.
    patrol_join_target(patrol, &cursor, v->position);
    patrol_cursor_store(s, cursor);
  }
  apply_node_settings(n, s, v);
  info->patrol.aim_timer = timestamp{};
  return AI_STATUS_DONE;
}

int patrol_in_vehicle_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object_patrol* patrol = info ? plan_patrol(n) : nullptr;
  object_squad* s = patrol ? ai_get_squad(info) : nullptr;
  object* v = s ? seated_vehicle(n) : nullptr;
  vector3 node;
  if (!v || !patrol_cursor_position(s, patrol, &node)) return AI_STATUS_FAILED;
  // While the driver is still getting in, or is otherwise not in the driving state, no controls
  // are given and the action just waits.
  if (n->movement_state != HUMAN_ACTION_STATE_DRIVING) return AI_STATUS_RUNNING;
  if (patrol_is_paused(patrol)) {
    hold(v);
    return AI_STATUS_RUNNING;
  }
  const bool flyer = ai_vehicle_is_flyer(v);
  if (flyer) {
    timestamp& boost = info->patrol.action_timer;
    const bool boosting = timestamp_valid(boost) && !timestamp_elapsed(boost);
    // An expired boost is cleared and not restarted, so it happens once per fresh entry.
    if (!boosting) boost = timestamp{};
    if (vehicle* real = real_vehicle(v))
      vehicle_ai_set_max_speed(real, patrol_flyer_limit(info->patrol.node_speed, boosting));
    bomber_update(n, v);
  }
  // Comes after the flyer's part, so bombs and the speed limit are handled even on an update that
  // ends up waiting.
  if (blocked_road_wait(n, v)) return AI_STATUS_RUNNING;
  vehicle* real = real_vehicle(v);
  if (!real) return AI_STATUS_RUNNING;
  npc_drive_options options;
  options.arrival_radius = PATROL_DRIVE_ARRIVAL;
  // Flyers ignore roads, and a link of the patrol can ask for the direct way through its flags.
  options.use_road = !flyer && !patrol_target_dont_follow_road(patrol_cursor_of(s));
  const int result = npc_vehicle_drive_to(n, real, node, options);
  // Running and failed are passed on as they are; only an arrival moves the cursor.
  if (result != AI_STATUS_DONE) return result;
  if (!on_patrol_orders(info)) return AI_STATUS_FAILED;
  const patrol_target current = patrol_cursor_of(s);
  squad_raise_patrol_node_reached(s, current.to);
  patrol_target next;
  patrol_advance(patrol, &next, current, v->position);
  patrol_cursor_store(s, next);
  // The cursor now names a new node, so its speed has to replace the old one.
  apply_node_settings(n, s, v);
  return AI_STATUS_RUNNING;
}

int patrol_in_vehicle_action::exit(npc* n, const ai_action*) {
  // Cleared here so that a patrol interrupted during a wait shouts again at the next blockage.
  if (n && n->ai_info) n->ai_info->patrol.shouted_at_blocker = false;
  return AI_STATUS_DONE;
}

// ---- leading a convoy ----

namespace {

object_convoy* led_convoy(npc* n) { return convoy_from_object(ai_get_squad_convoy(n->ai_info)); }

vector3 squad_place(const object_squad* s) {
  // A squad with a vehicle is placed where the vehicle is; the squad's own position serves only
  // when there is none.
  const object* v = squad_get_vehicle(s);
  return v ? v->position : s->position;
}

// The lead's speed from the gaps between the convoy's squads, from the first that exists.
float lead_speed(const object_convoy* c) {
  vector3 places[CONVOY_MEMBER_SQUADS];
  // Squads that no longer exist are left out and the rest close up. If the second of three is
  // gone, the gap is measured from the first to the third; with one squad left the configured
  // speed applies.
  int count = 0;
  for (int i = 0; i < CONVOY_MEMBER_SQUADS && i < CONVOY_MEMBERS_MAX; ++i)
    if (const object_squad* s = squad_from_handle(c->members[i].squad)) places[count++] = squad_place(s);
  // missing: the convoys' do-not-wait flag; every lead waits for its column.
  return convoy_lead_speed(convoy_speed(c), places, count, false);
}

bool drives_as_leader(npc* n, object* v, object_convoy* c) {
  // Rechecked on every enter and update, since the seat, the leadership or the convoy can change
  // while the plan runs.
  object_squad* s = ai_get_squad(n->ai_info);
  return v && c && s && ai_vehicle_driver(v) == n && squad_get_leader(s) == n->handle;
}

}  // namespace

int lead_convoy_patrol_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                         const ai_goal_context& goal, const ai_plan_node*) {
  if (!n || !n->ai_info || !goal.patrol) return -1;
  object_squad* s = ai_get_squad(n->ai_info);
  if (!s || squad_get_leader(s) != n->handle) return -1;
  object* v = squad_get_vehicle(s);
  // A leader already at the wheel is accepted even if the seat check refuses, as the seat is then
  // taken by the leader itself.
  if (!squad_vehicle_usable(n, v) && ai_vehicle_driver(v) != n) return -1;
  // Getting to the vehicle and into it is left to other actions, which the planner has to place
  // before this one.
  if (ai_vehicle_driver(v) != n) {
    ai_world_state_set(needed, WS_AT_VEHICLE);
    ai_world_state_set(needed, WS_IN_VEHICLE);
  }
  step.objects[0] = v->handle;
  return PATROL_VEHICLE_COST;
}

void lead_convoy_patrol_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  n->ai_info->duty.vehicle_in_use = step.objects[0];
  n->ai_info->vehicle_task.role = 0;
}

int lead_convoy_patrol_action::enter(npc* n, const ai_action*) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  object* v = seated_vehicle(n);
  object_convoy* c = led_convoy(n);
  if (!drives_as_leader(n, v, c)) return AI_STATUS_FAILED;
  const float speed = lead_speed(c);
  n->ai_info->duty.convoy_speed = speed;
  if (vehicle* real = real_vehicle(v)) {
    vehicle_task_take_seat_turret(n, real);
    // At speed 0 the controls are released instead of setting a limit of 0.
    if (speed > 0.0f)
      vehicle_ai_set_max_speed(real, speed);
    else
      vehicle_ai_release_controls(real);
  }
  return AI_STATUS_DONE;
}

int lead_convoy_patrol_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  object* v = seated_vehicle(n);
  object_convoy* c = led_convoy(n);
  vector3 point;
  if (!drives_as_leader(n, v, c) || !convoy_next_point(c, v->position, &point)) return AI_STATUS_FAILED;
  // The action ends once the index stands on the last point: with 5 route points, at index 4. A
  // convoy without route points never ends this way.
  if (c->route_count > 0 && c->route_index >= c->route_count - 1) return AI_STATUS_DONE;
  // Measured anew on each update, so the lead slows, stops and picks up again as the column
  // stretches and closes.
  const float speed = lead_speed(c);
  n->ai_info->duty.convoy_speed = speed;
  vehicle* real = real_vehicle(v);
  if (speed <= 0.0f) {
    hold(v);
    return AI_STATUS_RUNNING;
  }
  if (!real) return AI_STATUS_RUNNING;
  vehicle_ai_set_max_speed(real, speed);
  npc_drive_options options;
  options.arrival_radius = PATROL_DRIVE_ARRIVAL;
  options.use_road = true;
  const int result = npc_vehicle_drive_to(n, real, point, options);
  // Reaching a point is reported as running, because the end of the route is judged by the index
  // above and not by a single arrival.
  return result == AI_STATUS_FAILED ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

/*
 * Lets an NPC hold a guard spot through a set of planner actions: one walks to the spot, one
 * stands at a claimed guard node with two short variants, and one stands at a free point near the
 * object the squad defends. The plan_cost methods only propose a node or position in the step;
 * on_plan_adopted commits it to the NPC, and enter and update test it again before acting. The
 * actions share the NPC's guard_post state: recheck_timer serves as sweep clock, idle clock,
 * glance interval or hold time, and scratch as a gait or a flag, so a fresh entry has to set or
 * clear what it uses.
 */
#include "ai/guards/guard_posts.h"

#include <cmath>
#include <cstdlib>

#include "ai/behaviour_hooks.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/guards/guard_node_search.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human_anim.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "services/activity_services.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/orders.h"
#include "world/object.h"

namespace {

constexpr float LOOK_DISTANCE = 10.0f;
constexpr float LOOK_RAISE = 0.5f;
constexpr float LOOK_SIDE = 7.0710678f;
constexpr float LOOK_UP = 0.070710678f;
// Half of GUARD_SWEEP_MS (16000 ms). The two have to change together, because guard_sweep folds
// the remaining time around this midpoint to send the gaze out and back.
constexpr float SWEEP_HALF = 8000.0f;
constexpr float SWEEP_LEFT = 0.785385f;
constexpr float SWEEP_SPAN = 1.57077f;
// 30 squared, compared with squared distances so that no root is needed; PATH_END_SQUARED below is
// 0.25 squared in the same way.
constexpr float WATCH_RANGE_SQUARED = 900.0f;
constexpr int32_t ALERT_KEEP_MS = 5000;
constexpr int32_t DODGE_SUPPRESS_MS = 3000;
constexpr int32_t DEFAULT_GUARD_RECHECK_MS = 15000;
constexpr int32_t DEFAULT_GUARD_IDLE_EXTRA_MS = 7500;
constexpr int32_t IDLE_ANIM_MS = 4000;
constexpr uint32_t IDLE_PLAY_FLAGS = 16;
constexpr float HUMAN_REACH = 7.0f;
constexpr float OBJECT_REACH = 10.0f;
constexpr float OUT_OF_REACH_MARGIN = 20.0f;
constexpr float PATH_END_SQUARED = 0.0625f;
constexpr float PATH_END_HEIGHT = 1.5f;
constexpr float PICK_MESH_RADIUS = 5.0f;
constexpr uint8_t OBJECT_TYPE_SQUAD_AREA = 44;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
ai_guard_post_state& post_of(npc* n) { return n->ai_info->guard_post; }

// Drops the height and scales the rest to length 1. A vertical or zero vector comes back as zero
// instead of being divided by a length near zero.
vector3 flat(vector3 v) {
  v.y = 0.0f;
  const float l = vector3_length(v);
  return l > 1e-6f ? v * (1.0f / l) : vector3{0.0f, 0.0f, 0.0f};
}

void look_at_point(npc* n, const vector3& point) { human_set_look_target(point, n, false, 0.0f); }

bool allied_with_viz(const npc* n) { return n->team == TEAM_VIZ || teams_are_allied(n->team, TEAM_VIZ); }

// A target counts whether the NPC's status or its awareness holds it. Standing guard gives way to
// it: plan_cost refuses and held_node lets go of the node.
bool has_current_target(npc* n) {
  return n->status.target != OBJECT_HANDLE_NONE || ai_awareness_current_target(&n->ai_info->awareness);
}

bool scopes(npc* n) {
  const weapon_info* wi = human_get_weapon_info(n);
  return wi && (wi->flags & WEAPON_CAN_SCOPE);
}

}  // namespace

// Three cases lift the limit altogether: orders of another kind than defend, no squad target, and
// a TEAM_VURUREDO NPC that has a current target.
bool guard_spot_in_reach(npc* n, const vector3& spot, float margin) {
  npc_ai_info* info = n->ai_info;
  if (ai_squad_kind(info) != ORDERS_KIND_DEFEND) return true;
  object* target = ai_squad_target(info);
  if (!target) return true;
  if (n->team == TEAM_VURUREDO && has_current_target(n)) return true;
  if (target->type == OBJECT_TYPE_HUMAN) {
    // With a margin of 20 the radius is 27, so a squared distance of up to 729 passes.
    const float r = HUMAN_REACH + margin;
    return vector3_distance_squared(target->position, spot) <= r * r;
  }
  // Measured to the object's box rather than its position, so large objects keep a full ring
  // around them. A squad area with margin 0 gives r = 0, which accepts just spots at distance 0
  // from the box.
  const float r = (target->type == OBJECT_TYPE_SQUAD_AREA ? 0.0f : OBJECT_REACH) + margin;
  return object_box_distance_squared(spot, target) <= r * r;
}

namespace {

bool spot_in_reach(npc* n, const vector3& spot, float margin) { return guard_spot_in_reach(n, spot, margin); }

// The node the NPC holds and stands at, renewed; null (the spot released) otherwise.
guard_node* held_node(npc* n) {
  npc_ai_info* info = n->ai_info;
  guard_node* node = ai_current_guard_node(info);
  // Claiming here is what renews the hold, so an update has to come through this test each time it
  // runs. The tests stop at the first failure, and whichever one fails, the spot is released
  // before null is returned.
  if (!node || !guard_node_usable(node) || has_current_target(n) || !guard_claim(n, node, GUARD_SECTOR_NONE) ||
      !ai_at_guard_post(info)) {
    ai_release_guard_node(info);
    return nullptr;
  }
  return node;
}

bool running_step_is(npc* n, const ai_action* a) { return ai_plan_action_at(&n->ai_info->planner, 0) == a; }

// Whether a node variant is offered: not team 3, not alert, at a held node; and the variant
// runs already, or the other one does not and a one-in-ten roll passes.
bool variant_offered(npc* n, const ai_action* self, const char* other_class) {
  if (!n || !n->ai_info || n->team == TEAM_VURUREDO || guard_stays_alert(n)) return false;
  if (!ai_current_guard_node(n->ai_info) || !ai_has_guard_position(n->ai_info)) return false;
  // A variant that is already the running step is offered without a roll. Rolling again at each
  // planning pass would drop it about nine times in ten before it could finish.
  if (running_step_is(n, self)) return true;
  const ai_action* other = ai_row_action(other_class);
  // The roll is drawn last, after the other variant is known not to run, so the two do not
  // interrupt each other.
  return !running_step_is(n, other) && random_unit_float() <= GUARD_VARIANT_CHANCE;
}

int plain_enter(npc* n, const ai_action* previous, const ai_action* self) {
  npc_ai_info* info = n->ai_info;
  guard_node* node = ai_current_guard_node(info);
  // The claim may have been lost since the plan was adopted, and the NPC may have been moved off
  // the spot. Either way the node is given up here rather than held from a distance.
  if (!node || !guard_claim(n, node, GUARD_SECTOR_NONE) || !ai_at_guard_post(info)) {
    ai_release_guard_node(info);
    return AI_STATUS_FAILED;
  }
  // The sweep, the idle and the glances all read an unset timer as "start now". Coming from
  // another action the old value must go, while a re-entry of the same action keeps its clock
  // running.
  if (previous != self) post_of(n).recheck_timer = timestamp{};
  human_refresh_alert_timer(n, ALERT_KEEP_MS, guard_stays_alert(n));
  return AI_STATUS_DONE;
}

// The spot the default guard looks out from: away from the guarded object.
vector3 guard_look_point(npc* n, const object* guarded) {
  // The look point lies as far beyond the NPC as the object lies behind it: object at x = 0 and
  // NPC at x = 3 give a point at x = 6, raised by 0.5. An NPC exactly above or on the object's
  // position has no such direction and uses its own facing.
  vector3 offset = n->position - guarded->position;
  offset.y = 0.0f;
  if (vector3_length_squared(offset) <= 0.0f) offset = n->orientation.forward;
  // missing: the search of the building's guard-direction navpoints; the look point is the one away
  // from the guarded object.
  return n->position + offset + vector3{0.0f, LOOK_RAISE, 0.0f};
}

}  // namespace

// ---- helpers ----

void guard_sector_range(const guard_node* node, int* left, int* right) {
  *left = node ? (node->angle_left + 30) / 60 : 0;
  *right = node ? (node->angle_right + 30) / 60 : 0;
}

bool guard_stays_alert(npc* n) {
  if (!n) return false;
  if (n->team == TEAM_VURUREDO) return true;
  if (activity_services_get().activity_is_current(ACTIVITY_RAID_OFFENSIVE) ||
      activity_services_get().activity_is_current(ACTIVITY_RAID_DEFENSIVE))
    return true;
  return n->is_alert();
}

bool guard_claim(npc* n, guard_node* node, int sector) {
  npc_ai_info* info = info_of(n);
  if (!info || !node) return false;
  // Read before the claim, since the claim changes the answer. node_changed is raised just for an
  // NPC that held no node, and go_to_guard_post_action then makes it run.
  const bool had_none = ai_current_guard_node(info) == nullptr;
  // Sectors left of centre are negative and are stored in an unsigned byte: -1 becomes 255.
  // Readers of guard_facing cast it back to int8_t to recover the sign.
  const uint8_t facing = sector == GUARD_SECTOR_NONE ? AI_GUARD_FACING_KEEP : static_cast<uint8_t>(sector);
  ai_claim_guard_node(node, info, facing);
  // The claim's outcome is judged by reading back which node the NPC now holds, so a refused claim
  // is reported as false.
  if (ai_current_guard_node(info) != node) return false;
  if (had_none) info->guard_post.node_changed = true;
  return true;
}

bool guard_face_sector(npc* n, bool reset) {
  // False has two meanings for callers: no node or direction to turn to, or already facing it.
  // Both mean that there is nothing to wait for.
  guard_node* node = n ? ai_current_guard_node(n->ai_info) : nullptr;
  vector3 direction;
  if (!node || !guard_node_look_direction(node, static_cast<int8_t>(n->ai_info->guard_facing), &direction))
    return false;
  direction = flat(direction);
  // Both vectors are flat and of length 1, so the dot product is the cosine of the angle between
  // them. At 10 degrees it is about 0.985, above the limit, and no turn is asked for.
  if (vector3_dot(flat(n->orientation.forward), direction) >= GUARD_FACING_COS) return false;
  const vector3 point = n->position + direction * LOOK_DISTANCE;
  human_turn_towards(n, point);
  // With reset the gaze is brought round along with the body; without it the look target is left
  // as it was.
  if (reset) {
    custom_reset_look(n);
    look_at_point(n, point + vector3{0.0f, LOOK_RAISE, 0.0f});
  }
  return true;
}

void guard_look_around(npc* n) {
  timestamp& t = post_of(n).recheck_timer;
  // An unset timer passes straight through, so the first glance comes at once and later ones after
  // the random pause.
  if (timestamp_valid(t) && !timestamp_elapsed(t)) return;
  timestamp_set_random(t, 3000, 5000);
  const vector3 forward = flat(n->orientation.forward);
  // The horizontal right-hand vector of the facing: forward (0, 0, 1) gives right (1, 0, 0).
  const vector3 right{forward.z, 0.0f, -forward.x};
  // The side offset is taken at 10 units ahead, so the largest one, about 7.07, turns the gaze
  // roughly 35 degrees. The sign is drawn separately to pick left or right.
  const float side = random_float_range(0.0f, LOOK_SIDE) * (random_unit_float() < 0.5f ? -1.0f : 1.0f);
  const float up = random_float_range(-LOOK_UP, LOOK_UP);
  look_at_point(n, n->position + forward * LOOK_DISTANCE + right * side + vector3{0.0f, up + LOOK_RAISE, 0.0f});
}

bool guard_sweep(npc* n) {
  timestamp& t = post_of(n).recheck_timer;
  // The first call starts the clock and later calls only read it, so the gaze depends on elapsed
  // time and not on how often this runs.
  if (!timestamp_valid(t)) timestamp_set(t, GUARD_SWEEP_MS);
  if (timestamp_elapsed(t)) {
    // Cleared at the end so that the next call begins a new sweep instead of finding the old one
    // already over.
    t = timestamp{};
    return true;
  }
  // Here left is the time remaining, not a side. At 16000 a is 0 and the angle 45 degrees to the
  // left; at 12000 a is 4000 and the gaze is straight ahead; at 8000 a is 8000 and it is 45
  // degrees to the right. The second half runs the same way back.
  const float left = static_cast<float>(timestamp_time_left(t));
  const float a = SWEEP_HALF - std::fabs(SWEEP_HALF - left);
  const float angle = SWEEP_LEFT - (a / SWEEP_HALF) * SWEEP_SPAN;
  const vector3 forward = flat(n->orientation.forward);
  const vector3 right{forward.z, 0.0f, -forward.x};
  // A positive angle subtracts the right vector and so looks left. The facing is read afresh on
  // each call, which makes the sweep follow a turning body.
  const vector3 direction = forward * std::cos(angle) - right * std::sin(angle);
  look_at_point(n, n->position + direction * LOOK_DISTANCE + vector3{0.0f, LOOK_RAISE, 0.0f});
  return false;
}

bool guard_watch_person(npc* n) {
  human* seen = human_from_handle(n->ai_info->awareness.look.target_handle);
  // The person already looked at is kept as long as they are alive, within 30 units and not
  // friendly; otherwise the local player is considered instead.
  if (seen && (seen->is_dead() || vector3_distance_squared(seen->position, n->position) > WATCH_RANGE_SQUARED ||
               teams_are_friendly(n->team, seen->team)))
    seen = nullptr;
  if (!seen) {
    player* p = local_player_get();
    // Being near is not enough: the player also needs a first-contact entry in this NPC's
    // awareness.
    if (p && !p->is_dead() && vector3_distance_squared(p->position, n->position) <= WATCH_RANGE_SQUARED &&
        ai_awareness_find_entry(&n->ai_info->awareness, p->handle, AI_AW_FIRST_CONTACT))
      seen = p;
  }
  // missing: the moving allies a guard glances at; they are not looked for.
  if (!seen) return guard_face_sector(n, true);
  ai_awareness_set_target(&n->ai_info->awareness, seen->handle, -1, AI_LOOK_OBJECT, AI_AIM_LOOK, -1);
  return true;
}

bool guard_play_idle(npc* n) {
  ai_guard_post_state& s = post_of(n);
  // recheck_timer is the idle's clock, and a new animation starts only when it is unset. The
  // caller has to clear it before another idle can play.
  if (!timestamp_valid(s.recheck_timer)) {
    s.idle_anim = GUARD_IDLE_ANIMS[random_int_range(0, 4)];
    // The clock is set even without an animation controller, so the action still ends after its 4
    // s.
    if (anim_controller* c = human_anim_controller(n))
      anim_play_action(c, s.idle_anim, -1, IDLE_PLAY_FLAGS, 1.0f, 1.0f);
    // missing: the animation table's clip lengths; an idle lasts 4 s.
    timestamp_set(s.recheck_timer, IDLE_ANIM_MS);
  }
  return timestamp_elapsed(s.recheck_timer);
}

void guard_stop_idle(npc* n, int frames) {
  ai_guard_post_state& s = post_of(n);
  // A negative idle_anim means that none was started. The mark is cleared even if the animation
  // has already stopped, which makes a second call harmless.
  if (s.idle_anim >= 0 && human_anim_action_running(n, s.idle_anim))
    anim_stop_action(s.idle_anim, human_anim_controller(n), frames);
  s.idle_anim = -1;
}

bool guard_pick_point_around(object* o, vector3* out) {
  if (!o || !out) return false;
  vector3 min, max;
  o->get_local_bbox(&min, &max);
  const vector3 centre_local = (min + max) * 0.5f;
  // The box need not be centred on the object's position, so its local centre is turned by the
  // orientation before the circle is drawn around it.
  const vector3 centre = o->position + o->orientation.right * centre_local.x + o->orientation.up * centre_local.y +
                         o->orientation.forward * centre_local.z;
  const float hx = (max.x - min.x) * 0.5f, hz = (max.z - min.z) * 0.5f;
  // An area is entered, another object is ringed. A box of 6 by 8 gives half sides 3 and 4: a
  // radius of 2.4, inside the area, or 5, which reaches the corners of the box.
  const float radius = o->type == OBJECT_TYPE_SQUAD_AREA ? 0.8f * std::fmin(hx, hz) : std::sqrt(hx * hx + hz * hz);
  const float angle = random_float_range(0.0f, 6.2831853f);
  vector3 point = centre + vector3{std::cos(angle) * radius, 0.0f, std::sin(angle) * radius};
  vector3 on_mesh;
  nav_cell* cell = nullptr;
  float d = 0.0f;
  bool inside = false;
  // If no mesh lies within the search radius, the raw point on the circle is kept.
  if (nav_find_nearest_mesh_point(point, PICK_MESH_RADIUS, NAV_MESH_FOOT, &on_mesh, &cell, &d, &inside))
    point = on_mesh;
  float height = 0.0f;
  // The height is taken from the terrain for both kinds of point. On failure the function leaves
  // before writing to out, so the caller's value is untouched.
  if (!terrain_height_at(point.x, point.z, true, &height, nullptr)) return false;
  point.y = height;
  *out = point;
  return true;
}

// ---- go to guard post ----

int go_to_guard_post_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  vector3 spot;
  // Nothing is claimed until the spot is known to be valid and within reach of what the squad
  // defends.
  if (!ai_guard_position_if_valid(info, &spot) || !spot_in_reach(n, spot, 0.0f)) return AI_STATUS_FAILED;
  if (guard_node* node = guard_node_from_handle(info->guard_node)) {
    if (!guard_claim(n, node, GUARD_SECTOR_NONE)) return AI_STATUS_FAILED;
  } else {
    ai_set_guard_position(info, spot);
  }
  if (guard_stays_alert(n)) human_refresh_alert_timer(n, 0, true);
  // Gaze and gait are settled once per walk. A re-entry of the same action skips this, so the NPC
  // does not change pace halfway.
  if (previous != this) {
    if (has_current_target(n))
      human_refresh_alert_timer(n, ALERT_KEEP_MS, true);
    else
      custom_reset_look(n);
    const object* guarded = ai_get_squad_target_object(info);
    bool far = false;
    if (guarded && ai_get_squad_leader_or_player(info, true)) {
      vector3 min, max;
      const_cast<object*>(guarded)->get_local_bbox(&min, &max);
      // The squared diagonal times 0.25 is the square of half the diagonal, and 1.69 is 1.3
      // squared. For a box with a diagonal of 20, far therefore begins beyond 13 from the object.
      const float half_diagonal_sq = vector3_length_squared(max - min) * 0.25f;
      far = vector3_distance_squared(n->position, guarded->position) > 1.69f * half_diagonal_sq;
    }
    // For this action scratch holds the gait that update passes on with the move. node_changed is
    // used up here, so one newly taken node causes one run.
    post_of(n).scratch = post_of(n).node_changed || far ? GAIT_RUN : GAIT_WALK;
    post_of(n).node_changed = false;
  }
  return AI_STATUS_DONE;
}

int go_to_guard_post_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  vector3 spot;
  guard_node* node = guard_node_from_handle(info->guard_node);
  // The spot can go bad during the walk: its position expires, the node drops out of use, or the
  // defended object moves away. The node is then released so that it is not kept by an NPC that
  // gave up.
  if (!ai_guard_position_if_valid(info, &spot) || (node && !guard_node_usable(node)) || !spot_in_reach(n, spot, 0.0f)) {
    ai_release_guard_node(info);
    return AI_STATUS_FAILED;
  }
  if (node && !guard_claim(n, node, GUARD_SECTOR_NONE)) {
    ai_release_guard_node(info);
    return AI_STATUS_FAILED;
  }
  if (guard_stays_alert(n)) human_refresh_alert_timer(n, 0, true);
  if (ai_at_guard_post(info)) return AI_STATUS_DONE;
  // A move that already ends within 0.25 of the spot and 1.5 in height is left alone; a new
  // request is made only when the destination differs.
  if (ai_move_destination_near(info, spot, PATH_END_SQUARED, PATH_END_HEIGHT)) return AI_STATUS_RUNNING;
  if (!spot_in_reach(n, spot, OUT_OF_REACH_MARGIN)) {
    if (node && node->parent_handle != OBJECT_HANDLE_NONE && ai_squad_target(info) &&
        node->parent_handle == ai_squad_target(info)->handle)
      node->guard_flags |= GUARD_NODE_DESTROYED;
    ai_release_guard_node(info);
    return AI_STATUS_FAILED;
  }
  // A finished move still reports running, because arrival is decided by ai_at_guard_post above at
  // the next update. Only a failed move ends the action here, and it gives up the spot.
  const int status = ai_move_result_to_status(ai_move_to(info, spot, post_of(n).scratch, -1, 1, nullptr));
  if (status == AI_STATUS_FAILED) ai_release_guard_node(info);
  return status == AI_STATUS_FAILED ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

// ---- default guard ----

int default_guard_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                    const ai_plan_node*) {
  npc_ai_info* info = info_of(n);
  // The object guarded is the one the squad defends (its defend or roadblock orders' target).
  object* guarded = info ? ai_get_squad_target_object(info) : nullptr;
  // -1 takes the action out of the running. A valid position that the NPC already has is proposed
  // again, and a random point is drawn only without one.
  if (!guarded) return -1;
  vector3 spot;
  if (ai_guard_position_if_valid(info, &spot)) {
    step.position = spot;
    return DEFAULT_GUARD_COST;
  }
  // missing: the guard navpoints of buildings and areas; a point around the object is taken.
  if (!guard_pick_point_around(guarded, &spot)) return -1;
  step.position = spot;
  return DEFAULT_GUARD_COST;
}

void default_guard_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  // The node is given up before the free position is set. go_to_guard_post_action looks for a held
  // node first and would otherwise claim that node again.
  ai_release_guard_node(info);
  ai_set_guard_position(info, step.position);
}

int default_guard_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  const object* guarded = info ? ai_get_squad_target_object(info) : nullptr;
  // This action does not walk. It has to be entered at the spot, and fails and releases the spot
  // otherwise.
  if (!guarded || !ai_at_guard_post(info)) {
    if (info) ai_release_guard_node(info);
    return AI_STATUS_FAILED;
  }
  const bool alert = guard_stays_alert(n);
  human_refresh_alert_timer(n, 0, alert);
  ai_guard_post_state& s = post_of(n);
  if (previous != this) {
    custom_reset_look(n);
    // The 15 s hold starts at a fresh entry, and the look point is fixed then too; update keeps
    // turning the NPC toward that same point.
    timestamp_set(s.recheck_timer, DEFAULT_GUARD_RECHECK_MS);
    s.look_point = guard_look_point(n, guarded);
    s.scratch = 0;
  } else if (!alert && s.scratch == 0 && random_unit_float() < 0.5f) {
    s.scratch = 1;
    custom_reset_look(n);
    guard_play_idle(n);
    timestamp_shift(s.recheck_timer, -DEFAULT_GUARD_IDLE_EXTRA_MS);
  }
  return AI_STATUS_DONE;
}

int default_guard_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info || !ai_get_squad_target_object(info) || !ai_at_guard_post(info)) return AI_STATUS_FAILED;
  if (n->team == TEAM_VURUREDO) {
    ai_release_guard_node(info);
    return AI_STATUS_DONE;
  }
  ai_stop_moving(info);
  const vector3 spot = info->guard_position;
  ai_set_guard_position(info, spot);
  human_refresh_alert_timer(n, 0, guard_stays_alert(n));
  human_turn_towards(n, post_of(n).look_point);
  if (!timestamp_elapsed(post_of(n).recheck_timer)) return AI_STATUS_RUNNING;
  // The spot is given up when the hold time ends, and DONE lets the planner choose anew.
  ai_release_guard_node(info);
  return AI_STATUS_DONE;
}

int default_guard_action::exit(npc* n, const ai_action*) {
  if (n && n->ai_info) guard_stop_idle(n, 10);
  return AI_STATUS_DONE;
}

// ---- guard at post ----

int guard_at_post_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                    const ai_plan_node*) {
  npc_ai_info* info = info_of(n);
  const player* p = local_player_get();
  if (!info || !p) return -1;
  if (n->team == TEAM_VURUREDO && !teams_are_allied(TEAM_VURUREDO, p->team)) return -1;
  if (has_current_target(n)) return -1;
  // A node already held is kept, which avoids a search and a change of post at each planning pass.
  // An NPC whose weapon can scope picks from high nodes, others use the general search.
  guard_node* node = ai_has_guard_position(info) ? ai_current_guard_node(info) : nullptr;
  if (!node) node = scopes(n) ? guard_node_pick_high(n, nullptr) : guard_node_search(n, GUARD_SEARCH_FIRST);
  if (!guard_node_usable(node)) return -1;
  step.objects[0] = node->handle;
  return GUARD_AT_POST_COST;
}

void guard_at_post_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = info_of(n);
  guard_node* node = guard_node_from_handle(step.objects[0]);
  // Availability is tested again because another NPC may have taken the node between planning and
  // adoption. Nothing is claimed in that case, and enter fails if the NPC holds no node.
  if (!info || !node || !guard_node_is_available(n->handle, node)) return;
  guard_claim(n, node, ai_current_guard_node(info) ? GUARD_SECTOR_NONE : 0);
}

int guard_at_post_action::enter_at_node(npc* n, const ai_action* previous, bool team_look) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Both variants pass false for team_look and so leave the look state as it is. For the plain
  // action the gaze is reset on a fresh entry, unless the NPC belongs to TEAM_VIZ or its allies.
  if (team_look && previous != this && !allied_with_viz(n)) {
    n->ai_info->awareness.look.look_state = AI_LOOK_NOTHING;
    n->ai_info->awareness.look.aim_mode = AI_AIM_WEAPON;
  }
  return plain_enter(n, previous, this);
}

int guard_at_post_action::enter(npc* n, const ai_action* previous) { return enter_at_node(n, previous, true); }

int guard_at_post_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info || !ai_get_squad_orders(info)) return AI_STATUS_FAILED;
  guard_node* node = held_node(n);
  if (!node) return AI_STATUS_FAILED;
  const bool scoped = scopes(n);
  if (!scoped && node->group != 0 && ai_guard_time_since_node_change(info) > GUARD_GROUP_ROTATE_MS) {
    guard_node* other = guard_node_search(n, GUARD_SEARCH_OTHER_GROUP);
    // The clock restarts whether or not a node was found, so a fruitless search is not repeated at
    // each update.
    timestamp_set(info->guard_node_change_time, 0);
    // A successful claim moves the NPC's post elsewhere, so this action ends with DONE and the
    // walk to the new node has to be planned.
    if (other && other != node) return guard_claim(n, other, 0) ? AI_STATUS_DONE : AI_STATUS_FAILED;
  }
  if (ai_guard_time_at_post(info) > GUARD_POST_ROTATE_MS) {
    guard_node* other = scoped ? guard_node_pick_high(n, node) : guard_node_search(n, GUARD_SEARCH_OTHER_NODE);
    timestamp_set(info->guard_at_post_time, 0);
    if (other && other != node) return guard_claim(n, other, 0) ? AI_STATUS_DONE : AI_STATUS_FAILED;
  }
  const bool viz_side = allied_with_viz(n);
  if (viz_side) {
    timestamp& scan = post_of(n).scan_timer;
    // On the update where the scan timer is unset or has run out, it is drawn anew and watching is
    // skipped once. That lets the sector step and the glances below run even while there is
    // someone to watch.
    if (!timestamp_valid(scan) || timestamp_elapsed(scan))
      timestamp_set_random(scan, GUARD_SCAN_MIN_MS, GUARD_SCAN_MAX_MS);
    else if (guard_watch_person(n))
      return AI_STATUS_RUNNING;
  } else if (guard_face_sector(n, false)) {
    return AI_STATUS_RUNNING;
  }
  int left = 0, right = 0;
  // A limit of 45 degrees gives (45 + 30) / 60 = 1 sector on that side, and one of 20 gives 0.
  // With no sector on either side the guard keeps facing sector 0.
  guard_sector_range(node, &left, &right);
  if (left + right > 0 && ai_guard_time_facing(info) > GUARD_SECTOR_STEP_MS) {
    const int sector = static_cast<int8_t>(info->guard_facing);
    // At an end of the range the step is forced inward, in between a coin decides. With left = 1
    // and right = 2, sector 2 steps to 1 and sector -1 to 0, so the range is not left.
    const bool toward_left = sector != -left && (sector == right || random_unit_float() < 0.5f);
    if (!guard_claim(n, node, sector + (toward_left ? -1 : 1))) return AI_STATUS_FAILED;
    return AI_STATUS_RUNNING;
  }
  if (viz_side) guard_look_around(n);
  return AI_STATUS_RUNNING;
}

int guard_at_post_action::exit(npc* n, const ai_action* next) {
  if (n && n->ai_info && next != this) guard_stop_idle(n, 3);
  return AI_STATUS_DONE;
}

// ---- the two variants at a held node ----

int guard_at_post_scan_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                         const ai_plan_node*) {
  if (!variant_offered(n, this, "guard_at_post_animate_action")) return -1;
  // on_plan_adopted is inherited and reads the node from objects[0], so the variants have to fill
  // it in even though the NPC holds the node already.
  step.objects[0] = n->ai_info->guard_node;
  return GUARD_SCAN_COST;
}

int guard_at_post_scan_action::enter(npc* n, const ai_action* previous) { return enter_at_node(n, previous, false); }

int guard_at_post_scan_action::update(npc* n) {
  if (!info_of(n) || !held_node(n)) return AI_STATUS_FAILED;
  timestamp& scan = post_of(n).scan_timer;
  if (timestamp_valid(scan) && !timestamp_elapsed(scan)) {
    // Watching someone comes before the sweep. The sweep's clock keeps running meanwhile, so the
    // gaze resumes further along or the sweep ends.
    if (guard_watch_person(n)) return AI_STATUS_RUNNING;
  } else {
    timestamp_set_random(scan, GUARD_SCAN_MIN_MS, GUARD_SCAN_MAX_MS);
  }
  return guard_sweep(n) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int guard_at_post_animate_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                            const ai_plan_node*) {
  if (!variant_offered(n, this, "guard_at_post_scan_action")) return -1;
  step.objects[0] = n->ai_info->guard_node;
  return GUARD_ANIMATE_COST;
}

int guard_at_post_animate_action::enter(npc* n, const ai_action* previous) { return enter_at_node(n, previous, false); }

int guard_at_post_animate_action::update(npc* n) {
  if (!info_of(n) || !held_node(n)) return AI_STATUS_FAILED;
  if (!guard_play_idle(n)) return AI_STATUS_RUNNING;
  // Clearing the timer lets a later entry start a new idle. Clearing idle_anim tells exit that the
  // animation ran its course, so just an interrupted one is stopped.
  post_of(n).recheck_timer = timestamp{};
  post_of(n).idle_anim = -1;
  return AI_STATUS_DONE;
}

int guard_at_post_animate_action::exit(npc* n, const ai_action* next) {
  if (n && n->ai_info && next != this) guard_stop_idle(n, 10);
  return AI_STATUS_DONE;
}

// ---- the rule ----

default_guard_rule::default_guard_rule()
    : ai_production_rule(civilian_row_display_name("default_guard_rule"),
                         civilian_row_state("default_guard_rule", false),
                         civilian_row_state("default_guard_rule", true)) {}

int default_guard_rule::base_cost(npc*, const ai_goal_context&) { return 5000; }

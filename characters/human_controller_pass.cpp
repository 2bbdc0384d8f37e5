#include "characters/human_controller_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_collision.h"
#include "characters/human_landing.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/path_following.h"
#include "physics/casts.h"
#include "physics/character_phantom.h"
#include "physics/character_proxy.h"
#include "physics/character_update.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "platform/physics/kit_character.h"
#include "services/interface_services.h"
#include "world/world.h"

namespace {

constexpr int ACTION_STATE_LADDER = 5;
constexpr float CHEAP_MOVE_NODE_DISTANCE = 0.1f;  // nearer the node the height stays
constexpr float CHEAP_RETURN_NODE_REACH = 1.0f;   // back from the cheap move, a next node this near is stepped onto
constexpr int MOVE_KIND_GETTING_UP = 11;
constexpr uint8_t OBJECT_TYPE_LADDER = 19;
constexpr float ROOT_MOTION_NEGLIGIBLE = 0.00001f;
constexpr float STILL_SPEED_SQUARED = 0.01f;
constexpr int32_t CHEAP_TIMER_MIN_MS = 1000;
constexpr int32_t CHEAP_TIMER_MAX_MS = 2000;
constexpr float SURFACE_UP_STANDING = 0.7f;
constexpr float SURFACE_UP_MOVING = 0.715f;
constexpr float STILL_VERTICAL = 0.01f;
constexpr float EDGE_VERTICAL = 0.1f;
constexpr int STATE_FALL_HELD = 399;
constexpr int STATE_FALL_HELD_2 = 396;

human_controller_counters g_counters;

bool riding(const human* h) { return h->vehicle_handle != OBJECT_HANDLE_NONE; }
bool falling(const human* h) { return (h->human_flags[0] & HUMAN_F0_FALLING) != 0; }
uint32_t anim_flags(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  return c ? c->flags : 0;
}

bool held_still(human* h) {
  if (h->is_dead() || h->is_being_destroyed() || h->move_mode == HUMAN_MODE_CAMERA) return true;
  return h->move_mode == HUMAN_MODE_RAGDOLL && h->move_kind != MOVE_KIND_GETTING_UP;
}

// Whether a non-player character takes the cheap move this frame.
bool takes_cheap_move(human* h) {
  if (h->subtype != OBJECT_SUBTYPE_NPC || h->movement_state == ACTION_STATE_LADDER || riding(h)) return false;
  const float d = human_lod_distance(h);
  if (character_ai_services_get().npc_idle(h) && !(h->human_flags[1] & HUMAN_F1_POSE_NEEDED) &&
      d > HUMAN_CHEAP_IDLE_DISTANCE)
    return true;
  if (vector3_length_squared(h->root_motion_velocity) < STILL_SPEED_SQUARED &&
      h->movement_state != HUMAN_ACTION_AIRBORNE) {
    timestamp& t = h->loco.cheap_move_timer;
    // A still spell starts the timer; while it runs the character keeps taking the cheap move.
    if (!timestamp_valid(t)) timestamp_set_random(t, CHEAP_TIMER_MIN_MS, CHEAP_TIMER_MAX_MS);
    if (!timestamp_elapsed(t)) {
      timestamp_set_random(t, CHEAP_TIMER_MIN_MS, CHEAP_TIMER_MAX_MS);
      if (d > HUMAN_CHEAP_STILL_DISTANCE || human_is_off_screen(h)) return true;
    }
  } else {
    h->loco.cheap_move_timer = timestamp{};
  }
  return d > HUMAN_CHEAP_ANY_DISTANCE;
}

void place(human* h, const vector3& at) {
  h->position = at;
  character_proxy_set_position(h->controller, at);
}

// The next waypoint of the human's path when it is a plain one (no link), else null.
const path_waypoint* plain_next_node(const human* h) {
  const path_waypoint* next = human_path_next(h);
  return next && next->link_word < 0 ? next : nullptr;
}

void cheap_move(human* h, float dt) {
  // The cheap move has no ground contact to end a fall with: the fall waits for the return.
  if (falling(h)) {
    h->human_flags[0] &= ~HUMAN_F0_FALLING;
    h->loco.fall_set_aside = true;
  }
  h->human_flags[3] |= HUMAN_F3_CHEAP_MOVE;
  vector3 to = h->position + h->root_motion_velocity * dt;
  // On a path the height follows it toward its next node, as far as the ground distance moved.
  if (const path_waypoint* next = plain_next_node(h)) {
    const float left = vector3_distance_xz(h->position, next->position);
    if (left > CHEAP_MOVE_NODE_DISTANCE) {
      const float share = std::min(1.0f, vector3_distance_xz(h->position, to) / left);
      to.y = h->position.y + (next->position.y - h->position.y) * share;
    }
  }
  place(h, to);
  ++g_counters.cheap_moves;
}

// Back from the cheap move: onto the terrain when below it without a path, onto the path's next
// node when it lies within a stride, or else at the terrain's height where the cheap move left him.
// A next node farther off is one the walk has still to reach (a pedestrian between two far
// navpoints, a path given during the cheap move): putting him there would carry him metres, even
// across the map, in one frame.
void return_from_cheap_move(human* h) {
  h->human_flags[3] &= ~HUMAN_F3_CHEAP_MOVE;
  // A fall set aside goes on while he is still airborne, so that the read-back lands him: left
  // out, he would stay airborne for ever, and a non-player character with a weapon switch pending
  // would never think again.
  const bool airborne = h->move_mode == HUMAN_MODE_TAKE_OFF || h->move_mode == HUMAN_MODE_AIRBORNE;
  if (h->loco.fall_set_aside && airborne) h->human_flags[0] |= HUMAN_F0_FALLING;
  h->loco.fall_set_aside = false;
  vector3 at = h->position;
  float ground = 0.0f;
  const bool terrain = terrain_height_at(at.x, at.z, false, &ground, nullptr);
  const path_waypoint* next = plain_next_node(h);
  if (!human_has_path(h)) {
    if (terrain && at.y < ground) at.y = ground;
  } else if (next && vector3_distance_xz(at, next->position) <= CHEAP_RETURN_NODE_REACH) {
    at = next->position;
  } else if (terrain) {
    at.y = ground;
  }
  place(h, at);
}

bool gravity_applies(const human* h) {
  if (interface_services_get().cutscene_playing()) return false;
  const object* under = object_from_handle(h->standing.object);
  const bool on_ladder_object = under && under->type == OBJECT_TYPE_LADDER;
  return !(on_ladder_object && vector3_is_zero(h->root_motion_velocity));
}

void gather_one(human* h, float dt, human_controller_entry* e) {
  *e = human_controller_entry{};
  e->h = h;
  e->flags = CONTROLLER_SIMULATED | CONTROLLER_NOT_RIDING;
  if (h->human_flags[2] & HUMAN_F2_PROXY_RESET) {
    e->flags |= CONTROLLER_RESET;
    h->human_flags[2] &= ~HUMAN_F2_PROXY_RESET;
  }
  if (h->loco.jump_flag && h->loco.jump_delay == 0.0f) {
    e->jump_speed = h->loco.jump_speed;
    h->loco.jump_flag = 0;
  }
  h->loco.jump_delay = std::max(0.0f, h->loco.jump_delay - dt);
  if (!riding(h) && vector3_length_squared(h->root_motion_velocity) < ROOT_MOTION_NEGLIGIBLE)
    h->root_motion_velocity = vector3{};
  if (riding(h)) e->flags &= ~CONTROLLER_NOT_RIDING;
  if (takes_cheap_move(h) || !character_proxy_in_world(h->controller)) e->flags &= ~CONTROLLER_SIMULATED;
  if (!(e->flags & CONTROLLER_SIMULATED)) {
    if (!h->is_local_player && !riding(h)) cheap_move(h, dt);
    return;
  }
  if (h->human_flags[3] & HUMAN_F3_CHEAP_MOVE) return_from_cheap_move(h);
  const uint32_t c = anim_flags(h);
  const bool forced = (h->human_flags[1] & HUMAN_F1_MOVE_DIRECTION_FORCED) != 0;
  e->velocity = h->root_motion_velocity;
  e->jump_speed = e->jump_speed;
  if (!(c & ANIM_CTRL_ROOT_REPLACED) && !forced && !human_on_ground(h)) {
    e->flags |= CONTROLLER_RUN | CONTROLLER_GRAVITY;
    return;
  }
  e->flags |= CONTROLLER_RUN;
  if (gravity_applies(h)) e->flags |= CONTROLLER_GRAVITY;
  if (c & ANIM_CTRL_ROOT_REPLACED) e->flags |= CONTROLLER_ANIM_VERTICAL;
  if (c & ANIM_CTRL_ALIGN_NO_POSITION) e->flags |= CONTROLLER_ANIM_NO_POSITION;
  h->human_flags[1] &= ~HUMAN_F1_MOVE_DIRECTION_FORCED;
}

// The proxy's state update with the entry's velocity, jump and flags.
void prepare(human_controller_entry& e, float dt) {
  character_controller* c = e.h->controller;
  if (e.flags & CONTROLLER_RESET) {
    c->flags &= ~(CHARACTER_SLIDING | CHARACTER_STEEP | CHARACTER_PENDING_PUSH | CHARACTER_STEPPING);
    character_proxy_set_velocity(c, vector3{});
  }
  if (e.flags & CONTROLLER_GRAVITY)
    c->flags &= ~CHARACTER_NO_GRAVITY;
  else
    c->flags |= CHARACTER_NO_GRAVITY;
  character_update_input in;
  in.time_step = dt;
  in.force_support = true;
  in.driven = (e.flags & CONTROLLER_ANIM_VERTICAL) != 0;
  const float g = 9.8f;
  if (e.jump_speed > 0.0f) in.jump_height = e.jump_speed * e.jump_speed / (2.0f * g);
  vector3 velocity = e.velocity;
  character_update_state(c, e.h, &velocity, in);
}

// One round: at most one cast pool's worth of proxies; the rest wait for the next round, and the
// last round takes every proxy left (casts beyond the pool run on records of their own).
int run_round(character_controller** list, int count, float dt, bool last) {
  const int take = last ? count : std::min(count, CHARACTER_CAST_JOB_CAPACITY);
  character_cast_jobs_wait();
  character_cast_jobs_frame_start();
  bool begun[HUMAN_CONTROLLERS_MAX] = {};
  for (int i = 0; i < take; ++i) begun[i] = character_proxy_integrate_begin(list[i], dt);
  for (int i = 0; i < take; ++i)
    if (begun[i]) begun[i] = character_proxy_integrate_casts(list[i]);
  character_cast_jobs_wait();
  for (int i = 0; i < take; ++i)
    if (begun[i]) character_proxy_integrate_finish(list[i]);
  return take;
}

bool surface_holds(const human* h, float up) {
  const bool moving = h->desired_speed > 0.0f && !vector3_is_zero(h->move_direction);
  return up >= (moving ? SURFACE_UP_MOVING : SURFACE_UP_STANDING);
}

float surface_up_of(character_controller* c) {
  if (!c->proxy) return 1.0f;
  kit_support_info support;
  kit_character_proxy_check_support(c->proxy->kit, {0.0f, -1.0f, 0.0f}, &support);
  return support.state == KIT_SUPPORT_UNSUPPORTED ? 0.0f : support.surface_normal.y;
}

bool ground_within_reach(const human* h) {
  physics_ray_request r;
  r.from = h->position + vector3{0.0f, HUMAN_FALL_RAY_ABOVE, 0.0f};
  r.to = h->position - vector3{0.0f, HUMAN_FALL_RAY_BELOW, 0.0f};
  r.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  return physics_ray_cast(&r, &hits);
}

bool fall_held_by_animation(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  if (!c) return false;
  return anim_controller_find_slot(STATE_FALL_HELD, c) >= 0 || anim_controller_find_slot(STATE_FALL_HELD_2, c) >= 0 ||
         anim_controller_find_slot(HUMAN_GROUP_NO_LANDING, c) >= 0;
}

void start_fall(human* h) {
  if (ground_within_reach(h)) return;
  if (!(h->ragdoll_state == 0 || h->ragdoll_state == 4) || riding(h) || fall_held_by_animation(h)) return;
  h->human_flags[0] |= HUMAN_F0_FALLING;
  h->loco.fall_speed = 0.0f;
  if (h->move_mode == HUMAN_MODE_TAKE_OFF) return;
  human_movement_hooks_get().leave_cover(h);
  human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_PLAIN);
}

void apply_one(const human_controller_entry& e) {
  human* h = e.h;
  character_controller* c = h->controller;
  if (anim_controller* ac = human_anim_controller(h)) ac->flags &= ~ANIM_CTRL_ROOT_REPLACED;
  const bool simulated = (e.flags & CONTROLLER_SIMULATED) != 0;
  const bool on_ground = simulated ? (c->flags & CHARACTER_SUPPORTED) != 0 : true;
  h->loco.on_ground = on_ground;
  const vector3 v = simulated ? character_proxy_get_velocity(c) : h->root_motion_velocity;
  if (falling(h) || (h->human_flags[2] & HUMAN_F2_WAIT_FOR_GROUND)) {
    h->loco.fall_speed = -v.y;
    if (on_ground && falling(h)) {
      h->human_flags[0] &= ~HUMAN_F0_FALLING;
      human_land(h);
    }
  }
  if (on_ground) timestamp_set(h->loco.last_ground_time, 0);
  h->loco.body_velocity = v;
  h->loco.body_speed = vector3_length(v);
  // A non-player's speed is the one its body made along the ground (the player's steering keeps
  // its own): against a wall it falls to nothing however hard the walk pushes. A rider's is none.
  if (h->subtype == OBJECT_SUBTYPE_NPC) h->current_speed = riding(h) ? 0.0f : vector3_length_xz(v);
  if (simulated) {
    h->velocity = v;
    h->loco.surface_up = surface_up_of(c);
  }
  const bool sliding = (c->flags & CHARACTER_SLIDING) != 0;
  const bool support = (c->flags & CHARACTER_STEEP) != 0;
  if ((!sliding || (on_ground && std::fabs(v.y) < STILL_VERTICAL)) && (surface_holds(h, h->loco.surface_up) || support))
    timestamp_set(h->loco.supported_timer, HUMAN_SUPPORTED_MS);
  if (support && simulated && falling(h) && std::fabs(v.y) < EDGE_VERTICAL) {
    if (!timestamp_valid(h->loco.edge_timer)) {
      timestamp_set(h->loco.edge_timer, HUMAN_EDGE_MS);
    } else if (timestamp_elapsed(h->loco.edge_timer)) {
      human_movement_hooks_get().enter_ragdoll(h, false);
      h->loco.edge_timer = timestamp{};
    }
  } else {
    h->loco.edge_timer = timestamp{};
  }
  if (sliding && v.y < -HUMAN_SLIDE_RAGDOLL_SPEED) human_movement_hooks_get().enter_ragdoll(h, false);
  if (h->standing.object != OBJECT_HANDLE_NONE) {
    h->loco.contact_object = h->standing.object;
    h->loco.contact_shape = h->standing.shape_key;
  }
  const bool ground_lost = timestamp_time_since(h->loco.last_ground_time) > HUMAN_FALL_DELAY_MS ||
                           !timestamp_valid(h->loco.last_ground_time) || h->movement_state == HUMAN_ACTION_JUMP_START ||
                           (c->flags & CHARACTER_DROP_AHEAD);
  if (simulated && !riding(h) && !on_ground && ground_lost && !(h->human_flags[1] & HUMAN_F1_ON_LADDER) && !falling(h))
    start_fall(h);
}

}  // namespace

human_controller_counters& human_controller_counters_get() { return g_counters; }

void human_controllers_exit_line() {
  const human_controller_counters& controllers = g_counters;
  if (controllers.frames_over_capacity > 0 || controllers.frames_at_round_cap > 0)
    printf("zvk: character controllers: %d frames left humans beyond %d unmoved, %d frames needed all %d rounds\n",
           controllers.frames_over_capacity, HUMAN_CONTROLLERS_MAX, controllers.frames_at_round_cap,
           HUMAN_CONTROLLER_ROUNDS_MAX);
}
void human_controller_counters_reset() { g_counters = human_controller_counters{}; }

int humans_gather_controllers(human* const* humans, int count, float dt, human_controller_entry* out) {
  int n = 0;
  bool over = false;
  for (int i = 0; i < count; ++i) {
    human* h = humans[i];
    if (!h || !h->controller) continue;
    human_update_body_in_world(h);
    if (held_still(h)) {
      character_proxy_set_velocity(h->controller, vector3{});
      continue;
    }
    if (n == HUMAN_CONTROLLERS_MAX) {
      over = true;
      break;
    }
    gather_one(h, dt, &out[n++]);
  }
  if (over) ++g_counters.frames_over_capacity;
  g_counters.gathered += n;
  return n;
}

void humans_run_controllers(human_controller_entry* entries, int count, float dt) {
  character_controller* list[HUMAN_CONTROLLERS_MAX];
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    if (!(entries[i].flags & CONTROLLER_RUN)) continue;
    prepare(entries[i], dt);
    if (entries[i].h->controller->proxy) list[listed++] = entries[i].h->controller;
  }
  int done = 0;
  for (int round = 1; done < listed; ++round) {
    const bool last = round == HUMAN_CONTROLLER_ROUNDS_MAX;
    if (last && listed - done > CHARACTER_CAST_JOB_CAPACITY) ++g_counters.frames_at_round_cap;
    done += run_round(list + done, listed - done, dt, last);
  }
  character_cast_jobs_wait();
  for (int i = 0; i < count; ++i) {
    human_controller_entry& e = entries[i];
    if (!(e.flags & CONTROLLER_RUN) || !e.h->controller->proxy) continue;
    e.h->position = character_proxy_get_position(e.h->controller);
    character_end_frame(e.h, e.h->controller);
  }
}

void humans_apply_controllers(human_controller_entry* entries, int count, float) {
  for (int i = 0; i < count; ++i) apply_one(entries[i]);
}

void humans_controllers_update(human* const* humans, int count, float dt) {
  if (dt == 0.0f) return;
  ++g_counters.frames;
  human_controller_entry entries[HUMAN_CONTROLLERS_MAX];
  const int n = humans_gather_controllers(humans, count, dt, entries);
  humans_run_controllers(entries, n, dt);
  humans_apply_controllers(entries, n, dt);
}

void humans_character_controller_pass(float frame_time) {
  world& w = world_main();
  if (!w.objects || frame_time == 0.0f) return;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  human* humans[HUMANS_MAX * 2];
  int count = 0;
  for (int i = 0; i < list.count && count < HUMANS_MAX * 2; ++i)
    if (human* h = human_of(w.objects[list.items[i]])) humans[count++] = h;
  humans_controllers_update(humans, count, frame_time);
}

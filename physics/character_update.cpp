/*
 * Turns a character's wanted velocity into the velocity its physics proxy gets for one frame.
 * character_update_state settles support and slope first, lets probe_ahead look for ground and
 * steps in front, blends the result through the kit's movement utility or a slide, then adds
 * gravity, jump and pending push. The flags and timers on the controller carry state between
 * frames, and several steps read last frame's flags before a later step rewrites them, so the
 * numbered order matters.
 */
#include "physics/character_update.h"

#include <cmath>

#include "base/frame_timer.h"
#include "base/profile_zone.h"
#include "physics/character_probes.h"
#include "physics/character_proxy.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_world_state.h"
#include "platform/physics/kit_world.h"
#include "world/object.h"

namespace {

const vector3 UP{0.0f, 1.0f, 0.0f};

vector3 world_gravity() {
  kit_world* w = physics_world_get();
  return w ? vector3_of(kit_world_gravity(w)) : vector3{0.0f, -9.8f, 0.0f};
}

// A timer that was never set, or was reset, doesn't count as running.
bool timer_running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }

// What the probe ahead found (step 9 b to d).
struct probe_result {
  // True spares the character the slope limits: the gain isn't cut on steep ground and the ground
  // counts as walkable.
  bool clear = false;
};

// Steps 9 b to d: the ground and any step ahead. Adds the step's lift to the utility's desired
// vertical component.
probe_result probe_ahead(character_controller* c, object* me, human_record* h, const vector3& d, bool supported,
                         bool was_stepping, kit_vec3* desired_util) {
  probe_result r;
  bool player_like = human_is_player_like(h);
  // Characters that aren't player-like skip the probes and are always clear, so the slide branch
  // of the update never runs for them.
  if (!player_like) r.clear = true;
  if (!player_like || !(supported || was_stepping) || vector3_is_zero(d)) {
    c->flags &= ~(CHARACTER_STEPPING | CHARACTER_DROP_AHEAD);
    return r;
  }
  float frame = frame_time_step();
  vector3 nd = vector3_normalized(d);
  // Looks 0.56 beyond this frame's travel: at 3 m/s and 1/60 s that is 0.05 + 0.56 = 0.61 ahead.
  // The ray then runs from 0.7 above that point to 1.5 below it, and no hit means a drop ahead.
  vector3 q = me->position + d * frame + nd * 0.56f;
  vector3 top = q + vector3{0.0f, 0.7f, 0.0f};
  vector3 bottom = top - vector3{0.0f, 2.2f, 0.0f};
  character_probe_hit hit;
  if (!character_probe_ray(top, bottom, COLLISION_INFO_CHARACTER_PROXY, &hit)) {
    c->flags &= ~CHARACTER_STEPPING;
    c->flags |= CHARACTER_DROP_AHEAD;
    return r;
  }
  c->flags &= ~CHARACTER_DROP_AHEAD;
  bool stepping = c->flags & CHARACTER_STEPPING;
  if (hit.normal.y > 0.72f || stepping) c->flags |= CHARACTER_WALKABLE_AHEAD;
  // Squared speeds, so the limits 1.2 and 12 stand for about 1.1 and 3.5 m/s. A step already under
  // way skips both tests; otherwise it would be dropped halfway as the speed changes.
  float horizontal = d.x * d.x + d.z * d.z;
  bool slow =
      supported && h->velocity.y < 0.3f && (h->velocity.x * h->velocity.x + h->velocity.z * h->velocity.z) < 12.0f;
  if (!((horizontal > 1.2f || stepping) && (stepping || slow))) return r;
  // c. The step's height.
  bool have_step = false;
  bool swept = false;
  float step = 0.0f;
  if (hit.position.y > me->position.y && hit.normal.y > 0.7f) {
    have_step = true;
    step = hit.position.y;
  } else if (human_is_player(me)) {
    // For the player a ball swept from 0.4 higher gets a second try where the thin ray found no
    // usable top. It must have sunk more than 0.1 before touching, which rules out a sweep that
    // starts against an obstacle.
    vector3 start = top + vector3{0.0f, 0.4f, 0.0f};
    character_probe_hit sweep;
    if (character_probe_sphere(start, bottom, 0.25f, COLLISION_INFO_CHARACTER_PROXY, &sweep) &&
        sweep.position.y > me->position.y && sweep.normal.y > 0.6f && sweep.centre.y < start.y - 0.1f) {
      have_step = true;
      swept = true;
      step = sweep.position.y;
    }
  }
  if (!have_step) {
    c->flags &= ~CHARACTER_STEPPING;
    return r;
  }
  // d. The way over the step.
  vector3 over_to = top + vector3{0.0f, swept ? 0.4f : 0.0f, 0.0f};
  // The ray runs level at the probe's starting height from just in front of the character to above
  // the step; a hit means something bars the way.
  vector3 over_from = over_to - nd * 0.5f;
  character_probe_hit blocked;
  if (character_probe_ray(over_from, over_to, COLLISION_INFO_CHARACTER_PROXY, &blocked)) {
    c->flags &= ~CHARACTER_STEPPING;
    return r;
  }
  c->flags |= CHARACTER_WAY_CLEAR;
  r.clear = true;
  // A new step must be high enough to need help: with the ray start 0.7 above the position, a top
  // more than 0.18 up qualifies, and lower ones are left to normal movement.
  if (stepping || over_from.y - step < 0.52f) {
    c->flags |= CHARACTER_STEPPING;
    // The utility's frame has z up, so this is lift: 3 m/s at 1/60 s adds 0.5.
    desired_util->z += 10.0f * vector3_length(d) * frame;
  }
  return r;
}

}  // namespace

float character_jump_speed(float height, const vector3& gravity, float vertical_speed) {
  float g = vector3_length(gravity);
  if (!(g > 0.0f)) return 0.0f;
  // The launch speed that reaches the height, scaled by how far gravity points down. Height 1
  // under 9.8 gives about 4.43, or 2.43 when falling at 4 m/s.
  float speed = std::sqrt(2.0f * g * height) * (-gravity.y / g);
  return vertical_speed < -3.0f ? speed - 2.0f : speed;
}

void character_update_state(character_controller* c, object* me, vector3* desired, const character_update_input& in) {
  human_record* h = human_get(me);
  if (!c->proxy || !h || !desired) return;
  vector3& d = *desired;
  bool player = human_is_player(me);
  bool player_like = human_is_player_like(h);
  bool adjusted_player = player && !(h->flags & HUMAN_FLAG_NO_ADJUST);
  float dt = in.time_step;
  // 1.
  c->flags &= ~CHARACTER_STEEP;
  c->cleared_word = 0;
  vector3 v = character_proxy_get_velocity(c);
  // Last frame's state, latched here because the steps below overwrite these flags.
  bool was_supported = c->flags & CHARACTER_SUPPORTED;
  bool was_stepping = c->flags & CHARACTER_STEPPING;
  bool sliding = c->flags & CHARACTER_SLIDING;
  // 2.
  if (player && h->attached_clears_step) c->flags &= ~CHARACTER_STEPPING;
  // 3. Support.
  bool supported = true;
  vector3 n = UP;
  vector3 surface_velocity;
  if (in.force_support || in.driven_with_support || v.y > 9.0f) {
    kit_support_info support;
    kit_character_proxy_check_support(c->proxy->kit, {0.0f, -1.0f, 0.0f}, &support);
    supported = support.state != KIT_SUPPORT_UNSUPPORTED;
    if (player && h->climbing && h->climb_value < 3.0f) supported = false;
    n = vector3_of(support.surface_normal);
    surface_velocity = vector3_of(support.surface_velocity);
    if (vector3_is_zero(n)) n = UP;
  }
  float ny = n.y;
  // 4. Steep ground.
  if (supported && ny < 0.7f && !(c->flags & (CHARACTER_WAY_CLEAR | CHARACTER_WALKABLE_AHEAD)) && adjusted_player) {
    // A normal of 0.7 is a slope of about 46 degrees and 0.55 about 57; beyond the second the
    // ground no longer supports. The way-clear and walkable flags are still last frame's.
    if (ny < 0.55f) {
      c->flags |= CHARACTER_STEEP;
      supported = false;
    }
    vector3 flat = vector3_normalized_xz_safe(n);
    float into = vector3_dot(d, flat);
    // Removes the uphill part and keeps the rest: with flat (-1, 0, 0), a wish of (2, 0, 1)
    // becomes (0, 0, 1).
    if (into < 0.0f) d -= flat * into;
  }
  // 5. Vertical smoothing.
  if (!(c->flags & (CHARACTER_WAY_CLEAR | CHARACTER_WALKABLE_AHEAD)) && adjusted_player && !was_supported &&
      in.jump_height <= 0.0f && !h->climbing) {
    // Holds back small upward kicks in the air: after 1, a speed of 3 goes back to 1, but 7 stays
    // because the jump of 6 is too large.
    if (v.y > c->previous_vertical_speed && v.y - c->previous_vertical_speed < 5.0f) v.y = c->previous_vertical_speed;
  }
  c->previous_vertical_speed = v.y;
  // 6. Support refinement.
  if (v.y > 1.5f && supported) {
    // Rising fast counts as supported just while the motion runs along the surface, within about 3
    // degrees; otherwise the character is leaving it.
    float along = std::fabs(vector3_dot(vector3_normalized_safe(v), n));
    supported = along <= 0.05f && ny >= 0.7f;
  }
  // Treats the air as level ground so the slope rules below don't apply.
  if (!supported) ny = 1.0f;
  if (supported && h->landing_value == 0.0f) c->flags |= CHARACTER_STEEP;
  vector3 new_v;
  {
    // 7.
    profile_zone zone("Ttupdate character state");
    c->flags = supported ? (c->flags | CHARACTER_SUPPORTED) : (c->flags & ~CHARACTER_SUPPORTED);
    float gain = 1.0f;
    if (!supported && !in.driven && !(c->flags & CHARACTER_STEPPING)) {
      gain = 0.05f;
      sliding = false;
    } else if (!was_supported) {
      timestamp_set(c->timers[CHARACTER_TIMER_LANDING], 200);
    }
    // 8. The movement utility's input.
    kit_movement_input util;
    util.surface_normal = kit_vec(supported ? n : UP);
    util.surface_velocity = kit_vec(supported ? surface_velocity : vector3{});
    util.max_velocity_delta = 100.0f;
    if (!in.driven) {
      util.current_velocity = kit_vec(v);
      util.desired_velocity = {-d.z, d.x, d.y};
      // 9.
      c->flags &= ~(CHARACTER_WAY_CLEAR | CHARACTER_WALKABLE_AHEAD);
      probe_result probe = probe_ahead(c, me, h, d, supported, was_stepping, &util.desired_velocity);
      bool into_surface = !vector3_is_zero(d) && vector3_dot(d, n) < 0.0f;
      // Fades the gain out on slopes walked into: 1 at 0.8, 0.5 at 0.75 and 0 from 0.7 down.
      if (!probe.clear && ny < 0.8f && into_surface) gain = std::fmax(0.0f, 1.0f - (0.8f - ny) * 10.0f);
      if (player_like && supported && !was_supported && ny < 0.8f) sliding = true;
      // The slide timer is re-armed to 500 ms on frames that end without sliding, so control drops
      // to 0.05 once a slide has lasted that long.
      if (sliding && timestamp_elapsed(c->timers[CHARACTER_TIMER_SLIDE])) gain = 0.05f;
      util.gain = gain;
      new_v = vector3_of(kit_movement_calculate(util));
      c->flags &= ~CHARACTER_SLIDING;
      bool walkable = probe.clear || ny >= 0.8f || (ny >= 0.72f && (vector3_is_zero(d) || !player_like));
      float speed = vector3_length(v);
      if (walkable) {
        if (sliding) {
          float dl = vector3_length(d);
          float cosine = speed > 0.0f && dl > 0.0f ? vector3_dot(v, d) / (speed * dl) : 1.0f;
          if (speed > std::fmax(1.0f, dl + 0.5f) || (speed > 1.0f && cosine < 0.8f)) c->flags |= CHARACTER_SLIDING;
        }
      } else {
        float f = std::fmin((0.8f - ny) * 10.0f, 1.0f);
        vector3 kept = f == 1.0f ? v - n * vector3_dot(v, n) : v;
        // Blends from walking to sliding: at ny 0.75 half of each, from 0.7 down all slide. The
        // last term is the part of gravity that runs along the slope.
        new_v = new_v * (1.0f - f) + kept * f + (n * ny - UP) * (f * dt * 9.8f);
        if (ny < 0.7f || (sliding && vector3_length(new_v) > 3.0f && new_v.y < -1.0f)) c->flags |= CHARACTER_SLIDING;
      }
      if (!(c->flags & CHARACTER_SLIDING)) timestamp_set(c->timers[CHARACTER_TIMER_SLIDE], 500);
    } else {
      // 10.
      util.gain = gain;
      new_v = d;
    }
    c->gain = gain;
    bool stepping = c->flags & CHARACTER_STEPPING;
    // 11.
    if (!supported && !stepping && (!in.driven || in.driven_with_support)) new_v.y = v.y;
    // 12. No bounce when walking off.
    if (!stepping && ((was_supported && !supported && !sliding) || was_stepping) && v.y > 0.0f && v.y < 9.0f)
      new_v.y -= v.y;
    // 13.
    if (h->movement_state != 1 && h->movement_state != 2 && !stepping && !in.driven) {
      const timestamp& landing = c->timers[CHARACTER_TIMER_LANDING];
      if (was_supported && !supported && !timer_running(landing) && !(c->flags & CHARACTER_DROP_AHEAD))
        timestamp_set(c->timers[CHARACTER_TIMER_GROUND_SNAP], 200);
      if (h->movement_state == 0 && new_v.y > 0.0f && new_v.y < 9.0f) new_v.y *= 0.5f;
      if (timer_running(c->timers[CHARACTER_TIMER_GROUND_SNAP])) {
        new_v.y -= 9.0f * dt;
        // Regained ground hands the rest of the snap time to the landing timer, which keeps a new
        // snap from starting meanwhile.
        if (supported)
          timestamp_set(c->timers[CHARACTER_TIMER_LANDING],
                        timestamp_time_left(c->timers[CHARACTER_TIMER_GROUND_SNAP]));
      }
    }
    // Must follow step 13, which still reads the landing timer on the frame support is lost.
    if (!supported) c->timers[CHARACTER_TIMER_LANDING] = timestamp{};
    // 14. Gravity.
    vector3 g = world_gravity();
    if (!(c->flags & CHARACTER_NO_GRAVITY) && !supported && !stepping) new_v += g * dt;
    // 15. Jump.
    if (in.jump_height > 0.0f) {
      new_v.y = character_jump_speed(in.jump_height, g, new_v.y);
      // Without this the smoothing of step 5 would take the jump for a kick on the next frame and
      // cancel it.
      c->previous_vertical_speed = new_v.y;
      c->flags &= ~CHARACTER_SUPPORTED;
    }
  }
  // 16.
  if (c->flags & CHARACTER_UPDATE_POSTURE) {
    c->flags &= ~CHARACTER_UPDATE_POSTURE;
    character_update_posture(c, me);
  }
  if (c->flags & CHARACTER_PENDING_PUSH) {
    new_v += c->pending_push;
    c->flags &= ~CHARACTER_PENDING_PUSH;
  }
  // 17.
  character_proxy_set_velocity(c, new_v);
}

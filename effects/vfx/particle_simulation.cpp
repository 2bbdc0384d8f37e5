/*
 * Advances one emitter by a frame: it settles the clocks and emission rate, then emits and either
 * expires particles or ages them. Parametric emitters take one emission step and a sweep for
 * finished particles. Simulated ones split the step, and every sub-step emits, runs the filters
 * over position and velocity, then ages or kills each particle. Random start values are fixed at
 * spawn, so ageing just interpolates between stored keys. Emission, death and expiry share the
 * live count and budget, which move in opposite directions. The effect time must be set before the
 * rate is read, because the rate is cached for the whole frame.
 */
#include "effects/vfx/particle_simulation.h"

#include <algorithm>
#include <cmath>

#include "base/quaternion.h"
#include "effects/effect_params.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_moves.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/vfx_curves.h"

namespace {

using particle_links = vfx_links<vfx_particle, &vfx_particle::next, &vfx_particle::previous>;

// Relative to the previous effect time: at 10 seconds the clock must fall by more than 0.001 to
// count as a loop, so rounding does not trigger one.
constexpr float LOOP_TOLERANCE = 0.0001f;
// Stands in for a rate of zero or less as a divisor. The particle count is 0 in that case, so the
// quotient is 0 rather than 0/0.
constexpr float SMALLEST_RATE = 0.000001f;
constexpr float SMALLEST_FRACTION = 0.00001f;
constexpr float LENGTH_EPSILON = 0.0000001f;

// a ± v using u: a + lo + (hi - lo) u with lo and hi the smaller and larger of -v and v.
float plus_minus(float a, float v, float u) {
  // Sorting -v and v gives a negative variance the same range and direction as a positive one: a =
  // 10, v = 2 or -2 and u = 0.25 both give 10 - 2 + 4 * 0.25 = 9.
  const float lo = std::min(-v, v);
  const float hi = std::max(-v, v);
  return a + lo + (hi - lo) * u;
}

float lerp(float a, float b, float w) { return a + (b - a) * w; }

// Over [0, 1] through four keys: start to middle A until tA, middle A to middle B until tB, then
// middle B to end.
[[gnu::noinline]] float four_keys(float f, const float keys[4], float ta, float tb) {
  // The guards on the three divisions cover keys that coincide. With ta = 0 and f = 0 the weight
  // is 1 and the result is middle A, not 0/0. With ta = 0.25 and tb = 0.75, f = 0.5 lies halfway
  // between A and B.
  if (f <= ta) return lerp(keys[VFX_KEY_START], keys[VFX_KEY_MID_A], ta > 0.0f ? f / ta : 1.0f);
  if (f <= tb) return lerp(keys[VFX_KEY_MID_A], keys[VFX_KEY_MID_B], tb > ta ? (f - ta) / (tb - ta) : 1.0f);
  return lerp(keys[VFX_KEY_MID_B], keys[VFX_KEY_END], tb < 1.0f ? (f - tb) / (1.0f - tb) : 1.0f);
}

// The usual two keys inline at every age; the four-key walk stays a call.
[[gnu::always_inline]] inline float keyed(float f, const float keys[4], bool middles, float ta, float tb) {
  return middles ? four_keys(f, keys, ta, tb) : keys[VFX_KEY_START] * (1.0f - f) + keys[VFX_KEY_END] * f;
}

// The cast is unchecked and holds just for particles on the simulated list, where spawning files
// records from the simulated pool.
vfx_simulated_particle* simulated_of(vfx_particle* p) { return static_cast<vfx_simulated_particle*>(p); }

// ---- start values of a simulated particle ----

using emitter_curve_fn = float (*)(const vfx_particle_system_emitter*, float);

// The evaluators of the four size (or height) keys in key order (start, end, middle A, middle B)
// and the curve slot of each key; its variance curve is the next slot.
struct key_curves {
  emitter_curve_fn value[4];
  int32_t slot[4];
};
constexpr key_curves SIZE_CURVES{
    {emitter_size_start_x, emitter_size_end_x, emitter_size_a_x, emitter_size_b_x},
    {VFX_CURVE_SIZE_START, VFX_CURVE_SIZE_END, VFX_CURVE_SIZE_MID_A, VFX_CURVE_SIZE_MID_B}};
// One offset serves every key, so the height slots must keep the order and spacing of the size
// slots.
constexpr int32_t HEIGHT_SHIFT = VFX_CURVE_HEIGHT_START - VFX_CURVE_SIZE_START;
constexpr key_curves HEIGHT_CURVES{{emitter_size_start_y, emitter_size_end_y, emitter_size_a_y, emitter_size_b_y},
                                   {VFX_CURVE_SIZE_START + HEIGHT_SHIFT, VFX_CURVE_SIZE_END + HEIGHT_SHIFT,
                                    VFX_CURVE_SIZE_MID_A + HEIGHT_SHIFT, VFX_CURVE_SIZE_MID_B + HEIGHT_SHIFT}};

// Size or height keys: the curves at the effect time times the size scale, each ± its variance.
void size_keys(float out[4], const vfx_particle_system_emitter* e, const key_curves& curves, float t, float r0,
               bool variance) {
  // Applied here to the variance alone; the key value is used as its evaluator returns it.
  const float scale = e->size_scale;
  for (int k = 0; k < 4; ++k) {
    if ((k == VFX_KEY_MID_A || k == VFX_KEY_MID_B) && !e->size_middle_keys) {
      out[k] = 0.0f;
      continue;
    }
    const float value = curves.value[k](e, t);
    const float spread = variance ? curve_evaluate(e->curves[curves.slot[k] + 1], t) * scale : 0.0f;
    // One r0 serves every key, so a particle that starts large for its range also ends large. A
    // spread wider than the value could go negative, hence the floor: value 0.2, spread 0.5 and r0
    // = 0.1 give -0.2, stored as 0.
    out[k] = std::max(0.0f, plus_minus(value, spread, r0));
  }
}

void colour_keys(vfx_simulated_particle* p, const vfx_particle_system_emitter* e) {
  const int32_t at[4] = {VFX_COLOUR_START, VFX_COLOUR_END, VFX_COLOUR_MID_A, VFX_COLOUR_MID_B};
  // One number per channel, reused for all keys, so a channel keeps its place within the variance
  // from start to end.
  float u[4] = {p->random[0], p->random[1], p->random[2], p->random[3]};
  // A single fresh draw moves red, green and blue together, and alpha gets its own draw. The
  // particle's stored random numbers are left as they were.
  if (e->one_random_rgb) {
    const float rgb = vfx_random_range(0.0f, 1.0f);
    u[0] = u[1] = u[2] = rgb;
    u[3] = vfx_random_range(0.0f, 1.0f);
  }
  for (int k = 0; k < 4; ++k) {
    const bool middle = k == VFX_KEY_MID_A || k == VFX_KEY_MID_B;
    for (int c = 0; c < 4; ++c) {
      if (middle && !e->colour_middle_keys) {
        p->colour_keys[k][c] = 0.0f;
        continue;
      }
      // A key's four variances follow directly after its four channel values, hence the offset of
      // 4.
      const float spread = e->colour_variance_enabled ? e->colour[at[k] + 4 + c] : 0.0f;
      p->colour_keys[k][c] = plus_minus(e->colour[at[k] + c], spread, u[c]);
    }
    // Scaling the alpha keys once at birth carries the opacity into every later interpolation, so
    // ageing must not apply it again.
    p->colour_keys[k][3] *= e->opacity_scale;
  }
}

// Extra-value keys (start, start variance, end, end variance, middle A and B with variances).
void extra_keys(float out[4], const float* block, float r0) {
  out[VFX_KEY_START] = plus_minus(block[0], block[1], r0);
  out[VFX_KEY_END] = plus_minus(block[2], block[3], r0);
  out[VFX_KEY_MID_A] = plus_minus(block[4], block[5], r0);
  out[VFX_KEY_MID_B] = plus_minus(block[6], block[7], r0);
}

// Needs the particle's random numbers drawn beforehand. Keys are evaluated at the effect time of
// birth and stay fixed, so curve changes later in the effect reach new particles but not the keys
// of living ones.
void simulated_start(vfx_simulated_particle* p, const vfx_emitter_instance* ei) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const float t = ei->effect_time;
  const float r0 = p->random[3];
  size_keys(p->size_keys, e, SIZE_CURVES, t, r0, e->size_variance_enabled);
  if (e->separate_height)
    size_keys(p->height_keys, e, HEIGHT_CURVES, t, r0, e->height_variance_enabled);
  else
    std::copy(p->size_keys, p->size_keys + 4, p->height_keys);
  // These values stand for the whole life when the extra is not animated, since ageing then leaves
  // them alone.
  p->extra_a = 1.0f;
  p->extra_b = 0.0f;
  colour_keys(p, e);
  if (e->extra_a_animated) extra_keys(p->extra_a_keys, e->colour + VFX_COLOUR_EXTRA_A, r0);
  if (e->extra_b_animated) extra_keys(p->extra_b_keys, e->extra_b, r0);
  p->weight = e->weight_birth;
  p->drag = e->drag_variance_enabled ? plus_minus(e->drag, e->drag_variance, r0) : e->drag;
  // Size, height and colour begin on their start keys so that the birth hook and the filters see
  // usable values before the first ageing.
  p->size = p->size_keys[VFX_KEY_START];
  p->height = p->height_keys[VFX_KEY_START];
  std::copy(p->colour_keys[VFX_KEY_START], p->colour_keys[VFX_KEY_START] + 4, p->colour);
}

// Reads the velocity to pick the turning direction, so spawning must set the velocity first.
void rotation_start(vfx_particle* p, vfx_simulated_particle* sp, const vfx_emitter_instance* ei) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const float r0 = p->random[3];
  if (!e->rotation_enabled) {
    p->rotation = 0.0f;
    return;
  }
  // Maps r0 from [0, 1] to two full turns centred on zero: r0 = 0.25 gives -PI and r0 = 1 gives 2
  // PI.
  p->rotation = e->random_initial_rotation ? r0 * 4.0f * PI - 2.0f * PI : 0.0f;
  if (sp) {
    sp->angular_birth = plus_minus(emitter_angular_speed_start(e, ei->effect_time), e->angular_variance_birth, r0);
    sp->angular_death = plus_minus(emitter_angular_speed_end(e, ei->effect_time), e->angular_variance_death, r0);
  }
  const float speed = vector3_length(p->velocity);
  // A particle that is nearly still has no direction to normalise. The zero vector makes the dot
  // product below 0, so it counts as not reversed.
  const vector3 along = speed < LENGTH_EPSILON ? vector3{} : p->velocity * (1.0f / speed);
  const vector3 side = vector3_cross(along, ei->world_orientation.up);
  // The test uses the sign alone, so a positive emitter scale carried in the up row does not
  // affect it.
  const bool reversed = vector3_dot(side, vfx_camera().orientation.forward) < 0.0f;
  if (sp) {
    if (reversed) {
      sp->angular_birth = -sp->angular_birth;
      sp->angular_death = -sp->angular_death;
    }
    return;
  }
  // A parametric particle stores no angular speeds here, so the sign of its rotation carries the
  // direction. Zero cannot show a sign, so it first becomes a full turn, which is the same angle.
  if (reversed) {
    if (p->rotation == 0.0f) p->rotation = 2.0f * PI;
    p->rotation = -std::fabs(p->rotation);
  } else {
    p->rotation = std::fabs(p->rotation);
  }
}

void acceleration_start(vfx_simulated_particle* p, const vfx_particle_system_emitter* e) {
  p->acceleration_birth = e->acceleration_birth;
  p->acceleration_death = e->acceleration_death;
  if (!e->acceleration_variance_enabled) return;
  const vector3& vb = e->acceleration_variance_birth;
  const vector3& vd = e->acceleration_variance_death;
  // Each axis has its own random number, and the death values below reuse the same three, so a
  // particle's offset stays at the same place in its range throughout its life.
  p->acceleration_birth = {plus_minus(p->acceleration_birth.x, vb.x, p->random[0]),
                           plus_minus(p->acceleration_birth.y, vb.y, p->random[1]),
                           plus_minus(p->acceleration_birth.z, vb.z, p->random[2])};
  p->acceleration_death = {plus_minus(p->acceleration_death.x, vd.x, p->random[0]),
                           plus_minus(p->acceleration_death.y, vd.y, p->random[1]),
                           plus_minus(p->acceleration_death.z, vd.z, p->random[2])};
}

// ---- tails and deaths ----

void tail_clear(vfx_emitter_instance* ei, vfx_simulated_particle* p) {
  for (vfx_tail_point* t = p->tail_head; t;) {
    // The link is read before the point goes back to the pool, after which the point no longer
    // belongs to this tail.
    vfx_tail_point* next = t->next;
    vfx_tail_give(t);
    --ei->tail_points;
    t = next;
  }
  p->tail_head = p->tail_last = nullptr;
  p->tail_count = 0;
}

// Copies the particle as it stands, so the caller must store the filtered motion first and age it
// afterwards. When the pool is empty the tail simply gains no point this time.
void tail_lay(vfx_emitter_instance* ei, vfx_simulated_particle* p, int32_t length) {
  vfx_tail_point* t = vfx_tail_take();
  if (!t) return;
  t->rotation = p->rotation;
  t->position = p->position;
  std::copy(p->colour, p->colour + 4, t->colour);
  t->size = p->size;
  t->height = p->height;
  t->previous = p->tail_last;
  if (p->tail_last)
    p->tail_last->next = t;
  else
    p->tail_head = t;
  p->tail_last = t;
  ++p->tail_count;
  // With a length of 8, the ninth point pushes out the oldest. One point came and one went, so the
  // emitter's total changes just in the other branch.
  if (p->tail_count > length) {
    vfx_tail_point* oldest = p->tail_head;
    p->tail_head = oldest->next;
    if (p->tail_head) p->tail_head->previous = nullptr;
    vfx_tail_give(oldest);
    --p->tail_count;
  } else {
    ++ei->tail_points;
  }
}

// The hook runs first, while the tail and list links are still intact; its last argument is 0 at
// death and 1 at birth. The record returns to the pool at the end, so callers must have read its
// next link already.
void simulated_die(vfx_emitter_instance* ei, vfx_simulated_particle* p) {
  --ei->live;
  ++ei->budget;
  if (ei->particle_hook) ei->particle_hook(p, ei, ei->particle_argument, 0);
  tail_clear(ei, p);
  particle_links::remove(ei->simulated, p);
  vfx_simulated_give(p);
}

// ---- ageing ----

// The middle-key times of a sub-step's sizes and heights, the same for all the emitter's particles.
struct age_times {
  float size_a = 0.0f;
  float size_b = 0.0f;
  float height_a = 0.0f;
  float height_b = 0.0f;
};

age_times age_times_of(const vfx_emitter_instance* ei) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const float t = ei->effect_time;
  age_times a;
  // A middle key's slots run value, variance, time, so the time is two past the value. Counted
  // from the start slot, that puts A's time at 4 and B's at 7, the offsets the height reads use.
  a.size_a = curve_evaluate(e->curves[VFX_CURVE_SIZE_MID_A + 2], t);
  a.size_b = curve_evaluate(e->curves[VFX_CURVE_SIZE_MID_B + 2], t);
  if (e->separate_height) {
    a.height_a = curve_evaluate(e->curves[VFX_CURVE_HEIGHT_START + 4], t);
    a.height_b = curve_evaluate(e->curves[VFX_CURVE_HEIGHT_START + 7], t);
  }
  return a;
}

// Ages the particle whose motion the filters gave `m` this sub-step: it moves, slows and takes
// its keys at life fraction f.
[[gnu::always_inline]] inline void simulated_age(const vfx_emitter_instance* ei, vfx_simulated_particle* p,
                                                 const vfx_particle_motion& m, float f, float h,
                                                 const age_times& times) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const float g = 1.0f - f;
  p->life_fraction = f;
  // Position advances with the velocity the filters left, before this sub-step's drag and
  // acceleration; those take effect on the next move.
  p->position = m.position + m.velocity * h;
  p->weight = (e->weight_birth * g + e->weight_death * f) * e->weight_scale;
  // Drag removes a share of the velocity in proportion to time: drag 2 over h = 0.01 leaves 98
  // percent.
  p->velocity = m.velocity - m.velocity * (p->drag * h);
  if (e->acceleration_enabled) p->velocity = p->velocity + (p->acceleration_birth * g + p->acceleration_death * f) * h;
  p->rotation += (p->angular_birth * g + p->angular_death * f) * h;
  p->size = keyed(f, p->size_keys, e->size_middle_keys, times.size_a, times.size_b);
  if (e->separate_height) {
    p->height = keyed(f, p->height_keys, e->height_middle_keys, times.height_a, times.height_b);
  } else {
    p->height = p->size;
  }
  const float ca = e->colour[VFX_COLOUR_MID_A_TIME], cb = e->colour[VFX_COLOUR_MID_B_TIME];
  // Alpha has middle times of its own, while the animated extras below follow the colour's times
  // and its middle-key switch.
  const float aa = e->colour[VFX_COLOUR_ALPHA_MID_A_TIME], ab = e->colour[VFX_COLOUR_ALPHA_MID_B_TIME];
  if (!e->colour_middle_keys) {
    // Start to end, the four channels side by side.
    const float* from = p->colour_keys[VFX_KEY_START];
    const float* to = p->colour_keys[VFX_KEY_END];
    for (int c = 0; c < 4; ++c) p->colour[c] = from[c] * g + to[c] * f;
  } else {
    for (int c = 0; c < 4; ++c) {
      const float keys[4] = {p->colour_keys[0][c], p->colour_keys[1][c], p->colour_keys[2][c], p->colour_keys[3][c]};
      p->colour[c] = c < 3 ? four_keys(f, keys, ca, cb) : four_keys(f, keys, aa, ab);
    }
  }
  if (e->extra_a_animated) p->extra_a = keyed(f, p->extra_a_keys, e->colour_middle_keys, ca, cb);
  if (e->extra_b_animated) p->extra_b = keyed(f, p->extra_b_keys, e->colour_middle_keys, ca, cb);
}

// The life fraction of a live particle this frame: 1 when it dies within the next step, so it
// ends on its end keys.
float life_fraction(const vfx_particle* p, float local_time, float step) {
  // Also catches a zero lifetime before the division. With birth 1, lifetime 2 and step 0.1, local
  // time 2.0 gives (2.0 - 0.1 - 1) / 2 = 0.45, while 2.95 gives 1 because 3.05 is past the end at
  // 3.
  if (p->lifetime <= 0.0f || local_time + step > p->birth + p->lifetime) return 1.0f;
  const float f = (local_time - step - p->birth) / p->lifetime;
  // A particle born during this step would get zero or less, so it takes a tiny positive fraction
  // instead.
  return f <= 0.0f ? SMALLEST_FRACTION : f;
}

// The motion arrays of the sub-step being taken: one emitter at a time, on the main thread.
vfx_motion_arrays& motion_arrays() {
  static vfx_motion_arrays arrays;
  return arrays;
}

// One sub-step of the emitter's simulated particles after the filters: each particle takes its
// motion from `moved` (the k-th particle of the list the k-th of the arrays; null: the record's
// own), then lays its tail point and ages, or dies.
void simulated_step(vfx_emitter_instance* ei, float step, float h, const vfx_motion_arrays* moved) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const int32_t length = e->render_type == VFX_RENDER_DROP ? VFX_DROP_TAIL_LENGTH : e->tail_length;
  bool lay = length > 0;
  if (lay && e->render_type == VFX_RENDER_DROP && e->separate_height) {
    // For drops with a separate height, the height start curve sets how many updates pass between
    // tail points: 3 lays on updates 0, 3, 6. The minimum of 1 keeps the modulo below from
    // dividing by zero.
    const int32_t every = std::max(
        1, static_cast<int32_t>(std::lround(curve_evaluate(e->curves[VFX_CURVE_HEIGHT_START], ei->effect_time))));
    lay = ei->updates % static_cast<uint32_t>(every) == 0;
  }
  const age_times times = age_times_of(ei);
  int32_t k = 0;
  // k advances for dying particles too. The arrays were filled before any removal, so the index
  // stays matched to the list order.
  for (vfx_particle* q = ei->simulated.head; q; ++k) {
    vfx_particle* next = q->next;
    vfx_simulated_particle* p = simulated_of(q);
    const vfx_particle_motion m = moved ? vfx_particle_motion{moved->position(k), moved->velocity(k), p->weight}
                                        : vfx_particle_motion{p->position, p->velocity, p->weight};
    if (ei->local_time <= p->birth + p->lifetime) {
      if (lay) {
        // The tail point is copied from the record, so the record needs the filtered motion now;
        // without a tail, ageing overwrites both fields directly.
        p->position = m.position;
        p->velocity = m.velocity;
        tail_lay(ei, p, length);
      }
      simulated_age(ei, p, m, life_fraction(p, ei->local_time, step), h, times);
    } else {
      // Stored so that the death hook sees where the filters moved the particle.
      p->position = m.position;
      p->velocity = m.velocity;
      simulated_die(ei, p);
    }
    q = next;
  }
}

// The filters and the step of one sub-step. The particles' motion goes into the arrays, each
// filter moves all of it in turn, and the step ages the particles from it.
void simulated_sub_step(vfx_emitter_instance* ei, float step, float h) {
  vfx_filter_pass passes[VFX_EMITTER_FILTERS_MAX];
  int32_t count = 0;
  for (int32_t i = 0; i < ei->filter_count && i < VFX_EMITTER_FILTERS_MAX; ++i) {
    // A filter that declines leaves its slot to be overwritten by the next, so the accepted passes
    // stay packed and in their original order.
    if (vfx_filter_prepare(ei, ei->filters[i], h, &passes[count])) ++count;
  }
  if (count == 0) return simulated_step(ei, step, h, nullptr);
  vfx_motion_arrays& arrays = motion_arrays();
  const int32_t n = ei->simulated.count;
  if (n > vfx_motion_arrays::CAPACITY) {
    // More particles than any pool holds: the filters walk the records one at a time.
    for (int32_t k = 0; k < count; ++k) {
      for (vfx_particle* p = ei->simulated.head; p; p = p->next) vfx_filter_passes_apply(&passes[k], 1, p);
    }
    return simulated_step(ei, step, h, nullptr);
  }
  int32_t k = 0;
  for (vfx_particle* p = ei->simulated.head; p && k < n; p = p->next, ++k)
    arrays.store(k, {p->position, p->velocity, simulated_of(p)->weight});
  vfx_filter_passes_over_arrays(passes, count, arrays, k);
  simulated_step(ei, step, h, &arrays);
}

}  // namespace

float emitter_instance_emission_rate(vfx_emitter_instance* ei) {
  // Sub-stepped emission asks again for every sub-step; the cached answer holds until the next
  // update clears the flag.
  if (ei->rate_valid) return ei->rate;
  const vfx_particle_system_emitter* e = ei->emitter;
  const float cull = e->cull_distance;
  // A cull distance of zero or less turns culling off. A culled emitter has rate 0 and makes
  // nothing new, but its existing particles go on ageing and expiring.
  if (cull > 0.0f && vector3_distance_squared(ei->parent_position, vfx_camera().position) > cull * cull)
    ei->rate = 0.0f;
  else
    ei->rate = emitter_emission_rate(e, ei->effect_time);
  ei->rate_valid = true;
  return ei->rate;
}

void emitter_instance_update_transform(vfx_emitter_instance* ei) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const float u = e->effect_duration > 0.0f ? ei->effect_time / e->effect_duration : 0.0f;
  vector3 position = vfx_sampled_vector(e->curves[VFX_CURVE_POSITION], u);
  matrix33 orientation = e->orientation;
  // A single key means the orientation is constant, and the emitter's stored matrix is used in
  // place of sampling.
  if (e->curves[VFX_CURVE_ORIENTATION].count != 1)
    quaternion_to_matrix33(orientation, vfx_sampled_quaternion(e->curves[VFX_CURVE_ORIENTATION], u));
  const vector3 scale = vfx_sampled_vector(e->curves[VFX_CURVE_SCALE], u);
  // A local-space emitter stays in its parent's frame; its draw record is given the parent
  // transform during render preparation.
  if (!e->local_space) {
    position = vector3_to_world(position, ei->parent_position, ei->parent_orientation);
    matrix33_multiply(orientation, orientation, ei->parent_orientation);
  }
  orientation.right = orientation.right * scale.x;
  orientation.up = orientation.up * scale.y;
  orientation.forward = orientation.forward * scale.z;
  ei->world_orientation = orientation;
  ei->position = position;
}

int32_t emitter_instance_spawn(vfx_emitter_instance* ei, int32_t n, float s) {
  if (n < 1) return 0;
  const vfx_particle_system_emitter* e = ei->emitter;
  emitter_instance_update_transform(ei);
  // The accumulator must still hold the full interval here, which is why emission reduces it after
  // this call. Ending at s = 2 with 0.1 accumulated, four particles are born at 1.925, 1.95, 1.975
  // and 2.0.
  const float start = s - ei->accumulator;
  if (e->local_space) ei->spawn_position = ei->position;
  // In world space the births are spread from the last spawn point toward the present one, so a
  // moving emitter leaves a line of particles instead of clumps.
  const vector3 spawn_step = e->local_space ? vector3{} : (ei->position - ei->spawn_position) * (1.0f / float(n));
  int32_t made = 0;
  for (int32_t i = 1; i <= n; ++i) {
    vfx_simulated_particle* sp = e->simulated ? vfx_simulated_take() : nullptr;
    vfx_particle* p = e->simulated ? sp : vfx_parametric_take();
    // An empty pool ends the batch early; the caller charges the budget with the number really
    // made.
    if (!p) break;
    // Appending keeps the list in birth order, which the expiry sweep relies on.
    particle_links::push_back(e->simulated ? ei->simulated : ei->parametric, p);
    p->birth = start + float(i) * ei->accumulator / float(n);
    // This one number drives lifetime, speed, size, drag and rotation, so those variations are
    // linked within a particle.
    p->random[3] = vfx_random_range(0.0f, 1.0f);  // r0
    for (int k = 0; k < 3; ++k) p->random[k] = vfx_random_range(0.0f, 1.0f);
    const float r0 = p->random[3];
    p->lifetime = e->lifetime_variance_enabled ? plus_minus(e->lifetime, e->lifetime_variance, r0) : e->lifetime;
    if (sp) simulated_start(sp, ei);
    vfx_emit_particle placed;
    const vfx_emitter_frame frame{ei->world_orientation, ei->position, ei->spawn_position};
    e->emit_position(placed, frame);
    e->emit_direction(placed, frame);
    p->position = placed.position;
    ei->spawn_position = ei->spawn_position + spawn_step;
    if (sp) sp->birth_position = p->position;
    p->serial = ei->serial++;
    const float speed = plus_minus(emitter_speed(e, ei->effect_time), e->speed_variance, r0);
    // Without a parent particle the direction is the emitter's movement since the last frame, not
    // normalised, so an emitter standing still gives zero velocity.
    if (e->inherit_direction)
      p->velocity =
          ei->parent_particle ? ei->parent_particle->velocity * speed : (ei->position - ei->previous_position) * speed;
    else
      p->velocity = placed.direction * speed;
    rotation_start(p, sp, ei);
    if (sp) {
      acceleration_start(sp, e);
      if (ei->particle_hook) ei->particle_hook(sp, ei, ei->particle_argument, 1);
    }
    ++made;
  }
  // Set exactly, which drops the rounding of the steps and covers a batch cut short.
  ei->spawn_position = ei->position;
  return made;
}

void emitter_instance_emit(vfx_emitter_instance* ei, float s, float h) {
  const vfx_particle_system_emitter* e = ei->emitter;
  const float rate = emitter_instance_emission_rate(ei);
  // Capped at the lifetime, because a particle born further back than that would already be over.
  ei->accumulator = std::min(ei->accumulator + h, e->lifetime);
  // Whole particles leave now and the rest stays as time: rate 30 and 0.05 seconds give 1.5, so
  // one is born and about 0.0167 seconds remain.
  const float wanted = std::trunc(rate * ei->accumulator);
  // The upper bound keeps a huge rate within what the integer conversion can hold; a rate that is
  // not a number fails the comparison and gives 0.
  const int32_t n = wanted > 0.0f ? static_cast<int32_t>(std::min(wanted, 1e6f)) : 0;
  if (ei->emitting && n > 0) {
    const int32_t ask = ei->tail_points + n > ei->budget ? ei->budget : n;
    const int32_t spawned = emitter_instance_spawn(ei, ask, s);
    ei->budget -= spawned;
    ei->live += spawned;
  }
  // The time of all n particles is spent even when emission is off or fewer were made, so they are
  // not owed later as a burst.
  ei->accumulator -= float(n) / (rate <= 0.0f ? SMALLEST_RATE : rate);
  if (ei->accumulator < 0.0f) ei->accumulator = 0.0f;
}

void emitter_instance_expire(vfx_emitter_instance* ei) {
  // Other types stop at the first living particle, because with equal lifetimes those behind it
  // were born later. Ribbons check the whole list.
  const bool every = ei->emitter->render_type == VFX_RENDER_RIBBON;
  for (vfx_particle* p = ei->parametric.head; p;) {
    vfx_particle* next = p->next;
    if (p->birth + p->lifetime < ei->local_time) {
      particle_links::remove(ei->parametric, p);
      vfx_parametric_give(p);
      --ei->live;
      ++ei->budget;
    } else if (!every) {
      break;
    }
    p = next;
  }
}

int32_t emitter_instance_update(vfx_emitter_instance* ei, float dt, float effect_time) {
  const vfx_particle_system_emitter* e = ei->emitter;
  if (!e) return 0;
  ei->rate_valid = false;
  // Compared with the old effect time, so this must come before the assignment below.
  const bool looped = effect_time < ei->effect_time - LOOP_TOLERANCE * std::fabs(ei->effect_time);
  if (!ei->parent_particle && looped && e->curves[VFX_CURVE_EMISSION_RATE].count > 1) ei->accumulator = 0.0f;
  ei->effect_time = effect_time;
  ei->local_time += dt;
  // A child emitter runs on its parent particle's life instead of the effect clock: duration 4 and
  // a life fraction of 0.5 give an effect time of 2.
  if (ei->child && ei->parent_particle)
    ei->effect_time = std::max(0.0f, e->effect_duration * ei->parent_particle->life_fraction);
  const float rate = emitter_instance_emission_rate(ei);
  // When emission starts or resumes, both remembered positions jump to the present one. Otherwise
  // the first batch would be spread from wherever the emitter last spawned.
  if (ei->first_update || (!ei->emitted_last_frame && rate != 0.0f)) {
    ei->first_update = false;
    emitter_instance_update_transform(ei);
    ei->previous_position = ei->spawn_position = ei->position;
  }
  ei->emitted_last_frame = rate != 0.0f;
  if (ei->pre_update) ei->pre_update(ei, ei->hook_argument);
  ei->texture_anim_rate = curve_evaluate(e->curves[VFX_CURVE_TEXTURE_ANIM_RATE], ei->effect_time);
  const float step = std::max(0.0f, std::min(dt, e->lifetime));
  if (!e->simulated) {
    emitter_instance_emit(ei, ei->local_time, step);
    emitter_instance_expire(ei);
  } else {
    int32_t n = 1;
    // Adding a half before truncating rounds to the nearest count: a rate of 60 over 0.033 seconds
    // gives 2.48, so two sub-steps of 0.0165.
    const float steps = std::trunc(e->sub_step_rate * step + 0.5f);
    // A damaged rate cannot make a frame run away: the sub-steps stay within their bound.
    if (e->sub_step_rate != 0.0f && steps > 1.0f) n = static_cast<int32_t>(std::min(steps, float(VFX_SUB_STEPS_MAX)));
    const float h = n > 0 ? step / float(n) : step;
    for (int32_t k = 1; k <= n; ++k) {
      // The end time of sub-step k; the last one lands on the local time.
      emitter_instance_emit(ei, ei->local_time - step + float(k) * h, h);
      simulated_sub_step(ei, step, h);
    }
  }
  // Counted once a frame, not per sub-step; the spacing of drop tails depends on it.
  ++ei->updates;
  if (ei->post_update) ei->post_update(ei, ei->hook_argument);
  ei->previous_position = ei->position;
  return ei->live;
}

void emitter_instance_reset(vfx_emitter_instance* ei) {
  for (vfx_particle* p = ei->simulated.head; p; p = p->next) {
    // Zero lifetime and a birth of -1 put the end at -1, before the restarted clock, so the next
    // update removes the particle through its usual path.
    p->lifetime = 0.0f;
    p->birth = -1.0f;
    tail_clear(ei, simulated_of(p));
  }
  for (vfx_particle* p = ei->parametric.head; p; p = p->next) {
    p->lifetime = 0.0f;
    p->birth = -1.0f;
  }
  // The particles still count until they die on the next update, which gives their places back.
  ei->local_time = 0.0f;
  ei->effect_time = 0.0f;
  ei->accumulator = 0.0f;
  // Places still held are left out and return one by one at each death: with a maximum of 100 and
  // 30 live, the budget is 70 and climbs back to 100.
  ei->budget = (ei->emitter ? ei->emitter->max_particles : 0) - ei->live;
  ei->emitting = true;
  ei->tail_points = 0;
  ei->serial = 0;
}

void emitter_instance_free_particles(vfx_emitter_instance* ei) {
  // The head is read afresh on each pass because removal changes it. Hooks still hear of each
  // simulated particle's end, with its tail in place.
  while (vfx_particle* p = ei->simulated.head) {
    vfx_simulated_particle* sp = simulated_of(p);
    if (ei->particle_hook) ei->particle_hook(sp, ei, ei->particle_argument, 0);
    tail_clear(ei, sp);
    particle_links::remove(ei->simulated, p);
    vfx_simulated_give(sp);
  }
  while (vfx_particle* p = ei->parametric.head) {
    particle_links::remove(ei->parametric, p);
    vfx_parametric_give(p);
  }
  ei->live = 0;
}

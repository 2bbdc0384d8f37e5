/*
 * Appends a particle system's live particles, or its pre-built word records, to a vertex buffer as
 * quads, strip points or trails. particle_build picks the builder for the render type, and each
 * builder first calls room_for, which totals the output with particle_output_count. Past that
 * check the writers advance the cursor with no bounds tests of their own, so the totals and the
 * builders' loops must change together. A vertex is staged in a zeroed local array, then emit_quad
 * or strip_pair copies it out and moves the cursor. Indices are only counted here; no index data
 * is written.
 */
#include "render/scene/particle_vertices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/message.h"

namespace {

// The largest vertex size a builder takes (the size of its staging vertex).
constexpr uint32_t PARTICLE_VERTEX_MAX = 256;

// ---- writing ----

void put_f(uint8_t* v, uint32_t offset, float value) { std::memcpy(v + offset, &value, 4); }
// Copies the 32 bits as they are, so a word of a pre-built record passes through unconverted.
void put_u(uint8_t* v, uint32_t offset, uint32_t value) { std::memcpy(v + offset, &value, 4); }
void put_v3(uint8_t* v, uint32_t offset, const vector3& p) {
  put_f(v, offset, p.x);
  put_f(v, offset + 4, p.y);
  put_f(v, offset + 8, p.z);
}

// Values outside 0 to 1 wrap instead of clamping, because only the low byte is kept: 1.0 gives
// 255, 0.5 gives 128, and 2.0 gives 510 & 0xFF = 254. NaN, infinities and magnitudes of 2^31 or
// more give 0.
uint32_t channel(float c) {
  const double scaled = double(c) * 255.0 + 0.5;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483648.0) return 0;
  return uint32_t(int64_t(scaled)) & 0xFFu;  // truncation toward zero, as the shaders expect
}

// A system with no template reads a default-constructed one, so callers need no null test for it.
// The system itself must not be null.
const particle_template& template_of(const particle_system_record* s) {
  static const particle_template none;
  return s->templ != nullptr ? *s->templ : none;
}

bool local_space(const particle_system_record* s) {
  return (template_of(s).flags & PARTICLE_TEMPLATE_LOCAL_SPACE) != 0;
}
bool reversed(const particle_system_record* s) { return (template_of(s).flags & PARTICLE_TEMPLATE_REVERSE_ORDER) != 0; }

vector3 world_point(const particle_system_record* s, const vector3& p) {
  return local_space(s) ? vector3_to_world(p, s->translation, s->rotation) : p;
}
// Rotates without translating: a direction is a difference of points, so the system's translation
// must not enter it.
vector3 world_direction(const particle_system_record* s, const vector3& d) {
  return local_space(s) ? vector3_rotated(d, s->rotation) : d;
}

// A null array or a negative count reads as no tail, so loops bounded by this need no null test.
int32_t tails_of(const particle_live& p) { return p.tails != nullptr ? std::max(p.tail_count, 0) : 0; }

// The items of the system that way, or -1 when its array is missing.
int32_t item_count(const particle_system_record* s, bool live) {
  // A negative count is taken as 0, and an empty system passes even with a null array.
  const int32_t count = std::max(live ? s->particle_count : s->prebuilt_count, 0);
  if (count > 0 && (live ? s->particles == nullptr : s->prebuilt == nullptr)) return -1;
  return count;
}

// Visits the items from the first to the last, or the other way round.
template <typename F>
void walk(int32_t count, bool backwards, F&& visit) {
  // With a count of 3, backwards visits 2, 1, 0. A count of 0 or less visits nothing.
  for (int32_t i = 0; i < count; ++i) visit(backwards ? count - 1 - i : i);
}

// Checks the whole system's output against the cursor's room and the layout's size.
bool room_for(const particle_system_record* s, int32_t type, bool live, const particle_build_cursor* out,
              uint32_t vertex_size) {
  int32_t vertices = 0, indices = 0;
  if (s == nullptr || out == nullptr) return msg_set("A particle builder was given no system or no buffer."), false;
  // Passing this also proves the item array is there, which is why the builders read it without a
  // test.
  if (!particle_output_count(s, type, live, &vertices, &indices))
    return msg_set("The particle system's arrays are missing."), false;
  const uint32_t layout = particle_vertex_size(type, live);
  // The upper limit protects the staging arrays, from which `size` bytes are copied. A size above
  // the layout is accepted: a 64-byte billboard vertex has its 48 layout bytes followed by 16 zero
  // bytes.
  if (layout == 0 || vertex_size < layout || vertex_size > PARTICLE_VERTEX_MAX)
    return msg_set("Particle vertices of %u bytes are too small for render type %d.", vertex_size, type), false;
  if (vertices > 0 && out->write == nullptr) return msg_set("A particle builder was given no buffer."), false;
  // Added in 64 bits, so a count near the 32-bit limit cannot wrap and pass. Vertices and indices
  // must both fit, or nothing is written.
  if (int64_t(out->vertex_count) + vertices > out->vertex_capacity ||
      int64_t(out->index_count) + indices > out->index_capacity)
    return msg_set("A particle system needs %d vertices and %d indices; the buffer has room for %d and %d.", vertices,
                   indices, out->vertex_capacity - out->vertex_count, out->index_capacity - out->index_count),
           false;
  return true;
}

// Four copies of a quad's vertex, with the corner codes (0, 0), (0, 1), (1, 0), (1, 1) at `corner`.
void emit_quad(particle_build_cursor* out, const uint8_t* vertex, uint32_t size, int32_t corner) {
  static const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (const auto& c : corners) {
    std::memcpy(out->write, vertex, size);
    // A negative offset leaves the four copies identical, as the pre-built quads need.
    if (corner >= 0) {
      put_f(out->write, uint32_t(corner), c[0]);
      put_f(out->write, uint32_t(corner) + 4, c[1]);
    }
    out->write += size;
  }
  // These steps must match the factors 4 and 6 in particle_output_count.
  out->vertex_count += 4;
  out->index_count += 6;
}

// Pre-built records of the quad types: four identical 64-byte vertices of the record's words.
void build_prebuilt_quads(const particle_system_record* s, particle_build_cursor* out, uint32_t size) {
  // Entry w names the record word stored at byte 4 x w: word 4 goes to byte 12 and word 3 to byte
  // 24. The 13 words fill 52 bytes and the rest of the vertex stays zero.
  static const int words[13] = {0, 1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12};
  uint8_t v[PARTICLE_VERTEX_MAX] = {};
  walk(item_count(s, false), reversed(s), [&](int32_t i) {
    std::memset(v, 0, size);
    for (int w = 0; w < 13; ++w) put_u(v, uint32_t(w) * 4, s->prebuilt[i][words[w]]);
    emit_quad(out, v, size, -1);
  });
}

// What differs between a particle's own quad and those of its tail; size, pv3 and age come from
// the particle in both cases.
struct quad_source {
  vector3 point;
  uint32_t colour;
  float v0, v1, v2;  // pv0, pv1, pv2 (or tv0, tv1, tv2 of a tail point)
};

quad_source own_source(const particle_system_record* s, const particle_live& p) {
  return {world_point(s, p.position), particle_colour_word(p.red, p.green, p.blue, p.alpha), p.pv0, p.pv1, p.pv2};
}

// k starts at 1, so point k is tails[k - 1]. Alpha is scaled by k / n: with n = 4 the first point
// gets a quarter of its alpha and the fourth all of it. n is a divisor, and the callers come here
// only when it is above 0.
quad_source tail_source(const particle_system_record* s, const particle_live& p, int32_t k, int32_t n) {
  const particle_tail_point& t = p.tails[k - 1];
  const float alpha = t.alpha * float(k) / float(n);
  return {world_point(s, t.position), particle_colour_word(t.red, t.green, t.blue, alpha), t.value, t.values[0],
          t.values[1]};
}

// Bytes 20 to 27 are left for the corner pair that emit_quad fills in.
void billboard_quad(particle_build_cursor* out, uint32_t size, const quad_source& q, const particle_live& p,
                    float age) {
  uint8_t v[PARTICLE_VERTEX_MAX] = {};
  put_v3(v, 0, q.point);
  put_u(v, 12, q.colour);
  put_f(v, 16, p.size);
  put_f(v, 28, q.v0);
  put_f(v, 32, q.v1);
  put_f(v, 36, q.v2);
  put_f(v, 40, p.pv3);
  put_f(v, 44, age);
  emit_quad(out, v, size, 20);
}

// This layout has no place for v0: v1 and v2 sit at bytes 28 and 32, and the direction takes 36 to
// 47.
void directional_quad(particle_build_cursor* out, uint32_t size, const quad_source& q, const particle_live& p,
                      const vector3& direction, float age) {
  uint8_t v[PARTICLE_VERTEX_MAX] = {};
  put_v3(v, 0, q.point);
  put_u(v, 12, q.colour);
  put_f(v, 16, p.size);
  put_f(v, 28, q.v1);
  put_f(v, 32, q.v2);
  put_v3(v, 36, direction);
  put_f(v, 48, p.pv3);
  put_f(v, 52, age);
  emit_quad(out, v, size, 20);
}

// ---- strips ----

void strip_pair(particle_build_cursor* out, uint32_t size, uint8_t* v, uint32_t side_offset, uint32_t width_offset,
                float width) {
  // The two vertices differ only in the side, 0 then 1, and in the width, whose sign flips with
  // it. A width offset of 0 means the layout has no such field.
  for (int side = 0; side < 2; ++side) {
    put_f(v, side_offset, float(side));
    if (width_offset != 0) put_f(v, width_offset, side == 0 ? width : -width);
    std::memcpy(out->write, v, size);
    out->write += size;
  }
  out->vertex_count += 2;
  out->index_count += 2;
}

void build_prebuilt_strips(const particle_system_record* s, particle_build_cursor* out, uint32_t size) {
  const int32_t count = item_count(s, false);
  uint8_t v[PARTICLE_VERTEX_MAX] = {};
  // Runs from the last record to the first, whatever the template's reverse flag says. With three
  // records the pairs are (2, 1), (1, 0) and (0, 1).
  for (int32_t i = count - 1; i >= 0; --i) {
    // Record 0 pairs with record 1; a record alone pairs with itself.
    const int32_t n = i > 0 ? i - 1 : (count > 1 ? 1 : 0);
    const uint32_t* r = s->prebuilt[i];
    const uint32_t* m = s->prebuilt[n];
    std::memset(v, 0, size);
    for (int w = 0; w < 3; ++w) {
      put_u(v, uint32_t(w) * 4, r[w]);
      put_u(v, 16 + uint32_t(w) * 4, m[w]);
    }
    put_u(v, 12, r[12]);
    put_u(v, 28, m[12]);
    float edge = (r[13] & 1u) == 0 ? 1.0f : 0.0f;
    // Other records get 1 when bit 0 of word 13 is clear and 0 when it is set. Record 0 gets 3.1
    // or 2.1 in a longer strip and 1.1 or 0.1 when alone, so its value differs from all the
    // others.
    if (i == 0) edge = ((r[13] & 1u) == 0 ? 1.1f : 0.1f) + (count > 1 ? 2.0f : 0.0f);
    put_f(v, 32, edge);
    put_u(v, 40, r[7]);
    put_u(v, 44, m[7]);
    for (int w = 0; w < 4; ++w) {
      put_u(v, 48 + uint32_t(w) * 4, r[8 + w]);
      put_u(v, 64 + uint32_t(w) * 4, m[8 + w]);
    }
    strip_pair(out, size, v, 36, 0, 0.0f);
  }
}

void build_live_strips(const particle_system_record* s, particle_build_cursor* out, uint32_t size) {
  const int32_t count = item_count(s, true);
  uint8_t v[PARTICLE_VERTEX_MAX] = {};
  float age = 0.0f;
  int32_t position = 0;
  for (int32_t i = count - 1; i >= 0; --i, ++position) {
    const particle_live& p = s->particles[i];
    // Index 0 is written last; in a strip of three or more its alpha is forced to 0.
    const float alpha = (i == 0 && count > 2) ? 0.0f : p.alpha;
    // Recomputed at even positions only, so points share an age in twos: with four particles,
    // index 3 sets it and index 2 reuses it, then index 1 sets it and index 0 reuses it.
    if (position % 2 == 0) age = particle_age_value(s, p);
    std::memset(v, 0, size);
    put_v3(v, 0, world_point(s, p.position));
    put_u(v, 12, particle_colour_word(p.red, p.green, p.blue, alpha));
    put_f(v, 16, p.size);
    put_f(v, 20, (p.break_flag & 1u) == 0 ? 1.0f : 0.0f);
    put_f(v, 32, float(position));
    // At either end of the array the missing neighbour is replaced by the particle itself, which
    // keeps the index in range.
    put_v3(v, 36, world_point(s, s->particles[i + 1 < count ? i + 1 : i].position));
    put_v3(v, 48, world_point(s, s->particles[i > 0 ? i - 1 : i].position));
    put_f(v, 60, p.pv3);
    put_f(v, 64, age);
    strip_pair(out, size, v, 24, 28, p.pv1);
  }
}

// ---- trails ----

// One particle's trail: nine points from the particle back along its tail, ten vertex pairs.
void trail(const particle_system_record* s, const particle_live& p, particle_build_cursor* out, uint32_t size) {
  vector3 points[PARTICLE_TRAIL_POINTS];
  int32_t used = 0;
  points[used++] = world_point(s, p.position);
  // From the last tail point of the array back; tail points beyond the ninth trail point (the
  // array's first ones) are dropped.
  for (int32_t k = tails_of(p) - 1; k >= 0 && used < PARTICLE_TRAIL_POINTS; --k)
    points[used++] = world_point(s, p.tails[k].position);
  // Repeats the last point found, or the particle's own position when it has no tail, so that the
  // ten pairs below have nine points to read.
  for (; used < PARTICLE_TRAIL_POINTS; ++used) points[used] = points[used - 1];

  // A trail length of 0 or less is taken as 1 percent (no division by zero).
  const int32_t length = std::max(template_of(s).trail, 1);
  // With a length of 100 the step is 1/9, and u goes from 0 at the first pair to about 1 at the
  // tenth; a length of 50 doubles the step.
  const double step = (100.0 / double(length)) / 9.0;
  const uint32_t colour = particle_colour_word(p.red, p.green, p.blue, p.alpha);
  const float age = particle_age_value(s, p);
  const float w = p.pv1;
  uint8_t v[PARTICLE_VERTEX_MAX] = {};
  double u = 0.0;
  for (int32_t j = 0; j < 10; ++j) {
    // Ten pairs cover nine points because the first two both stand on point 0; pair 2 takes point
    // 1 and pair 9 takes point 8.
    const int32_t at = j < 2 ? 0 : j - 1;
    // Only this first step is capped: with a length of 1 the step is about 11.1, so u goes 0, 1,
    // 12.1.
    if (j == 1) u = std::min(step, 1.0);
    if (j >= 2) u += step;
    // Leads from this pair's point to the one before it, towards the particle. Pairs 0 and 1 have
    // no earlier point and use the difference of points 0 and 1.
    const vector3 difference = j < 2 ? points[0] - points[1] : points[j - 2] - points[j - 1];
    std::memset(v, 0, size);
    put_v3(v, 0, points[at]);
    put_v3(v, 12, difference);
    put_u(v, 24, colour);
    put_f(v, 28, p.size);
    put_f(v, 32, float(u));
    put_f(v, 44, j == 0 ? w : 0.0f);
    put_f(v, 48, p.pv3);
    put_f(v, 52, age);
    strip_pair(out, size, v, 36, 40, w);
  }
  // Ten pairs counted 20 and 20; a trail takes 22 indices (its two joins to the next).
  out->index_count += PARTICLE_TRAIL_INDICES - PARTICLE_TRAIL_VERTICES;
}

}  // namespace

// The shifts rely on channel returning at most 0xFF, so no component spills into its neighbour.
uint32_t particle_colour_word(float red, float green, float blue, float alpha) {
  return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

float particle_age_value(const particle_system_record* s, const particle_live& p) {
  // The small addend keeps a lifetime of 0 from dividing by zero. With time 5, birth 3 and
  // lifetime 4 the fraction is about 0.5, and an age_rate of 2 makes the value about 1.
  const float a = std::clamp((s->time - p.birth) / (p.lifetime + 0.000001f), 0.0f, 1.0f);
  float value = s->age_rate * a;
  // Added after the clamp, so the result can lie outside the range from 0 to age_rate.
  if (template_of(s).add_age_offset) value += p.age_offset;
  return value;
}

// A result of 0 makes particle_output_count fail, and through it room_for refuses the type.
uint32_t particle_vertex_size(int32_t type, bool live) {
  switch (type) {
    case PARTICLE_TYPE_BILLBOARD: return live ? PARTICLE_VERTEX_BILLBOARD : PARTICLE_VERTEX_PREBUILT_QUAD;
    case PARTICLE_TYPE_TWO_POINT: return live ? PARTICLE_VERTEX_TWO_POINT : PARTICLE_VERTEX_PREBUILT_QUAD;
    case PARTICLE_TYPE_DIRECTIONAL: return live ? PARTICLE_VERTEX_DIRECTIONAL : PARTICLE_VERTEX_PREBUILT_QUAD;
    case PARTICLE_TYPE_STRIP: return live ? PARTICLE_VERTEX_STRIP : PARTICLE_VERTEX_PREBUILT_STRIP;
    case PARTICLE_TYPE_TRAIL: return live ? PARTICLE_VERTEX_TRAIL : 0;
    default: return 0;
  }
}

bool particle_output_count(const particle_system_record* s, int32_t type, bool live, int32_t* vertices,
                           int32_t* indices) {
  *vertices = *indices = 0;
  if (s == nullptr || particle_vertex_size(type, live) == 0) return false;
  const int32_t count = item_count(s, live);
  if (count < 0) return false;
  int64_t quads = 0, points = 0, trails = 0;
  if (type == PARTICLE_TYPE_STRIP) {
    points = count;
  } else if (type == PARTICLE_TYPE_TRAIL) {
    trails = count;
  } else if (!live || type == PARTICLE_TYPE_TWO_POINT || template_of(s).trail <= 0) {
    quads = count;
  } else {
    // Tails add quads only to live billboards and directional quads whose template has a positive
    // trail. One particle with three tail points makes 4 quads: 16 vertices and 24 indices.
    for (int32_t i = 0; i < count; ++i) quads += 1 + tails_of(s->particles[i]);
  }
  const int64_t v = quads * 4 + points * 2 + trails * PARTICLE_TRAIL_VERTICES;
  const int64_t n = quads * 6 + points * 2 + trails * PARTICLE_TRAIL_INDICES;
  // Summed in 64 bits so that a huge total is refused here instead of wrapping to a small one.
  if (v > INT32_MAX || n > INT32_MAX) return false;
  *vertices = int32_t(v);
  *indices = int32_t(n);
  return true;
}

bool particle_build_billboards(const particle_system_record* s, bool live, particle_build_cursor* out, uint32_t size) {
  if (!room_for(s, PARTICLE_TYPE_BILLBOARD, live, out, size)) return false;
  if (!live) return build_prebuilt_quads(s, out, size), true;
  const int32_t n = template_of(s).trail;
  walk(item_count(s, true), reversed(s), [&](int32_t i) {
    const particle_live& p = s->particles[i];
    const float age = particle_age_value(s, p);
    if (n > 0) {
      // Tail quads come before the particle's own, and in tail order whichever way the particles
      // are walked.
      for (int32_t k = 1; k <= tails_of(p); ++k) billboard_quad(out, size, tail_source(s, p, k, n), p, age);
    }
    billboard_quad(out, size, own_source(s, p), p, age);
  });
  return true;
}

bool particle_build_two_point(const particle_system_record* s, bool live, particle_build_cursor* out, uint32_t size) {
  if (!room_for(s, PARTICLE_TYPE_TWO_POINT, live, out, size)) return false;
  if (!live) return build_prebuilt_quads(s, out, size), true;
  // Tails are ignored for this type, in line with particle_output_count, which counts one quad per
  // particle.
  walk(item_count(s, true), reversed(s), [&](int32_t i) {
    const particle_live& p = s->particles[i];
    uint8_t v[PARTICLE_VERTEX_MAX] = {};
    put_v3(v, 0, world_point(s, p.position));
    put_v3(v, 12, world_point(s, p.second_point));
    put_u(v, 24, particle_colour_word(p.red, p.green, p.blue, p.alpha));
    put_f(v, 28, p.size);
    put_f(v, 40, p.pv1);
    put_f(v, 44, p.pv3);
    put_f(v, 48, particle_age_value(s, p));
    emit_quad(out, v, size, 32);
  });
  return true;
}

bool particle_build_directional(const particle_system_record* s, bool live, particle_build_cursor* out, uint32_t size) {
  if (!room_for(s, PARTICLE_TYPE_DIRECTIONAL, live, out, size)) return false;
  if (!live) return build_prebuilt_quads(s, out, size), true;
  const int32_t n = template_of(s).trail;
  walk(item_count(s, true), reversed(s), [&](int32_t i) {
    const particle_live& p = s->particles[i];
    const float age = particle_age_value(s, p);
    if (n > 0) {
      for (int32_t k = 1; k <= tails_of(p); ++k) {
        // Each tail direction is the step from the previous point: tails[0] minus the particle's
        // position for k = 1, tails[1] minus tails[0] for k = 2. The particle's own quad uses its
        // `vector` instead.
        const vector3& before = k == 1 ? p.position : p.tails[k - 2].position;
        const vector3 direction = world_direction(s, p.tails[k - 1].position - before);
        directional_quad(out, size, tail_source(s, p, k, n), p, direction, age);
      }
    }
    directional_quad(out, size, own_source(s, p), p, world_direction(s, p.vector), age);
  });
  return true;
}

bool particle_build_strips(const particle_system_record* s, bool live, particle_build_cursor* out, uint32_t size) {
  if (!room_for(s, PARTICLE_TYPE_STRIP, live, out, size)) return false;
  if (live) {
    build_live_strips(s, out, size);
  } else {
    build_prebuilt_strips(s, out, size);
  }
  return true;
}

bool particle_build_trails(const particle_system_record* s, bool live, particle_build_cursor* out, uint32_t size) {
  if (!room_for(s, PARTICLE_TYPE_TRAIL, live, out, size)) return false;
  // Only live systems get this far: the pre-built trail size is 0, so room_for has already refused
  // the others.
  walk(item_count(s, true), reversed(s), [&](int32_t i) { trail(s, s->particles[i], out, size); });
  return true;
}

bool particle_build(const particle_system_record* s, int32_t type, bool live, particle_build_cursor* out,
                    uint32_t size) {
  switch (type) {
    case PARTICLE_TYPE_BILLBOARD: return particle_build_billboards(s, live, out, size);
    case PARTICLE_TYPE_TWO_POINT: return particle_build_two_point(s, live, out, size);
    case PARTICLE_TYPE_DIRECTIONAL: return particle_build_directional(s, live, out, size);
    case PARTICLE_TYPE_STRIP: return particle_build_strips(s, live, out, size);
    case PARTICLE_TYPE_TRAIL: return particle_build_trails(s, live, out, size);
    // No check runs on this path; the cursor is left untouched.
    default: return true;
  }
}

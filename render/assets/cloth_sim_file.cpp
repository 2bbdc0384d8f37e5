/*
 * Turns the byte image of a cloth file into a checked cloth_sim_file. The header is read first,
 * because its counts set the exact size the image must have and the limits for the indices in the
 * records. Particles, constraints and capsules follow in that order through one reader, so the
 * reads must keep to the file's field order. The result is built in a local object that reaches
 * the caller only after the last check; a failure leaves the caller's object empty and a reason in
 * the message text.
 */
#include "render/assets/cloth_sim_file.h"

#include <cmath>
#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"

namespace {

vector3 read_vector(byte_reader& r) {
  vector3 v;
  v.x = r.f32();
  v.y = r.f32();
  v.z = r.f32();
  return v;
}

bool finite(float value) { return std::isfinite(value); }

// Capsule sets may name only the capsules the file has.
bool mask_fits(uint32_t mask, int capsule_count) { return capsule_count >= 32 || (mask >> capsule_count) == 0; }

// Returns false in every case, so a check can report and fail in one statement. An index below 0
// leaves the number out of the message.
bool refuse(const char* file_name, const char* what, int index) {
  if (index >= 0)
    msg_set("cloth simulation %s: %s %d", file_name, what, index);
  else
    msg_set("cloth simulation %s: %s", file_name, what);
  return false;
}

bool read_header(const char* file_name, byte_reader& r, cloth_sim_file* out, int* constraint_count,
                 int* capsule_count) {
  out->first_word = r.u32();
  r.bytes(out->name, CLOTH_SIM_NAME_SIZE);
  // The field may fill all its bytes without a terminator; the extra one makes the name usable as
  // a C string.
  out->name[CLOTH_SIM_NAME_SIZE] = '\0';
  out->substeps = r.i32();
  out->rest_damping = r.f32();
  out->wind_scale = r.f32();
  out->calm_wind_max = r.f32();
  out->gravity_scale = r.f32();
  out->fast_damping = r.f32();
  out->pinned_count = r.i32();
  out->free_count = r.i32();
  *constraint_count = r.i32();
  *capsule_count = r.i32();
  for (uint32_t& word : out->address_words) word = r.u32();
  if (!r.ok) return refuse(file_name, "shorter than its header", -1);
  if (out->substeps < 1 || out->substeps > CLOTH_SIM_MAX_SUBSTEPS) return refuse(file_name, "sub-steps", out->substeps);
  const float values[] = {out->rest_damping, out->wind_scale, out->calm_wind_max, out->gravity_scale,
                          out->fast_damping};
  for (float v : values)
    if (!finite(v)) return refuse(file_name, "a header value is not a number", -1);
  // Added in 64 bits: two counts of 2,000,000,000 would overflow an int and could slip past the
  // limit.
  int64_t particles = static_cast<int64_t>(out->pinned_count) + out->free_count;
  if (out->pinned_count < 0 || out->free_count < 0 || particles > CLOTH_SIM_MAX_PARTICLES)
    return refuse(file_name, "particle count", static_cast<int>(particles));
  if (*constraint_count < 0 || *constraint_count > CLOTH_SIM_MAX_CONSTRAINTS)
    return refuse(file_name, "constraint count", *constraint_count);
  if (*capsule_count < 0 || *capsule_count > CLOTH_SIM_MAX_CAPSULES)
    return refuse(file_name, "capsule count", *capsule_count);
  // The counts are already bounded, so this sum cannot wrap. The size must match exactly, which
  // refuses surplus bytes as well as missing ones, and the arrays are later sized only from counts
  // the image really backs.
  uint64_t needed = CLOTH_SIM_HEADER_SIZE + static_cast<uint64_t>(particles) * CLOTH_SIM_PARTICLE_SIZE +
                    static_cast<uint64_t>(*constraint_count) * CLOTH_SIM_CONSTRAINT_SIZE +
                    static_cast<uint64_t>(*capsule_count) * CLOTH_SIM_CAPSULE_SIZE;
  if (needed != r.size) {
    msg_set("cloth simulation %s: %zu bytes, its counts need %llu", file_name, r.size,
            static_cast<unsigned long long>(needed));
    return false;
  }
  return true;
}

bool read_particle(const char* file_name, byte_reader& r, int index, int particle_count, int constraint_count,
                   int capsule_count, cloth_sim_particle* p) {
  p->bone = r.i8();
  p->link = r.i8();
  p->primary = r.i8();
  p->pad = r.u8();
  p->collide_mask = r.u32();
  p->wind_weight = r.f32();
  p->rest = read_vector(r);
  p->normal = read_vector(r);
  if (p->bone < -1) return refuse(file_name, "bad bone of particle", index);
  // -1 means no link. A particle linked to itself would give no direction, since both ends are the
  // same point. A link may name a particle not yet read, so the limit is the total count.
  if (p->link < -1 || p->link >= particle_count || p->link == index)
    return refuse(file_name, "bad linked particle of particle", index);
  if (p->primary < -1 || p->primary >= constraint_count)
    return refuse(file_name, "bad primary constraint of particle", index);
  // Each bit stands for one capsule, from the lowest up: with 3 capsules a mask of 7 passes and 8
  // is refused. With 32 capsules any mask passes, as shifting a 32-bit value by 32 is undefined.
  if (!mask_fits(p->collide_mask, capsule_count))
    return refuse(file_name, "a capsule bit past the capsules in particle", index);
  if (!finite(p->wind_weight) || !vector3_is_finite(p->rest) || !vector3_is_finite(p->normal))
    return refuse(file_name, "a value that is not a number in particle", index);
  return true;
}

bool read_constraint(const char* file_name, byte_reader& r, int index, int particle_count, int capsule_count,
                     cloth_sim_constraint* c) {
  c->a = r.u16();
  c->b = r.u16();
  c->collide_mask = r.u32();
  c->rest_length = r.f32();
  c->tolerance = r.f32();
  if (c->a >= particle_count || c->b >= particle_count || c->a == c->b)
    return refuse(file_name, "a particle index past the particles in constraint", index);
  if (!mask_fits(c->collide_mask, capsule_count))
    return refuse(file_name, "a capsule bit past the capsules in constraint", index);
  // Both divide the stretch: a zero would turn the step's numbers into NaN.
  if (!finite(c->rest_length) || !finite(c->tolerance) || c->rest_length <= 0.0f || c->tolerance <= 0.0f)
    return refuse(file_name, "rest length or tolerance not above 0 in constraint", index);
  return true;
}

bool read_capsule(const char* file_name, byte_reader& r, int index, cloth_sim_capsule* c) {
  c->bone = r.i32();
  c->unbounded = r.i32();
  c->radius = r.f32();
  c->length = r.f32();
  c->offset = read_vector(r);
  c->axis = read_vector(r);
  c->reference = read_vector(r);
  if (c->bone < -1 || c->bone > CLOTH_SIM_MAX_BONE) return refuse(file_name, "bad bone of capsule", index);
  // Comparisons with NaN are false, so the tests for negative sizes alone would let it through.
  if (!finite(c->radius) || !finite(c->length) || c->radius < 0.0f || c->length < 0.0f ||
      !vector3_is_finite(c->offset) || !vector3_is_finite(c->axis) || !vector3_is_finite(c->reference))
    return refuse(file_name, "a bad size or value in capsule", index);
  // The axis is a direction: the step measures along it.
  if (vector3_length(c->axis) < 1e-4f) return refuse(file_name, "no axis in capsule", index);
  // Only the direction is kept: (0, 0, 2) becomes (0, 0, 1), while the separate length field stays
  // as read.
  vector3_normalize(c->axis);
  return true;
}

}  // namespace

bool cloth_sim_parse(const char* file_name, const void* data, size_t size, cloth_sim_file* out) {
  if (!file_name) file_name = "(unnamed)";
  *out = cloth_sim_file{};
  cloth_sim_file sim;
  // Null data is read as an empty image, so it is refused as shorter than its header.
  byte_reader r(data, data ? size : 0);
  int constraint_count = 0, capsule_count = 0;
  if (!read_header(file_name, r, &sim, &constraint_count, &capsule_count)) return false;
  // Pinned particles come first: indices below pinned_count are pinned and the rest are free.
  int particle_count = sim.pinned_count + sim.free_count;
  sim.particles.resize(static_cast<size_t>(particle_count));
  sim.constraints.resize(static_cast<size_t>(constraint_count));
  sim.capsules.resize(static_cast<size_t>(capsule_count));
  for (int i = 0; i < particle_count; ++i) {
    if (!read_particle(file_name, r, i, particle_count, constraint_count, capsule_count, &sim.particles[i]))
      return false;
    if (sim.particles[i].bone > sim.highest_bone) sim.highest_bone = sim.particles[i].bone;
  }
  for (int i = 0; i < constraint_count; ++i) {
    if (!read_constraint(file_name, r, i, particle_count, capsule_count, &sim.constraints[i])) return false;
  }
  for (int i = 0; i < capsule_count; ++i) {
    if (!read_capsule(file_name, r, i, &sim.capsules[i])) return false;
    if (sim.capsules[i].bone > sim.highest_bone) sim.highest_bone = sim.capsules[i].bone;
  }
  // The size already matched the counts, so this fails only if the record readers take more bytes
  // than the size constants state.
  if (!r.ok) return refuse(file_name, "cut short", -1);
  *out = std::move(sim);
  return true;
}

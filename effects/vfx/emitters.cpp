/*
 * Emits particles from five shapes: plane, point, sphere, box and cylinder. Each shape has its own
 * fixed-size pool, and a class descriptor whose create function takes an object from that pool;
 * release() gives the object back. A new emitter starts on constant default curves, then
 * read_properties fills in its shape sizes, and emit_position and emit_direction turn random draws
 * into a particle's start in the emitter's frame. All draws here come from one shared generator,
 * so the number and order of draws decide the sequence that later particles see.
 */
#include "effects/vfx/emitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/byte_stream.h"
#include "base/random.h"
#include "effects/vfx/vfx_class_registry.h"
#include "effects/vfx/vfx_pool.h"

namespace {

// Default one-key curves (little-endian keys): zero, a scale of one and the identity rotation.
constexpr uint8_t ZERO_KEY[VFX_QUAT_KEY_SIZE] = {};
constexpr uint8_t UNIT_SCALE_KEY[VFX_SAMPLED3_KEY_SIZE] = {0, 0, 0,    0,    0, 0, 0x80, 0x3f,
                                                           0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f};
constexpr uint8_t IDENTITY_KEY[VFX_QUAT_KEY_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3f};
constexpr float SPREAD_TOLERANCE = 0.0001f;

// Writes the lowest byte first whatever the host's byte order, to match the load_le32 in
// read_float. For example 1.0f has the bits 0x3f800000 and is stored as 00 00 80 3f.
void store_float(uint8_t* at, float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float read_float(const uint8_t* at) {
  const uint32_t bits = load_le32(at);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// The length test keeps a zero or nearly zero vector from being divided by its length; such input
// gives the fallback unchanged, so the fallback should already be a unit vector.
vector3 normalised_or(const vector3& v, const vector3& fallback) {
  const float length = vector3_length(v);
  return length < 0.0000001f ? fallback : v * (1.0f / length);
}

// A function-local static is built on first use, so the pool exists whenever a descriptor's create
// function or a release() first asks for it, whatever the order of static initialisation.
vfx_pool<vfx_particle_system_emitter_plane, VFX_EMITTER_PLANE_POOL>& plane_pool() {
  static vfx_pool<vfx_particle_system_emitter_plane, VFX_EMITTER_PLANE_POOL> pool;
  return pool;
}
vfx_pool<vfx_particle_system_emitter_point, VFX_EMITTER_POINT_POOL>& point_pool() {
  static vfx_pool<vfx_particle_system_emitter_point, VFX_EMITTER_POINT_POOL> pool;
  return pool;
}
vfx_pool<vfx_particle_system_emitter_sphere, VFX_EMITTER_SPHERE_POOL>& sphere_pool() {
  static vfx_pool<vfx_particle_system_emitter_sphere, VFX_EMITTER_SPHERE_POOL> pool;
  return pool;
}
vfx_pool<vfx_particle_system_emitter_box, VFX_EMITTER_BOX_POOL>& box_pool() {
  static vfx_pool<vfx_particle_system_emitter_box, VFX_EMITTER_BOX_POOL> pool;
  return pool;
}
vfx_pool<vfx_particle_system_emitter_cylinder, VFX_EMITTER_CYLINDER_POOL>& cylinder_pool() {
  static vfx_pool<vfx_particle_system_emitter_cylinder, VFX_EMITTER_CYLINDER_POOL> pool;
  return pool;
}

// The create functions cast to the base class because the descriptors share one function type; the
// object still goes back to its own pool through the virtual-style release() of its shape.
vfx_class_desc g_plane{VFX_EMITTER_PLANE_ID, "vfx_particle_system_emitter_plane",
                       [] { return static_cast<vfx_particle_system_emitter*>(plane_pool().take()); }};
vfx_class_desc g_point{VFX_EMITTER_POINT_ID, "vfx_particle_system_emitter_point",
                       [] { return static_cast<vfx_particle_system_emitter*>(point_pool().take()); }};
vfx_class_desc g_sphere{VFX_EMITTER_SPHERE_ID, "vfx_particle_system_emitter_sphere",
                        [] { return static_cast<vfx_particle_system_emitter*>(sphere_pool().take()); }};
vfx_class_desc g_box{VFX_EMITTER_BOX_ID, "vfx_particle_system_emitter_box",
                     [] { return static_cast<vfx_particle_system_emitter*>(box_pool().take()); }};
vfx_class_desc g_cylinder{VFX_EMITTER_CYLINDER_ID, "vfx_particle_system_emitter_cylinder",
                          [] { return static_cast<vfx_particle_system_emitter*>(cylinder_pool().take()); }};

// Reads `count` floats of shape data when they fit: the bytes read, or -1.
int32_t read_floats(const uint8_t* data, size_t room, float* out, int32_t count) {
  // The whole size is checked before the first read, so a failure leaves `out` untouched. Two
  // floats need 8 bytes: with a room of 7 the result is -1, with 8 or more it is 8.
  const size_t bytes = static_cast<size_t>(count) * 4;
  if (!data || room < bytes) return -1;
  for (int32_t i = 0; i < count; ++i) out[i] = read_float(data + static_cast<size_t>(i) * 4);
  return static_cast<int32_t>(bytes);
}

}  // namespace

// Any slot other than position, scale and orientation gets the keyed size, even one out of range,
// so callers check the slot first.
int32_t vfx_curve_slot_key_size(int32_t slot) {
  if (slot == VFX_CURVE_POSITION || slot == VFX_CURVE_SCALE) return VFX_SAMPLED3_KEY_SIZE;
  if (slot == VFX_CURVE_ORIENTATION) return VFX_QUAT_KEY_SIZE;
  return VFX_KEYED_KEY_SIZE;
}

void vfx_random_seed(uint32_t seed) { vfx_random_generator().seed_with(seed); }

float vfx_random_unit() { return vfx_random_generator().unit_float(); }

// The bounds may come in either order. From -2 to 2, a unit draw of 0.25 gives -2 + 0.25 * 4 = -1.
float vfx_random_range(float a, float b) { return a + vfx_random_unit() * (b - a); }

matrix33 vfx_cone_frame(const vector3& direction) {
  matrix33 frame;
  matrix33_from_direction(frame, direction);
  return frame;
}

// Builds the frame anew on each call; a caller drawing many directions around one axis can build
// it once with vfx_cone_frame and use the overload that takes a frame.
vector3 vfx_random_in_cone(const vector3& direction, float min_cos, float max_cos) {
  return vfx_random_in_cone(vfx_cone_frame(direction), min_cos, max_cos);
}

// Every slot gets a count of 1, so no curve starts out empty. The keys are shared constants that
// must not be written, which is why the setters below copy a key into own_keys_ before changing
// it.
vfx_particle_system_emitter::vfx_particle_system_emitter(uint32_t id) : class_id(id) {
  for (int32_t slot = 0; slot < VFX_CURVE_SLOTS; ++slot) curves[slot] = {1, ZERO_KEY};
  curves[VFX_CURVE_SCALE].keys = UNIT_SCALE_KEY;
  curves[VFX_CURVE_ORIENTATION].keys = IDENTITY_KEY;
}

// Uses four separate draws, two for each spread angle. With both spreads 0 the sines are 0 and the
// cosines 1, so local is (0, 1, 0) and the particle leaves along the emitter's rotated y axis.
void vfx_particle_system_emitter::emit_direction(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const {
  const float c = std::cos(spread_b * (2.0f * vfx_random_unit() - 1.0f));
  const float r2 = vfx_random_unit();
  const float r3 = vfx_random_unit();
  const float r4 = vfx_random_unit();
  const vector3 local{std::sin(spread_a * (2.0f * r2 - 1.0f)) * c, std::cos(spread_a * (2.0f * r3 - 1.0f)) * c,
                      std::sin(spread_b * (2.0f * r4 - 1.0f))};
  particle.direction = vector3_rotated(local, frame.orientation);
}

// The base has no shape data: 0 means nothing was consumed, as distinct from the -1 the shapes
// return when their data does not fit.
int32_t vfx_particle_system_emitter::read_properties(const uint8_t*, size_t) { return 0; }

void vfx_particle_system_emitter::set_curve_value(int32_t slot, float value) {
  if (slot < 0 || slot >= VFX_CURVE_SLOTS) return;
  uint8_t* own = own_keys_[slot];
  const int32_t key_size = vfx_curve_slot_key_size(slot);
  // The first key is copied whole so that its leading four bytes and any further components
  // survive; only the float at byte 4 is replaced. Once the curve already uses own_keys_, the copy
  // is skipped and earlier changes stay.
  if (curves[slot].keys != own && curves[slot].count > 0) memcpy(own, curves[slot].keys, static_cast<size_t>(key_size));
  store_float(own + 4, value);
  // The curve becomes a single key held inside this object, so any later keys it had no longer
  // apply, and the pointer is good only while the emitter lives.
  curves[slot] = {1, own};
}

void vfx_particle_system_emitter::set_scale_component(int32_t component, float value) {
  if (component < 0 || component > 2) return;
  uint8_t* own = own_keys_[VFX_CURVE_SCALE];
  vfx_curve& curve = curves[VFX_CURVE_SCALE];
  if (curve.keys != own && curve.count > 0) memcpy(own, curve.keys, VFX_SAMPLED3_KEY_SIZE);
  // Components follow the key's first four bytes: x at 4, y at 8, z at 12. Setting x and then y
  // keeps both, because the second call finds the curve already on its own key.
  store_float(own + 4 + component * 4, value);
  curve = {1, own};
}

// ---- plane ----
void vfx_particle_system_emitter_plane::release() { plane_pool().give_back(this); }

void vfx_particle_system_emitter_plane::emit_position(vfx_emit_particle& particle,
                                                      const vfx_emitter_frame& frame) const {
  // The sizes are half extents around the centre, so a half_width of 2 spreads x from -2 to 2. The
  // plane lies in local x and z.
  const vector3 local{vfx_random_range(-half_width, half_width), 0.0f, vfx_random_range(-half_depth, half_depth)};
  particle.position = frame.position + vector3_rotated(local, frame.orientation);
}

int32_t vfx_particle_system_emitter_plane::read_properties(const uint8_t* data, size_t room) {
  float v[2];
  const int32_t read = read_floats(data, room, v, 2);
  if (read < 0) return -1;
  half_width = v[0];
  half_depth = v[1];
  return read;
}

// ---- point ----
void vfx_particle_system_emitter_point::release() { point_pool().give_back(this); }

void vfx_particle_system_emitter_point::emit_position(vfx_emit_particle& particle,
                                                      const vfx_emitter_frame& frame) const {
  particle.position = frame.spawn_position;
}

// ---- sphere ----
void vfx_particle_system_emitter_sphere::release() { sphere_pool().give_back(this); }

void vfx_particle_system_emitter_sphere::emit_position(vfx_emit_particle& particle,
                                                       const vfx_emitter_frame& frame) const {
  const float x = 2.0f * vfx_random_unit() - 1.0f;
  const float y = 2.0f * vfx_random_unit() - 1.0f;
  const float z = 2.0f * vfx_random_unit() - 1.0f;
  // Normalising puts the point on the surface, never inside; a draw at the centre falls back to
  // straight up. The same vector then gives the outward direction, so this method sets
  // particle.direction as well as the position.
  const vector3 v = normalised_or({x, y, z}, {0.0f, 1.0f, 0.0f});
  particle.position = frame.spawn_position + vector3_rotated(v * radius, frame.orientation);
  particle.direction = normalised_or(vector3_rotated(v, frame.orientation), {0.0f, 1.0f, 0.0f});
}

int32_t vfx_particle_system_emitter_sphere::read_properties(const uint8_t* data, size_t room) {
  // Reading straight into the member is fine here because read_floats writes nothing when it
  // fails.
  return read_floats(data, room, &radius, 1);
}

// ---- box ----
void vfx_particle_system_emitter_box::release() { box_pool().give_back(this); }

void vfx_particle_system_emitter_box::emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const {
  const vector3 local{vfx_random_range(-half_extents.x, half_extents.x),
                      vfx_random_range(-half_extents.y, half_extents.y),
                      vfx_random_range(-half_extents.z, half_extents.z)};
  particle.position = frame.position + vector3_rotated(local, frame.orientation);
}

int32_t vfx_particle_system_emitter_box::read_properties(const uint8_t* data, size_t room) {
  float v[3];
  const int32_t read = read_floats(data, room, v, 3);
  if (read < 0) return -1;
  half_extents = {v[0], v[1], v[2]};
  return read;
}

// ---- cylinder ----
void vfx_particle_system_emitter_cylinder::release() { cylinder_pool().give_back(this); }

// Must run again after either spread changes, since emit_position looks only at the stored flag.
// One spread beyond the tolerance is enough: 0 and 0.5 turn the tilt on, 0 and 0.00005 leave it
// off.
void vfx_particle_system_emitter_cylinder::prepare() {
  const auto near_zero = [](float a) { return std::fabs(a) <= SPREAD_TOLERANCE; };
  spread_active = !(near_zero(spread_a) && near_zero(spread_b));
}

void vfx_particle_system_emitter_cylinder::emit_position(vfx_emit_particle& particle,
                                                         const vfx_emitter_frame& frame) const {
  const float ux = 2.0f * vfx_random_unit() - 1.0f;
  const float uz = 2.0f * vfx_random_unit() - 1.0f;
  const vector3 u = normalised_or({ux, 0.0f, uz}, {1.0f, 0.0f, 0.0f});
  vector3 d = normalised_or(vector3_rotated(u, frame.orientation), {1.0f, 0.0f, 0.0f});
  if (spread_active) {
    // The axis is square to both the outward direction and the frame's up, so turning about it
    // tilts the direction along the cylinder's height. If the two are parallel there is no such
    // axis, and d stays as it is without a further draw.
    const vector3 axis = vector3_cross(d, frame.orientation.up);
    const float length = vector3_length(axis);
    if (length >= 0.0000001f) {
      matrix33 turn;
      matrix33_from_axis_angle(turn, axis * (1.0f / length), vfx_random_range(spread_a, spread_b));
      d = normalised_or(vector3_rotated(d, turn), d);
    }
  }
  // The position uses the untilted u, so the spread changes only the direction. Points lie on the
  // side wall at a random height, not on the caps or inside.
  const vector3 local{radius * u.x, vfx_random_range(-half_height, half_height), radius * u.z};
  particle.position = frame.position + vector3_rotated(local, frame.orientation);
  particle.direction = d;
}

int32_t vfx_particle_system_emitter_cylinder::read_properties(const uint8_t* data, size_t room) {
  float v[2];
  const int32_t read = read_floats(data, room, v, 2);
  if (read < 0) return -1;
  radius = v[0];
  half_height = v[1];
  return read;
}

// An unknown class gives -1, which keeps it apart from a known pool with 0 objects left.
int32_t vfx_emitter_pool_available(uint32_t class_id) {
  switch (class_id) {
    case VFX_EMITTER_PLANE_ID: return plane_pool().available();
    case VFX_EMITTER_POINT_ID: return point_pool().available();
    case VFX_EMITTER_SPHERE_ID: return sphere_pool().available();
    case VFX_EMITTER_BOX_ID: return box_pool().available();
    case VFX_EMITTER_CYLINDER_ID: return cylinder_pool().available();
    default: return -1;
  }
}

// Passes the addresses of the file's own descriptors, which last for the whole program. It has to
// run before templates are loaded, since an emitter record whose class is not registered gets no
// object.
void vfx_emitter_classes_register() {
  for (vfx_class_desc* d : {&g_plane, &g_point, &g_sphere, &g_box, &g_cylinder}) vfx_class_register(d);
}

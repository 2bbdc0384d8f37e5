#pragma once
// Emitters: the per-template description of one stream of particles. The template loader creates
// one per emitter record by class id and copies the record's values into it; the class decides
// where particles are born (its shape) and in which direction they leave. Each class has its own
// pool.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/mt19937.h"
#include "base/random.h"
#include "effects/vfx/vfx_curves.h"
#include "render/core/rl_base_object.h"

class rl_renderable_particles;

constexpr uint32_t VFX_EMITTER_PLANE_ID = 0xa1cc7f44;
constexpr uint32_t VFX_EMITTER_POINT_ID = 0xec276f11;
constexpr uint32_t VFX_EMITTER_SPHERE_ID = 0x1d815e4a;
constexpr uint32_t VFX_EMITTER_BOX_ID = 0xb3269acc;
constexpr uint32_t VFX_EMITTER_CYLINDER_ID = 0xfaa8d302;

constexpr int32_t VFX_EMITTER_PLANE_POOL = 200;
constexpr int32_t VFX_EMITTER_POINT_POOL = 1220;
constexpr int32_t VFX_EMITTER_SPHERE_POOL = 400;
constexpr int32_t VFX_EMITTER_BOX_POOL = 150;
constexpr int32_t VFX_EMITTER_CYLINDER_POOL = 425;

// The 28 curve slots of an emitter.
constexpr int32_t VFX_CURVE_SLOTS = 28;
enum vfx_curve_slot : int32_t {
  VFX_CURVE_POSITION = 0,     // sampled, three floats
  VFX_CURVE_ORIENTATION = 1,  // sampled, quaternion
  VFX_CURVE_SCALE = 2,        // sampled, three floats
  VFX_CURVE_EMISSION_RATE = 3,
  VFX_CURVE_ANGULAR_BIRTH = 4,
  VFX_CURVE_ANGULAR_DEATH = 5,
  VFX_CURVE_SPEED = 6,
  VFX_CURVE_TEXTURE_ANIM_RATE = 7,
  VFX_CURVE_SIZE_START = 8,  // then start variance, middle A, its variance, its time, middle B,
                             // its variance, its time, end, end variance
  VFX_CURVE_SIZE_MID_A = 10,
  VFX_CURVE_SIZE_MID_B = 13,
  VFX_CURVE_SIZE_END = 16,
  VFX_CURVE_HEIGHT_START = 18,  // the same ten for the height
};
// Key size of a slot's curve.
int32_t vfx_curve_slot_key_size(int32_t slot);

// The colour block (44 floats) and where its keys start.
constexpr int32_t VFX_COLOUR_BLOCK_FLOATS = 44;
enum vfx_colour_index : int32_t {
  VFX_COLOUR_START = 0,
  VFX_COLOUR_START_VARIANCE = 4,
  VFX_COLOUR_END = 8,
  VFX_COLOUR_END_VARIANCE = 12,
  VFX_COLOUR_MID_A = 16,
  VFX_COLOUR_MID_A_VARIANCE = 20,
  VFX_COLOUR_MID_A_TIME = 24,
  VFX_COLOUR_MID_B = 25,
  VFX_COLOUR_MID_B_VARIANCE = 29,
  VFX_COLOUR_MID_B_TIME = 33,
  VFX_COLOUR_ALPHA_MID_A_TIME = 34,
  VFX_COLOUR_ALPHA_MID_B_TIME = 35,
  VFX_COLOUR_EXTRA_A = 36,  // start, start variance, end, end variance, middle A and B with variances
};

// Where a particle is born and the direction it leaves in (its velocity direction).
struct vfx_emit_particle {
  vector3 position;
  vector3 direction;
};

// What an emitter instance hands the emit operations: its world orientation (rows scaled by the
// emitter's animated scale), its current position and its interpolated spawn position.
struct vfx_emitter_frame {
  matrix33 orientation;
  vector3 position;
  vector3 spawn_position;
};

class vfx_particle_system_emitter : public rl_base_object {
 public:
  explicit vfx_particle_system_emitter(uint32_t id);  // the base constructor: every default
  ~vfx_particle_system_emitter() override = default;

  // Called once after the properties are read.
  virtual void prepare() {}
  virtual void emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const = 0;
  // The base direction: within the two spread angles about local +Y.
  virtual void emit_direction(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const;
  // Reads the class's shape data from `room` bytes: the bytes read, or -1 when they do not fit.
  virtual int32_t read_properties(const uint8_t* data, size_t room);

  // Sets a keyed curve (or the first key of a sampled one) to one key, held by the emitter: the
  // template's file stays unwritten.
  void set_curve_value(int32_t slot, float value);
  // The first key of the scale curve, held by the emitter, with one component (0..2) set.
  void set_scale_component(int32_t component, float value);

  uint32_t class_id = 0;
  bool simulated = true;
  int32_t render_type = 0;
  float sub_step_rate = 30.0f;
  int32_t tail_length = 4;
  bool separate_height = false;
  bool height_middle_keys = false;
  bool local_space = false;
  float weight_birth = 0.0f;
  float weight_death = 0.0f;
  float weight_scale = 1.0f;
  bool size_middle_keys = false;
  bool colour_middle_keys = false;
  bool extra_a_animated = false;
  bool extra_b_animated = false;
  float drag = 0.1f;
  float drag_variance = 0.0f;
  bool drag_variance_enabled = false;
  float colour[VFX_COLOUR_BLOCK_FLOATS] = {};
  vector3 acceleration_birth;
  vector3 acceleration_death;
  vector3 acceleration_variance_birth;
  vector3 acceleration_variance_death;
  float spread_a = 0.0f;
  float spread_b = 0.0f;
  float speed_variance = 0.0f;
  uint8_t render_flag = 0;    // passed to the renderable as its flag bit 2
  uint8_t render_option = 0;  // the renderable's option byte
  bool acceleration_enabled = false;
  bool acceleration_variance_enabled = false;
  bool colour_variance_enabled = true;
  bool one_random_rgb = true;
  float extra_b[8] = {};
  bool rotation_enabled = false;
  bool random_initial_rotation = false;
  float angular_variance_birth = 0.0f;
  float angular_variance_death = 0.0f;
  float size_scale = 1.0f;
  float emission_rate_scale = 1.0f;
  float opacity_scale = 1.0f;
  float cull_distance = -1.0f;
  bool size_variance_enabled = true;
  bool height_variance_enabled = true;
  bool lifetime_variance_enabled = false;
  float lifetime = 2.0f;
  float lifetime_variance = 0.0f;
  int32_t max_particles = 100;
  float effect_duration = 0.0f;
  vfx_curve curves[VFX_CURVE_SLOTS];
  matrix33 orientation;  // precomputed for a one-key orientation curve
  bool child_emitter = false;
  bool inherit_direction = false;
  int32_t mesh_index = -1;
  bool has_matrix = false;
  float shader_matrix[9] = {};
  rl_renderable_particles* renderable = nullptr;
  std::vector<vfx_particle_system_emitter*> children;

 private:
  // Keys that an expression set, one per slot (the largest key is a quaternion's).
  uint8_t own_keys_[VFX_CURVE_SLOTS][VFX_QUAT_KEY_SIZE] = {};
};

class vfx_particle_system_emitter_plane final : public vfx_particle_system_emitter {
 public:
  vfx_particle_system_emitter_plane() : vfx_particle_system_emitter(VFX_EMITTER_PLANE_ID) {}
  void release() override;
  void emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const override;
  int32_t read_properties(const uint8_t* data, size_t room) override;
  float half_width = 1.0f;
  float half_depth = 1.0f;
};

class vfx_particle_system_emitter_point final : public vfx_particle_system_emitter {
 public:
  vfx_particle_system_emitter_point() : vfx_particle_system_emitter(VFX_EMITTER_POINT_ID) {}
  void release() override;
  void emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const override;
};

class vfx_particle_system_emitter_sphere final : public vfx_particle_system_emitter {
 public:
  vfx_particle_system_emitter_sphere() : vfx_particle_system_emitter(VFX_EMITTER_SPHERE_ID) {}
  void release() override;
  // Also sets the direction.
  void emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const override;
  void emit_direction(vfx_emit_particle&, const vfx_emitter_frame&) const override {}
  int32_t read_properties(const uint8_t* data, size_t room) override;
  float radius = 1.0f;
};

class vfx_particle_system_emitter_box final : public vfx_particle_system_emitter {
 public:
  vfx_particle_system_emitter_box() : vfx_particle_system_emitter(VFX_EMITTER_BOX_ID) {}
  void release() override;
  void emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const override;
  int32_t read_properties(const uint8_t* data, size_t room) override;
  vector3 half_extents{1.0f, 1.0f, 1.0f};
};

class vfx_particle_system_emitter_cylinder final : public vfx_particle_system_emitter {
 public:
  vfx_particle_system_emitter_cylinder() : vfx_particle_system_emitter(VFX_EMITTER_CYLINDER_ID) {}
  void release() override;
  // Also sets the direction.
  void emit_position(vfx_emit_particle& particle, const vfx_emitter_frame& frame) const override;
  void emit_direction(vfx_emit_particle&, const vfx_emitter_frame&) const override {}
  int32_t read_properties(const uint8_t* data, size_t room) override;
  void prepare() override;
  float radius = 1.0f;
  float half_height = 1.0f;
  bool spread_active = true;
};

// Objects free in a class's pool (-1 for an unknown class id).
int32_t vfx_emitter_pool_available(uint32_t class_id);
// The particle engine's own generator: effects draw every random number from it, so what they show
// never moves the program-wide generator that destruction and the game draw from. Seedable, so
// tests replay exactly.
// Inline (the steps as well), as the filters draw from it for every particle.
inline mt19937_inline& vfx_random_generator() {
  static mt19937_inline generator;
  return generator;
}
void vfx_random_seed(uint32_t seed);
// [0, 1) from the engine's generator.
float vfx_random_unit();
// A uniform value between a and b.
float vfx_random_range(float a, float b);
// A unit vector whose cosine to the (non-zero) direction is uniform in [min_cos, max_cos], with a
// uniform roll about it, from the engine's generator.
vector3 vfx_random_in_cone(const vector3& direction, float min_cos, float max_cos);
// The same about a frame built once by `vfx_cone_frame` for many draws about one direction.
matrix33 vfx_cone_frame(const vector3& direction);

// The cosine and sine of the roll 2 pi u for u in [0, 1): the nearest quarter turn, then short
// series on the remaining eighth of a turn (within 1e-6 of the library's, no divide; the wind cone draws one
// per particle and the library's pair costs more than the rest of the draw).
inline void vfx_unit_turn(float u, float* cos_out, float* sin_out) {
  const float quarters = u * 4.0f;
  const int32_t k = static_cast<int32_t>(quarters + 0.5f);
  const float r = (quarters - static_cast<float>(k)) * 1.57079632679f;
  const float r2 = r * r;
  constexpr float S3 = -1.0f / 6.0f, S5 = 1.0f / 120.0f, S7 = -1.0f / 5040.0f;
  constexpr float C2 = -0.5f, C4 = 1.0f / 24.0f, C6 = -1.0f / 720.0f, C8 = 1.0f / 40320.0f;
  const float s = r + r * r2 * (S3 + r2 * (S5 + r2 * S7));
  const float c = 1.0f + r2 * (C2 + r2 * (C4 + r2 * (C6 + r2 * C8)));
  const bool odd = (k & 1) != 0, flip = (k & 2) != 0;
  const float x = odd ? -s : c, y = odd ? c : s;
  *cos_out = flip ? -x : x;
  *sin_out = flip ? -y : y;
}

// Inline for the wind filter, which draws one per particle about a frame built once.
inline vector3 vfx_random_in_cone(const matrix33& frame, float min_cos, float max_cos) {
  mt19937_inline& generator = vfx_random_generator();
  const float c = min_cos + generator.unit_float() * (max_cos - min_cos);
  float roll_cos = 1.0f, roll_sin = 0.0f;
  vfx_unit_turn(generator.unit_float(), &roll_cos, &roll_sin);
  const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
  return vector3_rotated({s * roll_cos, s * roll_sin, c}, frame);
}

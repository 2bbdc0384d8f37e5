#pragma once
// A particle system as the renderer's particle passes and vertex builders read it: its live
// particles (or its pre-built 64-byte records), its clock, its frame and its template, and the three
// particle counts the render world hands the particle system manager. The effects' render
// preparation fills these records from its emitter instances every frame.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

// The three particle counts (particles, systems, emitters) the render world writes into the
// particle system manager and into the particle renderer's pools.
struct particle_system_limits {
  int32_t particles = 3584;
  int32_t systems = 900;
  int32_t emitters = 1024;
};
constexpr particle_system_limits PARTICLE_SYSTEM_LIMITS{};

struct particle_tail_point {
  float value = 0.0f;  // tv0
  vector3 position;
  float red = 1.0f, green = 1.0f, blue = 1.0f;
  float alpha = 1.0f;
  float values[2] = {0.0f, 0.0f};  // tv1, tv2
};

struct particle_live {
  vector3 position;
  float pv0 = 0.0f;
  vector3 vector;
  float birth = 0.0f;
  float age_offset = 0.0f;
  float lifetime = 1.0f;
  uint8_t break_flag = 0;  // bit 0: the strip breaks after this particle
  float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
  float size = 1.0f;
  float pv1 = 0.0f, pv2 = 0.0f, pv3 = 0.0f;
  vector3 second_point;
  int32_t tail_count = 0;
  const particle_tail_point* tails = nullptr;
};

// Template flags.
constexpr uint32_t PARTICLE_TEMPLATE_LOCAL_SPACE = 0x2;    // bit 1
constexpr uint32_t PARTICLE_TEMPLATE_REVERSE_ORDER = 0x4;  // bit 2

// Render types with vertex builders (1, 3, 4 and 5 write nothing).
constexpr int32_t PARTICLE_TYPE_BILLBOARD = 0, PARTICLE_TYPE_STRIP = 2, PARTICLE_TYPE_TWO_POINT = 6,
                  PARTICLE_TYPE_TRAIL = 7, PARTICLE_TYPE_DIRECTIONAL = 8, PARTICLE_TYPE_COUNT = 9;

struct particle_template {
  uint32_t flags = 0;
  int32_t trail = 0;  // tail count n (types 0 and 8), trail length in percent (type 7)
  bool add_age_offset = false;
  int32_t render_type = PARTICLE_TYPE_BILLBOARD;
  // The output when the render flags choose no blend of their own: 0 adds the particles to the
  // scene, 1 composites them over it (what effect emitters use).
  int32_t blend = 0;
};

// System flags the renderer reads.
constexpr uint32_t PARTICLE_SYSTEM_NO_RENDER_RECORD = 0x8;  // the particles instance gives its record back

// Render flags (the word after the emitter's material block): bits 1 and 2 choose the blend,
// bits 3, 5 and 6 the draw list, bit 7 switches the depth test off, bit 8 asks for soft particles.
constexpr uint32_t PARTICLE_RENDER_BLEND_A = 0x2, PARTICLE_RENDER_BLEND_B = 0x4, PARTICLE_RENDER_LIST_A = 0x8,
                   PARTICLE_RENDER_LIST_B = 0x20, PARTICLE_RENDER_LIST_C = 0x40, PARTICLE_RENDER_NO_DEPTH = 0x80,
                   PARTICLE_RENDER_SOFT = 0x100;

// The parametric parameter block: 17 registers of four floats (vertex registers 20 to 36).
constexpr int32_t PARTICLE_PARAMETER_REGISTERS = 17;
using particle_parameter_block = float[PARTICLE_PARAMETER_REGISTERS][4];

// The material an emitter draws with: its shader (-1: the render type's own), its first texture
// and its constant entries.
constexpr int32_t PARTICLE_MATERIAL_CONSTANTS = 8;
constexpr uint16_t PARTICLE_NO_REGISTER = 0xffff;
struct particle_material_constant {
  uint16_t reg = PARTICLE_NO_REGISTER;
  bool pixel = false;
  float value[4] = {};
};
struct particle_material {
  int32_t shader = -1;
  int32_t bitmap = -1;
  uint16_t sampler_slot = 0xffff;
  int32_t frames[2] = {1, 1};  // an animated bitmap's frames across and down
  particle_material_constant constants[PARTICLE_MATERIAL_CONSTANTS];
  int32_t constant_count = 0;
};

struct particle_system_record {
  uint32_t flags = 0;
  uint8_t live = 1;  // 0: draw the pre-built records
  const particle_live* particles = nullptr;
  int32_t particle_count = 0;
  const uint32_t (*prebuilt)[16] = nullptr;  // 64-byte records, words P0..P15
  int32_t prebuilt_count = 0;
  float time = 0.0f;
  float age_rate = 1.0f;
  matrix33 rotation;
  vector3 translation;
  const particle_template* templ = nullptr;

  // What the renderer's draw of the instance reads besides the particles.
  uint32_t render_flags = 0;
  const particle_parameter_block* parameters = nullptr;  // parametric emitters; null: nothing drawn
  bool has_local = false;                                // an orientor's frame (`local`)
  matrix43 local;
  int32_t tail_vertex_count = 0;
  float fade = 1.0f;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // the group's tint
  float render_params[2] = {};
  float colours[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  float blend = 0.0f;
  float last = 0.8f;
  const float* shader_matrix = nullptr;  // nine floats, or null for the identity
  particle_material material;
  bool visible = true;
};

// A renderable filter of an effect as the particle renderer lists it: the pass value its render
// group hands it when the group is drawn.
struct particle_filter_entry {
  int32_t pass_value = 0;
};

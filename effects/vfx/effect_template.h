#pragma once
// Particle effect templates: one ".cefct_pc" file (with its ".gefct_pc" partner) parsed into
// native records. Every offset, count, size and string of the file is checked against the block
// before use and the block is never written; curve keys and strings point into the block, which
// must stay loaded while the template lives. What loading makes (emitter and filter objects,
// resolved shaders, bitmaps and sampler slots, packfile handles, the letter change of strings
// ending in "n") lives in the template. Templates come from a pool of 350; the loaded-template
// table holds 400 and a template that finds it full works with index -1.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bitmap.h"
#include "base/matrix.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/vfx_curves.h"
#include "render/assets/material_library.h"

class vfx_particle_system_emitter;
class vfx_particle_system_filter;
struct rl_mesh;

constexpr uint32_t VFX_TEMPLATE_MAGIC = 0x57423137;  // "71BW"
constexpr uint32_t VFX_TEMPLATE_TAG = 0xe17c8fa5;
constexpr int32_t VFX_TEMPLATE_VERSION_MIN = 21;
constexpr int32_t VFX_TEMPLATE_VERSION_CURRENT = 26;
constexpr int32_t VFX_TEMPLATE_POOL = 350;
constexpr int32_t VFX_TEMPLATES_MAX = 400;  // the loaded-template table
constexpr int32_t VFX_TEMPLATE_NAME_SIZE = 64;

// Stored sizes.
constexpr size_t VFX_HEADER_SIZE = 80;
constexpr size_t VFX_MATERIAL_SIZE = 44;
constexpr size_t VFX_TEXTURE_ENTRY_SIZE = 12;
constexpr size_t VFX_PARAM_ENTRY_SIZE = 32;
constexpr size_t VFX_MESH_RECORD_SIZE = 120;
constexpr size_t VFX_EMITTER_RECORD_SIZE = 724;
constexpr size_t VFX_LIGHT_RECORD_SIZE = 60;
constexpr size_t VFX_FILTER_RECORD_SIZE = 64;
constexpr size_t VFX_CORONA_RECORD_SIZE = 264;
constexpr size_t VFX_EXPRESSION_RECORD_SIZE = 20;
constexpr size_t VFX_EXPRESSION_INPUT_SIZE = 12;
// The shared material data: a 16-byte head (the bytes of the material records, the bytes of the
// texture names), the records (each at a 16-byte boundary, the mesh records' materials in order),
// then the names.
constexpr size_t VFX_SHARED_MATERIALS_HEAD = 16;
constexpr int32_t VFX_CORONA_CURVES = 25;  // the curve at 56 / 60, the position (64 / 72), then the pairs from 76

// missing: the particle system manager's sort of templates into its budgets; every template takes
// this budget category (0 to 3), which the effect tables' material effects read.
constexpr int VFX_TEMPLATE_DEFAULT_CATEGORY = 1;

struct vfx_texture_entry {
  uint32_t sampler_checksum = 0;
  int32_t string_index = -1;
  bitmap_handle bitmap = -1;       // resolved from the string; -1 until then
  uint16_t sampler_slot = 0xffff;  // low five bits of the shader's matching sampler
};

struct vfx_param_entry {
  uint32_t name_checksum = 0;
  uint16_t handle = 0xffff;  // the shader's constant register
  float value[4] = {};
  const uint8_t* data = nullptr;  // further value data in the block
};

struct vfx_material {
  uint32_t shader_checksum = 0;
  int32_t shader = -1;  // index in the shader library
  std::vector<vfx_texture_entry> textures;
  std::vector<vfx_param_entry> params;
  std::vector<int16_t> vertex_params;  // parameter entries set as vertex-shader constants
  std::vector<int16_t> pixel_params;   // and as pixel-shader constants
  const uint8_t* extra[2] = {};        // further data (offsets 28 and 40)
};

struct vfx_mesh_record {
  int32_t flags = 1;
  vfx_curve position;                  // sampled, three floats
  vfx_curve orientation;               // sampled, quaternion
  vfx_curve scale;                     // sampled, three floats
  vfx_curve opacity;                   // sampled, one float
  const uint8_t* mesh_data = nullptr;  // the embedded mesh, to the end of the block
  size_t mesh_data_size = 0;
  rl_mesh* mesh = nullptr;                 // read from the embedded data; null when it does not read
  std::vector<uint32_t> material_handles;  // as stored, then the library's handles of the materials
  int32_t material_count = 0;
  asset_material_set materials;  // the created materials and their material map
  const char* packfile_name = nullptr;
  int32_t packfile = -1;  // slot handle of the physics packfile, -1 for none
  int32_t debris_row = -1;
  float debris_scale = 1.0f;
  vector3 offset;
  float params[9] = {};
};

// The renderable values an emitter record gives its renderable, version defaults applied.
struct vfx_render_values {
  uint32_t flags = 0;
  float params[2] = {};  // offsets 440, 444
  float cull_distance = 0.0f;
  float further = 1.0f;                                                        // offset 452 (1.0 before version 22)
  float colours[2][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};  // 456, 468
  float blend = 0.0f;                                                          // offset 480
  float last = 0.8f;                                                           // offset 484 (0.8 before version 24)
};

struct vfx_emitter_record {
  const char* name = nullptr;
  vfx_material material;
  uint32_t class_id = 0;
  vfx_render_values render;
  std::vector<int32_t> children;  // emitter indices as stored
  vfx_curve curves[28];
  const uint8_t* shape_data = nullptr;
  size_t shape_room = 0;                          // bytes from the shape data to the end of the block
  vfx_particle_system_emitter* object = nullptr;  // null when the class is not registered
};

struct vfx_light_record {
  const char* name = nullptr;
  int16_t type = 1;                                  // 1 point light, else spot light
  vfx_curve colour, intensity, position, direction;  // sampled
  float cone[2] = {};
  float parameter = 0.0f;
  float radius = 0.0f;
};

struct vfx_filter_record {
  const char* name = nullptr;
  bool enabled = false;
  uint32_t class_id = 0;
  int32_t mesh_index = -1;
  std::vector<int32_t> emitters;
  std::vector<int32_t> meshes;
  vfx_curve position, orientation;  // sampled
  size_t properties = 0;            // offset of the class properties in the block
  vfx_particle_system_filter* object = nullptr;
};

struct vfx_corona_record {
  const char* name = nullptr;
  vfx_material material;
  int32_t value = 0;
  vfx_curve curves[VFX_CORONA_CURVES];  // slot 0 the curve at 56 / 60, then the pairs from 64 on
  uint8_t options[3] = {};
};

struct vfx_effect_template {
  uint32_t debug_tag = 0;
  int32_t mesh_count = 0;  // meshes built from the mesh records (each record's `mesh`)
  const uint8_t* file = nullptr;
  size_t file_size = 0;
  const uint8_t* partner = nullptr;
  size_t partner_size = 0;
  bool loaded = false;
  int32_t table_index = -1;
  char name[VFX_TEMPLATE_NAME_SIZE] = {};
  int32_t version = 0;
  float duration = 0.0f;
  int category = VFX_TEMPLATE_DEFAULT_CATEGORY;
  std::vector<const char*> strings;
  std::vector<char> string_text;    // the strings' letters as the template reads them
  std::vector<bool> string_n_to_a;  // per string: its stored last letter n reads as a
  std::vector<vfx_mesh_record> meshes;
  std::vector<vfx_emitter_record> emitters;
  std::vector<vfx_light_record> lights;
  std::vector<vfx_filter_record> filters;
  std::vector<vfx_corona_record> coronas;
  std::vector<vfx_expression> expressions;
  std::vector<vfx_expression_input> inputs;
  int32_t skipped_classes = 0;  // emitter and filter records whose class is not registered
};

// What the particle engine asks of the game's physics objects.
struct vfx_template_hooks {
  // The slot handle of a physics packfile by name, -1 when none.
  // The particle physics objects' packfile loader; the default loads none.
  int32_t (*packfile_load)(const char* name);
  // The particle physics objects' packfile release; the default has none.
  void (*packfile_release)(int32_t handle);
};
vfx_template_hooks& vfx_template_hooks_get();
// Installs `hooks`; null entries take their defaults.
void vfx_template_hooks_install(const vfx_template_hooks& hooks);
void vfx_template_hooks_reset();

// A template parsed from a container's ".cefct_pc" block (the ".gefct_pc" block may be null): null
// with a reason naming the file and its first fault, leaving nothing allocated, or when the pool
// of 350 is empty.
vfx_effect_template* effect_template_load(const char* name, const void* cpu_data, size_t cpu_size, const void* gpu_data,
                                          size_t gpu_size);
// Releases the emitters, filters and packfiles and gives the template back to the pool (nothing
// for null).
void effect_template_release(vfx_effect_template* effect_template);
// The emitter object of record `index`, or null.
vfx_particle_system_emitter* effect_template_emitter(const vfx_effect_template* effect_template, int32_t index);
int effect_templates_used();
// Templates in the loaded-template table.
int effect_templates_listed();
void effect_templates_release_all();

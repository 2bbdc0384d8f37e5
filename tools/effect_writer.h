#pragma once
// Effect template files (".cefct_pc" and their ".gefct_pc" partner) from a description: the
// writer behind `zvktool effect create`, also used by the tests and the benches for fixtures.
// Fixed record fields are kept as the stored record bytes (set by field name); curves, arrays,
// names, materials and shape data are laid out after the records and their offsets patched in.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"

// A curve: its keys' floats in stored order (time first), `floats` per key.
struct effect_desc_curve {
  std::vector<float> values;
};

struct effect_desc_texture {
  std::string sampler;
  std::string bitmap;
};

struct effect_desc_param {
  std::string name;
  float value[4] = {};
};

struct effect_desc_material {
  std::string shader;
  std::vector<effect_desc_texture> textures;
  std::vector<effect_desc_param> params;
  std::vector<int16_t> vertex_params;
  std::vector<int16_t> pixel_params;
};

struct effect_desc_emitter {
  effect_desc_emitter();
  std::string name;
  uint8_t record[VFX_EMITTER_RECORD_SIZE] = {};  // the fixed fields (class id, flags, values)
  effect_desc_material material;
  effect_desc_curve curves[VFX_CURVE_SLOTS];
  std::vector<int32_t> children;
  std::vector<float> shape;   // none: the shape data offset is -1 and the class keeps its defaults
  std::vector<float> matrix;  // nine floats or none
};

struct effect_desc_filter {
  std::string name;
  uint32_t class_id = 0;
  int32_t enabled = 1;
  int32_t mesh = -1;
  std::vector<int32_t> emitters;
  std::vector<int32_t> meshes;
  effect_desc_curve position, orientation;
  std::vector<effect_desc_curve> properties;  // the class's property curves in order
};

struct effect_desc_light {
  std::string name;
  int16_t type = 1;
  effect_desc_curve colour, intensity, position, direction;
  float cone[2] = {};
  float parameter = 0.0f;
  float radius = 1.0f;
};

struct effect_desc_corona {
  std::string name;
  effect_desc_material material;
  int32_t value = 0;
  effect_desc_curve curves[VFX_CORONA_CURVES];
  uint8_t options[3] = {};
};

struct effect_desc_mesh {
  std::string name;
  int32_t flags = 1;
  effect_desc_curve position, orientation, scale, opacity;
  std::vector<uint8_t> data;  // the embedded mesh record (single-block form)
  // The mesh's materials, written into the shared material data; none: the stored handle list.
  std::vector<effect_desc_material> materials;
  std::vector<uint32_t> material_handles;
  std::string packfile;
  int32_t debris_row = -1;
  float debris_scale = 1.0f;
  float offset[3] = {};
  float params[9] = {};
};

struct effect_desc_input {
  std::string variable;  // set: a game variable (kind 1)
  float value[4] = {};   // else a constant
  int32_t floats = 1;    // stored floats of a constant (1 or 4)
};

struct effect_desc_expression {
  std::string name;
  uint32_t checksum = 0;  // used when the name is empty (tests write unknown ones)
  int32_t emitter = 0;
  std::vector<effect_desc_input> inputs;
};

struct effect_desc {
  int32_t version = VFX_TEMPLATE_VERSION_CURRENT;
  float duration = 2.0f;
  std::vector<effect_desc_emitter> emitters;
  std::vector<effect_desc_filter> filters;
  std::vector<effect_desc_light> lights;
  std::vector<effect_desc_corona> coronas;
  std::vector<effect_desc_mesh> meshes;
  std::vector<effect_desc_expression> expressions;
};

// One fixed emitter field the description sets by name: its offset, kind and count.
enum class effect_field_kind { u8, s32, u32, f32 };
struct effect_field {
  const char* name;
  uint32_t offset;
  effect_field_kind kind;
  int32_t count;
};
const effect_field* effect_emitter_field(const char* name);
const std::vector<effect_field>& effect_emitter_fields();
// Whether a number fits a field of that kind (an integer field's range, a finite float).
bool effect_field_fits(effect_field_kind kind, double value);
// Sets a field's values; false for an unknown name, a wrong count or a value that does not fit.
bool effect_emitter_set(effect_desc_emitter* emitter, const char* name, const std::vector<double>& values);
// A class id by name ("point", "sphere", "gravity", ...), or the number itself; false when neither.
bool effect_class_id(const char* text, uint32_t* out);
const char* effect_class_name(uint32_t class_id);

// The single-block mesh record of a lit box (one sub-mesh of material 0) for `data` of a mesh.
std::vector<uint8_t> effect_mesh_box(const vector3& min, const vector3& max);

// The ".cefct_pc" bytes.
std::vector<uint8_t> effect_file_write(const effect_desc& desc);
// The ".gefct_pc" partner: "ZVKG", version 1, the number of meshes and the embedded data's size.
std::vector<uint8_t> effect_partner_write(const effect_desc& desc);

// Reads an XML description (docs/formats.md); false with the reason (naming the line) in `error`.
bool effect_desc_read_text(const char* text, const std::string& folder, effect_desc* out, std::string* error);
bool effect_desc_read(const char* path, effect_desc* out, std::string* error);

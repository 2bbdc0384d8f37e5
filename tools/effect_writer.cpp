/*
 * Turns an effect description into the bytes of a template file and of its small partner file. The
 * writer first collects the strings, then reserves the header and all record tables, writes the
 * string table, and finally fills the records one kind at a time. Variable-sized data is appended
 * to the end of the same buffer as it is met, and its offset is patched into the record that owns
 * it. Offsets count from the start of the file, except those of filter property keys, which count
 * from their own block. Emitter records arrive mostly prebuilt, because the field table lets
 * callers set their fixed values by name directly in stored form.
 */
#include "tools/effect_writer.h"

#include <cmath>
#include <cstring>
#include <map>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_classes.h"
#include "tools/mesh_writer.h"

namespace {

constexpr uint32_t PARTNER_MAGIC = 0x474b565a;  // "ZVKG"

// Offsets count from the start of the emitter record. Some entries share bytes: `colours` and
// `colour_start` both begin at 136, and `colour_end` begins at 136 + 32 = 168, so where they
// overlap the last one set wins. The emitter constructor searches this table, so emitter
// descriptions must not be built by another file's static initialisers, which may run before the
// table exists.
const std::vector<effect_field> FIELDS = {
    {"render_flags", 48, effect_field_kind::u32, 1},
    {"class_id", 56, effect_field_kind::u32, 1},
    {"simulated", 60, effect_field_kind::u8, 1},
    {"render_flag", 61, effect_field_kind::u8, 1},
    {"render_options", 62, effect_field_kind::u8, 4},
    {"sub_steps", 68, effect_field_kind::f32, 1},
    {"option_byte", 72, effect_field_kind::u8, 1},
    {"child", 73, effect_field_kind::u8, 1},
    {"inherit_direction", 74, effect_field_kind::u8, 1},
    {"local_space", 75, effect_field_kind::u8, 1},
    {"acceleration_enabled", 76, effect_field_kind::u8, 1},
    {"acceleration_birth", 80, effect_field_kind::f32, 3},
    {"acceleration_death", 92, effect_field_kind::f32, 3},
    {"acceleration_variance_enabled", 104, effect_field_kind::u8, 1},
    {"acceleration_variance_birth", 108, effect_field_kind::f32, 3},
    {"acceleration_variance_death", 120, effect_field_kind::f32, 3},
    {"colour_middle_keys", 132, effect_field_kind::u8, 1},
    {"one_random_rgb", 133, effect_field_kind::u8, 1},
    {"extra_a_animated", 134, effect_field_kind::u8, 1},
    {"colours", 136, effect_field_kind::f32, VFX_COLOUR_BLOCK_FLOATS},
    {"colour_start", 136, effect_field_kind::f32, 4},
    {"colour_end", 136 + 8 * 4, effect_field_kind::f32, 4},
    {"extra_b_animated", 312, effect_field_kind::u8, 1},
    {"extra_b", 316, effect_field_kind::f32, 8},
    {"rotation", 360, effect_field_kind::u8, 1},
    {"weight_birth", 364, effect_field_kind::f32, 1},
    {"weight_death", 368, effect_field_kind::f32, 1},
    {"drag", 372, effect_field_kind::f32, 1},
    {"drag_variance", 376, effect_field_kind::f32, 1},
    {"tail_length", 388, effect_field_kind::s32, 1},
    {"render_type", 392, effect_field_kind::s32, 1},
    {"spread", 400, effect_field_kind::f32, 2},
    {"max_particles", 408, effect_field_kind::s32, 1},
    {"size_middle_keys", 412, effect_field_kind::u8, 1},
    {"height_middle_keys", 413, effect_field_kind::u8, 1},
    {"separate_height", 414, effect_field_kind::u8, 1},
    {"lifetime_variance_enabled", 415, effect_field_kind::u8, 1},
    {"lifetime", 416, effect_field_kind::f32, 1},
    {"lifetime_variance", 420, effect_field_kind::f32, 1},
    {"speed_variance", 424, effect_field_kind::f32, 1},
    {"angular_variance", 428, effect_field_kind::f32, 2},
    {"random_rotation", 436, effect_field_kind::u8, 1},
    {"render_params", 440, effect_field_kind::f32, 2},
    {"cull_distance", 448, effect_field_kind::f32, 1},
    {"render_param", 452, effect_field_kind::f32, 1},
    {"render_colour_a", 456, effect_field_kind::f32, 3},
    {"render_colour_b", 468, effect_field_kind::f32, 3},
    {"blend", 480, effect_field_kind::f32, 1},
    {"last_param", 484, effect_field_kind::f32, 1},
    {"mesh_index", 712, effect_field_kind::s32, 1},
};

// Searched in both directions: effect_class_id goes from name to id and effect_class_name from id
// to name. Names and ids must each stay unique, since the first match is taken.
const struct {
  const char* name;
  uint32_t id;
} CLASSES[] = {
    {"plane", VFX_EMITTER_PLANE_ID},  {"point", VFX_EMITTER_POINT_ID},       {"sphere", VFX_EMITTER_SPHERE_ID},
    {"box", VFX_EMITTER_BOX_ID},      {"cylinder", VFX_EMITTER_CYLINDER_ID}, {"gravity", VFX_FILTER_GRAVITY_ID},
    {"wind", VFX_FILTER_WIND_ID},     {"magnet", VFX_FILTER_MAGNET_ID},      {"turbulence", VFX_FILTER_TURBULENCE_ID},
    {"vortex", VFX_FILTER_VORTEX_ID}, {"orientor", VFX_FILTER_ORIENTOR_ID}};

// Stores the low byte first by shifting, so the result does not depend on the host's byte order
// and `at` needs no alignment. For example 0x474b565a becomes the bytes 5a 56 4b 47.
void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The bits are copied with memcpy because reading a float through an integer pointer is undefined
// behaviour.
void putf(uint8_t* at, float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  put32(at, bits);
}

// The file under construction: records first, then data appended (4-byte aligned).
class layout {
 public:
  std::vector<uint8_t> bytes;

  // Appends zeroed space at the next multiple of four and returns its offset. Callers keep offsets
  // and not pointers, because any later growth may move the buffer. Bytes a caller does not fill
  // in stay zero, which several records rely on. With 10 bytes present, reserve(8) pads to 12,
  // returns 12 and leaves 20.
  size_t reserve(size_t count) {
    align();
    const size_t at = bytes.size();
    bytes.resize(at + count);
    return at;
  }
  void align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  // These setters overwrite bytes that are already reserved and do not grow the buffer. The
  // address is taken inside the call, after the arguments are evaluated, so an argument may itself
  // append data, as in i32(at, floats(...)).
  void u32(size_t at, uint32_t v) { put32(&bytes[at], v); }
  void i32(size_t at, int32_t v) { put32(&bytes[at], static_cast<uint32_t>(v)); }
  void f32(size_t at, float v) { putf(&bytes[at], v); }
  void u16(size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  // Returns the offset of the appended values, or -1 when there are none. Records store that
  // result directly, so -1 is the mark for an absent array.
  int32_t floats(const std::vector<float>& values) {
    if (values.empty()) return -1;
    const size_t at = reserve(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) f32(at + i * 4, values[i]);
    return static_cast<int32_t>(at);
  }
  int32_t ints(const std::vector<int32_t>& values) {
    if (values.empty()) return -1;
    const size_t at = reserve(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) i32(at + i * 4, values[i]);
    return static_cast<int32_t>(at);
  }
  // A (count, offset) pair at `count_at` / `keys_at` for keys of `floats` floats each.
  void curve(size_t count_at, size_t keys_at, const effect_desc_curve& c, int32_t key_floats) {
    // Only whole keys are written: 7 floats at 2 per key give a count of 3 and 6 stored floats,
    // and the last float is dropped. `key_floats` must not be zero.
    const int32_t count = static_cast<int32_t>(c.values.size() / size_t(key_floats));
    i32(count_at, count);
    // A curve with too few floats for one key is stored as count 0 and offset -1.
    i32(keys_at, count ? floats(std::vector<float>(c.values.begin(), c.values.begin() + count * key_floats)) : -1);
  }
};

// The string table: every name and bitmap name once, in order of first use.
class string_table {
 public:
  // Returns the string's position in the table, adding it on first use. Adding must be finished
  // before write(), because a string added later gets a position but no entry in `offsets_`. Calls
  // after write() are fine for strings already known, and write_material depends on that.
  int32_t index(const std::string& s) {
    const auto found = indices_.find(s);
    if (found != indices_.end()) return found->second;
    const int32_t i = static_cast<int32_t>(texts_.size());
    texts_.push_back(s);
    indices_[s] = i;
    return i;
  }
  // Writes the text and the table; the offsets of each string.
  void write(layout* out) {
    // Call this once, after the header is reserved. Each text goes out with its terminating zero,
    // and then comes the array of their offsets. The header receives the count at 28 and the
    // array's offset at 32.
    for (const std::string& s : texts_) {
      const size_t at = out->reserve(s.size() + 1);
      memcpy(&out->bytes[at], s.c_str(), s.size() + 1);
      offsets_.push_back(static_cast<int32_t>(at));
    }
    out->i32(28, static_cast<int32_t>(texts_.size()));
    out->i32(32, out->ints(offsets_));
  }
  // Valid only after write() has filled `offsets_`. A string that was not collected gives -1.
  int32_t offset_of(const std::string& s) const {
    const auto found = indices_.find(s);
    return found == indices_.end() ? -1 : offsets_[size_t(found->second)];
  }

 private:
  std::vector<std::string> texts_;
  std::map<std::string, int32_t> indices_;
  // Parallel to `texts_`: entry i is the file offset of text i.
  std::vector<int32_t> offsets_;
};

// A mesh material as the renderer's material record: the shader and sampler names' checksums,
// the bitmaps by name, the parameters as named vectors.
material_record_desc mesh_material_record(const effect_desc_material& m) {
  material_record_desc r;
  r.shader_crc = name_crc(m.shader.c_str());
  for (const effect_desc_texture& t : m.textures) r.textures.push_back({t.bitmap, name_crc(t.sampler.c_str()), 0, 0});
  for (const effect_desc_param& p : m.params) {
    r.vector_names.push_back(name_crc(p.name.c_str()));
    r.vectors.push_back({p.value[0], p.value[1], p.value[2], p.value[3]});
  }
  return r;
}

// The shared material data (head, records, names) of every mesh's materials; empty for none.
std::vector<uint8_t> shared_materials(const effect_desc& desc) {
  memory_sink records;
  byte_writer out(records);
  // One name block is shared by the records of all meshes, so it is complete only after the last
  // record is written. Its size is therefore read after the loop.
  material_param_block names;
  bool any = false;
  for (const effect_desc_mesh& m : desc.meshes)
    for (const effect_desc_material& material : m.materials) {
      material_record_write(out, mesh_material_record(material), names);
      any = true;
    }
  if (!any) return {};
  // The padding comes before the sizes are read, so that the stored record size includes it and
  // the names can follow directly.
  out.align(16);
  std::vector<uint8_t> bytes(VFX_SHARED_MATERIALS_HEAD);
  put32(&bytes[0], static_cast<uint32_t>(records.bytes().size()));
  put32(&bytes[4], static_cast<uint32_t>(names.bytes().size()));
  bytes.insert(bytes.end(), records.bytes().begin(), records.bytes().end());
  bytes.insert(bytes.end(), names.bytes().begin(), names.bytes().end());
  return bytes;
}

// Must cover each bitmap that write_material looks up for the same material, because that lookup
// happens after the string table is written.
void gather_material_strings(const effect_desc_material& m, string_table* strings) {
  for (const effect_desc_texture& t : m.textures) strings->index(t.bitmap);
}

// Fills the material head at `at`, which must already be reserved, and appends the texture,
// parameter and index arrays it refers to. Emitters and coronas use it; mesh materials go through
// shared_materials instead.
void write_material(layout* out, size_t at, const effect_desc_material& m, string_table* strings) {
  out->u32(at, m.shader.empty() ? 0 : name_crc(m.shader.c_str()));
  out->u16(at + 6, static_cast<uint16_t>(m.textures.size()));
  out->u16(at + 12, static_cast<uint16_t>(m.params.size()));
  out->u16(at + 24, static_cast<uint16_t>(m.vertex_params.size()));
  out->u16(at + 36, static_cast<uint16_t>(m.pixel_params.size()));
  // All six offsets start as -1 and are patched below only for arrays that have entries, so this
  // must come first. Those at 28 and 40 keep -1.
  for (size_t field : {8, 16, 20, 28, 32, 40}) out->i32(at + field, -1);
  if (!m.textures.empty()) {
    const size_t t = out->reserve(m.textures.size() * VFX_TEXTURE_ENTRY_SIZE);
    out->i32(at + 8, static_cast<int32_t>(t));
    for (size_t i = 0; i < m.textures.size(); ++i) {
      const size_t e = t + i * VFX_TEXTURE_ENTRY_SIZE;
      out->u32(e, name_crc(m.textures[i].sampler.c_str()));
      // Stores the position in the string table and not a file offset, unlike the names in the
      // records.
      out->i32(e + 4, strings->index(m.textures[i].bitmap));
      out->u16(e + 8, 0xffff);
    }
  }
  if (!m.params.empty()) {
    const size_t p = out->reserve(m.params.size() * VFX_PARAM_ENTRY_SIZE);
    out->i32(at + 16, static_cast<int32_t>(p));
    for (size_t i = 0; i < m.params.size(); ++i) {
      const size_t e = p + i * VFX_PARAM_ENTRY_SIZE;
      out->u32(e, name_crc(m.params[i].name.c_str()));
      out->u16(e + 4, 0xffff);
      for (int k = 0; k < 4; ++k) out->f32(e + 6 + size_t(k) * 4, m.params[i].value[k]);
      out->i32(e + 24, -1);
    }
  }
  // Appends a list of 16-bit values and patches its offset. Three values take 6 bytes, and the
  // next reserve() pads to a multiple of four. An empty list leaves the -1 in place.
  const auto list = [&](const std::vector<int16_t>& values, size_t field) {
    if (values.empty()) return;
    const size_t l = out->reserve(values.size() * 2);
    out->i32(at + field, static_cast<int32_t>(l));
    for (size_t i = 0; i < values.size(); ++i) out->u16(l + i * 2, static_cast<uint16_t>(values[i]));
  };
  list(m.vertex_params, 20);
  list(m.pixel_params, 32);
}

// The slot's key size is given in bytes, while curve() counts floats.
int32_t slot_key_floats(int32_t slot) { return vfx_curve_slot_key_size(slot) / 4; }

// Floats per key for each corona curve slot, with the key's time included, so 2 means a time and
// one value.
constexpr int32_t CORONA_KEY_FLOATS[VFX_CORONA_CURVES] = {2, 4, 5, 2, 2, 2, 2, 2, 8, 8, 2, 2, 2,
                                                          2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

}  // namespace

// Fields not set here stay zero from the member's initialiser. The results are ignored, so
// renaming a field in the table or changing its count would silently leave that default at zero.
effect_desc_emitter::effect_desc_emitter() {
  effect_emitter_set(this, "class_id", {double(VFX_EMITTER_POINT_ID)});
  effect_emitter_set(this, "simulated", {1});
  effect_emitter_set(this, "sub_steps", {30});
  effect_emitter_set(this, "tail_length", {4});
  effect_emitter_set(this, "drag", {0.1});
  effect_emitter_set(this, "lifetime", {2});
  effect_emitter_set(this, "max_particles", {100});
  effect_emitter_set(this, "render_param", {1});
  effect_emitter_set(this, "last_param", {0.8});
  effect_emitter_set(this, "mesh_index", {-1});
  effect_emitter_set(this, "colour_start", {1, 1, 1, 1});
  effect_emitter_set(this, "colour_end", {1, 1, 1, 0});
}

const std::vector<effect_field>& effect_emitter_fields() { return FIELDS; }

// Exact, case-sensitive search. The returned pointer refers to the static table, so the caller
// must not free it; an unknown name gives null.
const effect_field* effect_emitter_field(const char* name) {
  for (const effect_field& f : FIELDS)
    if (strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// The range is tested on the double before any cast, because casting an out-of-range value is
// undefined behaviour. NaN fails in each kind. Fractions are accepted within the range and later
// cut off by the cast: for u8, 254.7 passes and is stored as 254, but 255.5 is rejected.
bool effect_field_fits(effect_field_kind kind, double value) {
  switch (kind) {
    case effect_field_kind::u8: return value >= 0.0 && value <= 255.0;
    case effect_field_kind::s32: return value >= -2147483648.0 && value <= 2147483647.0;
    case effect_field_kind::u32: return value >= 0.0 && value <= 4294967295.0;
    case effect_field_kind::f32: return std::isfinite(value) && std::fabs(value) <= 3.4028234663852886e38;
  }
  return false;
}

bool effect_emitter_set(effect_desc_emitter* emitter, const char* name, const std::vector<double>& values) {
  const effect_field* f = effect_emitter_field(name);
  if (!f || values.size() != size_t(f->count)) return false;
  // All values are checked before the first one is written, so a failed call leaves the record
  // unchanged.
  for (double v : values)
    if (!effect_field_fits(f->kind, v)) return false;
  for (int32_t i = 0; i < f->count; ++i) {
    // Writes in the stored byte order, since effect_file_write copies the record as raw bytes.
    // Value i of a u8 field lands i bytes after the field's offset, and of the other kinds i * 4
    // bytes after it.
    uint8_t* at = emitter->record + f->offset;
    switch (f->kind) {
      case effect_field_kind::u8: at[i] = static_cast<uint8_t>(values[size_t(i)]); break;
      case effect_field_kind::s32:
        put32(at + i * 4, static_cast<uint32_t>(static_cast<int32_t>(values[size_t(i)])));
        break;
      case effect_field_kind::u32: put32(at + i * 4, static_cast<uint32_t>(values[size_t(i)])); break;
      case effect_field_kind::f32: putf(at + i * 4, static_cast<float>(values[size_t(i)])); break;
    }
  }
  return true;
}

bool effect_class_id(const char* text, uint32_t* out) {
  for (const auto& c : CLASSES)
    if (strcmp(c.name, text) == 0) {
      *out = c.id;
      return true;
    }
  char* end = nullptr;
  // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0, so "16", "0x10" and
  // "020" all give 16. Empty text, trailing characters and values above 32 bits are refused, and
  // `out` is then left untouched.
  const unsigned long v = strtoul(text, &end, 0);
  if (!text[0] || !end || *end || v > 0xffffffffUL) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// The fallback text is for display only: effect_class_id does not accept "unknown" back.
const char* effect_class_name(uint32_t class_id) {
  for (const auto& c : CLASSES)
    if (c.id == class_id) return c.name;
  return "unknown";
}

std::vector<uint8_t> effect_file_write(const effect_desc& desc) {
  layout out;
  string_table strings;
  // Strings have to be collected before strings.write() below, since the records need final
  // offsets. Bitmaps of mesh materials are not collected here, because those materials go into the
  // shared material data and not through write_material.
  for (const effect_desc_emitter& e : desc.emitters) {
    strings.index(e.name);
    gather_material_strings(e.material, &strings);
  }
  for (const effect_desc_filter& f : desc.filters) strings.index(f.name);
  for (const effect_desc_light& l : desc.lights) strings.index(l.name);
  for (const effect_desc_corona& c : desc.coronas) {
    strings.index(c.name);
    gather_material_strings(c.material, &strings);
  }
  for (const effect_desc_mesh& m : desc.meshes)
    if (!m.packfile.empty()) strings.index(m.packfile);
  // The header must be the first reservation, as the fixed offsets below assume it starts at 0.
  out.reserve(VFX_HEADER_SIZE);
  out.u32(0, VFX_TEMPLATE_MAGIC);
  out.i32(4, desc.version);
  out.i32(16, -1);
  out.f32(20, desc.duration);
  // Stays -1 unless some mesh has materials; the end of this function then patches in the offset
  // of the shared material data.
  out.i32(36, -1);
  // Below version 23 the corona table is written as empty and the corona loop is skipped, whatever
  // the description holds.
  const bool coronas = desc.version >= 23;
  // Reserves one record array and stores its count at `count_at` and its offset four bytes later,
  // so the emitters use 48 and 52. An empty array stores offset -1, and the 0 returned is not used
  // because the loop over its records does not run.
  const auto table = [&](size_t count_at, size_t count, size_t record_size) {
    out.i32(count_at, static_cast<int32_t>(count));
    const size_t at = count ? out.reserve(count * record_size) : 0;
    out.i32(count_at + 4, count ? static_cast<int32_t>(at) : -1);
    return at;
  };
  const size_t expressions = table(8, desc.expressions.size(), VFX_EXPRESSION_RECORD_SIZE);
  const size_t meshes = table(40, desc.meshes.size(), VFX_MESH_RECORD_SIZE);
  const size_t emitters = table(48, desc.emitters.size(), VFX_EMITTER_RECORD_SIZE);
  const size_t lights = table(56, desc.lights.size(), VFX_LIGHT_RECORD_SIZE);
  const size_t filters = table(64, desc.filters.size(), VFX_FILTER_RECORD_SIZE);
  const size_t corona_at = table(72, coronas ? desc.coronas.size() : 0, VFX_CORONA_RECORD_SIZE);
  strings.write(&out);

  for (size_t i = 0; i < desc.emitters.size(); ++i) {
    const effect_desc_emitter& e = desc.emitters[i];
    const size_t at = emitters + i * VFX_EMITTER_RECORD_SIZE;
    // The copy must come first: the name, material, curve and array offsets written next lie
    // inside the same record and would be overwritten by it.
    memcpy(&out.bytes[at], e.record, VFX_EMITTER_RECORD_SIZE);
    out.i32(at, strings.offset_of(e.name));
    write_material(&out, at + 4, e.material, &strings);
    // Any number of floats other than nine counts as no matrix and stores 0, not the -1 used for
    // absent arrays.
    out.i32(at + 348, e.matrix.size() == 9 ? out.floats(e.matrix) : 0);
    out.curve(at + 352, at + 356, e.curves[VFX_CURVE_TEXTURE_ANIM_RATE], 2);
    // The texture animation rate already has its own pair at 352, so it is skipped here. `pair`
    // advances only for slots that are written, which closes the gap: slots after the skipped one
    // sit one pair lower than their slot number suggests.
    for (int32_t slot = 0, pair = 0; slot < VFX_CURVE_SLOTS; ++slot) {
      if (slot == VFX_CURVE_TEXTURE_ANIM_RATE) continue;
      const size_t p = at + 492 + size_t(pair++) * 8;
      out.curve(p, p + 4, e.curves[slot], slot_key_floats(slot));
    }
    out.i32(at + 380, static_cast<int32_t>(e.children.size()));
    out.i32(at + 384, out.ints(e.children));
    out.i32(at + 708, 0);
    out.i32(at + 720, out.floats(e.shape));
  }
  for (size_t i = 0; i < desc.filters.size(); ++i) {
    const effect_desc_filter& f = desc.filters[i];
    const size_t at = filters + i * VFX_FILTER_RECORD_SIZE;
    out.i32(at, strings.offset_of(f.name));
    out.i32(at + 8, f.enabled);
    out.u32(at + 12, f.class_id);
    out.i32(at + 16, f.mesh);
    out.i32(at + 20, static_cast<int32_t>(f.emitters.size()));
    out.i32(at + 24, out.ints(f.emitters));
    out.i32(at + 28, static_cast<int32_t>(f.meshes.size()));
    out.i32(at + 32, out.ints(f.meshes));
    out.curve(at + 36, at + 40, f.position, 4);
    out.curve(at + 44, at + 48, f.orientation, 5);
    // The property block: (count, offset) pairs whose offsets count from the block.
    const int32_t key_floats = f.class_id == VFX_FILTER_VORTEX_ID ? 4 : 2;
    // The pairs are reserved together before any keys, so they stay contiguous. The block's offset
    // is stored even when the filter has no properties.
    const size_t props = out.reserve(f.properties.size() * 8);
    out.i32(at + 60, static_cast<int32_t>(props));
    for (size_t k = 0; k < f.properties.size(); ++k) {
      const int32_t count = static_cast<int32_t>(f.properties[k].values.size() / size_t(key_floats));
      const int32_t keys = count ? out.floats(f.properties[k].values) : -1;
      out.i32(props + k * 8, count);
      // Made relative by subtracting the block's start. With two properties the block takes 16
      // bytes, so if it starts at 1000 the first keys land at 1016 and 16 is stored.
      out.i32(props + k * 8 + 4, count ? keys - static_cast<int32_t>(props) : -1);
    }
  }
  for (size_t i = 0; i < desc.lights.size(); ++i) {
    const effect_desc_light& l = desc.lights[i];
    const size_t at = lights + i * VFX_LIGHT_RECORD_SIZE;
    out.i32(at, strings.offset_of(l.name));
    out.u16(at + 6, static_cast<uint16_t>(l.type));
    // Key sizes include the time: 4 floats are a time and three values, 2 are a time and one
    // value.
    out.curve(at + 8, at + 12, l.colour, 4);
    out.curve(at + 16, at + 20, l.intensity, 2);
    out.curve(at + 24, at + 28, l.position, 4);
    out.curve(at + 32, at + 36, l.direction, 4);
    out.f32(at + 40, l.cone[0]);
    out.f32(at + 44, l.cone[1]);
    out.f32(at + 48, l.parameter);
    out.f32(at + 52, l.radius);
  }
  for (size_t i = 0; coronas && i < desc.coronas.size(); ++i) {
    const effect_desc_corona& c = desc.coronas[i];
    const size_t at = corona_at + i * VFX_CORONA_RECORD_SIZE;
    out.i32(at, strings.offset_of(c.name));
    write_material(&out, at + 4, c.material, &strings);
    out.i32(at + 52, c.value);
    out.curve(at + 60, at + 56, c.curves[0], CORONA_KEY_FLOATS[0]);
    out.curve(at + 64, at + 72, c.curves[1], CORONA_KEY_FLOATS[1]);
    // From slot 2 on the pairs are regular: slot 2 is at 76, slot 3 at 84, and slot 24 at 252,
    // which ends right where the options begin at 260.
    for (int32_t slot = 2; slot < VFX_CORONA_CURVES; ++slot) {
      const size_t p = at + 76 + size_t(slot - 2) * 8;
      out.curve(p, p + 4, c.curves[slot], CORONA_KEY_FLOATS[slot]);
    }
    for (int k = 0; k < 3; ++k) out.bytes[at + 260 + size_t(k)] = c.options[k];
  }
  for (size_t i = 0; i < desc.meshes.size(); ++i) {
    const effect_desc_mesh& m = desc.meshes[i];
    const size_t at = meshes + i * VFX_MESH_RECORD_SIZE;
    out.i32(at, -1);
    out.i32(at + 4, m.flags);
    out.curve(at + 8, at + 12, m.position, 4);
    out.curve(at + 16, at + 20, m.orientation, 5);
    out.curve(at + 24, at + 28, m.scale, 4);
    out.curve(at + 32, at + 36, m.opacity, 2);
    int32_t data = -1;
    if (!m.data.empty()) {
      // Embedded mesh data starts at a multiple of 16 from the start of the file, so 100 bytes
      // grow to 112. The alignment inside reserve() then adds nothing.
      out.bytes.resize((out.bytes.size() + 15) & ~size_t(15));
      data = static_cast<int32_t>(out.reserve(m.data.size()));
      memcpy(&out.bytes[size_t(data)], m.data.data(), m.data.size());
    }
    out.i32(at + 40, data);
    std::vector<uint32_t> handles = m.material_handles;
    // Materials of the mesh's own replace the given handle list with one 0xffffffff per material;
    // the given handles are used only when there are none.
    if (!m.materials.empty()) handles.assign(m.materials.size(), 0xffffffffu);
    // The list has an 8-byte head, the offset of the handles and their count, with the handles
    // right behind it. At offset 400 it stores 408 and the count, and the handles start at 408. It
    // is written even when there are no handles.
    const size_t list = out.reserve(8 + handles.size() * 4);
    out.i32(at + 44, static_cast<int32_t>(list));
    out.i32(list, static_cast<int32_t>(list + 8));
    out.i32(list + 4, static_cast<int32_t>(handles.size()));
    for (size_t k = 0; k < handles.size(); ++k) out.u32(list + 8 + k * 4, handles[k]);
    out.i32(at + 52, static_cast<int32_t>(m.materials.size()));
    // Only reserves four zero bytes per material and stores where they are; nothing is written
    // into them here.
    out.i32(at + 56, m.materials.empty() ? -1 : static_cast<int32_t>(out.reserve(m.materials.size() * 4)));
    out.i32(at + 60, m.packfile.empty() ? -1 : strings.offset_of(m.packfile));
    out.i32(at + 64, m.debris_row);
    out.f32(at + 68, m.debris_scale);
    for (int k = 0; k < 3; ++k) out.f32(at + 72 + size_t(k) * 4, m.offset[k]);
    for (int k = 0; k < 9; ++k) out.f32(at + 84 + size_t(k) * 4, m.params[k]);
  }
  for (size_t i = 0; i < desc.expressions.size(); ++i) {
    const effect_desc_expression& e = desc.expressions[i];
    const size_t at = expressions + i * VFX_EXPRESSION_RECORD_SIZE;
    // A name takes precedence over the checksum, which is used only when the name is empty.
    out.u32(at, e.name.empty() ? e.checksum : name_crc(e.name.c_str(), 0));
    out.i32(at + 8, e.emitter);
    out.i32(at + 12, static_cast<int32_t>(e.inputs.size()));
    out.i32(at + 16, -1);
    if (e.inputs.empty()) continue;
    // The input records are reserved as one array first, so constants appended inside the loop
    // land behind it and do not split it.
    const size_t inputs = out.reserve(e.inputs.size() * VFX_EXPRESSION_INPUT_SIZE);
    out.i32(at + 16, static_cast<int32_t>(inputs));
    for (size_t k = 0; k < e.inputs.size(); ++k) {
      const effect_desc_input& in = e.inputs[k];
      const size_t p = inputs + k * VFX_EXPRESSION_INPUT_SIZE;
      if (!in.variable.empty()) {
        out.bytes[p] = VFX_INPUT_GAME_VARIABLE;
        out.u32(p + 4, name_crc(in.variable.c_str()));
        out.i32(p + 8, -1);
        continue;
      }
      // A constant leaves the kind byte at the zero it was reserved with. Only a float count of 4
      // stores four values; any other count, such as 3, stores just the first.
      out.i32(p + 8, out.floats(std::vector<float>(in.value, in.value + (in.floats == 4 ? 4 : 1))));
    }
  }
  // Appended last, at a multiple of 16, and patched into the header offset that was set to -1
  // above.
  const std::vector<uint8_t> materials = shared_materials(desc);
  if (!materials.empty()) {
    out.bytes.resize((out.bytes.size() + 15) & ~size_t(15));
    const size_t at = out.reserve(materials.size());
    memcpy(&out.bytes[at], materials.data(), materials.size());
    out.i32(36, static_cast<int32_t>(at));
  }
  out.align();
  return out.bytes;
}

// A failed write gives an empty vector, which effect_file_write treats as a mesh without embedded
// data and stores as offset -1.
std::vector<uint8_t> effect_mesh_box(const vector3& min, const vector3& max) {
  mesh_record_desc desc;
  mesh_lit_box(min, max, 0, &desc);
  memory_sink sink;
  byte_writer out(sink);
  if (!mesh_record_write_single(out, desc)) return {};
  return sink.bytes();
}

std::vector<uint8_t> effect_partner_write(const effect_desc& desc) {
  layout out;
  out.reserve(16);
  // Sums the plain data sizes without the padding effect_file_write puts between them: meshes of
  // 100 and 50 bytes give 150. Meshes without data add nothing here but are still counted at
  // offset 8.
  size_t data = 0;
  for (const effect_desc_mesh& m : desc.meshes) data += m.data.size();
  out.u32(0, PARTNER_MAGIC);
  out.u32(4, 1);
  out.u32(8, static_cast<uint32_t>(desc.meshes.size()));
  out.u32(12, static_cast<uint32_t>(data));
  return out.bytes;
}

/*
 * Turns an effect file held in memory into a pooled template, and later gives back what the
 * template holds. The load picks a free slot and runs a parser over the bytes: header and strings
 * first, then the record tables, then the expressions, and last the emitter and filter objects
 * built from those records. The first fault stops the parse, after which the half-built template
 * is cleared and its slot stays free. Curve keys, shape data and some names are pointers into the
 * caller's bytes, not copies, so those bytes must outlive the template. The slots, the list of
 * loaded templates and the packfile hooks are shared state without a lock here.
 */
#include "effects/vfx/effect_template.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/byte_stream.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/quaternion.h"
#include "base/text.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/vfx_class_registry.h"
#include "render/core/rl_shader_library.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/scene/particles_instance.h"

namespace {

// With no hook installed a packfile name loads nothing. The -1 fails the `packfile >= 0` test in
// clear_template, so no release follows it.
int32_t default_packfile_load(const char*) { return -1; }
void default_packfile_release(int32_t) {}

constexpr vfx_template_hooks DEFAULT_TEMPLATE_HOOKS = {default_packfile_load, default_packfile_release};
vfx_template_hooks g_template_hooks = DEFAULT_TEMPLATE_HOOKS;

// A keyed key of value 0: the version-26 default of the corona's keyed curve at 140.
constexpr uint8_t CORONA_ZERO_KEY[VFX_KEYED_KEY_SIZE] = {};
// Drag of at most this size, with either sign, counts as none in finish_emitter, which then sets
// the sub-step rate to 0: a drag of 0.00005 does that, 0.001 does not.
constexpr float DRAG_TOLERANCE = 0.0001f;

// Key sizes of the corona curves, by slot (see vfx_corona_record).
constexpr int32_t CORONA_KEY_SIZES[VFX_CORONA_CURVES] = {
    VFX_KEYED_KEY_SIZE, VFX_SAMPLED3_KEY_SIZE, VFX_QUAT_KEY_SIZE,  VFX_KEYED_KEY_SIZE,  VFX_KEYED_KEY_SIZE,
    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,    VFX_KEYED_KEY_SIZE, VFX_COLOUR_KEY_SIZE, VFX_COLOUR_KEY_SIZE,
    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,  VFX_KEYED_KEY_SIZE,
    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,  VFX_KEYED_KEY_SIZE,
    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,    VFX_KEYED_KEY_SIZE, VFX_KEYED_KEY_SIZE,  VFX_KEYED_KEY_SIZE};
// The slot follows from the record's layout: slots from 2 on start at 76 with 8 bytes per pair,
// and 76 + (10 - 2) * 8 = 140.
constexpr int32_t CORONA_VERSION_26_SLOT = 10;  // the keyed curve at 140

// The objects stay at fixed addresses, so a template's slot is found by subtracting pointers. The
// first `listed` entries of `table` have no gaps; a template loaded while the table is full is in
// use but not listed.
struct template_pool {
  vfx_effect_template objects[VFX_TEMPLATE_POOL];
  bool used[VFX_TEMPLATE_POOL] = {};
  vfx_effect_template* table[VFX_TEMPLATES_MAX] = {};
  int32_t listed = 0;
};

// Built on the first call, so it does not depend on the order in which static objects elsewhere
// are constructed.
template_pool& template_slots() {
  static template_pool p;
  return p;
}

// Reads one file into a template; the first fault is kept and everything after it is skipped.
class template_parser {
 public:
  // Expects a freshly reset template: values that the file's version does not store are mostly
  // left at the record's defaults instead of being written.
  template_parser(const uint8_t* data, size_t size, vfx_effect_template* t) : d_(data), size_(size), t_(t) {}

  bool run();
  // Empty until something fails. The text lives inside the parser, so it must be used before the
  // parser goes out of scope.
  const char* fault() const { return fault_; }

 private:
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Subtracts on the right side instead of adding on the left, so a large offset cannot overflow
  // the sum. In a file of 100 bytes, 4 bytes at 96 fit (96 <= 96) and 5 do not (96 > 95). Zero
  // bytes at the very end fit too.
  bool fits(int64_t at, int64_t bytes) const { return at >= 0 && bytes >= 0 && at <= int64_t(size_) - bytes; }
  // This reader and the ones below check no bounds. Their callers must first have the range
  // covered by the header size check, records() or span().
  uint8_t u8(size_t at) const { return d_[at]; }
  uint16_t u16(size_t at) const { return load_le16(d_ + at); }
  int16_t i16(size_t at) const { return static_cast<int16_t>(load_le16(d_ + at)); }
  uint32_t u32(size_t at) const { return load_le32(d_ + at); }
  int32_t i32(size_t at) const { return static_cast<int32_t>(load_le32(d_ + at)); }
  // Copies the bits instead of casting the pointer, which avoids trouble with alignment and
  // aliasing.
  float f32(size_t at) const {
    const uint32_t bits = u32(at);
    float v;
    memcpy(&v, &bits, sizeof v);
    return v;
  }
  vector3 vec3(size_t at) const { return {f32(at), f32(at + 4), f32(at + 8)}; }

  // The span of `bytes` at a stored offset: null for -1 (only when nothing is needed there).
  bool span(int32_t offset, int64_t bytes, const uint8_t** out, const char* what);
  // An array of `count` records of `record_size` bytes at the offset held at `at`.
  bool records(int32_t count, size_t at, size_t record_size, size_t* first, const char* what);
  bool curve(size_t count_at, size_t keys_at, int32_t key_size, vfx_curve* out, const char* what);
  bool text(int32_t offset, const char** out, const char* what);
  bool indices(size_t count_at, size_t offset_at, std::vector<int32_t>* out, const char* what);

  bool header();
  bool shared_materials();
  bool strings();
  bool mesh_build(vfx_mesh_record& r, int32_t index);
  bool mesh_materials(vfx_mesh_record& r, const char* what);
  bool material(size_t at, vfx_material* m, const char* what);
  void resolve_material(vfx_material* m);
  bool mesh(size_t at, int32_t index);
  bool emitter(size_t at, int32_t index);
  bool light(size_t at, int32_t index);
  bool filter(size_t at, int32_t index);
  bool corona(size_t at, int32_t index);
  bool expressions();
  bool finish_emitter(vfx_emitter_record& r, int32_t index);
  bool finish_filter(vfx_filter_record& r, int32_t index);

  const uint8_t* d_;
  size_t size_;
  vfx_effect_template* t_;
  char fault_[192] = {};
  bool failed_ = false;
  int32_t counts_[6] = {};  // expressions, meshes, emitters, lights, filters, coronas
  // File offsets of the first record of each table, in the order of counts_; 0 for an empty table,
  // where no record is read.
  size_t firsts_[6] = {};
  std::vector<std::pair<int32_t, int32_t>> string_offsets_;  // (offset, string index), sorted
  // The shared material data: the records' running position and end, and the texture names.
  size_t material_pos_ = 0;
  // Also the place where the texture names begin, since they follow the records directly.
  size_t material_end_ = 0;
  const uint8_t* material_names_ = nullptr;
  size_t material_names_size_ = 0;
};

bool template_parser::fail(const char* format, ...) {
  // A later fault must not replace the first one. The result is false in both cases, so a caller
  // can write `return fail(...)`. Text beyond 191 characters is cut but stays terminated.
  if (failed_) return false;
  failed_ = true;
  va_list args;
  va_start(args, format);
  vsnprintf(fault_, sizeof fault_, format, args);
  va_end(args);
  return false;
}

bool template_parser::span(int32_t offset, int64_t bytes, const uint8_t** out, const char* what) {
  *out = nullptr;
  // With offset -1 the answer depends on the need: zero bytes succeed and leave `*out` null, more
  // than zero is a fault. Callers use this by passing -1 themselves when a count is 0, so that the
  // stored offset of an empty array is not looked at.
  if (offset == -1)
    return bytes <= 0 || fail("%s has no data (offset -1) but needs %lld bytes", what, (long long)bytes);
  if (offset < 0) return fail("%s has the offset %d", what, offset);
  // A call with 0 bytes checks the offset alone, for blocks whose length is not known at this
  // point. The pointer may then stand exactly at the end of the file, so whoever reads through it
  // needs its own limit.
  if (!fits(offset, bytes))
    return fail("%s (%lld bytes at %d) runs past the end of the file", what, (long long)bytes, offset);
  *out = d_ + offset;
  return true;
}

bool template_parser::records(int32_t count, size_t at, size_t record_size, size_t* first, const char* what) {
  *first = 0;
  if (count < 0) return fail("the number of %s is %d", what, count);
  const uint8_t* p = nullptr;
  // The product is taken in 64 bits, so a huge count from the file ends as a range fault and does
  // not wrap to a small size.
  if (!span(count ? i32(at) : -1, int64_t(count) * int64_t(record_size), &p, what)) return false;
  if (p) *first = static_cast<size_t>(p - d_);
  return true;
}

bool template_parser::curve(size_t count_at, size_t keys_at, int32_t key_size, vfx_curve* out, const char* what) {
  *out = {};
  const int32_t count = i32(count_at);
  if (count < 0) return fail("%s has %d keys", what, count);
  // The key offset of an empty curve is ignored, and the curve keeps a null key pointer.
  if (count == 0) return true;
  const uint8_t* keys = nullptr;
  if (!span(i32(keys_at), int64_t(count) * key_size, &keys, what)) return false;
  *out = {count, keys};
  return true;
}

bool template_parser::text(int32_t offset, const char** out, const char* what) {
  *out = nullptr;
  if (offset == -1) return true;
  if (offset < 0 || size_t(offset) >= size_) return fail("%s has the offset %d", what, offset);
  // The index -1 sorts before any real string index, so this lands on the lowest-numbered string
  // at the offset. Names that are in the string table must come from the template's own copy,
  // because strings() may have changed their last letter.
  const auto found = std::lower_bound(string_offsets_.begin(), string_offsets_.end(), std::make_pair(offset, -1));
  if (found != string_offsets_.end() && found->first == offset) {
    *out = t_->strings[size_t(found->second)];
    return true;
  }
  // An offset that is not the start of a listed string is taken as text in the file itself, once a
  // terminator is found before the end.
  if (!memchr(d_ + offset, 0, size_ - size_t(offset))) return fail("%s is not terminated", what);
  *out = reinterpret_cast<const char*>(d_ + offset);
  return true;
}

bool template_parser::indices(size_t count_at, size_t offset_at, std::vector<int32_t>* out, const char* what) {
  const int32_t count = i32(count_at);
  if (count < 0) return fail("%s has %d entries", what, count);
  const uint8_t* p = nullptr;
  // The entries are copied as they stand, without a range check. For child emitters that is done
  // later by effect_template_emitter, which answers null for an index out of range.
  if (!span(count ? i32(offset_at) : -1, int64_t(count) * 4, &p, what)) return false;
  out->resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) (*out)[size_t(i)] = static_cast<int32_t>(load_le32(p + size_t(i) * 4));
  return true;
}

bool template_parser::header() {
  // This must come first: the fields below reach up to the corona offset at 76, whose four bytes
  // end exactly at 80.
  if (size_ < VFX_HEADER_SIZE) return fail("the file holds %zu bytes, less than its 80-byte header", size_);
  if (u32(0) != VFX_TEMPLATE_MAGIC) return fail("the magic is 0x%08x, not 0x%08x", u32(0), VFX_TEMPLATE_MAGIC);
  t_->version = i32(4);
  if (t_->version < VFX_TEMPLATE_VERSION_MIN)
    return fail("version %d is older than %d", t_->version, VFX_TEMPLATE_VERSION_MIN);
  t_->duration = f32(20);
  const uint8_t* unused = nullptr;
  if (!span(i32(16), 0, &unused, "the header's unread block") || !shared_materials()) return false;
  // The order of the rows fixes the meaning of counts_ and firsts_, which the rest of the parser
  // uses by number. In each row the table's offset is stored in the four bytes after its count.
  static const struct {
    size_t count_at;
    size_t record_size;
    const char* what;
  } tables[6] = {{8, VFX_EXPRESSION_RECORD_SIZE, "expression records"}, {40, VFX_MESH_RECORD_SIZE, "mesh records"},
                 {48, VFX_EMITTER_RECORD_SIZE, "emitter records"},      {56, VFX_LIGHT_RECORD_SIZE, "light records"},
                 {64, VFX_FILTER_RECORD_SIZE, "filter records"},        {72, VFX_CORONA_RECORD_SIZE, "corona records"}};
  for (int i = 0; i < 6; ++i) {
    counts_[i] = i32(tables[i].count_at);
    // Before version 23 whatever stands in the corona fields is ignored, and the table counts as
    // empty.
    if (i == 5 && t_->version < 23) counts_[i] = 0;
    if (!records(counts_[i], tables[i].count_at + 4, tables[i].record_size, &firsts_[i], tables[i].what)) return false;
  }
  return true;
}

bool template_parser::shared_materials() {
  const int32_t at = i32(36);
  const uint8_t* head = nullptr;
  // material_names_ stays null here, which is how mesh_materials tells that the file has no shared
  // block.
  if (at == -1) return true;
  if (!span(at, VFX_SHARED_MATERIALS_HEAD, &head, "the shared material data")) return false;
  if (at % 16) return fail("the shared material data at %d is not on a 16-byte boundary", at);
  const uint32_t records = load_le32(head), names = load_le32(head + 4);
  const int64_t first = int64_t(at) + int64_t(VFX_SHARED_MATERIALS_HEAD);
  // Both sizes are unsigned 32-bit values, so they are added in 64 bits. Checking their sum covers
  // the records and the names that follow them.
  if (!fits(first, int64_t(records) + int64_t(names)))
    return fail("the shared material data (%u and %u bytes at %d) runs past the end of the file", records, names, at);
  material_pos_ = size_t(first);
  material_end_ = material_pos_ + records;
  material_names_ = d_ + material_end_;
  material_names_size_ = names;
  return true;
}

// Copies the strings into one buffer owned by the template. The first pass measures and checks
// them, the buffer is sized once, and the second pass fills it, so the stored pointers are not
// moved by a later growth.
bool template_parser::strings() {
  const int32_t count = i32(28);
  if (count < 0) return fail("the number of strings is %d", count);
  const uint8_t* table = nullptr;
  if (!span(count ? i32(32) : -1, int64_t(count) * 4, &table, "the string table")) return false;
  size_t total = 0;
  std::vector<size_t> lengths(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t offset = static_cast<int32_t>(load_le32(table + size_t(i) * 4));
    if (offset < 0 || size_t(offset) >= size_) return fail("string %d has the offset %d", i, offset);
    const void* end = memchr(d_ + offset, 0, size_ - size_t(offset));
    if (!end) return fail("string %d is not terminated", i);
    // The length includes the terminating zero, so memcpy below brings the terminator along.
    lengths[size_t(i)] = size_t(static_cast<const uint8_t*>(end) - (d_ + offset)) + 1;
    total += lengths[size_t(i)];
    // Bounds the memory a table can ask for. Several entries may share one text until the sum
    // passes the file size: in a file of 100 bytes, two entries for the same 40-byte string give
    // 80 and pass, a third gives 120 and fails.
    if (total > size_) return fail("the strings overlap (%zu bytes of text in a file of %zu)", total, size_);
    string_offsets_.push_back({offset, i});
  }
  t_->string_text.resize(total);
  t_->strings.resize(size_t(count));
  t_->string_n_to_a.assign(size_t(count), false);
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    char* s = t_->string_text.data() + at;
    memcpy(s, d_ + string_offsets_[size_t(i)].first, lengths[size_t(i)]);
    // A name ending in "n" reads as ending in "a".
    const size_t length = lengths[size_t(i)] - 1;
    if (length > 0 && s[length - 1] == 'n') {
      s[length - 1] = 'a';
      t_->string_n_to_a[size_t(i)] = true;
    }
    t_->strings[size_t(i)] = s;
    at += lengths[size_t(i)];
  }
  // Sorting has to wait until the copies are made, since the loop above finds string i at position
  // i. From here on text() can search by offset.
  std::sort(string_offsets_.begin(), string_offsets_.end());
  return true;
}

bool template_parser::material(size_t at, vfx_material* m, const char* what) {
  m->shader_checksum = u32(at);
  const int16_t textures = i16(at + 6);
  const uint16_t params = u16(at + 12);
  const uint16_t vertex = u16(at + 24);
  const uint16_t pixel = u16(at + 36);
  if (textures < 0) return fail("%s has %d textures", what, textures);
  const uint8_t *tp = nullptr, *pp = nullptr, *vp = nullptr, *xp = nullptr;
  // The spans are checked before anything is resized, so the counts are known to fit the file. The
  // two `extra` blocks are checked for their offset only, as their length is not known here.
  if (!span(textures ? i32(at + 8) : -1, int64_t(textures) * VFX_TEXTURE_ENTRY_SIZE, &tp, what) ||
      !span(params ? i32(at + 16) : -1, int64_t(params) * VFX_PARAM_ENTRY_SIZE, &pp, what) ||
      !span(vertex ? i32(at + 20) : -1, int64_t(vertex) * 2, &vp, what) ||
      !span(pixel ? i32(at + 32) : -1, int64_t(pixel) * 2, &xp, what) || !span(i32(at + 28), 0, &m->extra[0], what) ||
      !span(i32(at + 40), 0, &m->extra[1], what))
    return false;
  m->textures.resize(size_t(textures));
  for (int16_t i = 0; i < textures; ++i) {
    const uint8_t* e = tp + size_t(i) * VFX_TEXTURE_ENTRY_SIZE;
    m->textures[size_t(i)].sampler_checksum = load_le32(e);
    m->textures[size_t(i)].string_index = static_cast<int32_t>(load_le32(e + 4));
  }
  m->params.resize(params);
  for (uint16_t i = 0; i < params; ++i) {
    // Turned back into a file offset so that the float reader can be used. For a count of 0 `pp`
    // is null, but then the loop body does not run.
    const size_t e = size_t(pp - d_) + size_t(i) * VFX_PARAM_ENTRY_SIZE;
    vfx_param_entry& p = m->params[i];
    p.name_checksum = u32(e);
    for (int k = 0; k < 4; ++k) p.value[k] = f32(e + 6 + size_t(k) * 4);
    if (!span(i32(e + 24), 0, &p.data, what)) return false;
  }
  const auto list = [&](const uint8_t* p, uint16_t count, std::vector<int16_t>* out) {
    out->resize(count);
    for (uint16_t i = 0; i < count; ++i) {
      (*out)[i] = static_cast<int16_t>(load_le16(p + size_t(i) * 2));
      // The lists hold indices into `params`. Rejecting bad ones here lets later code index
      // without a check; with 3 parameters, 0 to 2 pass, and with none any entry is a fault.
      if ((*out)[i] < 0 || (*out)[i] >= params)
        return fail("%s names parameter %d of %u", what, (*out)[i], unsigned(params));
    }
    return true;
  };
  if (!list(vp, vertex, &m->vertex_params) || !list(xp, pixel, &m->pixel_params)) return false;
  // Comes after the textures and parameters are filled, since it writes handles into both. It also
  // needs the template's strings for the texture names.
  resolve_material(m);
  return true;
}

void template_parser::resolve_material(vfx_material* m) {
  rl_shader_library* library = rl_shader_library::instance();
  // A missing shader library and an unknown checksum both end with shader -1. The load goes on,
  // and the parameters and textures keep their unresolved defaults.
  const int32_t* entry = library ? library->names.find(m->shader_checksum) : nullptr;
  m->shader = entry ? *entry : -1;
  if (m->shader < 0) return;
  for (vfx_param_entry& p : m->params) {
    const int32_t handle = rl_shader_find_param(m->shader, p.name_checksum);
    // 0xffff marks a parameter that the shader does not have.
    p.handle = handle < 0 ? 0xffff : static_cast<uint16_t>(handle);
  }
  for (vfx_texture_entry& e : m->textures) {
    const int32_t s = e.string_index;
    e.bitmap = s >= 0 && size_t(s) < t_->strings.size() ? bitmap_find_or_create(t_->strings[size_t(s)]) : -1;
    // The first texture without a bitmap ends the loop, so its sampler slot and the entries after
    // it stay at their defaults.
    if (e.bitmap < 0) break;
    const int32_t slot = rl_shader_find_sampler_register(m->shader, e.sampler_checksum);
    // Keeps the low five bits, so a register value of 0x23 gives slot 3. 0xffff marks a sampler
    // that the shader does not have.
    e.sampler_slot = slot < 0 ? 0xffff : static_cast<uint16_t>(slot & 0x1f);
  }
}

bool template_parser::mesh(size_t at, int32_t index) {
  vfx_mesh_record& r = t_->meshes[size_t(index)];
  char what[48];
  snprintf(what, sizeof what, "mesh record %d", index);
  const uint8_t* unused = nullptr;
  // The value is not kept; the call makes a bad offset a fault.
  if (!span(i32(at), 0, &unused, what)) return false;
  r.flags = t_->version < 25 ? 1 : i32(at + 4);
  if (!curve(at + 8, at + 12, VFX_SAMPLED3_KEY_SIZE, &r.position, what) ||
      !curve(at + 16, at + 20, VFX_QUAT_KEY_SIZE, &r.orientation, what) ||
      !curve(at + 24, at + 28, VFX_SAMPLED3_KEY_SIZE, &r.scale, what) ||
      !curve(at + 32, at + 36, VFX_SAMPLED1_KEY_SIZE, &r.opacity, what) || !span(i32(at + 40), 0, &r.mesh_data, what))
    return false;
  // This is the room up to the end of the file, not the length of the mesh: data at 400 in a file
  // of 1,000 bytes gives 600.
  r.mesh_data_size = r.mesh_data ? size_ - size_t(r.mesh_data - d_) : 0;
  const uint8_t* list = nullptr;
  if (!span(i32(at + 44), 8, &list, what)) return false;
  if (list) {
    // The list's head is 8 bytes with the count in its second word, and the handles follow
    // directly, which is why their offset is computed below and not read from the file.
    const int32_t count = static_cast<int32_t>(load_le32(list + 4));
    const uint8_t* handles = nullptr;
    if (count < 0) return fail("%s lists %d materials", what, count);
    if (!span(count ? int32_t(list - d_ + 8) : -1, int64_t(count) * 4, &handles, what)) return false;
    r.material_handles.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) r.material_handles[size_t(i)] = load_le32(handles + size_t(i) * 4);
  }
  r.material_count = i32(at + 52);
  const uint8_t* materials = nullptr;
  if (r.material_count < 0) return fail("%s has %d materials", what, r.material_count);
  // The block is checked but not read: the handles come from the list above and the materials
  // themselves from the shared data.
  if (!span(r.material_count ? i32(at + 56) : -1, int64_t(r.material_count) * 4, &materials, what)) return false;
  if (!text(i32(at + 60), &r.packfile_name, what)) return false;
  r.debris_row = i32(at + 64);
  r.debris_scale = f32(at + 68);
  r.offset = vec3(at + 72);
  for (int i = 0; i < 9; ++i) r.params[i] = f32(at + 84 + size_t(i) * 4);
  // Loaded before the steps that can still fail. If one does, clear_template releases the packfile
  // through the matching hook.
  if (r.packfile_name && r.packfile_name[0]) r.packfile = g_template_hooks.packfile_load(r.packfile_name);
  // A mesh that does not read still lets mesh_materials run. That matters because the materials
  // are consumed in sequence, and skipping a record's share would shift those of the records after
  // it.
  return mesh_build(r, index) && mesh_materials(r, what);
}

// The embedded mesh through the renderer's reader (the single-block record). A record that does
// not read leaves the mesh record without a mesh, as a missing mesh; the template still loads.
bool template_parser::mesh_build(vfx_mesh_record& r, int32_t index) {
  if (!r.mesh_data) return true;
  size_t pos = size_t(r.mesh_data - d_);
  rl_mesh_data* data = rl_mesh_read_single(d_, size_, &pos);
  if (!data) {
    debug_printf("effect templates: %s: mesh record %d's mesh does not read (%s); it has no mesh\n", t_->name, index,
                 thread_message_buffer());
    return true;
  }
  r.mesh = rl_mesh_new();
  if (!r.mesh) {
    // The data was not yet handed to a mesh, so it has to be freed here before the fault ends the
    // load.
    rl_mesh_data_free(data);
    return fail("mesh record %d: no mesh is free", index);
  }
  rl_mesh_create_buffers(r.mesh, data);
  ++t_->mesh_count;
  return true;
}

// The record's materials, read one after another from the shared material data, registered in
// the material library; their handles replace the stored list and a material map covers them.
bool template_parser::mesh_materials(vfx_mesh_record& r, const char* what) {
  if (r.material_count == 0) return true;
  // The stored list and the count must agree, since the list is replaced below by one handle per
  // material read.
  if (int32_t(r.material_handles.size()) != r.material_count)
    return fail("%s lists %zu materials but has %d", what, r.material_handles.size(), r.material_count);
  if (!material_names_)
    return fail("%s has %d materials but the file has no shared material data", what, r.material_count);
  // material_pos_ is passed by address and carries on from record to record, so run() has to read
  // the mesh records in file order.
  if (!asset_material_set_read_run(d_, material_end_, &material_pos_, uint32_t(r.material_count), material_names_,
                                   material_names_size_, &r.materials))
    return fail("%s: %s", what, thread_message_buffer());
  r.material_handles.assign(r.materials.handles, r.materials.handles + r.materials.count);
  return true;
}

bool template_parser::emitter(size_t at, int32_t index) {
  vfx_emitter_record& r = t_->emitters[size_t(index)];
  char what[48];
  snprintf(what, sizeof what, "emitter record %d", index);
  if (!text(i32(at), &r.name, what) || !material(at + 4, &r.material, what)) return false;
  r.class_id = u32(at + 56);
  if (!curve(at + 352, at + 356, VFX_KEYED_KEY_SIZE, &r.curves[VFX_CURVE_TEXTURE_ANIM_RATE], what)) return false;
  // One curve has its pair at 352; the others are packed from 492 in slot order. `pair` counts the
  // curves read, not the slots, so the skipped slot leaves no hole: the first two stored curves
  // are at 492 and 500, whichever slots they fill.
  for (int32_t slot = 0, pair = 0; slot < VFX_CURVE_SLOTS; ++slot) {
    if (slot == VFX_CURVE_TEXTURE_ANIM_RATE) continue;
    const size_t p = at + 492 + size_t(pair++) * 8;
    if (!curve(p, p + 4, vfx_curve_slot_key_size(slot), &r.curves[slot], what)) return false;
  }
  if (!indices(at + 380, at + 384, &r.children, what) || !span(i32(at + 720), 0, &r.shape_data, what)) return false;
  r.shape_room = r.shape_data ? size_ - size_t(r.shape_data - d_) : 0;
  const int32_t matrix = i32(at + 348);
  const uint8_t* nine = nullptr;
  // Both 0 and -1 mean no matrix. The 36 bytes, nine floats, are checked here because
  // finish_emitter reads them later without a check.
  if (matrix != 0 && matrix != -1 && !span(matrix, 36, &nine, what)) return false;
  // The renderable's values with their version defaults.
  vfx_render_values& v = r.render;
  v.flags = u32(at + 48);
  // At least one of bits 3 and 4 must be set, and bit 4 is the default when neither is.
  if (!(v.flags & (1u << 3)) && !(v.flags & (1u << 4))) v.flags |= 1u << 4;
  // The bytes at 62 to 65 become bits 5 to 8. Stored flags of 0 with the byte at 63 set give 0x10
  // from the default above plus 0x40, so 0x50.
  for (int b = 0; b < 4; ++b)
    if (u8(at + 62 + size_t(b))) v.flags |= 1u << (5 + b);
  v.params[0] = f32(at + 440);
  v.params[1] = f32(at + 444);
  v.cull_distance = f32(at + 448);
  // Files before version 22 keep the defaults for these values. The colours are stored with three
  // components, so the fourth is set to 1 here.
  if (t_->version >= 22) {
    v.further = f32(at + 452);
    for (int c = 0; c < 2; ++c) {
      const vector3 rgb = vec3(at + 456 + size_t(c) * 12);
      v.colours[c][0] = rgb.x;
      v.colours[c][1] = rgb.y;
      v.colours[c][2] = rgb.z;
      v.colours[c][3] = 1.0f;
    }
  }
  v.blend = f32(at + 480);
  if (t_->version >= 24) v.last = f32(at + 484);
  return true;
}

// A light is complete after this step: it has no class and no object to build, so run() makes no
// second pass over the lights.
bool template_parser::light(size_t at, int32_t index) {
  vfx_light_record& r = t_->lights[size_t(index)];
  char what[48];
  snprintf(what, sizeof what, "light record %d", index);
  if (!text(i32(at), &r.name, what) || !curve(at + 8, at + 12, VFX_SAMPLED3_KEY_SIZE, &r.colour, what) ||
      !curve(at + 16, at + 20, VFX_SAMPLED1_KEY_SIZE, &r.intensity, what) ||
      !curve(at + 24, at + 28, VFX_SAMPLED3_KEY_SIZE, &r.position, what) ||
      !curve(at + 32, at + 36, VFX_SAMPLED3_KEY_SIZE, &r.direction, what))
    return false;
  r.type = i16(at + 6);
  r.cone[0] = f32(at + 40);
  r.cone[1] = f32(at + 44);
  r.parameter = f32(at + 48);
  r.radius = f32(at + 52);
  return true;
}

bool template_parser::filter(size_t at, int32_t index) {
  vfx_filter_record& r = t_->filters[size_t(index)];
  char what[48];
  snprintf(what, sizeof what, "filter record %d", index);
  const uint8_t* properties = nullptr;
  if (!text(i32(at), &r.name, what) || !indices(at + 20, at + 24, &r.emitters, what) ||
      !indices(at + 28, at + 32, &r.meshes, what) ||
      !curve(at + 36, at + 40, VFX_SAMPLED3_KEY_SIZE, &r.position, what) ||
      !curve(at + 44, at + 48, VFX_QUAT_KEY_SIZE, &r.orientation, what) || !span(i32(at + 60), 0, &properties, what))
    return false;
  r.enabled = i32(at + 8) != 0;
  r.class_id = u32(at + 12);
  r.mesh_index = i32(at + 16);
  // Kept as an offset, since finish_filter gives the reader the whole file and a starting
  // position. Without a block the position is the end of the file, so there is nothing left to
  // read.
  r.properties = properties ? size_t(properties - d_) : size_;
  return true;
}

bool template_parser::corona(size_t at, int32_t index) {
  vfx_corona_record& r = t_->coronas[size_t(index)];
  char what[48];
  snprintf(what, sizeof what, "corona record %d", index);
  if (!text(i32(at), &r.name, what) || !material(at + 4, &r.material, what)) return false;
  r.value = i32(at + 52);
  // The first curve stores its keys before its count, the position its count at 64 and keys at 72.
  if (!curve(at + 60, at + 56, CORONA_KEY_SIZES[0], &r.curves[0], what) ||
      !curve(at + 64, at + 72, CORONA_KEY_SIZES[1], &r.curves[1], what))
    return false;
  // The remaining curves are count and key pairs from 76 on. The last one, slot 24, starts at 76 +
  // 22 * 8 = 252 and ends at 260, where the option bytes begin.
  for (int32_t slot = 2; slot < VFX_CORONA_CURVES; ++slot) {
    const size_t p = at + 76 + size_t(slot - 2) * 8;
    if (!curve(p, p + 4, CORONA_KEY_SIZES[slot], &r.curves[slot], what)) return false;
  }
  // Replaces whatever the loop read for this slot. The key is a constant with static lifetime, so
  // the curve's pointer stays valid like those into the file.
  if (t_->version < 26) r.curves[CORONA_VERSION_26_SLOT] = {1, CORONA_ZERO_KEY};
  for (int i = 0; i < 3; ++i) r.options[i] = u8(at + 260 + size_t(i));
  return true;
}

// Works in three passes: look for unknown expressions, check and count the inputs, then fill the
// records. One unknown checksum leaves the template without expressions, and that is not a fault.
bool template_parser::expressions() {
  const int32_t count = counts_[0];
  for (int32_t i = 0; i < count; ++i) {
    if (vfx_expression_find(u32(firsts_[0] + size_t(i) * VFX_EXPRESSION_RECORD_SIZE))) continue;
    debug_printf(
        "effect templates: %s: expression %d (checksum 0x%08x) is not known; the file's %d expressions are dropped\n",
        t_->name, i, u32(firsts_[0] + size_t(i) * VFX_EXPRESSION_RECORD_SIZE), count);
    return true;
  }
  size_t inputs = 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = firsts_[0] + size_t(i) * VFX_EXPRESSION_RECORD_SIZE;
    const int32_t n = i32(at + 12);
    const uint8_t* p = nullptr;
    if (n < 0) return fail("expression %d has %d inputs", i, n);
    if (!span(n ? i32(at + 16) : -1, int64_t(n) * VFX_EXPRESSION_INPUT_SIZE, &p, "an expression's inputs"))
      return false;
    inputs += size_t(n);
  }
  // Sized once for the sum of all inputs, because each expression keeps a pointer into this array.
  // Growing it during the fill would leave the earlier pointers dangling. With inputs of 2, 0 and
  // 3 the array holds 5, and the third expression starts at 2.
  t_->inputs.resize(inputs);
  t_->expressions.resize(size_t(count));
  size_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = firsts_[0] + size_t(i) * VFX_EXPRESSION_RECORD_SIZE;
    vfx_expression& e = t_->expressions[size_t(i)];
    e.name_checksum = u32(at);
    e.callback = vfx_expression_find(e.name_checksum);
    e.emitter = i32(at + 8);
    e.input_count = i32(at + 12);
    e.inputs = t_->inputs.data() + next;
    for (int32_t k = 0; k < e.input_count; ++k) {
      const size_t in_at = size_t(i32(at + 16)) + size_t(k) * VFX_EXPRESSION_INPUT_SIZE;
      vfx_expression_input& in = t_->inputs[next++];
      in.kind = u8(in_at);
      in.variable_checksum = u32(in_at + 4);
      if (in.kind == VFX_INPUT_GAME_VARIABLE) {
        in.variable = vfx_variable_index(in.variable_checksum);
        if (in.variable < 0) {
          debug_printf("effect templates: %s: %s; expression %d does not run\n", t_->name, thread_message_buffer(), i);
          // Turns off this one expression. The loop goes on, so that `next` passes the remaining
          // inputs and the following expressions start at the right place.
          e.callback = nullptr;
        }
        continue;
      }
      const uint8_t* value = nullptr;
      // Four bytes, one float, are required, so `value` is not null once this succeeds.
      if (!span(i32(in_at + 8), 4, &value, "an expression's constant")) return false;
      // Reads up to four floats but stops at the end of the file: with 10 bytes left, 10 / 4 gives
      // 2 floats, and the other components keep their defaults.
      const size_t room = std::min<size_t>(16, size_ - size_t(value - d_)) / 4;
      for (size_t c = 0; c < room; ++c) in.value[c] = f32(size_t(value - d_) + c * 4);
    }
  }
  return true;
}

bool template_parser::finish_emitter(vfx_emitter_record& r, int32_t index) {
  const vfx_class_desc* desc = vfx_class_find(r.class_id);
  if (!desc || !desc->create_emitter) {
    debug_printf("effect templates: %s: emitter %d has the class 0x%08x, which is not registered; it is skipped\n",
                 t_->name, index, r.class_id);
    // An unregistered class is counted and passed over. The record stays without an object, which
    // later code has to test for.
    ++t_->skipped_classes;
    return true;
  }
  vfx_particle_system_emitter* e = desc->create_emitter();
  if (!e) return fail("the pool of %s is empty (emitter %d)", desc->name, index);
  // Stored before the steps that can fail, so that clear_template finds the object and releases
  // it.
  r.object = e;
  const size_t at = firsts_[2] + size_t(index) * VFX_EMITTER_RECORD_SIZE;
  // These fields need no bounds checks: header() has checked the whole record table, and emitter()
  // the matrix that lies outside it.
  e->simulated = u8(at + 60) != 0;
  e->render_flag = u8(at + 61);
  e->sub_step_rate = f32(at + 68);
  e->render_option = u8(at + 72);
  e->child_emitter = u8(at + 73) != 0;
  e->inherit_direction = u8(at + 74) != 0;
  e->local_space = u8(at + 75) != 0;
  e->acceleration_enabled = u8(at + 76) != 0;
  e->acceleration_birth = vec3(at + 80);
  e->acceleration_death = vec3(at + 92);
  e->acceleration_variance_enabled = u8(at + 104) != 0;
  e->acceleration_variance_birth = vec3(at + 108);
  e->acceleration_variance_death = vec3(at + 120);
  e->colour_middle_keys = u8(at + 132) != 0;
  e->one_random_rgb = u8(at + 133) != 0;
  e->extra_a_animated = u8(at + 134) != 0;
  for (int i = 0; i < VFX_COLOUR_BLOCK_FLOATS; ++i) e->colour[i] = f32(at + 136 + size_t(i) * 4);
  e->extra_b_animated = u8(at + 312) != 0;
  for (int i = 0; i < 8; ++i) e->extra_b[i] = f32(at + 316 + size_t(i) * 4);
  const int32_t matrix = i32(at + 348);
  e->has_matrix = matrix != 0 && matrix != -1;
  if (e->has_matrix)
    for (int i = 0; i < 9; ++i) e->shader_matrix[i] = f32(size_t(matrix) + size_t(i) * 4);
  e->rotation_enabled = u8(at + 360) != 0;
  e->weight_birth = f32(at + 364);
  e->weight_death = f32(at + 368);
  e->drag = f32(at + 372);
  e->drag_variance = f32(at + 376);
  e->drag_variance_enabled = e->drag_variance > 0.0f;
  e->tail_length = i32(at + 388);
  e->render_type = i32(at + 392);
  e->spread_a = f32(at + 400);
  e->spread_b = f32(at + 404);
  e->max_particles = i32(at + 408);
  e->size_middle_keys = u8(at + 412) != 0;
  e->height_middle_keys = u8(at + 413) != 0;
  e->separate_height = u8(at + 414) != 0;
  e->lifetime_variance_enabled = u8(at + 415) != 0;
  e->lifetime = f32(at + 416);
  e->lifetime_variance = f32(at + 420);
  e->speed_variance = f32(at + 424);
  // The sign is dropped, so a stored -30 acts as 30.
  e->angular_variance_birth = std::fabs(f32(at + 428));
  e->angular_variance_death = std::fabs(f32(at + 432));
  e->random_initial_rotation = u8(at + 436) != 0;
  e->cull_distance = r.render.cull_distance;
  e->mesh_index = i32(at + 712);
  e->effect_duration = t_->duration;
  // Curves without keys are not copied, so the emitter keeps what it was created with for those
  // slots.
  for (int32_t slot = 0; slot < VFX_CURVE_SLOTS; ++slot)
    if (r.curves[slot].count > 0) e->curves[slot] = r.curves[slot];
  // A single key means a constant orientation, so the matrix is worked out once here; sampling it
  // at time 0 is enough.
  if (e->curves[VFX_CURVE_ORIENTATION].count == 1)
    quaternion_to_matrix33(e->orientation, vfx_sampled_quaternion(e->curves[VFX_CURVE_ORIENTATION], 0.0f));
  // The class reads its own shape data, limited by the room left in the file; a negative result
  // means it did not fit.
  if (r.shape_data && e->read_properties(r.shape_data, r.shape_room) < 0)
    return fail("emitter %d's shape data runs past the end of the file", index);
  // Runs after the fields, curves and shape data are set, so the class sees the finished values.
  e->prepare();
  if (std::fabs(e->drag) <= DRAG_TOLERANCE) e->sub_step_rate = 0.0f;
  // Without the renderer's pool (tools, a renderer not started) the emitter has no render record.
  rl_renderable_particles* p = rl_renderable_particles_new();
  if (!p) return true;
  e->renderable = p;
  // Packs the switches into bits: an emitter with rotation that is simulated, and has none of the
  // others, gives 1 + 8 = 9.
  p->flags = (e->rotation_enabled ? 1u : 0u) | (e->local_space ? 2u : 0u) | (e->render_flag ? 4u : 0u) |
             (e->simulated ? 8u : 0u) | (e->has_matrix ? 64u : 0u);
  p->words[0] = static_cast<uint32_t>(e->render_type);
  p->words[2] = static_cast<uint32_t>(e->tail_length);
  p->word = r.render.flags;
  p->bytes[0] = e->render_option;
  p->unset[0] = r.render.params[0];
  p->unset[1] = r.render.params[1];
  p->value = r.render.blend;
  p->ones[0] = r.render.further;
  for (int c = 0; c < 4; ++c) {
    // The two colours fill `ones` 1 to 4 and 5 to 8, after the single value in place 0.
    p->ones[1 + c] = r.render.colours[0][c];
    p->ones[5 + c] = r.render.colours[1][c];
  }
  p->last = r.render.last;
  return true;
}

bool template_parser::finish_filter(vfx_filter_record& r, int32_t index) {
  const vfx_class_desc* desc = vfx_class_find(r.class_id);
  if (!desc || !desc->create_filter) {
    debug_printf("effect templates: %s: filter %d has the class 0x%08x, which is not registered; it is skipped\n",
                 t_->name, index, r.class_id);
    ++t_->skipped_classes;
    return true;
  }
  vfx_particle_system_filter* f = desc->create_filter();
  if (!f) return fail("the pool of %s is empty (filter %d)", desc->name, index);
  // Stored before the properties are read, so that a fault there still gives the object back.
  r.object = f;
  if (f->read_properties(d_, size_, r.properties) < 0)
    return fail("filter %d's properties run past the end of the file", index);
  f->effect_duration = t_->duration;
  f->position = r.position;
  f->orientation = r.orientation;
  // Marks the orientation as changed, since the curve it comes from has just been replaced.
  f->orientation_dirty = true;
  return true;
}

bool template_parser::run() {
  // The strings have to be ready before the records, because names and the bitmaps of materials
  // are looked up in them.
  if (!header() || !strings()) return false;
  // The tables get their full size up front, so the record readers can fill them by index and
  // references into them stay valid.
  t_->meshes.resize(size_t(counts_[1]));
  t_->emitters.resize(size_t(counts_[2]));
  t_->lights.resize(size_t(counts_[3]));
  t_->filters.resize(size_t(counts_[4]));
  t_->coronas.resize(size_t(counts_[5]));
  for (int32_t i = 0; i < counts_[1]; ++i)
    if (!mesh(firsts_[1] + size_t(i) * VFX_MESH_RECORD_SIZE, i)) return false;
  for (int32_t i = 0; i < counts_[4]; ++i)
    if (!filter(firsts_[4] + size_t(i) * VFX_FILTER_RECORD_SIZE, i)) return false;
  for (int32_t i = 0; i < counts_[5]; ++i)
    if (!corona(firsts_[5] + size_t(i) * VFX_CORONA_RECORD_SIZE, i)) return false;
  for (int32_t i = 0; i < counts_[2]; ++i)
    if (!emitter(firsts_[2] + size_t(i) * VFX_EMITTER_RECORD_SIZE, i)) return false;
  for (int32_t i = 0; i < counts_[3]; ++i)
    if (!light(firsts_[3] + size_t(i) * VFX_LIGHT_RECORD_SIZE, i)) return false;
  if (!expressions()) return false;
  // Objects are built after the tables have been read, so a fault in a record shows up before a
  // class object is taken from its pool.
  for (int32_t i = 0; i < counts_[2]; ++i)
    if (!finish_emitter(t_->emitters[size_t(i)], i)) return false;
  // Needs a loop of its own, because a child may have a higher index than its parent and its
  // object must exist first. A child that was skipped or is out of range goes in as null, which
  // keeps the list's positions equal to the record's.
  for (vfx_emitter_record& r : t_->emitters) {
    if (!r.object) continue;
    r.object->children.clear();
    for (int32_t child : r.children) r.object->children.push_back(effect_template_emitter(t_, child));
  }
  for (int32_t i = 0; i < counts_[4]; ++i)
    if (!finish_filter(t_->filters[size_t(i)], i)) return false;
  // Set last, so it tells a complete template from one whose parse stopped.
  t_->loaded = true;
  return true;
}

// Gives back everything the template holds and empties it.
void clear_template(vfx_effect_template* t) {
  // Also used on a template whose parse failed, so a record may have no object yet. The renderable
  // is reached through the object and is therefore released before it.
  for (vfx_emitter_record& r : t->emitters) {
    if (!r.object) continue;
    if (r.object->renderable) r.object->renderable->release();
    r.object->release();
  }
  for (vfx_filter_record& r : t->filters)
    if (r.object) r.object->release();
  for (vfx_mesh_record& r : t->meshes) {
    rl_mesh_release(r.mesh);
    asset_material_set_release(&r.materials);
    if (r.packfile >= 0) g_template_hooks.packfile_release(r.packfile);
  }
  *t = vfx_effect_template{};
}

// Fills the gap with the last entry, which keeps the list dense but changes its order. Removing
// index 1 of 5 moves entry 4 to place 1, clears place 4 and leaves 4 listed.
void table_remove(vfx_effect_template* t) {
  template_pool& p = template_slots();
  const int32_t index = t->table_index;
  // A template that was not listed, or whose stored index no longer names it, leaves the table
  // alone.
  if (index < 0 || index >= p.listed || p.table[index] != t) return;
  p.table[index] = p.table[--p.listed];
  p.table[index]->table_index = index;
  p.table[p.listed] = nullptr;
  // Comes after the moved entry got its index: when the template is itself the last one, the line
  // above has just written its own old index back.
  t->table_index = -1;
}

}  // namespace

HOOK_TABLE_DEFINE(vfx_template_hooks, g_template_hooks, DEFAULT_TEMPLATE_HOOKS);

vfx_template_hooks& vfx_template_hooks_get() { return g_template_hooks; }

// A null entry is replaced by its default, so the parser and clear_template can call both hooks
// without a test.
void vfx_template_hooks_install(const vfx_template_hooks& hooks) {
  g_template_hooks.packfile_load = hooks.packfile_load ? hooks.packfile_load : DEFAULT_TEMPLATE_HOOKS.packfile_load;
  g_template_hooks.packfile_release =
      hooks.packfile_release ? hooks.packfile_release : DEFAULT_TEMPLATE_HOOKS.packfile_release;
}

void vfx_template_hooks_reset() { g_template_hooks = DEFAULT_TEMPLATE_HOOKS; }

vfx_effect_template* effect_template_load(const char* name, const void* cpu_data, size_t cpu_size, const void* gpu_data,
                                          size_t gpu_size) {
  const char* label = name && name[0] ? name : "(unnamed effect)";
  if (!cpu_data) {
    msg_set("effect templates: %s: no data", label);
    return nullptr;
  }
  template_pool& p = template_slots();
  int32_t slot = 0;
  while (slot < VFX_TEMPLATE_POOL && p.used[slot]) ++slot;
  if (slot == VFX_TEMPLATE_POOL) {
    // Failures are told through the message and a null result. This one is found before a slot is
    // touched.
    msg_set("effect templates: %s: all %d templates are in use", label, VFX_TEMPLATE_POOL);
    return nullptr;
  }
  vfx_effect_template* t = &p.objects[slot];
  *t = vfx_effect_template{};
  str_ncopy(t->name, label, sizeof t->name);
  t->file = static_cast<const uint8_t*>(cpu_data);
  t->file_size = cpu_size;
  t->partner = static_cast<const uint8_t*>(gpu_data);
  // A size given without data is dropped, so a null partner goes with a size of 0.
  t->partner_size = gpu_data ? gpu_size : 0;
  template_parser reader(t->file, cpu_size, t);
  if (!reader.run()) {
    msg_set("effect templates: %s: %s", label, reader.fault());
    // A failed parse may already hold meshes, materials, packfiles and class objects, which are
    // given back here. The slot was not yet marked as used, so the next load can take it.
    clear_template(t);
    return nullptr;
  }
  p.used[slot] = true;
  t->debug_tag = VFX_TEMPLATE_TAG;
  // A full table is no fault: the template is returned and works, but it is not listed.
  if (p.listed < VFX_TEMPLATES_MAX) {
    t->table_index = p.listed;
    p.table[p.listed++] = t;
  }
  return t;
}

void effect_template_release(vfx_effect_template* effect_template) {
  template_pool& p = template_slots();
  // Ignores null and pointers outside the pool. Together with the test of `used` below, this makes
  // a second release of the same template do nothing, as long as the slot was not filled again.
  if (!effect_template || effect_template < p.objects || effect_template >= p.objects + VFX_TEMPLATE_POOL) return;
  const auto slot = effect_template - p.objects;
  if (!p.used[slot]) return;
  // Has to come before the reset, which would wipe the table index that this needs.
  table_remove(effect_template);
  if (effect_template->loaded) clear_template(effect_template);
  *effect_template = vfx_effect_template{};
  p.used[slot] = false;
}

vfx_particle_system_emitter* effect_template_emitter(const vfx_effect_template* effect_template, int32_t index) {
  if (!effect_template || index < 0 || size_t(index) >= effect_template->emitters.size()) return nullptr;
  // Null as well for an emitter that was skipped because its class is not registered.
  return effect_template->emitters[size_t(index)].object;
}

// Counts by slot, so it includes templates that found no room in the table and can be larger than
// effect_templates_listed().
int effect_templates_used() {
  int count = 0;
  for (bool used : template_slots().used) count += used;
  return count;
}

int effect_templates_listed() { return template_slots().listed; }

void effect_templates_release_all() {
  // Walks the slots and not the table, so unlisted templates are released too; for free slots the
  // call does nothing.
  for (vfx_effect_template& t : template_slots().objects) effect_template_release(&t);
}

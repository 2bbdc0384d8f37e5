/*
 * Loads the shader files into a library and binds them for drawing. Each file is parsed, its
 * tables are copied into the renderer's shader base pool, its device objects are made, and it is
 * filed under the checksum of its base name, in a slot chosen by the type and variant its suffix
 * gives. Lookups turn a name into an entry index; binding takes that index and picks the slot from
 * the calling context's current type and variant. Unloading unbinds first, then releases the
 * shaders, and last winds the pool back to the mark taken at load.
 */
#include "render/core/rl_shader_library.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <strings.h>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_fixed_pool.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"

namespace {

// Shaders live in slots of this fixed pool, so they must be given back through release() and never
// deleted.
rl_fixed_pool<rl_shader, RL_SHADER_POOL_SIZE>& shader_pool() {
  static rl_fixed_pool<rl_shader, RL_SHADER_POOL_SIZE> pool("rl_shader");
  return pool;
}

// Copies the thread's message so it can be part of the next one.
std::string last_message() { return thread_scratch_text(); }

// The shader of the entry's own type and variant, or null.
const rl_shader* own_shader(int32_t entry) {
  rl_shader_library* library = rl_shader_library::instance();
  if (!library || entry < 0 || entry >= library->entry_count) return nullptr;
  const rl_shader_library_entry& e = library->entries[entry];
  // Type and variant are those of the file that first made the entry. The name lookups below read
  // that one shader's tables, whatever type and variant are current.
  if (e.type < 0 || e.type >= RL_SHADER_TYPES || e.variant < 0 || e.variant >= RL_SHADER_VARIANTS) return nullptr;
  return e.shaders[e.type][e.variant];
}

// The first match wins. The value is returned whole, so for a float parameter the caller gets the
// register, element count and registers per element packed in one word.
int32_t find_value(const std::vector<rl_shader_param>& params, uint32_t name) {
  for (const rl_shader_param& p : params) {
    if (p.name == name) return int32_t(p.value);
  }
  return -1;
}

// The count of constant registers above 19 the float parameters reach.
int32_t registers_above_19(const std::vector<rl_shader_param>& floats) {
  int32_t highest = 0;
  for (const rl_shader_param& p : floats) {
    // A value of 0x02020012 is first register 18, 2 elements of 2 registers each: the last
    // register is 18 + 4 - 1 = 21, which is 2 above 19.
    int32_t first = int32_t(p.value & 0xFF), count = int32_t(p.value >> 16 & 0xFF), per = int32_t(p.value >> 24);
    int32_t last = first + count * per - 1;
    if (last > highest) highest = last;
  }
  return highest > 19 ? highest - 19 : 0;
}

// Releases the device objects made so far.
void release_device_objects(rl_shader* shader) {
  rl_device* device = nullptr;
  // Without a device on this thread nothing is released and the lists stay as they are.
  if (!rl_context_get_device(&device)) return;
  for (const rl_vertex_shader_handle& vs : shader->vertex_shaders) {
    if (vs.shader) rl_device_release_vertex_shader(device, vs);
  }
  for (rl_pixel_shader ps : shader->pixel_shaders) {
    if (ps) rl_device_release_pixel_shader(device, ps);
  }
  for (rl_state s : shader->sampler_states) {
    if (s) rl_device_release_sampler_state(device, s);
  }
  // Emptying the lists lets this run again without releasing anything twice, as happens when a
  // failed load is followed by release().
  shader->vertex_shaders.clear();
  shader->pixel_shaders.clear();
  shader->sampler_states.clear();
}

// Makes one list item for each table record, in table order, because techniques and samplers find
// their objects by the same index. A failure leaves the objects made so far in the lists for the
// caller to release.
bool make_device_objects(rl_shader* shader, const char* file_name, const uint8_t* data) {
  rl_device* device = nullptr;
  if (!rl_context_get_device(&device)) return false;
  const rl_shader_file& t = shader->tables;
  for (size_t i = 0; i < t.vertex.size(); ++i) {
    rl_vertex_shader_handle vs;
    // A record without a program still adds an empty handle, which keeps the later indices in
    // line.
    if (t.vertex[i].size) {
      vs = device->create_vertex_shader(rl_shader_source(data, t.vertex[i]), t.vertex[i].size, t.vertex[i].word);
      if (!vs.shader) {
        // The device's reason sits in the same buffer this message is written to, so it is copied
        // out before the formatting starts.
        msg_set("%s: vertex shader %zu: %s", file_name, i, last_message().c_str());
        return false;
      }
    }
    shader->vertex_shaders.push_back(vs);
  }
  for (size_t i = 0; i < t.pixel.size(); ++i) {
    rl_pixel_shader ps = 0;
    if (t.pixel[i].size) {
      ps = device->create_pixel_shader(rl_shader_source(data, t.pixel[i]), t.pixel[i].size);
      if (!ps) {
        msg_set("%s: pixel shader %zu: %s", file_name, i, last_message().c_str());
        return false;
      }
    }
    shader->pixel_shaders.push_back(ps);
  }
  for (const rl_shader_sampler_record& s : t.samplers) {
    rl_state state = device->create_sampler_state(rl_shader_sampler_desc(s.sampler));
    if (!state) {
      msg_set("%s: a sampler state could not be made.", file_name);
      return false;
    }
    shader->sampler_states.push_back(state);
  }
  return true;
}

// The type and variant of each suffix, checked in this order.
struct suffix_kind {
  const char* suffix;
  int32_t type, variant;
};
// In types 1 and 2 the letter b adds 1 to the variant and m adds 2, so both together give 3. The
// underscore keeps any suffix from being the tail of another: a name ending in _bms does not also
// end in _s.
const suffix_kind SUFFIXES[] = {{"_s", 1, 0},  {"_bs", 1, 1}, {"_ms", 1, 2},  {"_bms", 1, 3}, {"_c", 2, 0},
                                {"_mc", 2, 2}, {"_bc", 2, 1}, {"_bmc", 2, 3}, {"_t", 3, 0},   {"_ts", 3, 2}};

}  // namespace

// ---- shaders ----

rl_shader* rl_shader::create() {
  // The pool hands out raw storage, or null when every slot is taken, and the object is
  // constructed in place.
  void* storage = shader_pool().take();
  return storage != nullptr ? new (storage) rl_shader() : nullptr;
}

void rl_shader::release() {
  // The device objects go first, while the lists that name them still exist; the slot goes back
  // last, since it may be handed out again.
  release_device_objects(this);
  this->~rl_shader();
  shader_pool().give(this);
}

int32_t rl_shader_live_count() { return shader_pool().in_use(); }

// Fills the shader from a whole file in memory. On failure the reason is in the message buffer and
// the shader still belongs to the caller, who must also wind the base pool back, because the space
// taken here is not returned.
bool rl_shader_load_image(rl_shader* shader, const char* file_name, const uint8_t* data, size_t size) {
  rl_shader_file_status status = rl_shader_file_parse(data, size, &shader->tables);
  if (status == rl_shader_file_status::not_shader) {
    msg_set("%s is not a shader file!", file_name);
    return false;
  }
  if (status == rl_shader_file_status::old_version) {
    msg_set("%s is an out-of-date shader version, it needs to be recrunched.", file_name);
    return false;
  }
  if (status == rl_shader_file_status::damaged) {
    msg_set("%s is a damaged shader file: %s", file_name, last_message().c_str());
    return false;
  }
  // The resident part (header and tables) is kept in the renderer's shader base pool.
  rl_renderer* renderer = rl_renderer::instance();
  void* resident = renderer ? renderer->shader_base_pool.allocate(shader->tables.resident_size, 4) : nullptr;
  if (!resident) {
    msg_set("Shader base mempool size needs to be increased! Could not load (%s).", file_name);
    return false;
  }
  // The parse has checked that the resident part is no longer than the file, so the copy stays
  // inside both blocks.
  memcpy(resident, data, shader->tables.resident_size);
  if (!make_device_objects(shader, file_name, data)) {
    // The reason is held aside so that nothing written during the release can replace it.
    std::string reason = last_message();
    release_device_objects(shader);
    msg_set("%s", reason.c_str());
    return false;
  }
  shader->registers_above_19 = registers_above_19(shader->tables.floats);
  return true;
}

// The file's bytes are freed on return, so the program offsets left in the tables cannot be used
// to reach a source afterwards.
bool rl_shader_load(rl_shader* shader, const char* file_name) {
  cfile* file = cf_open(file_name, "rb");
  if (!file) return false;
  size_t size = cf_get_size(file);
  // An empty file still gets one byte of room; the parse then turns away anything under 8 bytes.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size ? size : 1]);
  // The result is kept in a flag so that the file is closed whether or not the allocation and the
  // read worked.
  bool read = bytes && cf_read(bytes.get(), size, file) == size;
  cf_close(file);
  if (!read) {
    msg_set("%s could not be read.", file_name);
    return false;
  }
  return rl_shader_load_image(shader, file_name, bytes.get(), size);
}

// ---- the library ----

rl_shader_library* rl_shader_library::create() { return new (std::nothrow) rl_shader_library(); }

// Deleting the library is enough to release its shaders and hand back its pool space.
rl_shader_library::~rl_shader_library() { unload(); }

void rl_shader_library::release() { delete this; }

// Splits a path such as "shaders/metal_bms.fxo_gl" into base "metal", type 1 and variant 3. A name
// without a known suffix keeps its whole base and gets type 0, variant 0.
void rl_shader_name_split(const char* file_name, char* base, size_t room, int32_t* type, int32_t* variant) {
  const char* start = file_name;
  for (const char* p = file_name; *p; ++p) {
    if (*p == '/' || *p == '\\') start = p + 1;
  }
  // Searched from the last path separator on, so a dot in a directory name is not taken for the
  // extension.
  const char* dot = strrchr(start, '.');
  size_t length = dot ? size_t(dot - start) : strlen(start);
  *type = 0;
  *variant = 0;
  for (const suffix_kind& s : SUFFIXES) {
    size_t n = strlen(s.suffix);
    // The name must be longer than the suffix, so a file called just "_s" keeps that as its base
    // instead of getting an empty one. Letter case is ignored.
    if (length > n && strncasecmp(start + length - n, s.suffix, n) == 0) {
      length -= n;
      *type = s.type;
      *variant = s.variant;
      break;
    }
  }
  snprintf(base, room, "%.*s", int(length), start);
}

// Files a shader under its base name, so "metal" and "metal_s" share one entry and fill slots
// [0][0] and [1][0]. The library owns the shader only after true; after false the caller must
// release it.
bool rl_shader_library_register(rl_shader_library* library, const char* file_name, rl_shader* shader) {
  char base[CF_NAME_SIZE];
  int32_t type, variant;
  rl_shader_name_split(file_name, base, sizeof(base), &type, &variant);
  uint32_t key = name_crc(base);
  int32_t* found = library->names.find(key);
  int32_t entry;
  if (found) {
    entry = *found;
  } else {
    if (library->entry_count >= RL_SHADER_LIBRARY_ENTRIES) {
      msg_set(
          "Shader library contains %d top-level entries which is the max.  MAX_SHADER_LIBARARY_ENTRIES must be "
          "increased.",
          library->entry_count);
      debug_printf("%s\n", thread_scratch_text());
      return false;
    }
    entry = library->entry_count++;
    // Entry places are used again after an unload, so the old contents are wiped first.
    library->entries[entry] = {};
    // The first file met for a name decides which shader the parameter, sampler and technique
    // lookups read.
    library->entries[entry].type = type;
    library->entries[entry].variant = variant;
    library->names.insert(key, entry);
  }
  rl_shader*& place = library->entries[entry].shaders[type][variant];
  // A taken slot is refused, not replaced, so a shader that may be bound is not lost.
  if (place) {
    msg_set("%s: the shader library has this name, type and variant already.", file_name);
    return false;
  }
  place = shader;
  return true;
}

bool rl_shader_library::load() {
  if (!rl_context_shader_state()) return false;
  // A repeated load starts from an empty library; otherwise every file would be refused as already
  // present.
  unload();
  rl_renderer* renderer = rl_renderer::instance();
  // Taken after the unload and before the first file, so winding back to it gives up everything
  // this load put in the pool.
  if (renderer) pool_mark = renderer->shader_base_pool.get_mark();
  std::unique_ptr<char[][CF_NAME_SIZE]> files(new (std::nothrow) char[RL_SHADER_FILE_LIMIT][CF_NAME_SIZE]);
  if (!files) return false;
  int count = cf_collect_names_by_extension(files.get(), RL_SHADER_FILE_LIMIT, file_extension());
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    rl_shader* shader = rl_shader::create();
    if (!shader) {
      msg_set("The shader pool is empty (%d shaders); %s and the files after it are not loaded.", RL_SHADER_POOL_SIZE,
              files[i]);
      debug_printf("%s\n", thread_scratch_text());
      // Running out of shaders is the only thing in this loop that makes the result false; the
      // shaders filed so far stay usable.
      complete = false;
      break;
    }
    // Marks the pool before each file, so a file that fails after taking its space can be undone
    // alone. Winding back is right because nothing else in the loop allocates between the mark and
    // the failure.
    size_t mark = renderer ? renderer->shader_base_pool.get_mark() : 0;
    if (!rl_shader_load(shader, files[i])) {
      debug_printf("%s\n", thread_scratch_text());
      if (renderer) renderer->shader_base_pool.release_to_mark(mark);
      shader->release();
      // One bad file is reported and passed over, and the rest still load.
      continue;
    }
    if (!rl_shader_library_register(this, files[i], shader)) {
      debug_printf("%s\n", thread_scratch_text());
      shader->release();
    }
  }
  highlight = rl_shader_find("rl_debug_highlight");
  return complete;
}

void rl_shader_library::unload() {
  // The state manager keeps the bound shader's address, so it must be cleared before the shaders
  // go back to their pool.
  rl_shader_bind(0, nullptr);
  for (int32_t e = 0; e < entry_count; ++e) {
    for (auto& types : entries[e].shaders) {
      for (rl_shader*& shader : types) {
        if (shader) shader->release();
        shader = nullptr;
      }
    }
  }
  // Noted before the count is cleared. With no entries the pool is left alone, since load() runs
  // this before it has taken its first mark.
  bool had_entries = entry_count > 0;
  entry_count = 0;
  // The map holds entry indices, which mean nothing once the entries are gone.
  names.clear();
  highlight = -1;
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer && had_entries) renderer->shader_base_pool.release_to_mark(pool_mark);
}

// ---- lookups ----

int32_t rl_shader_find(const char* name) {
  // The name is the base without directory, suffix or extension, because that is what was hashed
  // when the file was filed.
  rl_shader_library* library = rl_shader_library::instance();
  if (!library || !name) return -1;
  int32_t* entry = library->names.find(name_crc(name));
  return entry ? *entry : -1;
}

int32_t rl_shader_find_param(int32_t entry, uint32_t name_checksum) {
  const rl_shader* s = own_shader(entry);
  return s ? find_value(s->tables.floats, name_checksum) : -1;
}

int32_t rl_shader_find_bool_param(int32_t entry, uint32_t name_checksum) {
  const rl_shader* s = own_shader(entry);
  return s ? find_value(s->tables.bools, name_checksum) : -1;
}

int32_t rl_shader_find_sampler_register(int32_t entry, uint32_t name_checksum) {
  const rl_shader* s = own_shader(entry);
  if (!s) return -1;
  for (const rl_shader_sampler_record& r : s->tables.samplers) {
    // The upper three bits hold the border kind the parse put there, so they are masked off.
    if (r.name == name_checksum) return r.sampler.register_byte & 0x1F;
  }
  return -1;
}

// Zero means a shader without float parameters; -1 means there is no shader to ask.
int32_t rl_shader_float_param_count(int32_t entry) {
  const rl_shader* s = own_shader(entry);
  return s ? int32_t(s->tables.floats.size()) : -1;
}

int32_t rl_shader_find_technique(const char* name, int32_t entry) {
  const rl_shader* s = own_shader(entry);
  if (!s || !name) return -1;
  // Only group 3 is searched, and the result counts from its first technique. With the group
  // starting at 4 and the match at 6 the answer is 2, which is what the bind call takes as its
  // offset for group 3.
  int32_t first = s->tables.group_first[3];
  if (first < 0) return -1;
  uint32_t key = name_crc(name);
  for (size_t i = size_t(first); i < s->tables.techniques.size(); ++i) {
    if (s->tables.techniques[i].name == key) return int32_t(i) - first;
  }
  return -1;
}

// Turns a group and offset into a technique index, falling back to 0 for anything missing or out
// of range. A group 3 that starts at 4 with offset 2 gives 6, or 0 when the shader has only 5
// techniques. The other groups ignore the offset.
int32_t rl_shader_technique_index(const rl_shader* shader, int32_t group, int32_t offset) {
  if (!shader || group < 0 || group > 3) return 0;
  int32_t index = shader->tables.group_first[group];
  if (index == -1) return 0;
  if (group == 3) index += offset;
  return index < 0 || index >= int32_t(shader->tables.techniques.size()) ? 0 : index;
}

// ---- binding ----

bool rl_shader_library_bind(rl_shader_library* library, int32_t entry, int32_t group, int32_t offset) {
  // Every false return leaves the current binding untouched.
  if (!library || !rl_context_shader_state() || entry == -1) return false;
  rl_device* device;
  rl_state_manager* state;
  if (!rl_context_get(&device, &state)) return false;
  // Held as unsigned, so one comparison with the table size rejects negative values too.
  uint32_t type = state->shader_type, variant = state->shader_variant;
  const rl_shader* shader = nullptr;
  if (type < uint32_t(RL_SHADER_TYPES) && variant < uint32_t(RL_SHADER_VARIANTS) && entry >= 0 &&
      entry < library->entry_count) {
    shader = library->entries[entry].shaders[type][variant];
  }
  // Reached for an empty slot and for an entry index outside the library, so a missing shader
  // draws with the highlight instead of stopping the draw.
  if (!shader && library->highlight >= 0) {
    // The highlight's own shader of the type and variant (the skinned ones place skinned
    // vertices), else its plain one, which reads only the position of any format; the files load
    // in directory order, so the entry's first type may be any of its variants.
    const rl_shader_library_entry& h = library->entries[library->highlight];
    if (type < uint32_t(RL_SHADER_TYPES) && variant < uint32_t(RL_SHADER_VARIANTS)) shader = h.shaders[type][variant];
    if (!shader) shader = h.shaders[0][0] ? h.shaders[0][0] : h.shaders[h.type][h.variant];
  }
  if (!shader) return false;
  rl_shader_bind(rl_shader_technique_index(shader, group, offset), shader);
  return true;
}

void rl_shader_bind(int32_t technique, const rl_shader* shader) {
  rl_device* device;
  rl_state_manager* state;
  if (!rl_context_get(&device, &state)) return;
  // Only the address is recorded, so the shader must outlive its binding.
  state->bound_shader = reinterpret_cast<uintptr_t>(shader);
  state->technique = technique;
  // A null shader unbinds both stages; the samplers are left as they are.
  if (!shader) {
    rl_device_set_vertex_shader_cached(device, {});
    rl_device_set_pixel_shader_cached(device, 0);
    return;
  }
  const std::vector<rl_shader_technique>& techniques = shader->tables.techniques;
  if (techniques.empty()) return;  // nothing to bind
  int32_t last = int32_t(techniques.size()) - 1;
  // An index outside the table is clamped: with 5 techniques, 9 binds the last one (4) and -1 the
  // first. The state manager keeps the index as it was passed.
  const rl_shader_technique& t = techniques[size_t(technique < 0 ? 0 : technique > last ? last : technique)];
  // A technique without a program for a stage sets an empty one, so the stage does not keep the
  // previous shader's program.
  rl_device_set_vertex_shader_cached(
      device, t.vertex >= 0 ? shader->vertex_shaders[size_t(t.vertex)] : rl_vertex_shader_handle{});
  rl_device_set_pixel_shader_cached(device, t.pixel >= 0 ? shader->pixel_shaders[size_t(t.pixel)] : 0);
  // All the shader's samplers are set whichever technique is bound, since the records belong to
  // the file and not to a technique. States and records share one index.
  for (size_t i = 0; i < shader->tables.samplers.size(); ++i) {
    rl_device_set_sampler_cached(device, shader->tables.samplers[i].sampler.register_byte & 0x1F,
                                 shader->sampler_states[i]);
  }
}

// ---- start-up and shut-down ----

namespace {

// Start-up makes the library, loads it in the section "RL: shader library" and shut-down unloads
// and releases it. A load that ran out of shaders still starts the game (the files read so far
// are filed).
bool create_library() { return rl_shader_library::instance() != nullptr || rl_shader_library::create() != nullptr; }

bool load_library() {
  if (rl_shader_library* library = rl_shader_library::instance()) library->load();
  return true;
}

// Releasing deletes the library, and its destructor does the unloading.
void release_library() {
  if (rl_shader_library* library = rl_shader_library::instance()) library->release();
}

// Runs during static initialisation and puts the three functions into the factory's step table, so
// start-up and shut-down reach them without naming this code. The constant exists only to make
// that happen.
[[maybe_unused]] const bool INSTALLED = [] {
  rl_factory_step_get(RL_STEP_SHADER_LIBRARY_CREATE).start = create_library;
  rl_factory_step_get(RL_STEP_SHADER_LIBRARY_LOAD).start = load_library;
  rl_factory_step_get(RL_STEP_SHADER_LIBRARY_UNLOAD).stop = release_library;
  return true;
}();

}  // namespace

/*
 * Reads material records, prepares them against the shader library, shares equal ones under
 * handles and binds them for drawing. A record becomes a parameter block whose vectors are laid
 * out by shader register; a material owns that block and joins a library bucket with others that
 * compare equal. Drawing goes by handle: it resolves to the bucket's override or first material,
 * then to a plain block or to a layered material. The library lock guards handle lookup and
 * registration. While render commands are deferred, releases and override changes are queued
 * instead of applied at once.
 */
#include "render/resources/material.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/bitmap.h"
#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/sync.h"
#include "base/thread.h"
#include "render/core/bitmap_texture.h"
#include "render/core/rl_context.h"
#include "render/core/rl_fixed_pool.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/layered_material.h"

namespace {

std::atomic<int> g_live_materials{0};
// -1 means that no handle is forced. Any other value replaces the handle given to a bind, a pass
// count or a compiled-groups query.
std::atomic<int32_t> g_forced_handle{-1};

constexpr int NONE = -1;

// A bucket holds the registered materials that share one key, in registration order, on a chain
// of list slots shared by all buckets; the key table files buckets by their first material's key.
struct library_bucket {
  // The low 16 bits are the bucket's index and the bits above hold a serial. Bucket 5 with serial
  // 3 has handle 0x00030005.
  uint32_t handle = 0;
  int head = NONE;  // first slot; its material is the representative
  rl_material* override_material = nullptr;
  bool used = false;
};

struct library_slot {
  rl_material* material = nullptr;
  // Links either the next material of the same bucket or the next free slot; a slot is on one of
  // these chains at a time.
  int next = NONE;
};

struct key_entry {
  int bucket = NONE;
  int next = NONE;
};

struct override_record {
  uint32_t handle = 0;
  rl_material* material = nullptr;
  bool used = false;
};

// One lock covers buckets, slots and the key table: the main thread changes them while the
// render thread resolves handles.
struct material_library {
  // Threads the slots and the key entries into two free lists, each entry pointing at the
  // following one and the last at NONE, so taking and returning an entry needs no search.
  material_library() {
    critical_section_init(&lock);
    for (int i = 0; i < RL_MATERIAL_LIBRARY_SIZE; ++i) slots[i].next = i + 1 < RL_MATERIAL_LIBRARY_SIZE ? i + 1 : NONE;
    for (int i = 0; i < RL_MATERIAL_KEY_TABLE_SIZE; ++i) {
      chains[i] = NONE;
      keys[i].next = i + 1 < RL_MATERIAL_KEY_TABLE_SIZE ? i + 1 : NONE;
    }
  }
  critical_section lock;
  library_bucket buckets[RL_MATERIAL_LIBRARY_SIZE];
  library_slot slots[RL_MATERIAL_LIBRARY_SIZE];
  int free_slot = 0;
  int chains[RL_MATERIAL_KEY_TABLE_SIZE];
  key_entry keys[RL_MATERIAL_KEY_TABLE_SIZE];
  int free_key = 0;
  uint32_t serial = 1;
  override_record overrides[RL_MATERIAL_OVERRIDE_RECORDS];
  int32_t current_handle = -1;
  int32_t current_pass = 0;
};

material_library& library() {
  // Allocated on first use and never deleted, so materials released during static destruction
  // still find a valid library.
  static material_library* lib = new material_library();
  return *lib;
}

rl_material* first_of(material_library& lib, int bucket) {
  const int head = lib.buckets[bucket].head;
  return head == NONE ? nullptr : lib.slots[head].material;
}

// ---- the key table (lock held) ----

int key_find(material_library& lib, rl_material* m) {
  // The key only selects a chain. Different keys can share one, so the loose comparison decides,
  // and it ignores names: two materials that draw alike but are named differently land in one
  // bucket.
  for (int e = lib.chains[rl_material_compute_key(m) % RL_MATERIAL_KEY_TABLE_SIZE]; e != NONE; e = lib.keys[e].next) {
    rl_material* other = first_of(lib, lib.keys[e].bucket);
    if (other == m || (other && rl_material_equals(m, other, false))) return lib.keys[e].bucket;
  }
  return NONE;
}

// Files the bucket under its current first material, so the bucket needs a material on its chain
// before this runs. With no free entry the bucket stays out of the table; its handle still
// resolves, since that lookup goes by index.
void key_insert(material_library& lib, int bucket) {
  if (lib.free_key == NONE) return;
  const int e = lib.free_key;
  lib.free_key = lib.keys[e].next;
  int& chain = lib.chains[rl_material_compute_key(first_of(lib, bucket)) % RL_MATERIAL_KEY_TABLE_SIZE];
  lib.keys[e] = {bucket, chain};
  chain = e;
}

void key_remove(material_library& lib, int bucket) {
  // Searches every chain for the bucket's index instead of computing a key. The first material's
  // key may have changed since filing, through rl_material_set_vector for instance, and would then
  // point at the wrong chain.
  for (int& chain : lib.chains)
    for (int* link = &chain; *link != NONE; link = &lib.keys[*link].next)
      if (lib.keys[*link].bucket == bucket) {
        const int e = *link;
        *link = lib.keys[e].next;
        lib.keys[e] = {NONE, lib.free_key};
        lib.free_key = e;
        return;
      }
}

void clear_override(library_bucket& b) {
  if (b.override_material) b.override_material->flags &= static_cast<uint8_t>(~RL_MATERIAL_OVERRIDE);
  b.override_material = nullptr;
}

int bucket_of(material_library& lib, uint32_t handle) {
  const uint32_t index = handle & 0xffff;
  if (index >= RL_MATERIAL_LIBRARY_SIZE) return NONE;
  const library_bucket& b = lib.buckets[index];
  // The whole handle has to match, not just the index. When a bucket is emptied and reused it gets
  // a new serial, so an old handle such as 0x00030005 fails against 0x00040005 rather than
  // reaching an unrelated material.
  return b.used && b.handle == handle && b.head != NONE ? static_cast<int>(index) : NONE;
}

void apply_override(uint32_t handle, rl_material* material) {
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  const int b = bucket_of(lib, handle);
  if (b == NONE) return;
  // The previous override loses its flag before the new one is stored. A null material therefore
  // just removes the override, and the bucket's first material is seen again.
  clear_override(lib.buckets[b]);
  lib.buckets[b].override_material = material;
  if (material) material->flags |= RL_MATERIAL_OVERRIDE;
}

// Render command 12: the deferred override change; the record goes back to its pool.
void run_override_command(uintptr_t argument) {
  override_record* r = reinterpret_cast<override_record*>(argument);
  apply_override(r->handle, r->material);
  critical_section_guard hold(&library().lock);
  // The record is given up last, under the lock, because the search for a free record could
  // otherwise reuse it while its handle and material are still being read.
  r->used = false;
}

// ---- reading ----

const char* shared_name(const uint8_t* shared, size_t shared_size, uint32_t offset) {
  // The name must start and end inside the data. With 100 bytes and offset 98, two letters without
  // a terminating zero give null, so later string calls cannot run past the end.
  if (!shared || offset >= shared_size) return nullptr;
  const void* end = memchr(shared + offset, 0, shared_size - offset);
  return end ? reinterpret_cast<const char*>(shared + offset) : nullptr;
}

bool refuse(const char* reason) {
  msg_set("Material record: %s", reason);
  return false;
}

// The bitmap of a texture name; a name ending in 'n' asks for the one ending in 'a' instead. The
// file's bytes stay as read: the changed name is a copy. -1 for an empty name.
int32_t texture_handle(const char* name) {
  if (!name[0]) return -1;
  char own[PEG_NAME_SIZE];
  const size_t length = strlen(name);
  if (length >= sizeof own) return bitmap_find_or_create(name);  // refused there with a reason
  memcpy(own, name, length + 1);
  // "wall_n" looks up "wall_a". The index is valid because empty names have already returned.
  if (own[length - 1] == 'n') own[length - 1] = 'a';
  return bitmap_find_or_create(own);
}

bool read_textures(byte_reader& in, rl_material_params* p, const uint8_t* shared, size_t shared_size) {
  // Dividing the bytes left, rather than multiplying the count, keeps a large count from
  // overflowing the test. The test comes before the allocation, so a damaged count cannot ask for
  // more entries than the image holds.
  if (!in.align(4) || in.left() / RL_MATERIAL_TEXTURE_SIZE < p->texture_count)
    return refuse("the texture entries run past the image");
  p->textures = new (std::nothrow) rl_material_texture[p->texture_count ? p->texture_count : 1];
  if (!p->textures) return refuse("out of memory");
  for (uint16_t i = 0; i < p->texture_count; ++i) {
    rl_material_texture& t = p->textures[i];
    t.name_offset = in.u32();
    t.sampler_crc = in.u32();
    t.sampler_register = in.u8() & 0x0f;
    in.u8();
    t.flags = in.u8() & 0x0f;
    in.u8();
    // An entry flagged as having no texture skips the name lookup, so its name offset is not
    // checked. Its 12 bytes have been consumed by then, which keeps the next entry in step.
    if (t.flags & RL_MATERIAL_TEXTURE_NONE) continue;
    t.name = shared_name(shared, shared_size, t.name_offset);
    if (!t.name) return refuse("a texture name lies outside the shared parameter data");
    t.handle = texture_handle(t.name);
  }
  return in.ok;
}

// The order is a 32-byte header, texture entries, vector names on a 4-byte boundary and vectors on
// a 16-byte one. Starting at 0 with two textures, one name and one vector, the parts end at 32, 56
// and 60, padding leads to 64 and the record ends at 80. On failure the block may be partly filled
// and the caller frees it.
bool read_record(byte_reader& in, rl_material_params* p, const uint8_t* shared, size_t shared_size) {
  const size_t start = in.pos;
  const uint32_t total = in.u32();
  p->shader_crc = in.u32();
  p->name_crc = in.u32();
  p->flags = in.u32();
  p->texture_count = in.u16();
  p->vector_count = in.u8();
  p->vector_capacity = in.u8();
  in.skip(12);
  if (!in.ok) return refuse("the parameter block runs past the image");
  // relayout_vectors copies vector_count vectors out of an array allocated for vector_capacity, so
  // a larger count would read past its end.
  if (p->vector_count > p->vector_capacity) return refuse("more named vectors than stored vectors");
  if (!read_textures(in, p, shared, shared_size)) return false;
  if (!in.align(4) || in.left() / 4 < p->vector_count) return refuse("the vector names run past the image");
  p->vector_names = new (std::nothrow) uint32_t[p->vector_count ? p->vector_count : 1];
  if (!p->vector_names) return refuse("out of memory");
  for (uint8_t i = 0; i < p->vector_count; ++i) p->vector_names[i] = in.u32();
  if (!in.align(16) || in.left() / 16 < p->vector_capacity) return refuse("the vectors run past the image");
  p->vectors = new (std::nothrow) float[p->vector_capacity ? p->vector_capacity : 1][4];
  if (!p->vectors) return refuse("out of memory");
  for (uint8_t i = 0; i < p->vector_capacity; ++i)
    for (float& f : p->vectors[i]) f = in.f32();
  // The padding counts towards the stored size. A mismatch means the fields were read out of step,
  // even if each one lay inside the image.
  if (!in.ok || in.pos - start != total) return refuse("the record's size differs from the bytes read");
  // Shader constants are finite; a NaN or an infinity here is damage (0xFF bytes read as NaN).
  for (uint8_t i = 0; i < p->vector_capacity; ++i)
    for (float f : p->vectors[i])
      if (!std::isfinite(f)) return refuse("a vector holds a number that is not finite");
  return true;
}

// ---- set-up ----

const rl_shader* own_shader(int32_t entry) {
  rl_shader_library* lib = rl_shader_library::instance();
  // Null covers a missing library, an entry out of range and an entry whose type or variant would
  // index outside its shader table. Callers treat all of these as having no shader.
  if (!lib || entry < 0 || entry >= lib->entry_count) return nullptr;
  const rl_shader_library_entry& e = lib->entries[entry];
  if (e.type < 0 || e.type >= RL_SHADER_TYPES || e.variant < 0 || e.variant >= RL_SHADER_VARIANTS) return nullptr;
  return e.shaders[e.type][e.variant];
}

const rl_shader_sampler_record* sampler_record(int32_t entry, uint32_t name) {
  const rl_shader* shader = own_shader(entry);
  if (!shader) return nullptr;
  for (const rl_shader_sampler_record& r : shader->tables.samplers)
    if (r.name == name) return &r;
  return nullptr;
}

// Drops the entries whose sampler the shader lacks; the others get the sampler's register and,
// when they force address modes, a sampler state of their own.
void drop_textures_without_sampler(rl_material_params* p) {
  for (uint16_t i = 0; i < p->texture_count;) {
    const rl_shader_sampler_record* record = sampler_record(p->shader, p->textures[i].sampler_crc);
    if (!record) {
      memmove(&p->textures[i], &p->textures[i + 1], (p->texture_count - i - 1) * sizeof(rl_material_texture));
      --p->texture_count;
      continue;  // the entry now here is examined next
    }
    rl_material_texture& t = p->textures[i];
    t.sampler_register = static_cast<uint8_t>(record->sampler.register_byte & 0x0f);
    // A negative state tells bind_textures to leave the register's sampler alone. Only entries
    // that force an address mode get a state of their own.
    t.sampler_state = -1;
    const uint32_t forced = t.flags & (RL_SAMPLER_CLAMP_U | RL_SAMPLER_CLAMP_V | RL_SAMPLER_CLAMP_W);
    if (forced != 0) t.sampler_state = rl_sampler_state_get(record->sampler, forced);
    ++i;
  }
}

// The first float of the named constant's vector, clamped.
void clamp_named(rl_material_params* p, uint32_t name, float low, float high) {
  const int32_t value = rl_shader_find_param(p->shader, name);
  // The low byte of the found value is the register. The clamp indexes vectors by register, so it
  // is valid only once they are in register order. A constant outside the material's registers or
  // its stored vectors is left alone.
  const int reg = value < 0 ? -1 : value & 0xff;
  if (reg < RL_MATERIAL_FIRST_REGISTER || reg >= RL_MATERIAL_REGISTER_END) return;
  if (reg - RL_MATERIAL_FIRST_REGISTER >= p->vector_capacity) return;
  float& f = p->vectors[reg - RL_MATERIAL_FIRST_REGISTER][0];
  f = f < low ? low : (f > high ? high : f);
}

// Moves each named vector to its register's place; refuses a constant that would end past the
// stored vectors.
bool relayout_vectors(rl_material_params* p) {
  // 255 is the largest count a uint8_t can hold, so the named vectors always fit. They are copied
  // out first because a destination may overlap a vector that has not been moved yet.
  float scratch[255][4];
  memcpy(scratch, p->vectors, sizeof(float[4]) * p->vector_count);
  // Clears the whole capacity, so registers that no named vector fills are uploaded as zero rather
  // than with leftovers of the file order.
  memset(p->vectors, 0, sizeof(float[4]) * p->vector_capacity);
  for (uint8_t i = 0; i < p->vector_count; ++i) {
    // Such a vector is not placed by itself, but it can still be copied as the continuation of a
    // named constant before it, since a copy takes consecutive vectors.
    if (p->vector_names[i] == UINT32_MAX) continue;
    const int32_t value = rl_shader_find_param(p->shader, p->vector_names[i]);
    if (value < 0) continue;
    const int reg = value & 0xff;
    // The upper two bytes multiply to the number of registers the constant takes. 0x02030018 is
    // register 24 with 3 * 2 = 6 vectors; with a capacity of 8 it may start at place 2 but is
    // refused at place 3.
    const int n = ((value >> 16) & 0xff) * ((value >> 24) & 0xff);
    if (reg < RL_MATERIAL_FIRST_REGISTER || reg >= RL_MATERIAL_REGISTER_END) continue;
    if (reg - RL_MATERIAL_FIRST_REGISTER + n > p->vector_capacity)
      return refuse("a shader constant ends past the material's vectors");
    // Limits the copy to the vectors that were read. A constant of 4 starting at index 6 of 8
    // copies 2 and leaves the other 2 at zero.
    const int have = n < p->vector_count - i ? n : p->vector_count - i;
    memcpy(p->vectors[reg - RL_MATERIAL_FIRST_REGISTER], scratch[i], sizeof(float[4]) * have);
  }
  return true;
}

}  // namespace

// Steps depend on each other: the shader must be found before samplers and constants can be looked
// up, and vectors must be placed before they are clamped. Call it once per block, because a second
// run would take vectors already placed by register as still being in file order.
bool rl_material_setup(rl_material_params* p) {
  rl_shader_library* lib = rl_shader_library::instance();
  const int32_t* entry = lib ? lib->names.find(p->shader_crc) : nullptr;
  p->shader = entry ? *entry : -1;
  const rl_shader* shader = own_shader(p->shader);
  if (!shader) {
    p->shader = -1;
    msg_set("Material shader %08x is not in the shader library", p->shader_crc);
    return false;
  }
  drop_textures_without_sampler(p);
  // Vectors stored in register order skip the move, the clamping and the new count; their textures
  // have already been matched to the shader.
  if (p->flags & RL_MATERIAL_IN_REGISTER_ORDER) return true;
  if (!relayout_vectors(p)) return false;
  static const uint32_t specular = name_crc("Specular_Power"), height = name_crc("Normal_Map_Height");
  clamp_named(p, specular, 0.1f, 128.0f);
  clamp_named(p, height, 0.0f, 1.0f);
  if (shader->registers_above_19 > p->vector_capacity) return refuse("the shader needs more vectors than stored");
  // From here the count says how many registers are uploaded and hashed, not how many named
  // vectors the file held. The test above ensures that this many are stored.
  p->vector_count = static_cast<uint8_t>(shader->registers_above_19);
  return true;
}

rl_material_params* rl_material_read(const uint8_t* image, size_t image_size, size_t* pos, const uint8_t* shared,
                                     size_t shared_size) {
  if (!image || !pos || (reinterpret_cast<uintptr_t>(image) & 15)) return refuse("the image is not aligned"), nullptr;
  byte_reader in(image, image_size);
  if (!in.seek(*pos)) return refuse("the record starts past the image"), nullptr;
  rl_material_params* p = new (std::nothrow) rl_material_params();
  if (!p) return refuse("out of memory"), nullptr;
  // Without a shader library the record is accepted as read and set-up is left out. The caller's
  // position moves only on success, so a refused record leaves it at the record's start.
  if (!read_record(in, p, shared, shared_size) || (rl_shader_library::instance() && !rl_material_setup(p))) {
    rl_material_params_free(p);
    return nullptr;
  }
  *pos = in.pos;
  return p;
}

void rl_material_params_free(rl_material_params* params) {
  if (!params) return;
  delete[] params->textures;
  delete[] params->vector_names;
  delete[] params->vectors;
  delete params;
}

rl_material* rl_material_new() {
  rl_material* m = new (std::nothrow) rl_material();
  if (m) g_live_materials.fetch_add(1);
  return m;
}

namespace {

// The material release queue: materials released while the render thread may still draw with
// them wait here for the hand-off.
struct material_release_queue {
  fober_lock_free_queue queue;
  std::atomic<int> count{0};
};

material_release_queue& release_queue() {
  static material_release_queue q;
  return q;
}

void release_now(rl_material* material) {
  // Leaves the library before the memory goes, since a slot holds a plain pointer and another
  // thread could resolve it. This suits materials made by rl_material_new; a layered material's
  // face is a member of its owner and must not be deleted here.
  if (material->flags & RL_MATERIAL_REGISTERED) rl_material_library_remove(material);
  rl_material_params_free(material->params);
  delete material;
  g_live_materials.fetch_sub(1);
}

}  // namespace

void rl_material_release(rl_material* material) {
  if (!material) return;
  // A successful push hands ownership to the queue, so the caller must not touch the material
  // again even though it still exists. Without deferred commands it is destroyed before the call
  // returns.
  if (rl_render_commands_deferred()) {
    material_release_queue& q = release_queue();
    if (q.queue.push(material)) {
      q.count.fetch_add(1);
      return;
    }
    // No node: once the render thread's frame is drawn nothing uses the material any more.
    if (thread_is_main()) rl_render_frame_wait();
  }
  release_now(material);
}

int rl_material_release_queue_drain() {
  material_release_queue& q = release_queue();
  int released = 0;
  void* value = nullptr;
  // Runs until a pop fails rather than by the counter, which is changed separately from the queue
  // and serves for reporting. Call it when the render thread no longer draws with the queued
  // materials.
  while (q.queue.pop(&value)) {
    q.count.fetch_sub(1);
    release_now(static_cast<rl_material*>(value));
    ++released;
  }
  return released;
}

int rl_material_releases_queued() { return release_queue().count.load(); }

int rl_material_live_count() { return g_live_materials.load(); }

rl_material* rl_material_clone(const rl_material* source) {
  if (!source || !source->params) return nullptr;
  const rl_material_params& s = *source->params;
  rl_material* m = rl_material_new();
  rl_material_params* p = m ? new (std::nothrow) rl_material_params(s) : nullptr;
  if (p) {
    // The copied block still points at the source's arrays. All three pointers are replaced before
    // any failure is tested, so releasing a half-built clone frees its own arrays or nulls, never
    // the source's.
    p->textures = new (std::nothrow) rl_material_texture[s.texture_count ? s.texture_count : 1];
    p->vector_names = new (std::nothrow) uint32_t[s.vector_count ? s.vector_count : 1];
    p->vectors = new (std::nothrow) float[s.vector_count ? s.vector_count : 1][4];
    p->vector_capacity = s.vector_count;
  }
  if (m) m->params = p;
  if (!p || !p->textures || !p->vector_names || !p->vectors) {
    rl_material_release(m);
    return nullptr;
  }
  memcpy(p->textures, s.textures, sizeof(rl_material_texture) * s.texture_count);
  memcpy(p->vector_names, s.vector_names, sizeof(uint32_t) * s.vector_count);
  memcpy(p->vectors, s.vectors, sizeof(float[4]) * s.vector_count);
  // The key and the registered state are not taken over. A clone starts outside the library and
  // gets a handle only when it is added.
  m->technique_group = source->technique_group;
  m->technique_offset = source->technique_offset;
  return m;
}

void rl_material_set_vector(rl_material* material, int reg, const float vector[4]) {
  if (!material || !material->params) return;
  rl_material_params* p = material->params;
  if (reg < RL_MATERIAL_FIRST_REGISTER || reg >= RL_MATERIAL_FIRST_REGISTER + p->vector_count) return;
  p->flags |= RL_MATERIAL_VECTOR_CHANGED;
  memcpy(p->vectors[reg - RL_MATERIAL_FIRST_REGISTER], vector, sizeof(float[4]));
  // The vectors are part of the key, so the cached one is dropped and computed again on the next
  // request. Code that changes hashed fields directly has to clear this flag as well.
  material->flags &= static_cast<uint8_t>(~RL_MATERIAL_KEY_CACHED);
}

uint32_t rl_material_compute_key(rl_material* m) {
  // Tested before the parameters because a layered face can be registered without a block of its
  // own.
  if (m && m->layered) return rl_layered_material_compute_key(m->layered);
  if (!m || !m->params) return 0;
  if (m->flags & RL_MATERIAL_KEY_CACHED) return m->key;
  const rl_material_params& p = *m->params;
  // The shader's checksum stands for its entry, so records read offline key the same way.
  uint32_t key = crc_buffer(&p.shader_crc, 4);
  key = crc_buffer(&p.vector_count, 1, key);
  key = crc_buffer(&p.texture_count, 2, key);
  key = crc_buffer(p.vectors, sizeof(float[4]) * p.vector_count, key);
  int hashed = 0;
  // Textures are hashed by register, not by position, so entries on registers 3 and 0 give the
  // same key as 0 and 3. This matches rl_material_equals, which also ignores their order. The
  // outer loop stops once every texture has been hashed.
  for (uint8_t reg = 0; reg < 16 && hashed < p.texture_count; ++reg)
    for (uint16_t i = 0; i < p.texture_count; ++i)
      if (p.textures[i].sampler_register == reg) {
        const uint16_t flags = p.textures[i].flags;
        key = crc_buffer(&p.textures[i].handle, 4, key);
        key = crc_buffer(&flags, 2, key);
        ++hashed;
        break;
      }
  m->key = key;
  m->flags |= RL_MATERIAL_KEY_CACHED;
  return key;
}

// The loose form compares what affects drawing: shader, vectors and textures. The strict form adds
// the material name, the vector names and the sampler names. A plain material never equals a
// layered one.
bool rl_material_equals(const rl_material* a, const rl_material* b, bool strict) {
  if (a && a->layered) return rl_layered_material_equals(a->layered, b, strict);
  if (!a || !b || b->layered || !a->params || !b->params) return false;
  const rl_material_params& p = *a->params;
  const rl_material_params& q = *b->params;
  if (p.shader != q.shader || p.shader_crc != q.shader_crc || p.texture_count != q.texture_count ||
      p.vector_count != q.vector_count || (strict && p.name_crc != q.name_crc))
    return false;
  for (uint8_t i = 0; i < p.vector_count; ++i)
    for (int c = 0; c < 4; ++c)
      if (p.vectors[i][c] != q.vectors[i][c]) return false;
  if (strict && memcmp(p.vector_names, q.vector_names, sizeof(uint32_t) * p.vector_count) != 0) return false;
  for (uint16_t i = 0; i < p.texture_count; ++i) {
    const rl_material_texture& t = p.textures[i];
    bool found = false;
    for (uint16_t j = 0; j < q.texture_count && !found; ++j) {
      const rl_material_texture& u = q.textures[j];
      found = u.sampler_register == t.sampler_register && u.handle == t.handle && u.flags == t.flags &&
              (!strict || u.sampler_crc == t.sampler_crc);
    }
    if (!found) return false;
  }
  return true;
}

int32_t rl_material_library_add(rl_material* material) {
  if (!material || (!material->params && !material->layered)) return -1;
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  if (material->flags & RL_MATERIAL_REGISTERED) return -1;
  int b = key_find(lib, material);
  if (b != NONE) {
    // The entry comes out even though the bucket already exists, because the common path below
    // files it again; otherwise the bucket would be listed twice.
    key_remove(lib, b);
  } else {
    for (int i = 0; i < RL_MATERIAL_LIBRARY_SIZE && b == NONE; ++i)
      if (!lib.buckets[i].used) b = i;
    if (b == NONE) return -1;
    // The serial wraps to 1 and skips 0, so no bucket ever gets handle 0 and a handle left at zero
    // resolves to nothing.
    lib.buckets[b] = {static_cast<uint32_t>(b) | (lib.serial << 16), NONE, nullptr, true};
    // Serials stay within 15 bits so a handle never reads negative: callers take a negative
    // handle as a full library.
    lib.serial = lib.serial < 0x7FFF ? lib.serial + 1 : 1;
  }
  library_bucket& bucket = lib.buckets[b];
  if (lib.free_slot != NONE) {
    const int slot = lib.free_slot;
    lib.free_slot = lib.slots[slot].next;
    lib.slots[slot] = {material, NONE};
    // Appending at the end keeps the representative unchanged, so users of the handle go on
    // drawing with the material that came first.
    int* link = &bucket.head;
    while (*link != NONE) link = &lib.slots[*link].next;
    *link = slot;
    material->flags |= RL_MATERIAL_REGISTERED;
  }
  // When no slot was free, an existing bucket still has its earlier materials and is filed again,
  // but the caller gets -1. A bucket claimed just now is empty and is returned.
  if (bucket.head != NONE) {
    key_insert(lib, b);
    return (material->flags & RL_MATERIAL_REGISTERED) ? static_cast<int32_t>(bucket.handle) : -1;
  }
  clear_override(bucket);
  bucket.used = false;
  return -1;
}

void rl_material_library_remove(rl_material* material) {
  if (!material || !(material->flags & RL_MATERIAL_REGISTERED)) return;
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  material->flags &= static_cast<uint8_t>(~RL_MATERIAL_REGISTERED);
  int b = NONE;
  // Looks for the pointer itself in every bucket. Searching by key could miss it if the vectors
  // have changed since it was added, or find an equal material instead.
  for (int i = 0; i < RL_MATERIAL_LIBRARY_SIZE && b == NONE; ++i)
    for (int s = lib.buckets[i].head; lib.buckets[i].used && s != NONE && b == NONE; s = lib.slots[s].next)
      if (lib.slots[s].material == material) b = i;
  if (b == NONE) return;
  key_remove(lib, b);
  library_bucket& bucket = lib.buckets[b];
  for (int* link = &bucket.head; *link != NONE;) {
    const int slot = *link;
    if (lib.slots[slot].material != material) {
      link = &lib.slots[slot].next;
      continue;
    }
    *link = lib.slots[slot].next;
    lib.slots[slot] = {nullptr, lib.free_slot};
    lib.free_slot = slot;
  }
  // The others keep the bucket and its handle alive. It is filed again because the removed
  // material may have been the first, in which case the next one supplies the key and is what the
  // handle now resolves to.
  if (bucket.head != NONE) {
    key_insert(lib, b);
    return;
  }
  clear_override(bucket);
  bucket.used = false;
}

rl_material* rl_material_library_resolve(uint32_t handle) {
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  const int b = bucket_of(lib, handle);
  if (b == NONE) return nullptr;
  // The override wins while one is set. The lock covers only this lookup, so after it the pointer
  // relies on rl_material_release queueing materials while commands are deferred.
  return lib.buckets[b].override_material ? lib.buckets[b].override_material : first_of(lib, b);
}

void rl_material_library_set_override(uint32_t handle, rl_material* material) {
  if (!rl_render_commands_deferred()) {
    apply_override(handle, material);
    return;
  }
  material_library& lib = library();
  override_record* record = nullptr;
  {
    critical_section_guard hold(&lib.lock);
    for (override_record& r : lib.overrides)
      if (!r.used && !record) record = &r;
    // With every record in use the change is dropped and the handle keeps its present override.
    if (!record) return;
    *record = {handle, material, true};
  }
  rl_render_command_set_handler(RL_CMD_MATERIAL_OVERRIDE, run_override_command);
  rl_queue_render_command(RL_CMD_MATERIAL_OVERRIDE, reinterpret_cast<uintptr_t>(record));
}

// ---- binding a parameter block ----

namespace {

constexpr int32_t DEPTH_ONLY_GROUP = 2;

void apply_alpha_and_cull(rl_device* device, rl_state_manager* s, uint32_t flags) {
  // A material with the keep flag leaves both the alpha test and its state bit as they were.
  // Otherwise the bit follows the test, and unbinding clears it.
  if (!(flags & RL_MATERIAL_KEEP_ALPHA)) {
    const bool on = (flags & RL_MATERIAL_ALPHA_TEST) != 0;
    rl_device_set_alpha_test_cached(device, on, RL_ALPHA_REFERENCE);
    s->flags = on ? (s->flags | RL_STATE_MATERIAL_ALPHA) : (s->flags & ~RL_STATE_MATERIAL_ALPHA);
  }
  s->default_cull = (flags & RL_MATERIAL_NO_CULL) ? RL_CULL_NONE : RL_CULL_BACK;
}

// Each entry's bitmap texture on its register (the default bitmap's when the bitmap has none of its
// own), and the entry's own sampler where it forces address modes. Without the bitmap manager there
// is no texture at all and the register keeps what it holds.
void bind_textures(rl_device* device, const rl_material_params* p) {
  for (uint16_t i = 0; i < p->texture_count; ++i) {
    const rl_material_texture& t = p->textures[i];
    if (t.handle < 0) continue;
    rl_texture_handle texture = rl_bitmap_texture_handle(t.handle);
    if (texture.texture == 0) texture = rl_bitmap_texture_handle(bitmap_default_handle());
    if (texture.texture != 0) rl_device_set_texture_cached(device, t.sampler_register, texture);
    if (t.sampler_state >= 0)
      rl_device_set_sampler_cached(device, t.sampler_register,
                                   rl_sampler_cache_entry(static_cast<uint32_t>(t.sampler_state)));
  }
}

}  // namespace

void rl_material_bind_block(const rl_material_params* p, int32_t group, int32_t offset) {
  rl_device* device;
  rl_state_manager* s;
  if (!p || !rl_context_get(&device, &s)) return;
  apply_alpha_and_cull(device, s, p->flags);
  rl_shader_library* library = rl_shader_library::instance();
  const bool depth_only = (s->flags & RL_STATE_DEPTH_ONLY) != 0;
  // Such a material needs nothing of its own in the depth-only pass, so the library's highlight
  // entry is bound and no vectors or textures are sent. Alpha test and culling are set before this
  // return and therefore apply here too.
  if (depth_only && !(p->flags & (RL_MATERIAL_ALPHA_TEST | RL_MATERIAL_DEPTH_SHADER))) {
    if (library) rl_shader_library_bind(library, library->highlight, DEPTH_ONLY_GROUP, 0);
    return;
  }
  // -1 lets the pass choose: group 2 in the depth-only pass, else 0 when the state asks for it,
  // else 1. An explicit group is used unchanged.
  if (group == -1) group = depth_only ? DEPTH_ONLY_GROUP : ((s->flags & RL_STATE_DEFAULT_GROUP_0) ? 0 : 1);
  rl_shader_library_bind(library, p->shader, group, offset);
  if (p->vector_count) {
    device->set_vs_float_constants(RL_MATERIAL_FIRST_REGISTER, p->vectors[0], p->vector_count);
    device->set_ps_float_constants(RL_MATERIAL_FIRST_REGISTER, p->vectors[0], p->vector_count);
  }
  bind_textures(device, p);
}

void rl_material_unbind_block() {
  rl_state_manager* s = rl_context_state_manager();
  if (s) s->flags &= ~RL_STATE_MATERIAL_ALPHA;
}

void rl_material_set_forced_handle(int32_t handle) { g_forced_handle.store(handle); }
int32_t rl_material_forced_handle() { return g_forced_handle.load(); }

void rl_material_handle_bind(int32_t handle, int32_t pass) {
  const int32_t forced = g_forced_handle.load();
  if (forced != -1) {
    handle = forced;
    pass = 0;
  }
  // The previous material is unbound before the new handle is recorded, since unbinding reads that
  // record to know what to undo. Binding twice in a row therefore needs no unbind between.
  rl_material_handle_unbind();
  material_library& lib = library();
  lib.current_handle = handle;
  lib.current_pass = pass;
  rl_material_handle_bind_layer(handle, pass);
}

void rl_material_handle_unbind() {
  material_library& lib = library();
  if (lib.current_handle == -1) return;
  const int32_t handle = lib.current_handle, pass = lib.current_pass;
  // The record is copied and cleared first, so a second unbind returns at once. The handle is
  // resolved again afterwards, and nothing is undone if its material has left the library.
  lib.current_handle = -1;
  lib.current_pass = 0;
  rl_material_handle_unbind_layer(handle, pass);
}

// Neither the forced handle nor the current record is consulted here, so this can run inside
// another bind without ending it. An unresolved handle binds nothing.
void rl_material_handle_bind_layer(int32_t handle, int32_t pass) {
  rl_material* m = rl_material_library_resolve(static_cast<uint32_t>(handle));
  if (m && m->layered) {
    rl_layered_material_bind(m->layered, pass);
  } else if (m) {
    rl_material_bind_block(m->params, m->technique_group, m->technique_offset);
  }
}

void rl_material_handle_unbind_layer(int32_t handle, int32_t pass) {
  rl_material* m = rl_material_library_resolve(static_cast<uint32_t>(handle));
  if (m && m->layered) {
    rl_layered_material_unbind(m->layered, pass);
  } else if (m) {
    rl_material_unbind_block();
  }
}

int32_t rl_material_handle_current() { return library().current_handle; }

bool rl_material_handle_get_state_flag(int32_t handle) {
  const rl_material* m = rl_material_library_resolve(static_cast<uint32_t>(handle));
  if (m && m->layered) return (m->layered->summary & RL_LAYERED_STATE_FLAG) != 0;
  return m && m->params && (m->params->flags & RL_MATERIAL_UNBATCHED);
}

bool rl_material_handle_has_flags(int32_t handle, uint32_t mask, int32_t pass) {
  const rl_material* m = rl_material_library_resolve(static_cast<uint32_t>(handle));
  if (m && m->layered) return rl_layered_material_has_flags(m->layered, pass, mask);
  // All bits of the mask must be set: flags 0x2 fail a mask of 0x6.
  return m && m->params && (m->params->flags & mask) == mask;
}

int32_t rl_material_handle_get_pass_count(int32_t handle) {
  const int32_t forced = g_forced_handle.load();
  // Uses the same substitution as rl_material_handle_bind, so the count belongs to the material
  // that will be drawn. An unresolved handle has 0 passes and a plain material 1.
  const rl_material* m = rl_material_library_resolve(static_cast<uint32_t>(forced != -1 ? forced : handle));
  if (!m) return 0;
  return m->layered ? rl_layered_material_get_pass_count(m->layered) : 1;
}

bool rl_material_handle_uses_compiled_groups(int32_t handle) {
  const int32_t forced = g_forced_handle.load();
  const rl_material* m = rl_material_library_resolve(static_cast<uint32_t>(forced != -1 ? forced : handle));
  return !m || !m->layered || rl_layered_material_uses_compiled_groups(m->layered);
}

// ---- material maps ----

namespace {

rl_fixed_pool<rl_material_map, RL_MATERIAL_MAP_POOL_SIZE>& map_pool() {
  static rl_fixed_pool<rl_material_map, RL_MATERIAL_MAP_POOL_SIZE> pool("rl_material_map");
  return pool;
}

}  // namespace

// The array is borrowed, not copied, and must outlive the map. A null array forces the count to 0,
// so loops over the map never read it.
rl_material_map* rl_material_map_new(const uint32_t* handles, uint32_t count) {
  void* storage = map_pool().take();
  if (!storage) return msg_set("The material map pool is empty"), nullptr;
  rl_material_map* map = new (storage) rl_material_map();
  map->handles = handles;
  map->count = handles ? count : 0;
  return map;
}

rl_material_map* rl_material_map_clone(const rl_material_map* source) {
  if (!source) return nullptr;
  uint32_t* copy = new (std::nothrow) uint32_t[source->count ? source->count : 1];
  rl_material_map* map = copy ? rl_material_map_new(copy, source->count) : nullptr;
  if (!map) {
    delete[] copy;
    return nullptr;
  }
  memcpy(copy, source->handles, sizeof(uint32_t) * source->count);
  // Ownership passes to the map only here. Until then a failure, such as an empty pool, frees the
  // copy in this function.
  map->owned = copy;
  return map;
}

void rl_material_map_release(rl_material_map* map) {
  if (!map) return;
  delete[] map->owned;
  // The map was constructed in pool storage, so its destructor is run by hand and the storage goes
  // back to the pool instead of being deleted.
  map->~rl_material_map();
  map_pool().give(map);
}

int rl_material_map_live_count() { return map_pool().in_use(); }

int rl_material_map_find(const char* name, const rl_material_map* map) {
  if (!map || !name) return -1;
  const uint32_t crc = name_crc(name);
  // The first match wins when names repeat. Handles that do not resolve and materials without a
  // block are passed over, and a handle with an override is judged by the override's name.
  for (uint32_t i = 0; i < map->count; ++i) {
    const rl_material* m = rl_material_library_resolve(map->handles[i]);
    if (m && m->params && m->params->name_crc == crc) return static_cast<int>(i);
  }
  return -1;
}

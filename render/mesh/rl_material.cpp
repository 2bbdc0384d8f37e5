/*
 * Reads material records into blocks of their own and keeps a locked library that turns name
 * checksums into handles. Materials with the same name share one entry and one handle, which
 * resolves to the earliest still registered. A material needs its parameter block before it is
 * added, and its release takes it out of the library first. Material maps hold only handles and
 * look them up again at each search.
 */
#include "render/mesh/rl_material.h"

#include <atomic>
#include <cstring>
#include <new>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/sync.h"

namespace {

// Atomic because materials are created and freed outside the library's lock.
std::atomic<int> g_live_materials{0};

// One entry per name checksum: its materials, in registration order, on a chain of list slots
// shared by all entries.
constexpr int RL_LIBRARY_SLOTS = 2560;
constexpr int RL_NO_SLOT = -1;

// A slot is either on the chain of one entry or on the free list; `next` serves both.
struct library_slot {
  rl_material* material = nullptr;
  int next = RL_NO_SLOT;
};

// An entry is free when `head` is RL_NO_SLOT. Its handle and checksum are then left over from
// earlier use and must not be matched.
struct library_entry {
  uint32_t handle = 0;
  uint32_t name_crc = 0;
  int head = RL_NO_SLOT;
};

struct material_library {
  // Links slot 0 to 1 and so on up to 2559, which ends the list; free_slot starts at 0 to match.
  material_library() {
    critical_section_init(&lock);
    for (int i = 0; i < RL_LIBRARY_SLOTS; ++i) slots[i].next = i + 1 < RL_LIBRARY_SLOTS ? i + 1 : RL_NO_SLOT;
  }
  critical_section lock;
  library_entry entries[RL_MATERIAL_LIBRARY_SIZE];
  library_slot slots[RL_LIBRARY_SLOTS];
  int free_slot = 0;
  uint32_t serial = 1;
};

material_library& library() {
  // Created on first use and not deleted, so materials can still be released while static objects
  // are being destroyed.
  static material_library* lib = new material_library();
  return *lib;
}

// The caller must hold the lock, as the returned entry is used after the call.
library_entry* entry_of_name(material_library& lib, uint32_t name_crc) {
  for (library_entry& e : lib.entries)
    if (e.head != RL_NO_SLOT && e.name_crc == name_crc) return &e;
  return nullptr;
}

// The texture name at `offset` of the shared block, when it ends inside the block.
const char* shared_name(const uint8_t* shared, size_t shared_size, uint32_t offset) {
  // This test also keeps the subtraction below from wrapping round.
  if (!shared || offset >= shared_size) return nullptr;
  const void* end = memchr(shared + offset, 0, shared_size - offset);
  return end ? reinterpret_cast<const char*>(shared + offset) : nullptr;
}

// The names point into `shared`, so that block must outlive the parameters. On failure the array
// stays in `p` for the caller to free.
bool read_textures(byte_reader& in, rl_material_params* p, const uint8_t* shared, size_t shared_size) {
  // Checked before allocating: with 35 bytes left, 35 / 12 = 2, so a count of 3 fails.
  if (!in.align(4) || in.left() / RL_MATERIAL_TEXTURE_SIZE < p->texture_count) return false;
  p->textures = new (std::nothrow) rl_material_texture[p->texture_count ? p->texture_count : 1];
  if (!p->textures) return false;
  for (uint16_t i = 0; i < p->texture_count; ++i) {
    rl_material_texture& t = p->textures[i];
    t.name_offset = in.u32();
    t.sampler_crc = in.u32();
    t.sampler_register = in.u8() & 0x0f;
    in.u8();
    t.flags = in.u8() & 0x0f;
    in.u8();
    // An entry without a texture keeps a null name and its offset is not checked.
    if (t.flags & RL_MATERIAL_TEXTURE_NONE) continue;
    t.name = shared_name(shared, shared_size, t.name_offset);
    if (!t.name) return false;
  }
  return in.ok;
}

}  // namespace

rl_material_params* rl_material_read(const uint8_t* image, size_t image_size, size_t* pos, const uint8_t* shared,
                                     size_t shared_size) {
  if (!image || !pos || (reinterpret_cast<uintptr_t>(image) & 15)) return nullptr;
  byte_reader in(image, image_size);
  if (!in.seek(*pos)) return nullptr;
  const size_t start = *pos;
  const uint32_t total = in.u32();
  rl_material_params* p = new (std::nothrow) rl_material_params();
  if (!p) return nullptr;
  p->shader_crc = in.u32();
  p->name_crc = in.u32();
  p->flags = in.u32();
  p->texture_count = in.u16();
  p->vector_count = in.u8();
  p->vector_capacity = in.u8();
  // With these 12 bytes the fixed part of the record is 32 bytes long, the total included.
  in.skip(12);
  bool ok = in.ok && read_textures(in, p, shared, shared_size) && in.align(4) && in.left() / 4 >= p->vector_count;
  if (ok) {
    p->vector_names = new (std::nothrow) uint32_t[p->vector_count ? p->vector_count : 1];
    ok = p->vector_names != nullptr;
  }
  for (uint8_t i = 0; ok && i < p->vector_count; ++i) p->vector_names[i] = in.u32();
  // The vectors go by capacity, not by the number of names; the two counts may differ.
  ok = ok && in.align(16) && in.left() / 16 >= p->vector_capacity;
  if (ok) {
    p->vectors = new (std::nothrow) float[p->vector_capacity ? p->vector_capacity : 1][4];
    ok = p->vectors != nullptr;
  }
  for (uint8_t i = 0; ok && i < p->vector_capacity; ++i)
    for (float& f : p->vectors[i]) f = in.f32();
  // The total counts its own four bytes: a record at position 0 with no textures or vectors must
  // say 32. `*pos` moves only after this test, so a failed read leaves it alone.
  if (!ok || !in.ok || in.pos - start != total) {
    rl_material_params_free(p);
    return nullptr;
  }
  *pos = in.pos;
  return p;
}

// Also frees a block that was only partly read, since arrays not yet allocated are null.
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

void rl_material_release(rl_material* material) {
  if (!material) return;
  // Must come before the delete, or the chain would keep a pointer to freed memory.
  if (material->flags & RL_MATERIAL_REGISTERED) rl_material_library_remove(material);
  rl_material_params_free(material->params);
  delete material;
  g_live_materials.fetch_sub(1);
}

int rl_material_live_count() { return g_live_materials.load(); }

int32_t rl_material_library_add(rl_material* material) {
  if (!material || !material->params) return -1;
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  if (lib.free_slot == RL_NO_SLOT) return -1;
  const uint32_t crc = material->params->name_crc;
  library_entry* e = entry_of_name(lib, crc);
  if (!e) {
    for (int i = 0; i < RL_MATERIAL_LIBRARY_SIZE && !e; ++i)
      if (lib.entries[i].head == RL_NO_SLOT) e = &lib.entries[i];
    if (!e) return -1;
    e->name_crc = crc;
    // Entry 5 with serial 3 gives 0x00030005. The low half stays below 2560, so no handle equals
    // -1, but a serial of 0x8000 or more makes the result negative; test for -1, not for below
    // zero.
    e->handle = static_cast<uint32_t>(e - lib.entries) | (lib.serial++ << 16);
  }
  const int slot = lib.free_slot;
  lib.free_slot = lib.slots[slot].next;
  lib.slots[slot] = {material, RL_NO_SLOT};
  // Appending at the end keeps the first registered material as the one the handle resolves to.
  int* link = &e->head;
  while (*link != RL_NO_SLOT) link = &lib.slots[*link].next;
  *link = slot;
  // Removal finds the entry through this copy of the checksum.
  material->key = crc;
  material->flags |= RL_MATERIAL_REGISTERED;
  return static_cast<int32_t>(e->handle);
}

void rl_material_library_remove(rl_material* material) {
  if (!material || !(material->flags & RL_MATERIAL_REGISTERED)) return;
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  material->flags &= static_cast<uint8_t>(~RL_MATERIAL_REGISTERED);
  library_entry* e = entry_of_name(lib, material->key);
  if (!e) return;
  // `link` points at the field that leads to the slot, so the head needs no special case. The walk
  // goes on after a match, which also clears a material that was added twice.
  for (int* link = &e->head; *link != RL_NO_SLOT;) {
    const int slot = *link;
    if (lib.slots[slot].material != material) {
      link = &lib.slots[slot].next;
      continue;
    }
    *link = lib.slots[slot].next;
    lib.slots[slot] = {nullptr, lib.free_slot};
    lib.free_slot = slot;
  }
}

rl_material* rl_material_library_resolve(uint32_t handle) {
  material_library& lib = library();
  critical_section_guard hold(&lib.lock);
  const uint32_t index = handle & 0xffff;
  if (index >= RL_MATERIAL_LIBRARY_SIZE) return nullptr;
  const library_entry& e = lib.entries[index];
  // The whole handle is compared, so a reused entry with a new serial rejects the old one.
  return e.head != RL_NO_SLOT && e.handle == handle ? lib.slots[e.head].material : nullptr;
}

rl_material_map* rl_material_map_new(const uint32_t* handles, uint32_t count) {
  rl_material_map* map = new (std::nothrow) rl_material_map();
  if (!map) return nullptr;
  // Only the pointer is kept: the array must outlive the map, and releasing the map does not free
  // it.
  map->handles = handles;
  map->count = count;
  return map;
}

void rl_material_map_release(rl_material_map* map) { delete map; }

int rl_material_map_find(const char* name, const rl_material_map* map) {
  if (!map || !name) return -1;
  const uint32_t crc = name_crc(name);
  for (uint32_t i = 0; i < map->count; ++i) {
    // The lock is taken anew for each handle. One that no longer resolves is skipped but still
    // uses up its material number.
    const rl_material* m = rl_material_library_resolve(map->handles[i]);
    if (m && m->params && m->params->name_crc == crc) return static_cast<int>(i);
  }
  return -1;
}

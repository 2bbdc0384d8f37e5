#include "render/assets/morph_library.h"

#include "app/stream2.h"
#include "base/hash.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "base/path.h"
#include "render/assets/material_library.h"
#include "render/resources/morph.h"

namespace {

using morph_table = uint64_data_hash_table<mesh_morph_entry*, MESH_MORPH_SLOTS>;

struct morph_slots {
  mesh_morph_entry entries[MESH_MORPH_SLOTS];
  mesh_morph_entry* free_head = nullptr;
  int32_t in_use = 0;
  morph_table table;
  bool made = false;
};
morph_slots g_slots;

// Puts a slot behind the last free one (at the head when the ring is empty).
void ring_append(mesh_morph_entry* e) {
  if (!g_slots.free_head) {
    e->next = e->previous = e;
    g_slots.free_head = e;
    return;
  }
  mesh_morph_entry* last = g_slots.free_head->previous;
  e->previous = last;
  e->next = g_slots.free_head;
  last->next = e;
  g_slots.free_head->previous = e;
}

mesh_morph_entry* ring_take_head() {
  mesh_morph_entry* e = g_slots.free_head;
  if (!e) return nullptr;
  if (e->next == e) {
    g_slots.free_head = nullptr;
  } else {
    e->previous->next = e->next;
    e->next->previous = e->previous;
    g_slots.free_head = e->next;
  }
  e->next = e->previous = nullptr;
  return e;
}

void ensure_made() {
  if (!g_slots.made) mesh_morph_slots_init();
}

// The key of a prim name: its name without extension, and the container's part.
bool key_of(const char* name, const stream2_container* container, asset_key* key) {
  char base[ASSET_NAME_SIZE];
  if (!name || !path_strip_extension(base, sizeof base, name)) return false;
  *key = asset_key_make(name_crc(base), container);
  return true;
}

}  // namespace

bool morph_stream_type_register() {
  mesh_morph_slots_init();
  const stream2_ext_pair pairs[] = {{".cmorph_pc", ".gmorph_pc"}};
  return stream_type_register(MESH_MORPH_STREAM_TYPE, "Mesh Morph", 16, 16, mesh_morph_load, mesh_morph_unload, pairs,
                              1);
}

void mesh_morph_slots_init() {
  for (mesh_morph_entry& e : g_slots.entries) {
    if (e.container) e.container->release();
  }
  g_slots.table = morph_table{};
  g_slots.free_head = nullptr;
  g_slots.in_use = 0;
  for (int32_t i = 0; i < MESH_MORPH_SLOTS; ++i) {
    g_slots.entries[i] = mesh_morph_entry{};
    g_slots.entries[i].slot = i;
    ring_append(&g_slots.entries[i]);
  }
  g_slots.made = true;
}

bool mesh_morph_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                     uint32_t gpu_size) {
  ensure_made();
  const char* shown = name ? name : "";
  asset_key key = 0;
  if (!key_of(name, container, &key)) {
    msg_set("Failed to load morph data for %s", shown);
    return false;
  }
  if (!g_slots.free_head) {
    msg_set(
        "Out of morph slots, when loading %s\n This is non-fatal, ignoring it will stop the morph from "
        "loading/playing.",
        shown);
    return false;
  }
  if (g_slots.table.find(key)) {
    msg_set("Morph file %s is loaded already", shown);
    return false;
  }
  size_t cpu_at = 0, gpu_at = 0;
  rl_morph_record* record = rl_morph_read(static_cast<const uint8_t*>(cpu), cpu_size, &cpu_at,
                                          static_cast<const uint8_t*>(gpu), gpu ? gpu_size : 0, &gpu_at);
  if (!record) {
    debug_printf("morph %s: %s\n", shown, thread_scratch_text());  // the reader's reason
    msg_set("Failed to load morph data for %s", shown);
    return false;
  }
  rl_morph_container* morph = rl_morph_container_new();
  if (!morph) {
    rl_morph_record_free(record);
    debug_printf("morph %s: no free morph container\n", shown);
    msg_set("Failed to load morph data for %s", shown);
    return false;
  }
  rl_morph_container_attach(morph, record);
  mesh_morph_entry* slot = ring_take_head();
  slot->container = morph;
  g_slots.table.insert(key, slot);  // cannot fail: a free slot means the table has room
  ++g_slots.in_use;
  return true;
}

void mesh_morph_unload(const char* name, stream2_container* container) {
  asset_key key = 0;
  if (!g_slots.made || !key_of(name, container, &key)) return;
  mesh_morph_entry** found = g_slots.table.find(key);
  if (!found || !(*found)->container) return;
  mesh_morph_entry* slot = *found;
  g_slots.table.erase(key);
  slot->container->release();
  slot->container = nullptr;
  ring_append(slot);
  --g_slots.in_use;
}

int32_t mesh_morph_slot_index(const char* name, const stream2_container* container) {
  asset_key key = 0;
  if (!container || !g_slots.made || !key_of(name, container, &key)) return -1;
  mesh_morph_entry** found = g_slots.table.find(key);
  return found ? (*found)->slot : -1;
}

rl_morph_container* mesh_morph_container(int32_t slot) {
  if (slot < 0 || slot >= MESH_MORPH_SLOTS || !g_slots.made) return nullptr;
  return g_slots.entries[slot].container;
}

int32_t mesh_morph_count() { return g_slots.in_use; }

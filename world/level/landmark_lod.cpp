/*
 * Keeps loaded landmarks in a fixed hash table, each slot holding its mesh, material, material map
 * and render instance. Loading hashes the name, refuses a key already present, fills a free slot
 * from the CPU and GPU images, then creates and commits the instance. A slot counts as taken only
 * once its used flag is set at the very end, and failures after a slot is picked pass through
 * release, which empties it again.
 */
#include "world/level/landmark_lod.h"

#include <bit>
#include <cstdio>

#include "app/stream2_file.h"
#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/terrain/rl_instance.h"

namespace {

landmark_record g_table[LANDMARK_SLOTS];

// Linear probing with wrap: a start of 98 visits 98, 99, 0, 1 and so on. A lookup does not stop at
// an empty slot, because an unload may leave a hole in front of a key that was placed further
// along.
landmark_record* slot_of(uint32_t key, bool free_slot) {
  const uint32_t start = hash_uint(key, LANDMARK_SLOTS);
  for (uint32_t n = 0; n < LANDMARK_SLOTS; ++n) {
    landmark_record& r = g_table[(start + n) % LANDMARK_SLOTS];
    if (free_slot ? !r.used : (r.used && r.key == key)) return &r;
  }
  return nullptr;
}

// Also runs on half-filled records after a failed load. The instance goes first, as it was created
// from the mesh and material map; the final reset clears used and so frees the slot.
void release(landmark_record* r) {
  rl_instance_destroy(r->instance);
  if (r->mesh) rl_mesh_release(r->mesh);
  rl_material_map_release(r->material_map);
  rl_material_release(r->material);
  *r = landmark_record{};
}

vector3 read_vector(byte_reader& in) { return read_xyz<vector3>(in); }

// The record, mesh and material; false with a reason when the header or the mesh does not read.
// `gpu_short` is set when the GPU file ends before the mesh's GPU part (its reason names the file).
bool read_landmark(const char* name, landmark_record* r, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu,
                   size_t gpu_size, bool* gpu_short) {
  byte_reader in(cpu, cpu_size);
  const uint32_t magic = in.u32();
  const uint32_t version = in.u32();
  if (!in.ok || magic != LANDMARK_MAGIC || version != LANDMARK_VERSION)
    return msg_set("not a landmark LOD file of version %u", LANDMARK_VERSION), false;
  r->box_min = read_vector(in);
  r->box_max = read_vector(in);
  r->position = read_vector(in);
  // Magic, version and three vectors make 44 bytes; skipping the other 20 puts the reader at 64,
  // where the mesh starts.
  if (!in.skip(LANDMARK_RECORD_SIZE - 44)) return msg_set("its record is cut short (%zu bytes)", cpu_size), false;
  size_t pos = in.pos, gpu_pos = 0;
  if (!gpu) return msg_set("its GPU file is missing"), false;
  char gpu_name[STREAM2_NAME_SIZE + 16];
  if (!stream2_gpu_partner_name(name, gpu_name, sizeof gpu_name)) snprintf(gpu_name, sizeof gpu_name, "its GPU file");
  *gpu_short = !rl_mesh_gpu_part_fits(cpu, cpu_size, pos, gpu_size, gpu_pos, gpu_name);
  if (*gpu_short) return false;
  // Clears any older message, so that an empty text after the mesh load means the loader gave no
  // reason and the generic one is needed.
  msg_clear();
  rl_mesh_data* data = rl_mesh_load_pair(cpu, cpu_size, gpu, gpu_size, &pos, &gpu_pos);
  if (!data) {
    if (!*thread_scratch_text()) msg_set("its mesh does not read");
    return false;
  }
  r->mesh = rl_mesh_new();
  if (!r->mesh) {
    rl_mesh_data_free(data);
    return msg_set("no free render mesh"), false;
  }
  rl_mesh_create_buffers(r->mesh, data);
  // The mesh loader advanced pos, not the reader, so the reader has to catch up before the
  // material part.
  in.seek(pos);
  in.align(4);
  const uint32_t strings_size = in.u32();
  const uint8_t* strings = in.span(strings_size);
  in.align(16);
  in.u32();
  const uint32_t k = in.u32();
  // The product is taken in 64 bits: in 32 bits a count of 0x40000001 would wrap to 4 bytes and
  // pass. From here on, unreadable data is no failure; the landmark just stays without a material.
  if (in.ok && uint64_t{k} * 4 <= in.left()) {
    in.skip(4 * uint64_t{k});
    in.align(16);
    size_t at = in.pos;
    if (rl_material_params* params = in.ok ? rl_material_read(cpu, cpu_size, &at, strings, strings_size) : nullptr) {
      r->material = rl_material_new();
      if (r->material) {
        r->material->params = params;
        r->handle = static_cast<uint32_t>(rl_material_library_add(r->material));
      } else {
        // No material took the parameters over, so they are freed here.
        rl_material_params_free(params);
      }
    }
  }
  // Without a material the single entry keeps the handle 0xffffffff.
  r->material_map = rl_material_map_new(&r->handle, 1);
  return true;
}

}  // namespace

bool landmark_lod_load(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size) {
  if (!name || !cpu) return msg_set("landmark LOD: no name or no image"), false;
  const uint32_t key = stri_hash(name);
  // Only hashes are compared, so two names with the same stri_hash count as one landmark.
  if (slot_of(key, false)) {
    msg_set("landmark LOD %s is loaded already", name);
    return false;
  }
  landmark_record* r = slot_of(key, true);
  if (!r) return msg_set("landmark LOD %s: every one of the %d slots is taken", name, LANDMARK_SLOTS), false;
  bool gpu_short = false;
  if (!read_landmark(name, r, cpu, cpu_size, gpu, gpu_size, &gpu_short)) {
    // Copied out first, because the message set below is built from this text.
    char reason[256];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    release(r);
    if (gpu_short) return msg_set("Failed to load landmark LOD %s: %s", name, reason), false;
    msg_set("Failed to load landmark LOD %s", name);
    return false;
  }
  r->instance = rl_instance_create(RL_INSTANCE_LANDMARK, r->mesh, r->material_map, r->position, matrix33{});
  if (!r->instance) {
    release(r);
    return msg_set("landmark LOD %s: no free render instance", name), false;
  }
  r->instance->box_min = r->box_min;
  r->instance->box_max = r->box_max;
  rl_instance_commit(r->instance);
  // Set last: until now lookups do not find the record.
  r->key = key;
  r->used = true;
  return true;
}

void landmark_lod_unload(const char* name) {
  if (!name) return;
  if (landmark_record* r = slot_of(stri_hash(name), false)) release(r);
}

// The pointer leads into the table itself; after an unload the slot is blank and may be filled by
// another landmark.
const landmark_record* landmark_lod_find(const char* name) { return name ? slot_of(stri_hash(name), false) : nullptr; }

int landmark_lod_count() {
  int n = 0;
  for (const landmark_record& r : g_table) n += r.used;
  return n;
}

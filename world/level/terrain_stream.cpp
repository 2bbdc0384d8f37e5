/*
 * Connects terrain, subzones and landmark LODs to the streamer through pairs of load and unload
 * callbacks. A load callback gets the CPU and GPU buffers, views both as read-only bytes and
 * returns the loader's result to the streamer. An unload callback passes on just the name, so the
 * name is what ties an unload to its earlier load. No state is kept here.
 */
#include "world/level/terrain_stream.h"

#include "app/stream2.h"
#include "world/level/landmark_lod.h"
#include "world/level/terrain.h"

namespace {

const uint8_t* bytes(void* p) { return static_cast<const uint8_t*>(p); }

bool load_terrain(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu, uint32_t gpu_size) {
  return terrain_load_terrain(name, bytes(cpu), cpu_size, bytes(gpu), gpu_size);
}
void unload_terrain(const char* name, stream2_container*) { terrain_unload(name); }

bool load_subzone(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu, uint32_t gpu_size) {
  return terrain_subzone_load(name, bytes(cpu), cpu_size, bytes(gpu), gpu_size);
}
void unload_subzone(const char* name, stream2_container*) { terrain_subzone_unload(name); }

bool load_landmark(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu, uint32_t gpu_size) {
  return landmark_lod_load(name, bytes(cpu), cpu_size, bytes(gpu), gpu_size);
}
void unload_landmark(const char* name, stream2_container*) { landmark_lod_unload(name); }

}  // namespace

bool terrain_stream_register() {
  const stream2_ext_pair terrain[] = {{".cterrain_pc", ".gterrain_pc"}};
  const stream2_ext_pair subzone[] = {{".ctmesh_pc", ".gtmesh_pc"}};
  const stream2_ext_pair landmark[] = {{".clandmark_pc", ".glandmark_pc"}};
  // The chain stops at the first refusal and undoes nothing: if the second type is refused, the
  // first stays registered and the third is not tried.
  return stream_type_register(TERRAIN_STREAM_TYPE, "Terrain", 16, 16, load_terrain, unload_terrain, terrain, 1) &&
         stream_type_register(TERRAIN_HI_LOD_STREAM_TYPE, "Terrain Hi-LOD", 16, 16, load_subzone, unload_subzone,
                              subzone, 1) &&
         stream_type_register(LANDMARK_LOD_STREAM_TYPE, "Landmark LOD", 16, 16, load_landmark, unload_landmark,
                              landmark, 1);
}

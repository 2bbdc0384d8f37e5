#pragma once
// What the renderer registers before the program's entry, in one place: the classes of the object
// factory with their capacities and class ids, the renderer's second class list (its singleton and
// manager classes with their instance sizes), the two profiling pool managers and the fixed-capacity
// hash tables the renderer's modules own. Each class registers itself from its own module (its
// pool's static initialiser); the tables here are what those registrations must match.

#include <cstdint>

#include "base/mempool_virtual.h"
#include "render/core/rl_factory.h"

// ---- the object factory's classes, in registration order ----
struct rl_factory_class_entry {
  const char* name;
  uint32_t capacity;
  uint32_t class_id;
};
// Two classes share one class id (0x11235813): both are registered and found by name; a lookup
// by the id finds the first registered, the clone-mesh pool.
constexpr uint32_t RL_SHARED_CLASS_ID = 0x11235813u;
constexpr rl_factory_class_entry RL_FACTORY_CLASSES[] = {
    {"rl_renderable_particles_instance", 1600, 0x68F93FD7u},
    {"rl_light", 100, 0x2B7C11A4u},
    {"rl_skin_instance", 300, 0x57A6199Au},
    {"rl_morph_container", 100, 0x3052C073u},
    {"rl_mesh_instance", 256, 0xD1AB011Cu},
    {"rl_material_map", 2048, 0xA55B00B5u},
    {"rl_mesh", 300, 0x1771352Cu},
    {"rl_cached_dyn_texture", 9, 0xABBA6473u},
    {"rl_compound_mesh_instance", 256, 0x3F2D6C63u},
    {"rl_morph_instance", 100, 0xBFFE1337u},
    {"rl_dynamic_morph_instance", 100, 0x64738000u},
    {"rl_deformable_mesh_instance", 1000, 0x6A55B736u},
    {"rl_destroyable_model_instance_shared_base", 1000, 0x207F2A39u},
    {"rl_destroyable_model_instance", 1000, 0x7A6C541Du},
    {"rl_clone_mesh_pool", 4, RL_SHARED_CLASS_ID},
    {"rl_clone_mesh_instance", 1024, 0x1491625u},
    {"rl_layered_material", 256, 0x5CA1AB1Eu},
    {"rl_quadtree_sector", 4096, 0xE47BC810u},
    {"rl_state_manager", 10, 0x1657ABBu},
    {"rl_skirt_mesh_instance", 1000, 0x64BA3EF1u},
    {"rl_fog_volume", 256, 0xF047073Eu},
    {"rl_fp_kdtree", 500, 0xDEADB00Bu},
    {"rl_renderable_particles", 2000, 0x53A86A0Cu},
    {"rl_low_lod_mesh_instance", 82, 0x236D1D4Au},
    {"rl_height_mesh_instance", 3000, 0x52DD6C14u},
    {"rl_landmark_lod_mesh_instance", 100, 0x12323434u},
    {"rl_shader", 450, 0x9C027DCu},
    {"rl_skybox_renderable_instance", 2, 0x44CD27A0u},
    {"rl_terrain_occluder", 300, 0x59564738u},
    {"rl_planar_decal", 256, 0x21436587u},
    {"rl_batched_pass", 2, RL_SHARED_CLASS_ID},
    {"rl_mesh_instance_stream", 50, 0x4A61078Fu},
    {"rl_compiled_render_group", 1024, 0x28BA6A06u},
    {"vfx_particle_system_emitter_instance", 1600, 0x5EE95F7Bu},
    {"vfx_effect_template", 350, 0xE17C8FA5u},
    {"vfx_particle_system_filter_magnet", 200, 0xAB1EC0u},
    {"vfx_particle_system_filter_turbulence", 100, 0x6BAB63EAu},
    {"vfx_particle_system_filter_vortex", 10, 0xDB1A7FC6u},
    {"vfx_particle_system_filter_orientor", 100, 0x7EDA2EE8u},
    {"vfx_particle_system_filter_instance", 500, 0xEA5C0501u},
    {"vfx_particle_system_filter_wind", 50, 0x4A8FB92Du},
    {"vfx_particle_system_emitter_plane", 200, 0xA1CC7F44u},
    {"vfx_particle_system_emitter_point", 1220, 0xEC276F11u},
    {"vfx_particle_system_emitter_sphere", 400, 0x1D815E4Au},
    {"vfx_particle_system_emitter_box", 150, 0xB3269ACCu},
    {"vfx_particle_system_emitter_cylinder", 425, 0xFAA8D302u},
    {"vfx_particle_system_filter_gravity", 5, 0x197AEC63u},
    {"vfx_renderable_filter_instance", 100, 0x349BE7F6u},
    {"rl_renderable_particles_instance_group", 512, 0x74F67CC2u},
    {"rl_corona_instance", 300, 0xC0902451u},
};
constexpr int32_t RL_FACTORY_CLASS_COUNT = sizeof(RL_FACTORY_CLASSES) / sizeof(RL_FACTORY_CLASSES[0]);
static_assert(RL_FACTORY_CLASS_COUNT == 50);

// The entry of a class name, or null.
const rl_factory_class_entry* rl_factory_class_entry_find(const char* name);

// Registers a class whose objects live in its module's own fixed pool rather than in the factory
// block (no pool set-up): the class registry still lists it with its object size and capacity.
void rl_factory_register_own_pool_class(rl_factory_class_desc* desc, const char* name, uint32_t class_id,
                                        uint32_t object_size, uint32_t capacity);

// The bytes the factory block takes for the registered classes it carves: (object size + 20) x
// capacity over every registered class with a pool set-up.
uint64_t rl_factory_class_block_size();

// ---- the renderer's second class list ----
struct rl_renderer_class_record {
  const char* name;
  uint32_t instance_size;
};
constexpr int32_t RL_RENDERER_CLASS_COUNT = 23;
// The 23 records in registration order.
const rl_renderer_class_record* rl_renderer_class_list();
const rl_renderer_class_record* rl_renderer_class_find(const char* name);

// ---- profiling pool managers ----
constexpr uint64_t RL_PROFILE_POOL_BUDGET = 0x100000;
constexpr const char* RL_PERFMON_POOL_NAME = "perfmon pool";
constexpr const char* RL_GPU_PROFILE_POOL_NAME = "gpu profile pool";
virtual_mempool_manager& rl_perfmon_pool_manager();
virtual_mempool_manager& rl_gpu_profile_pool_manager();

// ---- the fixed-capacity hash tables the renderer's start-up builds empty ----
struct rl_hash_table_registration {
  const char* key;
  const char* value;
  const char* hash;
  uint32_t capacity;
  const char* owner;
};
constexpr rl_hash_table_registration RL_HASH_TABLES[] = {
    {"unsigned", "rl_decal pointer", "hash_uint", 2048, "decals"},
    {"mat_key_wrapper", "matlib_bucket pointer", "hash_mat_key_wrapper", 5120, "material library"},
    {"unsigned", "expression parameter setter", "uint_hash", 500, "effect expression parameters"},
    {"unsigned", "unsigned", "uint_hash", 100, "particle effect variables"},
    {"unsigned", "input layout", "null_hash", 1000, "device input layouts (rl_gfx_device)"},
};

/*
 * Announces the renderer's object classes and pools to the factory during static initialisation
 * and answers queries about them. The registering initialiser touches each pool accessor once and
 * enters four classes that keep their own pools. The lookups search fixed tables by name, while
 * the block size is summed from the factory's live registry and so depends on what has been
 * registered by the time of the call.
 */
#include "render/core/registrations.h"

#include <cstring>

#include "render/core/camera.h"
#include "render/core/draw.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_thread_states.h"
#include "render/post/compositor.h"
#include "render/post/hdr_compositor.h"
#include "render/post/outline_compositor.h"
#include "render/resources/clone_mesh.h"
#include "render/resources/compound_mesh_instance.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/dyn_texture.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/decals.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/quadtree.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer_state.h"
#include "render/scene/sky.h"
#include "render/scene/terrain_renderer.h"
#include "render/scene/visibility.h"
#include "render/shadows/shadow_render.h"
#include "render/shadows/shadow_system.h"

namespace {

// Bytes of bookkeeping the factory adds to each carved object.
constexpr uint64_t FACTORY_OBJECT_OVERHEAD = 20;

// missing: the scene's fog volumes (their rendering installs the real class); the pool is carved
// over this stand-in record so the class keeps its capacity and id.
struct rl_fog_volume_record final : public rl_base_object {
  void release() override {}
  uint32_t tag = 0xF047073Eu;
  float bounds[8] = {};
};

// The pool is a function-local static: it is built by the first call, which the initialiser below
// makes, and later calls return the same object.
rl_object_pool& fog_volume_pool() {
  static rl_object_pool pool("rl_fog_volume", 0xF047073Eu, sizeof(rl_fog_volume_record), 256, true);
  return pool;
}

// The classes whose objects come from their module's own fixed pool.
rl_factory_class_desc g_mesh_class;
// The descriptors have static storage because the registry chains them by pointer. They stand
// above REGISTERED so that they are initialised before its initialiser fills them; a null name
// marks one not yet registered.
rl_factory_class_desc g_material_map_class;
rl_factory_class_desc g_state_manager_class;
rl_factory_class_desc g_shader_class;

// The row count has to equal RL_RENDERER_CLASS_COUNT: an extra row does not compile, while a
// missing one would leave a zeroed entry for the name search to compare.
const rl_renderer_class_record RENDERER_CLASSES[RL_RENDERER_CLASS_COUNT] = {
    {"rl_renderer", sizeof(rl_renderer)},
    {"rl_camera", sizeof(rl_camera)},
    {"rl_draw", sizeof(rl_draw)},
    {"rl_primitive_renderer", sizeof(rl_primitive_renderer)},
    {"rl_primitive_renderer_state", sizeof(rl_primitive_renderer_state)},
    {"rl_scene", sizeof(rl_scene)},
    {"rl_shadow_system", sizeof(rl_shadow_system)},
    {"rl_material", sizeof(rl_material)},
    {"rl_particle_renderer", sizeof(rl_particle_renderer)},
    {"rl_scene_renderer", sizeof(rl_scene_renderer)},
    {"rl_quadtree", sizeof(rl_quadtree)},
    {"rl_terrain_renderer", sizeof(rl_terrain_renderer)},
    {"rl_star_field", sizeof(rl_star_field)},
    {"rl_meteor_shower", sizeof(rl_meteor_shower)},
    {"rl_shader_library_state", sizeof(rl_shader_library_state)},
    {"rl_dyn_texture", sizeof(rl_dyn_texture)},
    {"rl_renderer_metrics", sizeof(rl_renderer_metrics)},
    {"rl_clb_projector", sizeof(rl_clb_projector)},
    {"rl_visibility_manager", sizeof(rl_visibility_manager)},
    {"rl_outline_compositor", sizeof(rl_outline_compositor)},
    {"rl_hdr_compositor", sizeof(rl_hdr_compositor)},
    {"rl_compositor", sizeof(rl_compositor)},
    // missing: the renderer's frame metrics class (the renderer core's metrics display adds it);
    // its record has no instance size yet.
    {"rl_metrics", 0},
};

// The constant exists for the side effects of its initialiser; the references returned by the
// accessors are dropped on purpose.
[[maybe_unused]] const bool REGISTERED = [] {
  // Pools their modules describe on first use: described here, before the entry point, so the
  // factory's start-up carves them with the others.
  rl_morph_container_pool();
  rl_compound_mesh_instance_pool();
  rl_morph_instance_pool();
  rl_dynamic_morph_instance_pool();
  rl_deformable_mesh_instance_pool();
  rl_clone_mesh_pool_pool();
  rl_clone_mesh_instance_pool();
  rl_planar_decal_pool();
  fog_volume_pool();
  rl_factory_register_own_pool_class(&g_mesh_class, "rl_mesh", 0x1771352Cu, sizeof(rl_mesh), RL_MESH_POOL_SIZE);
  rl_factory_register_own_pool_class(&g_material_map_class, "rl_material_map", 0xA55B00B5u, sizeof(rl_material_map),
                                     RL_MATERIAL_MAP_POOL_SIZE);
  rl_factory_register_own_pool_class(&g_state_manager_class, "rl_state_manager", 0x1657ABBu, sizeof(rl_state_manager),
                                     RL_STATE_MANAGER_CAPACITY);
  rl_factory_register_own_pool_class(&g_shader_class, "rl_shader", 0x9C027DCu, sizeof(rl_shader), RL_SHADER_POOL_SIZE);
  // Calling the accessors here builds both managers during static initialisation instead of at
  // their first use.
  rl_perfmon_pool_manager();
  rl_gpu_profile_pool_manager();
  return true;
}();

}  // namespace

// Exact, case-sensitive search; the first match wins. The result points into the table, so the
// caller does not free it, and a null or unknown name gives null.
const rl_factory_class_entry* rl_factory_class_entry_find(const char* name) {
  if (name == nullptr) return nullptr;
  for (const rl_factory_class_entry& entry : RL_FACTORY_CLASSES) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

void rl_factory_register_own_pool_class(rl_factory_class_desc* desc, const char* name, uint32_t class_id,
                                        uint32_t object_size, uint32_t capacity) {
  // A descriptor that has a name is already registered. A second call changes nothing, which keeps
  // it from being entered in the registry twice.
  if (desc == nullptr || desc->name != nullptr) return;
  // Only the pointer is stored, so the string has to live as long as the descriptor; the calls
  // above pass literals.
  desc->name = name;
  desc->debug_tag = class_id;
  // Size and capacity become signed here and must stay below 2^31, as the block size skips values
  // that are not positive.
  desc->record_size = static_cast<int32_t>(object_size);
  desc->capacity = static_cast<int32_t>(capacity);
  // Comes last, so the registry receives a descriptor with its fields filled.
  rl_factory_register_class(desc);
}

// Sums object size plus overhead times capacity: 256 objects of 100 bytes add (100 + 20) * 256 =
// 30,720. Zero without a registry.
uint64_t rl_factory_class_block_size() {
  const rl_factory_registry* registry = rl_factory_registry_get();
  if (registry == nullptr) return 0;
  uint64_t size = 0;
  const rl_factory_class_desc* d = registry->first;
  // The registry's count ends the walk, not a null link, so count and chain have to agree.
  for (int32_t n = 0; n < registry->count; ++n, d = d->next) {
    // Classes without a pool_setup add nothing; rl_factory_register_own_pool_class does not set
    // one itself.
    if (d->pool_setup == nullptr || d->record_size <= 0 || d->capacity <= 0) continue;
    // Widened before multiplying, since a product can pass 32 bits: 70,020 bytes times 100,000
    // objects is about 7.0 billion.
    size += (uint64_t(d->record_size) + FACTORY_OBJECT_OVERHEAD) * uint64_t(d->capacity);
  }
  return size;
}

// The array has no end marker; callers stop after RL_RENDERER_CLASS_COUNT records.
const rl_renderer_class_record* rl_renderer_class_list() { return RENDERER_CLASSES; }

// Null means an unknown name. A record that is found may still have size 0, as "rl_metrics" has,
// so test the size before using it.
const rl_renderer_class_record* rl_renderer_class_find(const char* name) {
  if (name == nullptr) return nullptr;
  for (const rl_renderer_class_record& record : RENDERER_CLASSES) {
    if (std::strcmp(record.name, name) == 0) return &record;
  }
  return nullptr;
}

virtual_mempool_manager& rl_perfmon_pool_manager() {
  static virtual_mempool_manager manager(RL_PERFMON_POOL_NAME, RL_PROFILE_POOL_BUDGET);
  return manager;
}

// A manager separate from the perfmon one, though both take RL_PROFILE_POOL_BUDGET: changing that
// constant changes both.
virtual_mempool_manager& rl_gpu_profile_pool_manager() {
  static virtual_mempool_manager manager(RL_GPU_PROFILE_POOL_NAME, RL_PROFILE_POOL_BUDGET);
  return manager;
}

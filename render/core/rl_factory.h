#pragma once
// The renderer factory: the "rl factory" pool built from the pool descriptions that renderer
// classes register at static initialisation, the class registry, and the start-up and shut-down
// of the renderer and its systems in their fixed order.

#include <cstdint>

#include "app/rl_display_settings.h"
#include "base/mempool.h"

// ---- pool descriptions ----
struct rl_pool_description {
  uint32_t element_size = 0;
  uint32_t element_count = 0;
  void (*setup)(mempool* pool) = nullptr;
  rl_pool_description* previous = nullptr;
  rl_pool_description* next = nullptr;
};
// Appends a description to the circular list (static initialisation).
void rl_pool_description_register(rl_pool_description* description);
// Bytes the factory pool needs: (element size + 20) x count over every description.
uint64_t rl_factory_pool_size();

// ---- class registry ----
struct rl_factory_class_desc {
  rl_factory_class_desc* previous = nullptr;
  rl_factory_class_desc* next = nullptr;
  const char* name = nullptr;
  uint32_t debug_tag = 0;
  int32_t record_size = 0;
  void (*pool_setup)(mempool* pool) = nullptr;  // null for classes that are not pooled
  mempool* pool = nullptr;
  void* item_list = nullptr;
  int32_t capacity = 0;
  bool count_exhaustion = false;
  int32_t live_count = 0;
  int32_t max_live_count = 0;
};
struct rl_factory_registry {
  rl_factory_class_desc* first = nullptr;
  int32_t count = 0;
};
// Appends the descriptor at the end of the registry ring, making the registry on first use.
bool rl_factory_register_class(rl_factory_class_desc* desc);
// Null until the first registration. Registrations last until exit: the shut-down keeps them for
// the next start-up.
const rl_factory_registry* rl_factory_registry_get();
// The registered class of a name (exact), or of a class id (the first registered of that id), or
// null.
const rl_factory_class_desc* rl_factory_class_find(const char* name);
const rl_factory_class_desc* rl_factory_class_find_id(uint32_t class_id);
// A creation and a release of one object of the class (the maximum follows the live count).
void rl_factory_class_created(rl_factory_class_desc* desc);
void rl_factory_class_released(rl_factory_class_desc* desc);

// ---- the renderer's start-up and shut-down steps, filled by the systems they start ----
// A step left null is skipped: the material system's start (its library is made by static
// initialisers) and the stops the shut-down does not run. A start-up step that fails ends
// start-up with its text.
enum rl_factory_step : int {
  RL_STEP_SKIN_BONE_POOLS,        // start: after the factory pool; shut-down: freed with it
  RL_STEP_SHADER_LIBRARY_CREATE,  // "Failed to initialize shaders."
  RL_STEP_PRIMITIVE_RENDERER,     // the primitive renderer and the rl_draw singleton
  RL_STEP_SHADER_LIBRARY_LOAD,
  RL_STEP_MATERIAL_SYSTEM,
  RL_STEP_PARTICLE_RENDERER,
  RL_STEP_PRIMITIVE_RENDERER_INIT,
  RL_STEP_SHADOW_SYSTEM,
  RL_STEP_PROJECTOR,
  RL_STEP_DEFORMATION_WEIGHTS,
  RL_STEP_SKY,  // star field, meteor shower, orbital shader
  RL_STEP_VISIBILITY_MANAGER,
  RL_STEP_OUTLINE_COLOURS,
  RL_STEP_MESH_RECOMPILE,
  RL_STEP_SHADER_LIBRARY_UNLOAD,  // shut-down only
  RL_STEP_RELEASE_SINGLETONS,     // shut-down: particle renderer, rl_draw, primitive renderer, shader library
  RL_STEP_COUNT,
};
struct rl_factory_step_hooks {
  bool (*start)() = nullptr;
  void (*stop)() = nullptr;
};
rl_factory_step_hooks& rl_factory_step_get(rl_factory_step step);
const char* rl_factory_step_name(rl_factory_step step);

// How the start-up takes the factory block (16-byte aligned); null restores the program's.
using rl_factory_block_alloc_fn = void* (*)(uint64_t size);
using rl_factory_block_free_fn = void (*)(void* block);
void rl_factory_set_block_allocator(rl_factory_block_alloc_fn alloc, rl_factory_block_free_fn release);

// ---- start-up and shut-down ----
// The whole start-up; false with the fatal text in the message buffer.
bool rl_factory_startup(const rl_display_settings& settings);
// The whole shut-down, main thread.
void rl_factory_shutdown();
bool rl_factory_started();
// The settings start-up ran with.
const rl_display_settings& rl_factory_settings();

// The steps start-up and shut-down ran, by name, in order (the last run of each).
constexpr int RL_FACTORY_TRACE_MAX = 64;
int rl_factory_trace_count();
const char* rl_factory_trace(int index);

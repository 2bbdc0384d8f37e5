/*
 * Brings the renderer up and down in a fixed order and keeps the lists of pools and classes that
 * modules register beforehand. Start-up adds up the registered pools, allocates one block for
 * them, creates the renderer and then runs the hooked steps, stopping at the first failure.
 * Shutdown runs the stop hooks, releases the renderer and frees the block. Both record the steps
 * they reach in the same trace, which each clears when it begins.
 */
#include "render/core/rl_factory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/hook_table.h"
#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_thread_states.h"

namespace {

const char* const FAILED_RENDERER = "Failed to initialize renderer.";
const char* const FAILED_SHADERS = "Failed to initialize shaders.";

// Bytes of bookkeeping each pooled element costs on top of its size.
constexpr uint32_t POOL_ELEMENT_OVERHEAD = 20;

// Both list heads are plain null pointers, set before any static initialiser runs, so modules can
// register in whatever order their initialisers execute.
rl_pool_description* g_descriptions = nullptr;
rl_factory_registry* g_registry = nullptr;
// The steps the render wiring fills; a step left empty is skipped.
using rl_factory_steps = rl_factory_step_hooks[RL_STEP_COUNT];
constexpr rl_factory_steps NO_STEPS = {};
rl_factory_steps g_steps;

// The size is rounded up to a multiple of 16, as `aligned_alloc` expects for that alignment: 100
// bytes become 112.
void* default_block_alloc(uint64_t size) { return std::aligned_alloc(16, (size + 15) & ~uint64_t(15)); }
void default_block_free(void* block) { std::free(block); }
rl_factory_block_alloc_fn g_block_alloc = default_block_alloc;
rl_factory_block_free_fn g_block_free = default_block_free;

const char* const STEP_NAMES[RL_STEP_COUNT] = {
    "skin bone pools",
    "shader library",
    "primitive renderer",
    "shader library load",
    "material system",
    "particle renderer",
    "primitive renderer init",
    "shadow system",
    "projector",
    "deformation weights",
    "sky",
    "visibility manager",
    "outline colours",
    "mesh recompile",
    "shader library unload",
    "release singletons",
};

struct factory_state {
  bool started = false;
  rl_display_settings settings;
  void* block = nullptr;
  rl_factory_block_free_fn block_free = nullptr;  // the free matching the block's allocator
  mempool pool;
  const char* trace[RL_FACTORY_TRACE_MAX] = {};
  int trace_count = 0;
};
factory_state g_factory;

// Stores only the pointer, so the text must outlive the trace; the callers here pass string
// literals. Entries past the maximum are dropped.
void trace(const char* what) {
  if (g_factory.trace_count < RL_FACTORY_TRACE_MAX) g_factory.trace[g_factory.trace_count++] = what;
}

// A step is traced before its hook runs, so after a failed start-up the last entry names the step
// that failed, as long as the trace is not full.
bool start(rl_factory_step step) {
  trace(STEP_NAMES[step]);
  return g_steps[step].start == nullptr || g_steps[step].start();
}

void stop(rl_factory_step step) {
  trace(STEP_NAMES[step]);
  if (g_steps[step].stop != nullptr) g_steps[step].stop();
}

bool fail(const char* text) {
  msg_set("%s", text);
  return false;
}

// "RL: factory": one block for every registered pool, handed to each description in list order.
bool build_factory_pool() {
  trace("factory pool");
  uint64_t size = rl_factory_pool_size();
  // With no registered pools there is no block, and the pool is attached empty; that is not a
  // failure.
  if (size > 0) {
    g_factory.block = g_block_alloc(size);
    // The matching free is kept with the block because `rl_factory_set_block_allocator` may
    // install another pair before shutdown.
    g_factory.block_free = g_block_free;
    if (g_factory.block == nullptr) return fail(FAILED_RENDERER);
  }
  g_factory.pool.attach(g_factory.block, size, "rl factory", 32, 8);
  rl_pool_description* d = g_descriptions;
  // The list is a ring, so `n == 0` lets the walk pass its starting point once. With a single
  // description the body runs for n = 0, `next` leads back to the head and the loop ends at n = 1.
  for (int32_t n = 0; d != nullptr && (n == 0 || d != g_descriptions); ++n, d = d->next) {
    if (d->setup != nullptr) d->setup(&g_factory.pool);
  }
  return true;
}

// Steps 3 to 5 of start-up, inside the "RL: factory" section.
bool create_singletons() {
  // The block comes first because the pools that live in it must be set up before objects are
  // created from them.
  if (!build_factory_pool() || !start(RL_STEP_SKIN_BONE_POOLS)) return false;
  trace("renderer");
  rl_renderer* renderer = rl_renderer_new();
  if (renderer == nullptr) return fail(FAILED_RENDERER);
  // The creators must be in place before the thread context is bound, since that is where the main
  // device is made from them.
  rl_device_choice_install(renderer);
  if (!start(RL_STEP_SHADER_LIBRARY_CREATE)) return fail(FAILED_SHADERS);
  return start(RL_STEP_PRIMITIVE_RENDERER);
}

bool other_systems() {
  if (!start(RL_STEP_MATERIAL_SYSTEM) || !start(RL_STEP_PARTICLE_RENDERER) || !start(RL_STEP_PRIMITIVE_RENDERER_INIT)) {
    return false;
  }
  // The start-up thread draws at once.
  if (rl_primitive_renderer_state* state = rl_context_primitive_state()) state->mode = RL_PRIM_IMMEDIATE;
  return start(RL_STEP_SHADOW_SYSTEM) && start(RL_STEP_PROJECTOR) && start(RL_STEP_DEFORMATION_WEIGHTS) &&
         start(RL_STEP_SKY);
}

// Runs one named section between the progress hooks.
template <typename F>
bool section(const char* name, F body) {
  // `end_section` is called whether or not the body succeeded, so the progress hooks stay paired.
  g_factory.settings.begin_section(name);
  bool ok = body();
  g_factory.settings.end_section(nullptr);
  return ok;
}

}  // namespace

HOOK_TABLE_DEFINE(rl_factory_steps, g_steps, NO_STEPS);

// Appends to a ring whose head's `previous` is the tail. The description is linked in place, not
// copied, so it must stay alive and be registered only once.
void rl_pool_description_register(rl_pool_description* description) {
  if (g_descriptions == nullptr) {
    description->previous = description->next = description;
    g_descriptions = description;
    return;
  }
  description->previous = g_descriptions->previous;
  description->next = g_descriptions;
  // The old tail is reached through the head's `previous`, so it must be linked before the next
  // line overwrites that pointer. With A and B present, adding C sets B's `next` to C and then A's
  // `previous` to C.
  g_descriptions->previous->next = description;
  g_descriptions->previous = description;
}

uint64_t rl_factory_pool_size() {
  uint64_t size = 0;
  rl_pool_description* d = g_descriptions;
  for (int32_t n = 0; d != nullptr && (n == 0 || d != g_descriptions); ++n, d = d->next) {
    // Ten elements of 12 bytes take (12 + 20) x 10 = 320 bytes. The cast widens the sum and the
    // product to 64 bits, so large pools do not wrap.
    size += (uint64_t(d->element_size) + POOL_ELEMENT_OVERHEAD) * d->element_count;
  }
  return size;
}

bool rl_factory_register_class(rl_factory_class_desc* desc) {
  // Created by the first registration, so it exists however early that happens. False means it
  // could not be allocated and the class is not listed.
  if (g_registry == nullptr) g_registry = new (std::nothrow) rl_factory_registry;
  if (g_registry == nullptr) return false;
  if (g_registry->first == nullptr) {
    desc->previous = desc->next = desc;
    g_registry->first = desc;
  } else {
    rl_factory_class_desc* first = g_registry->first;
    desc->previous = first->previous;
    desc->next = first;
    first->previous->next = desc;
    first->previous = desc;
  }
  ++g_registry->count;
  return true;
}

const rl_factory_registry* rl_factory_registry_get() { return g_registry; }

const rl_factory_class_desc* rl_factory_class_find(const char* name) {
  if (g_registry == nullptr || name == nullptr) return nullptr;
  const rl_factory_class_desc* d = g_registry->first;
  // Bounded by the count rather than by meeting the head again, so an empty registry never touches
  // `first`. If two classes share a name, the one registered earlier is found.
  for (int32_t n = 0; n < g_registry->count; ++n, d = d->next) {
    if (d->name != nullptr && std::strcmp(d->name, name) == 0) return d;
  }
  return nullptr;
}

const rl_factory_class_desc* rl_factory_class_find_id(uint32_t class_id) {
  if (g_registry == nullptr) return nullptr;
  const rl_factory_class_desc* d = g_registry->first;
  for (int32_t n = 0; n < g_registry->count; ++n, d = d->next) {
    // The class id is held in `debug_tag`. Ids need not be unique; registration order decides
    // which class answers.
    if (d->debug_tag == class_id) return d;
  }
  return nullptr;
}

void rl_factory_set_block_allocator(rl_factory_block_alloc_fn alloc, rl_factory_block_free_fn release) {
  // Null puts the default back. Alloc and release are replaced separately, so a caller should pass
  // a matching pair.
  g_block_alloc = alloc != nullptr ? alloc : default_block_alloc;
  g_block_free = release != nullptr ? release : default_block_free;
}

void rl_factory_class_created(rl_factory_class_desc* desc) {
  // `max_live_count` is a high-water mark: going from 4 to 5 live objects raises it to 5, and
  // later releases leave it there.
  if (++desc->live_count > desc->max_live_count) desc->max_live_count = desc->live_count;
}

void rl_factory_class_released(rl_factory_class_desc* desc) { --desc->live_count; }

rl_factory_step_hooks& rl_factory_step_get(rl_factory_step step) { return g_steps[step]; }

const char* rl_factory_step_name(rl_factory_step step) { return STEP_NAMES[step]; }

bool rl_factory_startup(const rl_display_settings& settings) {
  g_factory.settings = settings;
  // Set before anything is built, so `rl_factory_started` answers true during start-up and also
  // after a failed one, until shutdown clears it.
  g_factory.started = true;
  g_factory.trace_count = 0;
  if (!section("RL: factory", create_singletons)) return false;
  trace("renderer init");
  // Runs between sections, once the renderer and its device creators exist. A failure from here on
  // undoes nothing; what was built stays until `rl_factory_shutdown`.
  if (!rl_renderer_init(rl_renderer::instance(), g_factory.settings)) return false;
  if (!section("RL: shader library", [] { return start(RL_STEP_SHADER_LIBRARY_LOAD); })) return false;
  if (!section("RL: other systems", other_systems)) return false;
  if (!section("RL: gpu visibility", [] { return start(RL_STEP_VISIBILITY_MANAGER); })) return false;
  return start(RL_STEP_OUTLINE_COLOURS) && start(RL_STEP_MESH_RECOMPILE);
}

// The stop hooks run regardless of how far start-up got, so they must cope with a start that never
// happened.
void rl_factory_shutdown() {
  g_factory.trace_count = 0;
  stop(RL_STEP_MESH_RECOMPILE);
  stop(RL_STEP_OUTLINE_COLOURS);
  stop(RL_STEP_PROJECTOR);
  stop(RL_STEP_SHADER_LIBRARY_UNLOAD);
  stop(RL_STEP_RELEASE_SINGLETONS);
  stop(RL_STEP_SHADOW_SYSTEM);
  // The class registry stays: its descriptors register once, before the program's entry.
  trace("class registry");
  trace("renderer release");
  // Null when start-up failed before the renderer was created. The release comes before the block
  // is freed, while pooled memory is still valid.
  if (rl_renderer* renderer = rl_renderer::instance()) renderer->release();
  trace("factory pool free");
  if (g_factory.block != nullptr) g_factory.block_free(g_factory.block);
  g_factory.block = nullptr;
  // Detaches the pool from the freed block, so it does not keep pointing at released memory.
  g_factory.pool.attach(nullptr, 0, "rl factory", 32, 8);
  // Runs after the block is gone, so this hook cannot rely on factory memory.
  stop(RL_STEP_SKIN_BONE_POOLS);
  g_factory.started = false;
}

bool rl_factory_started() { return g_factory.started; }

const rl_display_settings& rl_factory_settings() { return g_factory.settings; }

int rl_factory_trace_count() { return g_factory.trace_count; }

const char* rl_factory_trace(int index) {
  // The bound is the number of steps recorded by the latest start-up or shutdown; anything outside
  // it gives null.
  return index >= 0 && index < g_factory.trace_count ? g_factory.trace[index] : nullptr;
}

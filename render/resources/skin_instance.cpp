/*
 * Draws skinned meshes from a palette of bone matrices and an optional morph. A palette comes from
 * a held reserve or from one of two page pools sharing a single memory block, and must be
 * allocated before rl_skin_instance_set_bones can fill it. Each drawing call uploads the palette,
 * binds the morph, draws and unbinds. The pools are created and destroyed by a renderer factory
 * step, with page counts set beforehand.
 */
#include "render/resources/skin_instance.h"

#include <cstring>
#include <new>

#include "base/mempool_page.h"
#include "base/message.h"
#include "render/core/draw_submit.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/decals.h"

namespace {

// A large page holds a 64-bone palette with the page pool's run header in front of it.
constexpr size_t LARGE_PAGE_SIZE = RL_SKIN_MAX_BONES * RL_SKIN_BONE_SIZE + 16;

// Pages of a pool's largest request (a run header in front of its matrices).
constexpr uint32_t pages_for(int32_t bones, size_t page_size) {
  // Rounds up to whole pages: a request that fills one page exactly with its header takes 1, and a
  // single byte more takes 2.
  return static_cast<uint32_t>(
      (static_cast<size_t>(bones) * RL_SKIN_BONE_SIZE + page_mempool::RUN_HEADER_SIZE + page_size - 1) / page_size);
}
constexpr uint32_t LARGE_PAGES_PER_SKIN = pages_for(RL_SKIN_MAX_BONES, LARGE_PAGE_SIZE);
constexpr uint32_t SMALL_PAGES_PER_SKIN = pages_for(RL_SKIN_SMALL_POOL_MAX_BONES, RL_SKIN_SMALL_PAGE_SIZE);

// `block` is the memory behind both pools, and null means that they do not exist. The counts are
// read when the pools are created.
struct bone_pools {
  uint32_t large_pages = RL_SKIN_LARGE_PAGES;
  uint32_t small_pages = RL_SKIN_SMALL_PAGES;
  uint32_t skins = 0;
  uint8_t* block = nullptr;
  page_mempool large;
  page_mempool small;
};
bone_pools g_bones;

// The held palettes: outside the pools, so nothing else can use them up.
struct bone_reserve {
  // The same 16-byte alignment that pool allocations ask for, so users of a palette need not know
  // where it came from.
  alignas(16) matrix43 bones[RL_SKIN_MAX_BONES];
  bool taken = false;
};
bone_reserve g_reserves[RL_SKIN_BONE_RESERVES];

bool reserve_free(int32_t reserve) {
  // The range is tested before the array is read, so an index such as -1 simply means that no
  // reserve is wanted.
  return reserve >= 0 && reserve < RL_SKIN_BONE_RESERVES && !g_reserves[reserve].taken;
}

// The reserve whose palette `bones` is, or -1.
int32_t reserve_of(const matrix43* bones) {
  // A reserve is recognised by its address alone, so the instance needs no record of where its
  // palette came from. Null matches none.
  for (int32_t i = 0; i < RL_SKIN_BONE_RESERVES; ++i)
    if (bones == g_reserves[i].bones) return i;
  return -1;
}

// Allocation and freeing must pass the same bone count, or the memory would go back to the wrong
// pool. A count equal to RL_SKIN_SMALL_POOL_MAX_BONES still uses the small one.
page_mempool* pool_for(int32_t n) {
  if (!g_bones.block) return nullptr;
  return n > RL_SKIN_SMALL_POOL_MAX_BONES ? &g_bones.large : &g_bones.small;
}

bool bones_ok(int32_t n) { return n >= 1 && n <= RL_SKIN_MAX_BONES; }

bool start_bone_pools() {
  if (rl_skin_bone_pools_create()) return true;
  msg_set("Failed to initialize renderer.");
  return false;
}

// The constant exists for its initialiser, which registers the start and stop functions during
// static initialisation.
[[maybe_unused]] const bool INSTALLED = [] {
  rl_factory_step_get(RL_STEP_SKIN_BONE_POOLS).start = start_bone_pools;
  rl_factory_step_get(RL_STEP_SKIN_BONE_POOLS).stop = rl_skin_bone_pools_destroy;
  return true;
}();

}  // namespace

rl_object_pool& rl_skin_instance_pool() {
  // A function-local static is built on the first call, so static initialisers elsewhere can call
  // this in any order.
  static rl_object_pool pool(RL_POOL_SKIN_INSTANCE.name, RL_POOL_SKIN_INSTANCE.tag, sizeof(rl_skin_instance),
                             RL_POOL_SKIN_INSTANCE.default_capacity, true);
  return pool;
}

namespace {

// The pool registers its description when it is made: made at start-up, the renderer's pool set-up
// gives it its storage.
[[maybe_unused]] rl_object_pool& g_skin_instance_pool = rl_skin_instance_pool();

}  // namespace

rl_skin_instance::rl_skin_instance() {
  flags = static_cast<uint16_t>(flags & ~(RL_ENTITY_BATCHABLE | RL_ENTITY_MAP_UNCHOSEN));
}

rl_skin_instance::~rl_skin_instance() {
  // Both calls accept an instance that never had bones or a morph.
  rl_skin_instance_free_bones(this);
  rl_skin_instance_release_morph(this);
}

rl_skin_instance* rl_skin_instance_new() { return rl_skin_instance_pool().make<rl_skin_instance>(); }

// Goes back to the pool instead of being deleted, so an instance released this way has to come
// from rl_skin_instance_new.
void rl_skin_instance::release() { rl_skin_instance_pool().give_back(this); }

void rl_skin_instance::select_shader_variant() {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  // A morph counts only once it has an upload offset and a non-empty buffer; with upload_offset -1
  // the plain skinned variant 0 is chosen.
  const bool ready = morph && morph->upload_offset != -1 && morph->buffer_size != 0 && morph->vertex_count != 0;
  s->shader_type = 2;
  s->shader_variant = ready ? 2 : 0;
}

void rl_skin_instance::draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) {
  // rl_skin_instance_free_bones leaves bone_capacity as it was, so the pointer test is what stops
  // a draw after the palette is freed.
  if (bone_capacity == 0 || !bones) return;
  // Uploads the matrices in use, not the whole capacity.
  rl_state_upload_bone_matrices(bones, static_cast<uint32_t>(bone_count));
  bind_morph();
  rl_mesh_instance::draw(context, view, draw_flags);
  unbind_morph();
}

void rl_skin_instance::draw_default(rl_draw_context* context, const rl_view* view, uint32_t unused,
                                    uint32_t draw_flags) {
  if (bone_capacity == 0 || !bones) return;
  rl_state_upload_bone_matrices(bones, static_cast<uint32_t>(bone_count));
  bind_morph();
  // The qualified name calls the base version directly; an unqualified call would come back to
  // this override.
  rl_mesh_instance::draw_default(context, view, unused, draw_flags);
  unbind_morph();
}

void rl_skin_instance::on_visible(const rl_view*) {
  if (morph) rl_dynamic_morph_instance_update(morph, rl_renderer::instance());
}

// The outcome is remembered so that unbind_morph leaves stream 1 alone when nothing was bound.
void rl_skin_instance::bind_morph() { morph_bound_ = morph && rl_dynamic_morph_instance_bind(morph); }

// Stream 1 lets go again so that a later draw of a format reading it finds nothing stale.
void rl_skin_instance::unbind_morph() {
  rl_device* device = nullptr;
  if (morph_bound_ && rl_context_get_device(&device)) rl_device_set_stream_cached(device, 1, {}, 0, 0, 0, false);
  morph_bound_ = false;
}

void rl_skin_instance::draw_material_effects(rl_draw_context*, int32_t count, rl_decal* const* effects) {
  if (bone_capacity == 0 || !bones) return;
  rl_state_upload_bone_matrices(bones, static_cast<uint32_t>(bone_count));
  bind_morph();
  // The lambda captures nothing; the instance travels beside it as the owner pointer and is cast
  // back to draw its geometry.
  rl_draw_skinned_effects([](void* owner) { static_cast<rl_skin_instance*>(owner)->draw_geometry(); }, this, count,
                          effects);
  unbind_morph();
}

// Tests in the same order as rl_skin_instance_alloc_bones, the reserve first and then the pool,
// but takes nothing, so the answer holds only until something else allocates.
bool rl_skin_instance_can_alloc_bones(int32_t n, int32_t reserve) {
  if (!bones_ok(n)) return false;
  if (reserve_free(reserve)) return true;
  page_mempool* pool = pool_for(n);
  return pool && pool->can_allocate(RL_SKIN_BONE_SIZE * static_cast<size_t>(n), 16);
}

bool rl_skin_instance_alloc_bones(rl_skin_instance* instance, int32_t n, int32_t reserve) {
  // An instance that already has a palette is refused, since overwriting the pointer would lose
  // the old one.
  if (!instance || instance->bones || !bones_ok(n)) return false;
  void* block = nullptr;
  // A reserve that is taken or out of range is no failure: the request falls through to the pool.
  if (reserve_free(reserve)) {
    g_reserves[reserve].taken = true;
    block = g_reserves[reserve].bones;
  } else if (page_mempool* pool = pool_for(n)) {
    block = pool->allocate(RL_SKIN_BONE_SIZE * static_cast<size_t>(n), 16);
  }
  if (!block) return false;
  // Placement new starts the matrices' lifetime in the memory just obtained. bone_count is left
  // for rl_skin_instance_set_bones.
  instance->bones = new (block) matrix43[static_cast<size_t>(n)];
  instance->bone_capacity = n;
  return true;
}

void rl_skin_instance_free_bones(rl_skin_instance* instance) {
  if (!instance) return;
  if (const int32_t reserve = reserve_of(instance->bones); reserve >= 0) {
    g_reserves[reserve].taken = false;
  } else if (instance->bones && instance->bone_capacity > 0) {
    // The capacity, not the current bone count, picks the pool, because the palette was allocated
    // by capacity.
    if (page_mempool* pool = pool_for(instance->bone_capacity)) pool->free(instance->bones);
  }
  // A null pointer lets rl_skin_instance_alloc_bones accept the instance again.
  instance->bones = nullptr;
  instance->bone_count = 0;
}

void rl_skin_instance_set_bones(rl_skin_instance* instance, int32_t n, const matrix43* matrices) {
  // Bad input leaves the current palette as it is: with a capacity of 20, a call with 21 matrices
  // changes nothing.
  if (!instance || !instance->bones || n < 0 || n > instance->bone_capacity || (n > 0 && !matrices)) return;
  instance->bone_count = n;
  memcpy(static_cast<void*>(instance->bones), matrices, sizeof(matrix43) * static_cast<size_t>(n));
}

bool rl_skin_instance_set_morph(rl_skin_instance* instance, const rl_morph_container* container, int32_t target,
                                float weight) {
  if (!instance) return false;
  // The first call makes the morph and sizes it from the mesh, so the mesh data must be there by
  // then. Later calls keep those sizes until rl_skin_instance_release_morph drops the morph.
  if (!instance->morph) {
    if (!instance->mesh || !instance->mesh->data) return false;
    rl_dynamic_morph_instance* morph = rl_dynamic_morph_instance_new();
    if (!morph) return false;
    morph->vertex_count = instance->mesh->data->vertex_count;
    morph->buffer_size = morph->vertex_count * RL_MORPH_DELTA_SIZE;
    instance->morph = morph;
  }
  return rl_dynamic_morph_instance_add_target(container, target, instance->morph, weight);
}

// Keeps the morph object for new targets, unlike rl_skin_instance_release_morph.
void rl_skin_instance_clear_morph_targets(rl_skin_instance* instance) {
  if (instance) rl_dynamic_morph_instance_clear(instance->morph);
}

void rl_skin_instance_release_morph(rl_skin_instance* instance) {
  if (!instance || !instance->morph) return;
  instance->morph->release();
  instance->morph = nullptr;
}

// Takes effect at the next creation; pools that already exist keep their size.
void rl_skin_bone_pools_set_pages(uint32_t large_pages, uint32_t small_pages) {
  g_bones.large_pages = large_pages;
  g_bones.small_pages = small_pages;
}

void rl_skin_bone_pools_set_skins(uint32_t skins) { g_bones.skins = skins; }

bool rl_skin_bone_pools_create() {
  // A repeated call succeeds and keeps the existing pools, with the palettes allocated from them.
  if (g_bones.block) return true;
  const size_t skins = g_bones.skins;
  // Pages for the expected skins come on top of the base count: 4 base pages and 10 skins at 2
  // pages each would make 24.
  const size_t large = (g_bones.large_pages + skins * LARGE_PAGES_PER_SKIN) * LARGE_PAGE_SIZE;
  const size_t small = (g_bones.small_pages + skins * SMALL_PAGES_PER_SKIN) * RL_SKIN_SMALL_PAGE_SIZE;
  // Each pool moves its start until its first page's data is 16-aligned: 16 bytes of slack each.
  uint8_t* block = new (std::nothrow) uint8_t[large + small + 32];
  if (!block) return false;
  g_bones.block = block;
  // The large pool gets the first large + 16 bytes and the small pool starts right behind it, so
  // the two parts use up the block exactly.
  g_bones.large.init_pages(block, large + 16, LARGE_PAGE_SIZE, "RL_skin large bone pool", 16);
  g_bones.small.init_pages(block + large + 16, small + 16, RL_SKIN_SMALL_PAGE_SIZE, "RL_skin small bone pool", 16);
  return true;
}

void rl_skin_bone_pools_destroy() {
  delete[] g_bones.block;
  // pool_for and rl_skin_bone_pool test this pointer, so from here on they answer null until the
  // pools are created again.
  g_bones.block = nullptr;
  for (bone_reserve& reserve : g_reserves) reserve.taken = false;
}

// Null until the pools have been created, so callers must test the result.
page_mempool* rl_skin_bone_pool(bool large) {
  if (!g_bones.block) return nullptr;
  return large ? &g_bones.large : &g_bones.small;
}

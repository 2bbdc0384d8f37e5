/*
 * Instances made from one model share a single array of chunk records: each holds a contiguous run
 * of it, and chunks without an instance are packed in a detached area at the front. Changes gather
 * the listed records at the end of an area, then move the boundary or rotate the block past the
 * runs between. Positions, effect ids, run pointers and the owner words in the shared kd-tree are
 * then brought into line. A successful change holds the recompile thread, drops the merged mesh
 * and queues a new one; until that arrives the compound drawing path is used.
 */
#include "render/resources/destroyable_model_instance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/hook_table.h"
#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/draw.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_context.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/scene/kdtree.h"
#include "render/scene/scene_membership.h"

namespace {

using instance_t = rl_destroyable_model_instance;
using base_t = rl_destroyable_model_instance_shared_base;

const rl_destroyable_hooks DEFAULT_HOOKS{};
rl_destroyable_hooks g_hooks = DEFAULT_HOOKS;

// The two bits are set and cleared together, so after a resort the drawn prefix holds exactly the
// shown chunks.
constexpr uint32_t DRAWN = RL_PART_SHOWN | RL_PART_DEFORMABLE;
// Bit of saved_flags that remembers whether the instance was batchable before a merged mesh took
// over.
constexpr uint32_t SAVED_BATCHABLE = 0x1;

// The owner goes in the high half and the run position in the low half: owner 3 at position 5
// gives 0x00030005. query_parts takes the word apart again.
uint32_t owner_word(uint32_t owner, int32_t position) {
  return (owner << 16) | (static_cast<uint32_t>(position) & 0xFFFF);
}

// ---- the base's arrays ----

// Swaps two absolute records with their chunk_at entries.
void swap_records(base_t* b, int32_t a, int32_t c) {
  // chunk_position is not touched here; callers renumber the area once after their last swap.
  std::swap(b->chunks[a], b->chunks[c]);
  std::swap(b->chunk_at[a], b->chunk_at[c]);
}

// Effects on run position `from` now name `to` (and the other way round).
void swap_effect_ids(instance_t* instance, int32_t a, int32_t c) {
  if (instance == nullptr || instance->effects == nullptr) return;
  rl_decal* e = instance->effects;
  do {
    // Both directions are handled in one pass. The else keeps an id that was just changed from
    // being changed back.
    if (e->effect_id == a) {
      e->effect_id = c;
    } else if (e->effect_id == c) {
      e->effect_id = a;
    }
    e = e->effect_next;
  } while (e != instance->effects);
}

// chunk_position of every record of an area, relative to the area's start.
void number_area(base_t* b, int32_t start, int32_t count) {
  // Positions restart at 0 in each area, so chunk_position alone does not tell which area a chunk
  // is in. Lookups confirm it against chunk_at.
  for (int32_t p = 0; p < count; ++p) b->chunk_position[b->chunk_at[start + p]] = static_cast<uint16_t>(p);
}

void write_owner(base_t* b, int32_t absolute, uint32_t word) {
  uint16_t item = b->item_index[b->chunk_at[absolute]];
  // 0xFFFF marks a chunk without an item in the tree, such as one whose LOD the mesh does not
  // have.
  if (item != 0xFFFF) b->items[item].payload = word;
}

void refresh(instance_t* instance) {
  base_t* b = instance->shared;
  const int32_t start = instance->run_start();
  for (int32_t p = 0; p < instance->part_count; ++p) {
    // Only the payloads are rewritten; the nodes and boxes of the tree stay as built.
    write_owner(b, start + p, owner_word(static_cast<uint32_t>(instance->serial), p));
  }
}

// Every owner word of the base from the runs as they stand (runs of other instances move with
// every block move, so all of them are written again).
void refresh_all(base_t* b) {
  for (int32_t p = 0; p < b->detached_count; ++p) write_owner(b, p, owner_word(RL_CHUNK_OWNER_NONE, p));
  instance_t* i = b->first_instance;
  // The ring does not end in null, so the count stops the walk after one lap.
  for (int32_t n = 0; i != nullptr && n < b->instance_count; ++n, i = i->ring_next) refresh(i);
}

// Drawn records first; active_parts becomes their number.
void resort(instance_t* instance) {
  base_t* b = instance->shared;
  const int32_t start = instance->run_start();
  // The two indices close in from both ends and swap a hidden record on the left with a drawn one
  // on the right. Hidden, drawn, hidden, drawn becomes drawn, drawn, hidden, hidden after one
  // swap. The order within each group is not kept, so positions held across a resort go stale.
  int32_t i = 0, j = instance->part_count - 1;
  while (i < j) {
    if (b->chunks[start + i].flags & RL_PART_DEFORMABLE) {
      ++i;
    } else if (!(b->chunks[start + j].flags & RL_PART_DEFORMABLE)) {
      --j;
    } else {
      swap_records(b, start + i, start + j);
      swap_effect_ids(instance, i, j);
      ++i;
      --j;
    }
  }
  number_area(b, start, instance->part_count);
  // Counted afresh, because the loop above can end with a record it has not looked at, as in a run
  // of one.
  int32_t drawn = 0;
  while (drawn < instance->part_count && (b->chunks[start + drawn].flags & RL_PART_DEFORMABLE)) ++drawn;
  instance->active_parts = drawn;
}

// The valid, distinct chunks of the list that lie in the area [start, start + count).
std::vector<int32_t> listed_in_area(const base_t* b, int32_t start, int32_t count, const int16_t* list,
                                    int32_t list_count) {
  std::vector<int32_t> out;
  if (list == nullptr || list_count <= 0) return out;
  std::vector<uint8_t> seen(static_cast<size_t>(b->chunk_count), 0);
  for (int32_t i = 0; i < list_count; ++i) {
    int32_t c = list[i];
    // Duplicates must go: callers use the length of the result as the size of the block they move.
    if (c < 0 || c >= b->chunk_count || seen[c]) continue;
    int32_t p = b->chunk_position[c];
    // The position may belong to another area. Chunk 7 at position 2 of some other run is dropped
    // here, because the record at start + 2 is a different chunk.
    if (p >= count || b->chunk_at[start + p] != c) continue;
    seen[c] = 1;
    out.push_back(c);
  }
  return out;
}

// Moves the listed chunks (all in the area) to a block at the area's end; effects of `owner`
// follow swapped records. Answers the block's first absolute position.
int32_t gather_at_end(base_t* b, instance_t* owner, int32_t start, int32_t count, const std::vector<int32_t>& listed) {
  const int32_t n = static_cast<int32_t>(listed.size());
  const int32_t keep = count - n;
  std::vector<uint8_t> marked(static_cast<size_t>(count), 0);
  for (int32_t c : listed) marked[b->chunk_position[c]] = 1;
  int32_t j = count - 1;
  // Each listed record in the kept part changes places with the last unlisted one in the tail.
  // With 5 records and positions 1 and 4 listed, keep is 3, j steps from 4 to 3, positions 1 and 3
  // are swapped, and the block starts at 3. A listed record in front means an unlisted one in the
  // tail, so j finds a partner.
  for (int32_t i = 0; i < keep; ++i) {
    if (!marked[i]) continue;
    while (j >= keep && marked[j]) --j;
    swap_records(b, start + i, start + j);
    std::swap(marked[i], marked[j]);
    swap_effect_ids(owner, i, j);
  }
  // The two pieces are numbered separately because the block is about to become an area of its own
  // or part of another one.
  number_area(b, start, keep);
  number_area(b, start + keep, n);
  return start + keep;
}

// Every instance of the ring whose run starts in [from, to) moves by `delta` records.
void shift_runs(base_t* b, const instance_t* except, int32_t from, int32_t to, int32_t delta) {
  instance_t* i = b->first_instance;
  for (int32_t n = 0; i != nullptr && n < b->instance_count; ++n, i = i->ring_next) {
    if (i == except) continue;
    // The start is worked out from the run pointer, so from and to must describe the layout before
    // the move.
    int32_t s = i->run_start();
    if (s >= from && s < to) i->parts = b->chunks + s + delta;
  }
}

// Rotates the records [first, last) so that those from `middle` come first.
void rotate_records(base_t* b, int32_t first, int32_t middle, int32_t last) {
  // Both arrays turn by the same amount, which keeps each record paired with its chunk number. The
  // positions are left for the caller to renumber.
  std::rotate(b->chunks + first, b->chunks + middle, b->chunks + last);
  std::rotate(b->chunk_at + first, b->chunk_at + middle, b->chunk_at + last);
}

// The run's last `count` records move to the end of the detached area.
void detach_block(instance_t* instance, int32_t count) {
  base_t* b = instance->shared;
  if (count <= 0) return;
  // Example: 2 detached records, another run at 2 to 4, this run at 5 to 8, and count 1. The block
  // is record 8; it moves to index 2, the other run now starts at 3, this run holds 6 to 8, and 3
  // records are detached.
  const int32_t start = instance->run_start();
  const int32_t block = start + instance->part_count - count;
  const int32_t d = b->detached_count;
  // Runs between the detached area and this one make room by moving up; runs behind this one stay
  // where they are.
  shift_runs(b, instance, d, start, count);
  rotate_records(b, d, block, block + count);
  for (int32_t p = d; p < d + count; ++p) b->chunk_position[b->chunk_at[p]] = static_cast<uint16_t>(p);
  b->detached_count += count;
  instance->parts = b->chunks + start + count;
  instance->part_count -= count;
  // The block may have held drawn records. This only keeps the number in range; an exact count
  // needs a resort.
  if (instance->active_parts > instance->part_count) instance->active_parts = instance->part_count;
  number_area(b, start + count, instance->part_count);
  refresh_all(b);
}

// The detached area's last `count` records join the end of the run.
void attach_block(instance_t* instance, int32_t count) {
  base_t* b = instance->shared;
  if (count <= 0) return;
  const int32_t start = instance->run_start();
  const int32_t end = start + instance->part_count;
  // The reverse of detach_block: with 3 detached records and this run at 6 to 8, attaching 1 moves
  // record 2 to index 8, and the run becomes 5 to 8. Runs in between move down by one.
  const int32_t block = b->detached_count - count;
  // Has to come before detached_count shrinks, because the old boundary is where the first run
  // starts.
  shift_runs(b, instance, b->detached_count, start, -count);
  rotate_records(b, block, b->detached_count, end);
  b->detached_count -= count;
  instance->parts = b->chunks + start - count;
  instance->part_count += count;
  number_area(b, start - count, instance->part_count);
  for (int32_t p = 0; p < b->detached_count; ++p) b->chunk_position[b->chunk_at[p]] = static_cast<uint16_t>(p);
  refresh_all(b);
}

// ---- ring and base lifetime ----

void join_ring(base_t* b, instance_t* instance) {
  instance->shared = b;
  // A new serial for each join keeps owner words written for an instance that left from matching a
  // later one.
  instance->serial = ++b->serial_counter;
  if (b->first_instance == nullptr) {
    instance->ring_next = instance->ring_previous = instance;
    b->first_instance = instance;
  } else {
    instance_t* first = b->first_instance;
    instance->ring_previous = first->ring_previous;
    instance->ring_next = first;
    first->ring_previous->ring_next = instance;
    first->ring_previous = instance;
  }
  ++b->instance_count;
}

void leave_ring(instance_t* instance) {
  base_t* b = instance->shared;
  if (b == nullptr) return;
  if (instance->ring_next == instance) {
    b->first_instance = nullptr;
  } else {
    instance->ring_previous->ring_next = instance->ring_next;
    instance->ring_next->ring_previous = instance->ring_previous;
    if (b->first_instance == instance) b->first_instance = instance->ring_next;
  }
  instance->ring_next = instance->ring_previous = nullptr;
  instance->shared = nullptr;
  // The last instance to leave releases the base, so b must not be used after this line.
  if (--b->instance_count <= 0) b->release();
}

// Leaves the base: the whole run goes to the detached area, then the ring.
void leave_base(instance_t* instance) {
  if (instance->shared == nullptr) return;
  // The chunks stay in the base as detached records, where the remaining instances can pick them
  // up. This comes before leave_ring, which clears the shared pointer and may free the records.
  detach_block(instance, instance->part_count);
  leave_ring(instance);
  instance->parts = nullptr;
  instance->part_count = instance->active_parts = 0;
  instance->kd_items = nullptr;
  instance->kd_scratch = nullptr;
}

bool base_init(base_t* b, const rl_destroyable_model_index* index, int32_t n) {
  const bool own_index = index == nullptr;
  // A single block holds the records, the items, the nodes when the base has its own index, and
  // last the 16-bit arrays. Three of those are needed with an own index, and two when item_index
  // is borrowed.
  size_t size = sizeof(rl_compound_part) * n + sizeof(rl_fp_kdtree_item) * n;
  if (own_index) size += sizeof(rl_fp_kdtree_node) * n;
  size += sizeof(uint16_t) * n * (own_index ? 3 : 2);
  // aligned_alloc wants a size that is a multiple of the alignment; 100 bytes become 112.
  size = (size + 15) & ~size_t(15);
  uint8_t* block = static_cast<uint8_t*>(std::aligned_alloc(16, size ? size : 16));
  if (block == nullptr) return msg_set("destroyable model: no memory for %d chunks", n), false;
  std::memset(block, 0, size);
  // Stored before anything else can fail, so that releasing the base also frees the block.
  b->block = block;
  b->block_size = static_cast<int64_t>(size);
  uint8_t* at = block;
  b->chunks = reinterpret_cast<rl_compound_part*>(at);
  at += sizeof(rl_compound_part) * n;
  b->items = reinterpret_cast<rl_fp_kdtree_item*>(at);
  at += sizeof(rl_fp_kdtree_item) * n;
  if (own_index) {
    b->nodes = reinterpret_cast<rl_fp_kdtree_node*>(at);
    at += sizeof(rl_fp_kdtree_node) * n;
  }
  b->chunk_position = reinterpret_cast<uint16_t*>(at);
  at += sizeof(uint16_t) * n;
  b->chunk_at = reinterpret_cast<uint16_t*>(at);
  at += sizeof(uint16_t) * n;
  b->item_index = own_index ? reinterpret_cast<uint16_t*>(at) : const_cast<uint16_t*>(index->item_index);
  if (!own_index) {
    // The nodes and item_index of a prebuilt index are borrowed, so the index must outlive the
    // base. The items are copied because each base writes its own owner words into them.
    b->nodes = const_cast<rl_fp_kdtree_node*>(index->nodes);
    if (index->items != nullptr) std::memcpy(b->items, index->items, sizeof(rl_fp_kdtree_item) * n);
  }
  b->chunk_count = n;
  b->instance_count = 0;
  b->index = index;
  return b->item_index != nullptr && b->nodes != nullptr;
}

bool build_tree(base_t* b, const rl_mesh* mesh) {
  if (b->tree != nullptr) b->tree->release();
  b->tree = rl_fp_kdtree_new();
  if (b->tree == nullptr) return msg_set("destroyable model: no kd-tree left"), false;
  rl_fp_kdtree* t = b->tree;
  if (b->index != nullptr) {
    // The prebuilt arrays are used as they stand. The owner words in the copied items mean nothing
    // until refresh_all has run.
    t->nodes = b->nodes;
    t->node_capacity = t->node_count = b->index->node_count;
    t->items = b->items;
    t->item_count = b->index->item_count;
    return true;
  }
  const int32_t lods = mesh != nullptr && mesh->data != nullptr ? static_cast<int32_t>(mesh->data->lod_count) : 0;
  int32_t n = 0;
  for (int32_t c = 0; c < b->chunk_count; ++c) {
    const rl_compound_part& part = b->chunks[c];
    // Items are packed, so the number of an item and the number of its chunk part ways at the
    // first chunk with an invalid LOD.
    if (part.lod >= lods) continue;
    matrix43 m;
    matrix33_from_euler(m.orientation, part.pitch, part.bank, part.heading);
    m.position = part.position;
    rl_part_box_fixed(mesh, part.lod, m, b->items[n]);
    // The payload carries the chunk number through the build, so that item_index can be filled
    // afterwards whatever order the items end up in. With chunk 1 of 3 left out, the items carry 0
    // and 2, and item_index[1] stays 0xFFFF.
    b->items[n++].payload = owner_word(RL_CHUNK_OWNER_NONE, c);
  }
  t->nodes = b->nodes;
  t->node_capacity = b->chunk_count;
  t->node_count = 0;
  t->items = b->items;
  t->item_count = n;
  // Fewer than two items are not built into a tree, and node_count stays 0.
  if (n >= 2 && !rl_fp_kdtree_build(t)) return false;
  std::fill(b->item_index, b->item_index + b->chunk_count, uint16_t(0xFFFF));
  for (int32_t k = 0; k < n; ++k) b->item_index[b->items[k].payload & 0xFFFF] = static_cast<uint16_t>(k);
  return true;
}

void set_views(instance_t* instance, int32_t start, int32_t count) {
  base_t* b = instance->shared;
  // These fields point into the base and own nothing. active_parts is not set here, so a resort
  // has to follow.
  instance->parts = b->chunks + start;
  instance->part_count = count;
  instance->kd_items = b->items;
  instance->kd_scratch = b->nodes;
}

void reset_placement(instance_t* instance) {
  instance->set_position(vector3{0, 0, 0});
  instance->set_orientation(matrix33{});
}

// Holds a merged mesh the render thread may still be drawing until the hand-off's release command.
class retired_merged_mesh final : public rl_base_object {
 public:
  explicit retired_merged_mesh(rl_destroyable_merged_mesh* mesh) : mesh_(mesh) {}
  void release() override {
    // The wrapper deletes itself after the mesh, so it must come from new and be released once.
    rl_destroyable_merged_mesh_release(mesh_);
    delete this;
  }

 private:
  rl_destroyable_merged_mesh* mesh_;
};

void release_merged(instance_t* instance) {
  if (instance->merged == nullptr) return;
  // Puts back the batchable flag as it was before the merged mesh was applied.
  if (instance->saved_flags & SAVED_BATCHABLE) {
    instance->flags |= RL_ENTITY_BATCHABLE;
  } else {
    instance->flags = static_cast<uint16_t>(instance->flags & ~RL_ENTITY_BATCHABLE);
  }
  // While the render thread draws, it may be drawing this mesh: it is freed at the next hand-off.
  rl_destroyable_merged_mesh* old = instance->merged;
  // Cleared before the mesh is handed on, so that a draw starting later takes the compound path.
  instance->merged = nullptr;
  retired_merged_mesh* retired = rl_render_commands_deferred() ? new (std::nothrow) retired_merged_mesh(old) : nullptr;
  if (retired != nullptr) {
    rl_queue_render_command(RL_CMD_RELEASE_OBJECT, reinterpret_cast<uintptr_t>(static_cast<rl_base_object*>(retired)));
  } else {
    rl_destroyable_merged_mesh_release(old);
  }
}

void settle(instance_t* instance, bool already_holding) {
  // The order matters: the resort fixes the positions, refresh copies them into the owner words,
  // and the rebuild is queued last, when the records have settled.
  resort(instance);
  refresh(instance);
  rl_compound_mesh_instance_refresh_bounds(instance);
  rl_destroyable_model_instance_invalidate(instance, already_holding);
}

// Holds the recompile thread for one change, so no rebuild reads records that move.
struct recompile_hold {
  recompile_hold() { mesh_recompile_hold(); }
  ~recompile_hold() { mesh_recompile_release(); }
  recompile_hold(const recompile_hold&) = delete;
  recompile_hold& operator=(const recompile_hold&) = delete;
};

// Effects whose id is in the block [first, first + count) of the run move to the target.
void move_block_effects(instance_t* from, instance_t* to, int32_t first, int32_t count) {
  // Effects are moved by their position in the old run, then renumbered from the start of the
  // block: with a block at 6, id 7 becomes 1. The target must start without effects, because ids
  // of its own in that range would be renumbered too.
  for (int32_t p = first; p < first + count; ++p) from->move_material_effects(to, p);
  if (to->effects == nullptr) return;
  rl_decal* e = to->effects;
  do {
    if (e->effect_id >= first && e->effect_id < first + count) e->effect_id -= first;
    e->owner = to;
    e = e->effect_next;
  } while (e != to->effects);
}

void release_effects_at(instance_t* instance, int32_t first, int32_t count) {
  if (instance->effects == nullptr) return;
  // The effects are collected first, because removing one relinks the ring that is being walked.
  std::vector<rl_decal*> doomed;
  rl_decal* e = instance->effects;
  do {
    if (e->effect_id >= first && e->effect_id < first + count) doomed.push_back(e);
    e = e->effect_next;
  } while (e != instance->effects);
  for (rl_decal* d : doomed) {
    instance->remove_material_effect(d);
    rl_decal_group_remove(d);
    d->release();
  }
}

}  // namespace

HOOK_TABLE_DEFINE(rl_destroyable_hooks, g_hooks, DEFAULT_HOOKS);

rl_destroyable_hooks& rl_destroyable_hooks_get() { return g_hooks; }

rl_object_pool& rl_destroyable_model_instance_pool() {
  static rl_object_pool pool(RL_POOL_DESTROYABLE_MODEL_INSTANCE.name, RL_POOL_DESTROYABLE_MODEL_INSTANCE.tag,
                             sizeof(rl_destroyable_model_instance), RL_POOL_DESTROYABLE_MODEL_INSTANCE.default_capacity,
                             true);
  return pool;
}

rl_object_pool& rl_destroyable_shared_base_pool() {
  static rl_object_pool pool(RL_POOL_DESTROYABLE_SHARED_BASE.name, RL_POOL_DESTROYABLE_SHARED_BASE.tag,
                             sizeof(rl_destroyable_model_instance_shared_base),
                             RL_POOL_DESTROYABLE_SHARED_BASE.default_capacity, true);
  return pool;
}

namespace {

// Described at static initialisation, so the factory's start-up builds the pools with the others.
[[maybe_unused]] const bool G_POOLS_DESCRIBED =
    (rl_destroyable_model_instance_pool(), rl_destroyable_shared_base_pool(), rl_fp_kdtree_pool(), true);

}  // namespace

bool rl_destroyable_pools_init(mempool_base* memory) {
  return rl_destroyable_model_instance_pool().init(memory) && rl_destroyable_shared_base_pool().init(memory) &&
         rl_fp_kdtree_pool().init(memory);
}

void rl_destroyable_pools_reset() {
  rl_destroyable_model_placements_clear();
  rl_destroyable_model_instance_pool().reset();
  rl_destroyable_shared_base_pool().reset();
  rl_fp_kdtree_pool().reset();
}

// ---- shared base ----

rl_destroyable_model_instance_shared_base::~rl_destroyable_model_instance_shared_base() {
  if (instance_count > 0) return;
  if (tree != nullptr) tree->release();
  std::free(block);
  tree = nullptr;
  block = nullptr;
}

void rl_destroyable_model_instance_shared_base::release() { rl_destroyable_shared_base_pool().give_back_now(this); }

// ---- merged mesh ----

void rl_destroyable_merged_mesh_release(rl_destroyable_merged_mesh* merged) {
  if (merged == nullptr) return;
  rl_device* device = nullptr;
  // Without a device the buffers are not released, but the memory of the mesh still is.
  if (rl_context_get_device(&device)) {
    if (merged->index_buffer.buffer) rl_device_release_index_buffer(device, merged->index_buffer);
    if (merged->vertex_buffer.buffer) rl_device_release_vertex_buffer(device, merged->vertex_buffer);
  }
  std::free(merged->ranges);
  // The destructor is called by hand and the memory goes to free, so a merged mesh has to be built
  // in place in malloc memory, not with plain new.
  merged->~rl_destroyable_merged_mesh();
  std::free(merged);
}

// ---- the instance ----

rl_destroyable_model_instance* rl_destroyable_model_instance::create() {
  return rl_destroyable_model_instance_pool().make<rl_destroyable_model_instance>();
}

rl_destroyable_model_instance* rl_destroyable_model_instance_new() { return rl_destroyable_model_instance::create(); }

void rl_destroyable_model_instance::release() { rl_destroyable_model_instance_pool().give_back(this); }

rl_destroyable_model_instance::~rl_destroyable_model_instance() {
  // Other instances' rebuilds read the base this one leaves.
  recompile_hold hold;
  // The rebuild request goes first, so that no result arrives for an instance that is being taken
  // apart. The base goes last, since the steps before it may still need the run.
  mesh_recompile_forget(this, true);
  release_merged(this);
  leave_base(this);
  // The compound's storage fields were windows into the base.
  parts = nullptr;
  // Left set, these would look like storage for the compound class to free, although the base owns
  // them.
  kd_items = nullptr;
  kd_scratch = nullptr;
  kd_tree = nullptr;
  part_count = active_parts = 0;
}

int32_t rl_destroyable_model_instance::run_start() const {
  // The run is stored only as a pointer into the chunks, so its start is worked out from that. The
  // answer 0 also stands for no base, and callers check shared first.
  return shared != nullptr && parts != nullptr ? static_cast<int32_t>(parts - shared->chunks) : 0;
}

int32_t rl_destroyable_model_instance::chunk_in_run(int32_t chunk) const {
  if (shared == nullptr || chunk < 0 || chunk >= shared->chunk_count) return -1;
  int32_t p = shared->chunk_position[chunk];
  int32_t start = run_start();
  // Answers an index into the whole array, not a run position. A chunk with position 2 in a run
  // starting at 10 gives 12, provided that record 12 really is that chunk; otherwise it lies in
  // another area and the answer is -1.
  return p < part_count && shared->chunk_at[start + p] == chunk ? start + p : -1;
}

mesh_recompile_release_fn rl_destroyable_model_instance::result_release() const {
  return [](void* result) { rl_destroyable_merged_mesh_release(static_cast<rl_destroyable_merged_mesh*>(result)); };
}

void* rl_destroyable_model_instance::recompile(mesh_recompile_request* request) {
  return rl_destroyable_model_instance_rebuild(this, request);
}

void rl_destroyable_model_instance::recompile_apply(void* result) {
  rl_destroyable_model_instance_apply_rebuild(this, static_cast<rl_destroyable_merged_mesh*>(result));
}

void rl_destroyable_model_instance::recompile_superseded() {
  // Without a merged mesh, the current flag is remembered for later; with one, the release
  // restores the remembered flag.
  if (merged == nullptr) {
    saved_flags = (flags & RL_ENTITY_BATCHABLE) ? SAVED_BATCHABLE : 0u;
    return;
  }
  release_merged(this);
}

bool rl_destroyable_model_instance::get_part(rl_part_description* out, int32_t chunk) {
  // The argument is a chunk number, not a run position as in the compound class.
  int32_t at = shared != nullptr && chunk >= 0 && chunk < shared->chunk_count ? shared->chunk_position[chunk] : -1;
  if (at < 0) return false;
  int32_t absolute = chunk_in_run(chunk);
  // A chunk outside the run is looked for in the detached area. One held by another instance is in
  // neither place and gives false.
  if (absolute < 0) absolute = at < shared->detached_count && shared->chunk_at[at] == chunk ? at : -1;
  if (absolute < 0) return false;
  // For a detached chunk the difference is no position of this run, so the compound method refuses
  // it and the record is read here.
  if (!rl_compound_mesh_instance::get_part(out, absolute - run_start())) {
    // Outside the run: read the record directly.
    const rl_compound_part& p = shared->chunks[absolute];
    matrix33_from_euler(out->orientation, p.pitch, p.bank, p.heading);
    out->position = p.position;
    out->lod = p.lod;
    out->flags = (p.flags & RL_PART_SHOWN ? RL_PART_DESC_SHOWN : 0u) |
                 (p.flags & RL_PART_BATCH_WHEN_FAR ? RL_PART_DESC_BATCH_WHEN_FAR : 0u);
  }
  out->index = static_cast<uint32_t>(chunk);
  return true;
}

int32_t rl_destroyable_model_instance::query_parts(int32_t* out, int32_t max, const rl_part_query& query) {
  if (out == nullptr || max <= 0 || shared == nullptr || part_count <= 0) return 0;
  if (part_count == 1) {
    out[0] = 0;
    return 1;
  }
  vector3 min, max_corner;
  rl_part_query_local_box(query, transform, min, max_corner);
  // The tree covers the chunks of the whole base, so there must be room for hits that belong to
  // other instances.
  std::vector<const rl_fp_kdtree_item*> found(static_cast<size_t>(shared->chunk_count));
  rl_fp_kdtree_list list;
  list.capacity = shared->chunk_count;
  list.items = found.data();
  rl_fp_kdtree_query(shared->tree, min, max_corner, list);
  const int32_t start = run_start();
  int32_t kept = 0;
  for (int32_t i = 0; i < list.count && kept < max; ++i) {
    uint32_t word = list.items[i]->payload;
    // Drops chunks that are detached or belong to another instance of the base.
    if ((word >> 16) != static_cast<uint32_t>(serial)) continue;
    int32_t position = static_cast<int32_t>(word & 0xFFFF);
    if (position >= part_count) continue;
    // The filter is given the chunk number, while the answer written to out is the run position.
    if (query.filter_value != -1 && query.function != nullptr &&
        query.function(query.context, shared->chunk_at[start + position]) != query.filter_value)
      continue;
    out[kept++] = position;
  }
  return kept;
}

void rl_destroyable_model_instance::draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) {
  // Read once: the main thread may swap the merged mesh while this frame draws (the old one is
  // freed only at the next hand-off).
  const rl_destroyable_merged_mesh* mesh_now = merged;
  if (mesh_now == nullptr) {
    rl_compound_mesh_instance::draw(context, view, draw_flags);
    return;
  }
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return;
  rl_renderer* renderer = rl_renderer::instance();
  rl_state_set_tint(tint[0], tint[1], tint[2], opacity);
  for (uint32_t r = 0; r < mesh_now->range_count; ++r) {
    const rl_destroyable_merged_range& range = mesh_now->ranges[r];
    rl_state_set_world(transform);
    rl_state_commit_transforms();
    device->set_vs_float_constants(15, instance_constant, 1);
    // A range whose material number is outside the map is skipped; the others are still drawn.
    if (material_map == nullptr || range.material >= material_map->count) continue;
    select_shader_variant();
    rl_material_handle_bind(static_cast<int32_t>(material_map->handles[range.material]), 0);
    if (renderer != nullptr) rl_state_set_vertex_format(mesh_now->vertex_format, renderer);
    rl_state_commit_transforms();
    rl_state_word word = s->state_word;
    rl_state_apply(&word, renderer, (s->flags & RL_STATE_IN_FORCE) != 0);
    rl_state_select_rasterizer(renderer);
    rl_device_set_stream_cached(device, 0, mesh_now->vertex_buffer, 0, mesh_now->stride, 0, false);
    rl_device_set_index_buffer_cached(device, mesh_now->index_buffer);
    rl_device_commit_state(device);
    // Kind 2 takes three indices for each primitive; the other kind gets one from each index after
    // the second. 12 indices make 4 primitives or 10.
    const uint32_t primitives = mesh_now->primitive_kind == 2 ? range.index_count / 3 : range.index_count - 2;
    device->draw_indexed(mesh_now->primitive_kind, 0, 0, mesh_now->vertex_count, range.first_index, primitives);
  }
  // With this flag the last material stays bound and the effects are left out.
  if (draw_flags & RL_DRAW_KEEP_MATERIAL) return;
  rl_material_handle_unbind();
  draw_sorted_effects(context, -1);
}

// Draws a box and a small sphere for each shown part whose centre is near the render camera. The
// draw colour belongs to the shared state manager, so it is saved and put back.
void rl_destroyable_model_instance::prepare_frame() {
  rl_camera* camera = rl_camera_render();
  if (camera == nullptr || shared == nullptr) return;
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  rl_state_set_world(transform);
  const float colour[4] = {128.0f / 255.0f, 128.0f / 255.0f, 1.0f, 0.0f};
  float saved[4];
  std::memcpy(saved, s->draw_color, sizeof saved);
  std::memcpy(s->draw_color, colour, sizeof colour);
  for (int32_t p = 0; p < part_count; ++p) {
    if (!(parts[p].flags & RL_PART_SHOWN) || !part_lod_valid(p)) continue;
    const rl_mesh_lod& lod = mesh->data->lods[parts[p].lod];
    matrix43 t = part_transform(p);
    vector3 min, max;
    bbox_transform_min_max(min, max, lod.box_min, lod.box_max, t.orientation, t.position);
    vector3 centre = (min + max) * 0.5f;
    // The distance is compared squared and in world space: parts 8 units away or more are skipped.
    // The box and centre stay in the instance's space, because the world transform is already set.
    if (vector3_length_squared(vector3_to_world(centre, transform) - camera->transform.position) >= 64.0f) continue;
    rl_draw_box_3d(matrix33{}, max - min, centre);
    rl_draw_sphere_filled_3d(centre, 0.1f);
  }
  std::memcpy(s->draw_color, saved, sizeof saved);
}

// ---- operations ----

void rl_destroyable_model_instance_invalidate(rl_destroyable_model_instance* instance, bool already_holding) {
  if (instance == nullptr) return;
  release_merged(instance);
  mesh_recompile_queue(instance, already_holding);
}

// A null list gives the instance all the chunks. Otherwise it gets the listed ones, and the rest
// wait in the detached area for rl_destroyable_model_instance_init_from_shared or
// rl_destroyable_model_instance_add_chunks. An empty list makes an empty run.
bool rl_destroyable_model_instance_init(rl_destroyable_model_instance* instance, rl_mesh* mesh, rl_material_map* map,
                                        const rl_destroyable_model_index* index,
                                        const rl_part_description* descriptions, int32_t count, const int16_t* list,
                                        int32_t list_count) {
  if (instance == nullptr || count <= 0 || count > RL_DESTROYABLE_MAX_CHUNKS || descriptions == nullptr) {
    return msg_set("destroyable model: bad chunk descriptions"), false;
  }
  if (index != nullptr && (index->item_count > count || index->item_index == nullptr || index->nodes == nullptr)) {
    return msg_set("destroyable model: the prebuilt index does not fit %d chunks", count), false;
  }
  // The arguments are checked before this point, so a call refused for them leaves the instance as
  // it was. From here on its old chunks are given up.
  recompile_hold hold;
  mesh_recompile_forget(instance, true);
  release_merged(instance);
  leave_base(instance);
  auto* b = rl_destroyable_shared_base_pool().make<base_t>();
  if (b == nullptr) return msg_set("destroyable model: no shared base left"), false;
  if (!base_init(b, index, count)) {
    b->release();
    return false;
  }
  join_ring(b, instance);
  for (int32_t i = 0; i < count; ++i) {
    const rl_part_description& d = descriptions[i];
    rl_compound_part& c = b->chunks[i];
    // The block holds zero bytes; constructing the record gives it its real defaults, such as a
    // tag of 0xFFFF.
    new (&c) rl_compound_part;
    c.position = d.position;
    matrix33_to_euler(d.orientation, c.pitch, c.bank, c.heading);
    c.lod = static_cast<uint16_t>(d.lod);
    c.flags = (d.flags & RL_PART_DESC_SHOWN ? DRAWN : 0u) |
              (d.flags & RL_PART_DESC_BATCH_WHEN_FAR ? RL_PART_BATCH_WHEN_FAR : 0u);
    b->chunk_position[i] = b->chunk_at[i] = static_cast<uint16_t>(i);
  }
  if (!build_tree(b, mesh)) {
    // No run has been set yet, so leaving the ring is enough. This is the only instance of the
    // base, so the base goes with it.
    leave_ring(instance);
    return false;
  }
  if (list == nullptr) {
    b->detached_count = 0;
    set_views(instance, 0, count);
  } else {
    // At first all chunks count as detached. The listed ones are gathered at the end and the
    // boundary is drawn in front of them: with 5 chunks and two listed, 3 stay detached and the
    // run is records 3 and 4.
    b->detached_count = count;
    std::vector<int32_t> listed = listed_in_area(b, 0, count, list, list_count);
    const int32_t n = static_cast<int32_t>(listed.size());
    int32_t block = gather_at_end(b, nullptr, 0, count, listed);
    b->detached_count = count - n;
    set_views(instance, block, n);
  }
  instance->mesh = mesh;
  instance->material_map = map;
  reset_placement(instance);
  refresh_all(b);
  settle(instance, true);
  return true;
}

bool rl_destroyable_model_instance_init_from_shared(rl_destroyable_model_instance* instance,
                                                    rl_destroyable_model_instance* other, const int16_t* list,
                                                    int32_t list_count) {
  if (instance == nullptr || other == nullptr || other == instance || other->shared == nullptr) {
    return msg_set("destroyable model: no instance to share"), false;
  }
  recompile_hold hold;
  mesh_recompile_forget(instance, true);
  release_merged(instance);
  leave_base(instance);
  base_t* b = other->shared;
  join_ring(b, instance);
  // Read after the instance has left its old base. If that was this same base, the chunks it just
  // gave up are detached again and can be chosen here.
  const int32_t d = b->detached_count;
  std::vector<int32_t> listed;
  if (list == nullptr) {
    // A null list takes the whole detached area. Chunks held by other instances are not taken,
    // even when they are listed.
    for (int32_t p = 0; p < d; ++p) listed.push_back(b->chunk_at[p]);
  } else {
    listed = listed_in_area(b, 0, d, list, list_count);
  }
  const int32_t n = static_cast<int32_t>(listed.size());
  // The block ends the detached area, right before the first run: it becomes this run.
  int32_t block = gather_at_end(b, nullptr, 0, d, listed);
  b->detached_count = d - n;
  set_views(instance, block, n);
  instance->mesh = other->get_mesh();
  instance->material_map = other->get_material_map();
  reset_placement(instance);
  refresh_all(b);
  settle(instance, true);
  return true;
}

void rl_destroyable_model_instance_set_chunks(rl_destroyable_model_instance* instance, int32_t count,
                                              const rl_part_description* descriptions) {
  if (instance == nullptr || instance->shared == nullptr || descriptions == nullptr) return;
  recompile_hold hold;
  bool resorted = false;
  for (int32_t i = 0; i < count; ++i) {
    const rl_part_description& d = descriptions[i];
    int32_t absolute = d.index <= 0xFFFF ? instance->chunk_in_run(static_cast<int32_t>(d.index)) : -1;
    if (absolute < 0) continue;
    rl_compound_part& c = instance->shared->chunks[absolute];
    c.position = d.position;
    matrix33_to_euler(d.orientation, c.pitch, c.bank, c.heading);
    uint32_t drawn = d.flags & RL_PART_DESC_SHOWN ? DRAWN : 0u;
    // Records are put in a new order only when some chunk enters or leaves the drawn prefix; plain
    // moves keep their positions.
    if ((c.flags & RL_PART_DEFORMABLE) != (drawn & RL_PART_DEFORMABLE)) resorted = true;
    // The other bits, such as the one for batching when far, are kept from before.
    c.flags = (c.flags & ~DRAWN) | drawn;
  }
  if (resorted) {
    resort(instance);
    refresh(instance);
  }
  rl_compound_mesh_instance_refresh_bounds(instance);
  rl_destroyable_model_instance_invalidate(instance, true);
}

void rl_destroyable_model_instance_set_chunk_visibility(rl_destroyable_model_instance* instance, bool drawn,
                                                        const int16_t* chunks, int32_t count, bool defer) {
  if (instance == nullptr || instance->shared == nullptr || chunks == nullptr) return;
  recompile_hold hold;
  for (int32_t i = 0; i < count; ++i) {
    int32_t absolute = instance->chunk_in_run(chunks[i]);
    if (absolute < 0) continue;
    uint32_t& f = instance->shared->chunks[absolute].flags;
    f = drawn ? (f | DRAWN) : (f & ~DRAWN);
  }
  // With defer the flags are already changed, but the order, active_parts and the owner words wait
  // for a later resort. The merged mesh is dropped either way.
  if (!defer) {
    resort(instance);
    refresh(instance);
  }
  rl_destroyable_model_instance_invalidate(instance, true);
}

void rl_destroyable_model_instance_remove_chunks(rl_destroyable_model_instance* instance, const int16_t* chunks,
                                                 int32_t count) {
  if (instance == nullptr || instance->shared == nullptr) return;
  recompile_hold hold;
  base_t* b = instance->shared;
  std::vector<int32_t> listed = listed_in_area(b, instance->run_start(), instance->part_count, chunks, count);
  const int32_t n = static_cast<int32_t>(listed.size());
  if (n > 0) {
    // The order matters: gathering carries the effects along with their records, the effects on
    // the block are then released by run position, and only after that does the block leave the
    // run.
    int32_t block = gather_at_end(b, instance, instance->run_start(), instance->part_count, listed);
    release_effects_at(instance, block - instance->run_start(), n);
    detach_block(instance, n);
  }
  settle(instance, true);
}

void rl_destroyable_model_instance_add_chunks(rl_destroyable_model_instance* instance, const int16_t* chunks,
                                              int32_t count) {
  if (instance == nullptr || instance->shared == nullptr || count <= 0) return;
  recompile_hold hold;
  base_t* b = instance->shared;
  // Only detached chunks can join. A chunk in another run has to be removed from there first.
  std::vector<int32_t> listed = listed_in_area(b, 0, b->detached_count, chunks, count);
  const int32_t n = static_cast<int32_t>(listed.size());
  if (n > 0) {
    // attach_block takes the last n records of the detached area, so the chosen ones are brought
    // there.
    gather_at_end(b, nullptr, 0, b->detached_count, listed);
    attach_block(instance, n);
  }
  settle(instance, true);
}

rl_destroyable_model_instance* rl_destroyable_model_instance_split(rl_destroyable_model_instance* instance,
                                                                   const rl_destroyable_chunk_split& request) {
  if (instance == nullptr || instance->shared == nullptr) return nullptr;
  recompile_hold hold;
  rl_destroyable_model_instance* split = rl_destroyable_model_instance::create();
  if (split == nullptr) return nullptr;
  split->set_position(instance->transform.position);
  split->set_orientation(instance->transform.orientation);
  base_t* b = instance->shared;
  // Both lists are range-checked against the run, like every list.
  for (int32_t i = 0; i < request.show_count && request.show != nullptr; ++i) {
    int32_t a = instance->chunk_in_run(request.show[i]);
    // Only flags change here. The records keep their places until both lists are done, so the
    // lookups stay valid.
    if (a >= 0) b->chunks[a].flags |= DRAWN;
  }
  for (int32_t i = 0; i < request.hide_count && request.hide != nullptr; ++i) {
    int32_t a = instance->chunk_in_run(request.hide[i]);
    if (a >= 0) b->chunks[a].flags &= ~DRAWN;
  }
  const int32_t start = instance->run_start();
  std::vector<int32_t> listed = listed_in_area(b, start, instance->part_count, request.move, request.move_count);
  const int32_t n = static_cast<int32_t>(listed.size());
  // Effects are carried along during the gathering, so their ids still name the right chunks when
  // the block is handed over.
  int32_t block = gather_at_end(b, instance, start, instance->part_count, listed);
  // The old run is simply cut short and the new one begins where it ends, so no other run moves. A
  // run of 6 at 10 that gives up 2 keeps 10 to 13, and the split gets 14 and 15.
  instance->part_count -= n;
  if (instance->active_parts > instance->part_count) instance->active_parts = instance->part_count;
  // Joining comes first because set_views reads the base from the instance.
  join_ring(b, split);
  set_views(split, block, n);
  move_block_effects(instance, split, block - start, n);
  split->mesh = instance->get_mesh();
  split->material_map = instance->get_material_map();
  settle(split, true);
  split->copy_display_state(*instance);
  resort(instance);
  refresh(instance);
  rl_compound_mesh_instance_refresh_bounds(instance);
  rl_destroyable_model_instance_invalidate(instance, true);
  return split;
}

void rl_destroyable_model_instance_fade_chunk_effects(rl_destroyable_model_instance* instance, int32_t chunk) {
  if (instance == nullptr || instance->effects == nullptr || g_hooks.group_fade_out == nullptr) return;
  // Effects name run positions, so the chunk number is translated first. The hook is called for
  // each matching effect, so a group with several effects on the chunk is asked more than once.
  int32_t absolute = instance->chunk_in_run(chunk);
  if (absolute < 0) return;
  int32_t position = absolute - instance->run_start();
  rl_decal* e = instance->effects;
  do {
    if (e->effect_id == position) g_hooks.group_fade_out(e->group_id, 1000);
    e = e->effect_next;
  } while (e != instance->effects);
}

void rl_destroyable_model_instance_apply_rebuild(rl_destroyable_model_instance* instance,
                                                 rl_destroyable_merged_mesh* merged) {
  if (instance == nullptr) return;
  if (instance->merged == nullptr) {
    // The flag is remembered only when no merged mesh is in place. With one, batchable is already
    // off, and reading it now would lose the earlier value; release_merged restores that value
    // instead.
    instance->saved_flags = (instance->flags & RL_ENTITY_BATCHABLE) ? SAVED_BATCHABLE : 0u;
  } else {
    release_merged(instance);
  }
  instance->merged = merged;
  // A null result leaves the flag as it was, and the instance goes on drawing part by part.
  if (merged != nullptr) instance->flags = static_cast<uint16_t>(instance->flags & ~RL_ENTITY_BATCHABLE);
  instance->recompile_request = nullptr;
}

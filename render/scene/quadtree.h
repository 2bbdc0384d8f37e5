#pragma once
// `rl_quadtree`: the scene partition, a loose quadtree over the horizontal plane from -8192 to
// 8192 m in x and z. An entity sinks to the deepest sector whose square holds its bounding circle
// (quadrant chosen by its position), up to the depth limit; entities outside the root square stay
// in the root. A sector's y range grows to cover its entities and their descendants' (it never
// shrinks). A sector left empty stays until `update` prunes it; the root is never pruned.
//
// Sectors come from one fixed pool of 4846 shared by every quadtree; when it is empty an entity
// stays in the deepest sector that exists, and the renderer's exhausted-pool count says so.

#include <cstdint>

#include "render/resources/object_pool.h"
#include "render/scene/partition.h"

constexpr uint32_t RL_QUADTREE_SECTOR_TAG = 0xE47BC810;
constexpr uint32_t RL_QUADTREE_SECTOR_CAPACITY = 4846;
constexpr float RL_QUADTREE_HALF_SIZE = 8192.0f;
constexpr int32_t RL_QUADTREE_DEPTH_LIMIT = 11;
// Sectors of this depth (256 m squares) are buckets: each can pack the records of its subtree.
constexpr uint16_t RL_QUADTREE_PACK_DEPTH = 6;
// The y range a new child starts with, inverted so that the first entity sets it.
constexpr float RL_QUADTREE_EMPTY_BOTTOM = 16777216.0f;
constexpr float RL_QUADTREE_EMPTY_TOP = -16777216.0f;

class rl_quadtree;

class rl_quadtree_sector final : public rl_partition_sector {
 public:
  // Releases the children and unfiles the entities still held.
  ~rl_quadtree_sector() override;
  // Back to the sector pool.
  void release() override;

  // The square's half-size (8192 / 2^depth).
  float half_size() const;
  // Rebuilds the bounds from the square and the y range.
  void rebuild_bounds();

  uint32_t tag = 0;
  int32_t child_count = 0;  // 1 + the highest index of a child (0 when none)
  vector3 centre;
  bounding_volume bounds;
  float bottom = 0.0f;
  float top = 0.0f;
  // Index: 1 when x is greater than the centre's, + 2 when z is less than the centre's.
  rl_quadtree_sector* children[4] = {};
  rl_quadtree_sector* parent = nullptr;
  rl_quadtree* quadtree = nullptr;
  rl_scene_entity* top_entity = nullptr;
  rl_scene_entity* bottom_entity = nullptr;
  uint16_t depth = 0;
};

class alignas(16) rl_quadtree final : public rl_partition_system {
 public:
  // The tree with its root sector; null (with a reason) when no sector or memory can be had.
  static rl_quadtree* create();
  // Live count - 1, then the tree and its sectors are freed.
  void release() override;

  void insert(rl_scene_entity* entity) override;
  void remove(rl_scene_entity* entity) override;
  // Prunes the empty sectors when a sector became empty since the last update.
  void update() override;
  // Walks every sector's ring (the sectors' own bounds are not tested); each entity's world
  // bounds are refreshed before its box test.
  int32_t query(rl_scene_entity** out, int32_t capacity, const bbox& box, int32_t type_filter) override;

  uint32_t tag = 0xFFFFFFFF;
  rl_quadtree_sector* root = nullptr;
  // A sector is only subdivided while its depth + 1 is below this.
  int32_t depth_limit = RL_QUADTREE_DEPTH_LIMIT;
  float half_size = RL_QUADTREE_HALF_SIZE;
  bool prune_pending = false;

 private:
  rl_quadtree() = default;
  ~rl_quadtree() override;
};

rl_quadtree* rl_quadtree_new();
int32_t rl_quadtree_live_count();
int32_t rl_quadtree_peak_count();

// The records of the sector and of every sector below it as one run in walk order (the sector's
// own, then each child's subtree in child order), from its bucket's pack; false when the sector
// lies in no bucket or its bucket's pack is out of date (the walk then goes sector by sector). Never
// moves or frees a record array: the render thread's walk calls it while the main thread writes
// entities' changes into their records.
bool rl_quadtree_subtree_records(rl_quadtree_sector* sector, rl_partition_item*& first, int32_t& count);

// Packs the bucket's records again when its pack is out of date (nothing for a sector that is not
// a bucket, or one whose sectors keep no arrays). The sectors' arrays move: only at the hand-off,
// when no walk runs and no pointer to a record of the bucket is held.
void rl_quadtree_pack_bucket(rl_quadtree_sector* bucket);
// Packs every out-of-date bucket of the tree (the hand-off step); returns the number packed.
int32_t rl_quadtree_pack_stale(rl_quadtree* tree);

// The sector pool, described to the factory (its start-up builds it); tests build it themselves.
rl_object_pool& rl_quadtree_sector_pool();

#pragma once
// `rl_fp_kdtree`: a small kd-tree over the parts of one compound or destroyable instance, with
// boxes in 16-bit fixed point (1/16 of the owner's local space). The owner supplies the item and
// node storage, fills the items and builds once; queries then list the items whose boxes overlap
// a box (strictly: touching does not count).
//
// Each node splits its items on the axis whose midpoint cut gives the smallest summed volume of
// the two groups: the items that overlap the lower half and the rest. A child slot holds a node
// only for a group of two or more; a group of one is reached through its parent, which tests the
// items that no child node covers.

#include <cstdint>

#include "base/geometry.h"
#include "render/core/rl_base_object.h"
#include "render/resources/object_pool.h"

constexpr uint32_t RL_FP_KDTREE_TAG = 0xDEADB00B;
// The deformable-mesh and skirt-mesh instance pools' capacities + 4800.
constexpr uint32_t RL_FP_KDTREE_CAPACITY =
    RL_POOL_DEFORMABLE_MESH_INSTANCE.render_world_capacity + RL_POOL_SKIRT_MESH_INSTANCE.render_world_capacity + 4800;
constexpr int RL_FP_KDTREE_QUERY_STACK = 514;

// Plane codes: visit when the query's maximum exceeds the value (0 x, 2 y, 4 z), when the value
// exceeds the query's minimum (1 x, 3 y, 5 z), or always (6).
constexpr uint16_t RL_KD_PLANE_ALWAYS = 6;

struct rl_fp_kdtree_item {
  bbox16 box;
  uint32_t payload = 0;  // the owner's part
};

struct rl_fp_kdtree_node {
  int16_t plane = 0;
  uint16_t code = RL_KD_PLANE_ALWAYS;
  uint16_t children[2] = {0, 0};  // node indices; 0 = none
  uint16_t first_item = 0;
  uint16_t item_count = 0;
};

// A query's output: at most `capacity` items.
struct rl_fp_kdtree_list {
  int32_t count = 0;
  int32_t capacity = 0;
  const rl_fp_kdtree_item** items = nullptr;
};

class rl_fp_kdtree final : public rl_base_object {
 public:
  // Back to the pool.
  void release() override;

  uint32_t tag = 0;
  int32_t node_capacity = 0;
  int32_t node_count = 0;
  rl_fp_kdtree_node* nodes = nullptr;
  int32_t item_count = 0;
  rl_fp_kdtree_item* items = nullptr;
};

// A tree from the pool with cleared fields; null when the pool is empty.
rl_fp_kdtree* rl_fp_kdtree_new();
rl_object_pool& rl_fp_kdtree_pool();

// Builds the nodes over the items. Nothing is built (node count 0, false) without items and node
// storage, with fewer than 2 items (a single item is queried directly), or with fewer than
// item count - 1 nodes of storage. Reorders the items.
bool rl_fp_kdtree_build(rl_fp_kdtree* tree);
// Appends to the list the items whose box strictly overlaps the float box, up to its capacity.
void rl_fp_kdtree_query(const rl_fp_kdtree* tree, const vector3& min, const vector3& max, rl_fp_kdtree_list& out);

// Maximum x, y, z of the fixed-point box := ceil(v x 16), limited to the 16-bit range; the
// minimum is left alone (its conversion floors).
void fixed_box_set_max(const vector3& v, bbox16& box);

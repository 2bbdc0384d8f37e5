#pragma once
// The box tree over the pieces a destroyable shape owns. A tree is copied from the building's
// hierarchy keeping only the owned pieces, with boxes shrunk to them and empty branches dropped,
// then packed into one block: the nodes in depth-first order (a node's two children side by
// side), then the leaves' piece indices. Node links are indices: an inner node's first child in
// the node array, a leaf's first item in the item array, so the building's own hierarchy and a
// packed tree are walked the same way. Queries answer in the shape's local frame and name only
// the pieces the shape owns.

#include <cstddef>
#include <cstdint>

#include "base/geometry.h"
#include "destruction/destroyable_base.h"
#include "platform/physics/kit_array.h"

class mempool_base;
class kit_ray_collector;
struct kit_ray_input;
struct kit_ray_hit;
struct zvk_destroyable_shape;

// The nodes and items a shape walks: the base's hierarchy or a packed block.
struct piece_tree {
  const destroyable_node* nodes = nullptr;
  const int32_t* items = nullptr;
  uint32_t node_count = 0;
  uint32_t item_count = 0;
};

// A tree built in the thread's scratch pool: children and item arrays are scratch blocks.
struct piece_tree_scratch_node {
  int32_t count = -1;
  bbox16 box;
  void* link = nullptr;  // inner: two piece_tree_scratch_node; leaf: count int32_t
};
struct piece_tree_built {
  piece_tree_scratch_node* root = nullptr;
  size_t size = 0;  // of the packed block
  size_t scratch_mark = 0;
  bool busy = false;  // the scratch pool is held until piece_tree_pack
};

// Builds the tree of the shape's owned pieces from the source against the shape's box. False
// (nothing held) when the scratch pool has no room or the source is deeper than the stack.
bool piece_tree_build(const zvk_destroyable_shape* shape, const piece_tree& source, piece_tree_built* out);
// Copies a built tree into one block from the pool (alignment 4); null when the pool has no room.
// The scratch pool is released either way.
destroyable_node* piece_tree_pack(piece_tree_built* built, mempool_base* pool);
// The packed block's view (nodes, then items).
piece_tree piece_tree_view(const destroyable_node* block);

// Counts below a node: an empty node has none, a leaf 1 node and count items, an inner node 1
// plus both subtrees. Size = 20 x nodes + 4 x items.
uint32_t piece_tree_node_count(const piece_tree_scratch_node* node);
uint32_t piece_tree_item_count(const piece_tree_scratch_node* node);
size_t piece_tree_size(const piece_tree_scratch_node* node);

// Queries over the shape's current tree: every present piece whose box the volume meets,
// appended. False (nothing appended) for a shape with no tree or a tree deeper than the stack.
bool piece_tree_query_segment(const zvk_destroyable_shape* shape, const vector3& from, const vector3& to,
                              kit_array<uint32_t>* out);
bool piece_tree_query_aabb(const zvk_destroyable_shape* shape, const vector3& min, const vector3& max,
                           kit_array<uint32_t>* out);
bool piece_tree_query_obb(const zvk_destroyable_shape* shape, const vector3& centre, const matrix33& orientation,
                          const vector3& half_extents, kit_array<uint32_t>* out);
bool piece_tree_query_sphere(const zvk_destroyable_shape* shape, const vector3& centre, float radius,
                             kit_array<uint32_t>* out);

// Ray filter word (0 by default): 0x8 skips pieces whose material's ray flags have 0x80, 0x10
// those with 0x1, 0x2 pieces of impact type fence.
constexpr uint32_t PIECE_RAY_SKIP_FENCES = 0x2;
constexpr uint32_t PIECE_RAY_SKIP_TRANSPARENT = 0x8;
constexpr uint32_t PIECE_RAY_SKIP_SHATTER = 0x10;
void piece_tree_set_ray_filter(uint32_t word);
uint32_t piece_tree_ray_filter();

// Closest hit over the pieces (from and to in the shape's frame): each piece's own child shape is
// cast; the nearest hit replaces `hit` when closer than its fraction (start it at 1), with the
// piece index as the key at `key_level` of its path. True when a hit was found.
bool piece_tree_cast_ray(const zvk_destroyable_shape* shape, const kit_ray_input& ray, int key_level, kit_ray_hit* hit);
// Every hit given to the collector, normals turned by `rotation` (the shape's world rotation);
// stops when the collector's early-out fraction reaches 0.
bool piece_tree_cast_ray_collect(const zvk_destroyable_shape* shape, const kit_ray_input& ray, const matrix33& rotation,
                                 int key_level, kit_ray_collector* collector);

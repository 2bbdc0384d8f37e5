/*
 * Builds a binary tree over an item array by reordering the array in place, so that each node is
 * just a range of it. Building works from a stack of node indices: it picks an axis, partitions
 * the node's range, and gives each group of two or more a child node with one bounding plane. A
 * query walks the same ranges, skips children whose plane rules them out, and tests the remaining
 * items box by box. Result lists point into the item array, so a rebuild changes what they refer
 * to.
 */
#include "render/scene/kdtree.h"

#include <algorithm>
#include <utility>

#include "base/mempool.h"
#include "base/message.h"
#include "base/thread.h"

namespace {

rl_object_pool g_kdtree_pool("rl_fp_kdtree", RL_FP_KDTREE_TAG, sizeof(rl_fp_kdtree), RL_FP_KDTREE_CAPACITY, true);

// ((dy x dx) / 16 x dz) / 16 in integers (64-bit: no overflow over the 16-bit range).
int64_t fixed_volume(const bbox16& b) {
  int64_t dx = int64_t(b.max[0]) - b.min[0], dy = int64_t(b.max[1]) - b.min[1], dz = int64_t(b.max[2]) - b.min[2];
  return ((dy * dx) / 16 * dz) / 16;
}

bbox16 union_of(const rl_fp_kdtree_item* items, int first, int count) {
  bbox16 box = items[first].box;
  for (int i = first + 1; i < first + count; ++i) bbox16_add(box, items[i].box);
  return box;
}

struct split {
  int axis = -1;
  int64_t cost = 0;
};

// The node's box with its maximum on `axis` lowered to the midpoint.
bbox16 lower_half(const bbox16& box, int axis) {
  bbox16 candidate = box;
  // The subtraction is done in int, so a box spanning the full 16-bit range does not overflow; the
  // midpoint always fits back into int16_t.
  candidate.max[axis] = static_cast<int16_t>(box.min[axis] + (box.max[axis] - box.min[axis]) / 2);
  return candidate;
}

// Cost of splitting [first, first + count) on the axis; false when a group would be empty.
bool split_cost(const rl_fp_kdtree_item* items, int first, int count, const bbox16& box, int axis, int64_t& cost) {
  // An item that straddles the midpoint counts as low, so the low group's box may reach past the
  // cut and the two groups may overlap. The cost therefore uses the groups' real boxes, not the
  // halves.
  bbox16 candidate = lower_half(box, axis);
  bbox16 low, high;
  int low_count = 0, high_count = 0;
  for (int i = first; i < first + count; ++i) {
    bool overlaps = bbox16_overlap(items[i].box, candidate);
    bbox16& group = overlaps ? low : high;
    int& n = overlaps ? low_count : high_count;
    if (n++ == 0)
      group = items[i].box;
    else
      bbox16_add(group, items[i].box);
  }
  if (low_count == 0 || high_count == 0) return false;
  cost = fixed_volume(low) + fixed_volume(high);
  return true;
}

// Overlapping items first; returns their count.
int partition_items(rl_fp_kdtree_item* items, int first, int count, const bbox16& box, int axis) {
  bbox16 candidate = lower_half(box, axis);
  int j = first;
  for (int i = first; i < first + count; ++i) {
    if (!bbox16_overlap(items[i].box, candidate)) continue;
    if (i != j) std::swap(items[i], items[j]);
    ++j;
  }
  return j - first;
}

// Items of the node's range that no child node covers are tested directly.
void test_items(const rl_fp_kdtree_item* items, int first, int count, const bbox16& query, rl_fp_kdtree_list& out) {
  for (int i = first; i < first + count; ++i) {
    if (out.count >= out.capacity) return;
    if (bbox16_overlap(items[i].box, query)) out.items[out.count++] = &items[i];
  }
}

bool plane_passes(const rl_fp_kdtree_node& node, const bbox16& q) {
  // For code 6 this gives 3, which is no axis, but the default case returns without using it.
  int axis = node.code / 2;
  switch (node.code) {
    case 0:
    case 2:
    case 4: return q.max[axis] > node.plane;
    case 1:
    case 3:
    case 5: return node.plane > q.min[axis];
    default: return true;
  }
}

}  // namespace

void rl_fp_kdtree::release() { g_kdtree_pool.give_back(this); }

rl_fp_kdtree* rl_fp_kdtree_new() { return g_kdtree_pool.make<rl_fp_kdtree>(); }

rl_object_pool& rl_fp_kdtree_pool() { return g_kdtree_pool; }

void fixed_box_set_max(const vector3& v, bbox16& box) {
  bbox16 converted;
  // Converts v as both corners, because only the maximum gets the upward rounding wanted here.
  bbox16_from_min_max(converted, v, v);
  for (int k = 0; k < 3; ++k) box.max[k] = converted.max[k];
}

bool rl_fp_kdtree_build(rl_fp_kdtree* tree) {
  if (tree == nullptr) return false;
  tree->node_count = 0;
  int n = tree->item_count;
  // Item ranges are stored in 16 bits, hence the 0xFFFF limit. Each node splits its range in two
  // and groups of one get no node, so n items never need more than n - 1 nodes.
  if (tree->items == nullptr || tree->nodes == nullptr || n < 2 || n > 0xFFFF || tree->node_capacity < n - 1) {
    msg_set("A kd-tree of %d items with room for %d nodes is not built.", n, tree->node_capacity);
    return false;
  }
  int capacity = std::min(tree->node_capacity, 0xFFFF);
  mempool_mark mark;
  mempool_mark_init(&mark, nullptr);
  mempool* scratch = thread_scratch_pool();
  // Runs parallel to the nodes: boxes[i] bounds node i's items and is needed only while building.
  auto* boxes = scratch != nullptr ? static_cast<bbox16*>(scratch->allocate(sizeof(bbox16) * capacity, 2)) : nullptr;
  auto* stack =
      scratch != nullptr ? static_cast<uint16_t*>(scratch->allocate(sizeof(uint16_t) * capacity, 2)) : nullptr;
  if (boxes == nullptr || stack == nullptr) {
    mempool_mark_release(&mark);
    msg_set("No scratch memory to build a kd-tree of %d items.", n);
    return false;
  }

  rl_fp_kdtree_node* nodes = tree->nodes;
  rl_fp_kdtree_item* items = tree->items;
  nodes[0] = rl_fp_kdtree_node{};
  nodes[0].item_count = static_cast<uint16_t>(n);
  boxes[0] = union_of(items, 0, n);
  tree->node_count = 1;
  int top = 0;
  stack[top++] = 0;

  while (top > 0) {
    uint16_t index = stack[--top];
    rl_fp_kdtree_node& node = nodes[index];
    int first = node.first_item, count = node.item_count;
    split best;
    for (int axis = 0; axis < 3; ++axis) {
      int64_t cost = 0;
      // The strict comparison lets the earlier axis win a tie.
      if (split_cost(items, first, count, boxes[index], axis, cost) && (best.axis < 0 || cost < best.cost))
        best = split{axis, cost};
    }
    // No axis separates the items, as when all boxes are identical; the query then tests the whole
    // range.
    if (best.axis < 0) continue;  // a leaf
    int low = partition_items(items, first, count, boxes[index], best.axis);
    // With four items split 3 and 1 from index 0, the ranges are {0, 3} and {3, 1}: the first gets
    // a node, item 3 does not.
    int ranges[2][2] = {{first, low}, {first + low, count - low}};
    for (int side = 0; side < 2; ++side) {
      int group_first = ranges[side][0], group_count = ranges[side][1];
      if (group_count < 2 || tree->node_count >= capacity) continue;  // reached through the parent
      uint16_t child = static_cast<uint16_t>(tree->node_count++);
      bbox16 group_box = union_of(items, group_first, group_count);
      rl_fp_kdtree_node& c = nodes[child];
      c = rl_fp_kdtree_node{};
      // The overlapping group is visited when the query reaches past its minimum, the other
      // when the query starts below its maximum.
      c.code = static_cast<uint16_t>(best.axis * 2 + side);
      c.plane = side == 0 ? group_box.min[best.axis] : group_box.max[best.axis];
      c.first_item = static_cast<uint16_t>(group_first);
      c.item_count = static_cast<uint16_t>(group_count);
      boxes[child] = group_box;
      nodes[index].children[side] = child;
      // A group of two gains nothing from a split, since both halves would be single items without
      // nodes.
      if (group_count >= 3 && top < capacity) stack[top++] = child;
    }
  }
  mempool_mark_release(&mark);
  return true;
}

void rl_fp_kdtree_query(const rl_fp_kdtree* tree, const vector3& min, const vector3& max, rl_fp_kdtree_list& out) {
  if (tree == nullptr || tree->items == nullptr || out.items == nullptr) return;
  bbox16 query;
  bbox16_from_min_max(query, min, max);
  const rl_fp_kdtree_item* items = tree->items;
  // A single item is never built into nodes, so it has to be handled before the node check.
  if (tree->item_count == 1) {
    test_items(items, 0, 1, query, out);
    return;
  }
  if (tree->node_count <= 0 || tree->nodes == nullptr) return;  // not built: nothing

  uint16_t stack[RL_FP_KDTREE_QUERY_STACK];
  int top = 0;
  stack[top++] = 0;
  while (top > 0 && out.count < out.capacity) {
    const rl_fp_kdtree_node& node = tree->nodes[stack[--top]];
    if (!plane_passes(node, query)) continue;
    // The node's range minus what its child nodes cover is tested here.
    int first = node.first_item, end = node.first_item + node.item_count;
    for (uint16_t child_index : node.children) {
      // Index 0 is the root, which is nobody's child, so it can stand for an empty slot.
      if (child_index == 0 || child_index >= tree->node_count) continue;
      const rl_fp_kdtree_node& child = tree->nodes[child_index];
      if (top < RL_FP_KDTREE_QUERY_STACK) {
        stack[top++] = child_index;
      } else {
        test_items(items, child.first_item, child.item_count, query, out);  // stack full: test directly
      }
      // Child ranges lie at the front or back of the node's range, so trimming one end removes
      // them. For items 0 to 3 with a child over 0 to 2, first becomes 3 and only item 3 is
      // tested; with a child over 1 to 3 instead, end becomes 1 and only item 0 is. With both
      // children present nothing is left.
      if (child.first_item == first)
        first += child.item_count;
      else
        end -= child.item_count;
    }
    test_items(items, first, end - first, query, out);
  }
}

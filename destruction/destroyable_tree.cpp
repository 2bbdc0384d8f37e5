// The box tree: built in the thread's scratch pool from the building's hierarchy, packed into
// one block, and walked with an explicit stack by the queries and ray casts.
#include "destruction/destroyable_tree.h"

#include <cfloat>
#include <cstring>
#include <type_traits>

#include "base/mempool.h"
#include "base/message.h"
#include "base/thread.h"
#include "base/vector.h"
#include "destruction/destroyable_shape.h"
#include "platform/physics/kit_query.h"
#include "world/materials.h"

namespace {

// One value shared by the whole process rather than passed per cast: what
// piece_tree_set_ray_filter stores applies to later casts until it is set again. Zero lets all
// pieces through.
uint32_t ray_filter_word = 0;

// One context is shared by the whole recursion. Once failed is set, further build_node calls leave
// their node empty and return, and piece_tree_build then releases everything allocated so far.
struct build_context {
  const zvk_destroyable_shape* shape;
  const piece_tree* source;
  mempool* scratch;
  bbox16 shape_box;
  bool failed = false;
};

// Fills out from source node index and the subtree below it. The sign of count carries the kind:
// -1 empty, 0 inner, above 0 a leaf with that many items. The node is marked empty first, so an
// early return leaves a valid empty node. Boxes are made from the bottom up, after the children
// are known.
void build_node(build_context& c, uint32_t index, piece_tree_scratch_node* out, int depth) {
  out->count = -1;
  out->link = nullptr;
  if (c.failed) return;
  // The depth limit also ends the recursion when links in the source form a loop. It matches walk:
  // a node at depth DESTROYABLE_TREE_STACK - 1 is the deepest that its stack can reach.
  if (index >= c.source->node_count || depth >= DESTROYABLE_TREE_STACK) {
    c.failed = true;
    return;
  }
  const destroyable_node& n = c.source->nodes[index];
  // A subtree whose box misses the shape's box is dropped without reading its items, so the
  // shape's box has to cover its owned pieces or some would be lost here.
  if (n.count < 0 || !bbox16_overlap(n.box, c.shape_box)) return;
  if (n.count > 0) {
    // The sum is taken in 64 bits because a 32-bit one could wrap: link 4294967295 plus count 2
    // would give 1 and pass the test.
    if (static_cast<uint64_t>(n.link) + static_cast<uint32_t>(n.count) > c.source->item_count) {
      c.failed = true;
      return;
    }
    // Sized for the full source leaf, since the number of owned pieces is known only after the
    // loop. Unused entries stay in scratch until the mark is released.
    auto* items = static_cast<int32_t*>(c.scratch->allocate(sizeof(int32_t) * static_cast<size_t>(n.count), 4));
    if (!items) {
      c.failed = true;
      return;
    }
    // An inverted box, so the first point added sets both ends.
    vector3 min{FLT_MAX, FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    int32_t kept = 0;
    for (int32_t k = 0; k < n.count; ++k) {
      const int32_t piece = c.source->items[n.link + static_cast<uint32_t>(k)];
      // The sign is tested before the cast, which would turn -1 into 4294967295.
      if (piece < 0 || !destroyable_shape_owns(c.shape, static_cast<uint32_t>(piece))) continue;
      items[kept++] = piece;
      const destroyable_piece& p = c.shape->base->pieces[piece];
      bbox_add_point_min_max(min, max, p.box_min);
      bbox_add_point_min_max(min, max, p.box_max);
    }
    // With no owned piece left, out keeps the count of -1 set at the top, and the parent drops
    // this leaf.
    if (kept == 0) return;
    out->count = kept;
    out->link = items;
    bbox16_from_min_max(out->box, min, max);
    return;
  }
  // Both children come from one allocation, so a single link reaches them as pair[0] and pair[1],
  // just as the source keeps them at n.link and n.link + 1.
  auto* pair = static_cast<piece_tree_scratch_node*>(c.scratch->allocate(2 * sizeof(piece_tree_scratch_node), 8));
  if (!pair) {
    c.failed = true;
    return;
  }
  build_node(c, n.link, &pair[0], depth + 1);
  build_node(c, n.link + 1, &pair[1], depth + 1);
  const bool empty0 = pair[0].count < 0, empty1 = pair[1].count < 0;
  if (empty0 && empty1) return;
  // The surviving child's count, box and link replace this node, so a chain of single-child levels
  // shrinks to its lowest node. An inner node therefore always has two live children. The sizing
  // relies on that: an empty child counts as 0 nodes, while pack_node reserves two slots for each
  // pair.
  if (empty0 || empty1) {
    *out = pair[empty0 ? 1 : 0];  // the level disappears
    return;
  }
  out->count = 0;
  out->link = pair;
  out->box = pair[0].box;
  bbox16_add(out->box, pair[1].box);
}

// Copies depth first: a node's children pair is placed, then the left and the right subtree.
struct pack_context {
  destroyable_node* nodes;
  int32_t* items;
  // Slot 0 belongs to the root, which piece_tree_pack passes in directly.
  uint32_t next_node = 1;
  uint32_t next_item = 0;
};

// Turns scratch pointers into indices within the block. For a root with an inner left child and a
// leaf on the right, the root is node 0, its children are 1 and 2, and the left child's own pair
// is 3 and 4.
void pack_node(pack_context& c, const piece_tree_scratch_node* in, destroyable_node* out) {
  out->count = in->count;
  out->box = in->box;
  out->link = 0;
  if (in->count > 0) {
    // The link is taken before next_item moves on: leaves of 3 and 2 items, packed in that order,
    // get links 0 and 3.
    out->link = c.next_item;
    std::memcpy(c.items + c.next_item, in->link, sizeof(int32_t) * static_cast<size_t>(in->count));
    c.next_item += static_cast<uint32_t>(in->count);
  } else if (in->count == 0) {
    const auto* pair = static_cast<const piece_tree_scratch_node*>(in->link);
    // The pair is reserved before descending, because the recursion advances next_node. Reserving
    // the right child only after the left subtree would separate the siblings, and walk finds the
    // second one at link + 1.
    const uint32_t first = c.next_node;
    c.next_node += 2;
    out->link = first;
    pack_node(c, &pair[0], &c.nodes[first]);
    pack_node(c, &pair[1], &c.nodes[first + 1]);
  }
}

bool shape_box16(const zvk_destroyable_shape* shape, bbox16* out) {
  bbox16_from_min_max(*out, shape->box_min, shape->box_max);
  return true;
}

// Walks the shape's tree: `node_test` decides per node (given the node's box in metres, or its
// 16-bit box when it takes one), `piece(index)` gets each present piece of the leaves reached.
// False for a tree that overflows the stack.
template <typename N, typename P>
bool walk(const zvk_destroyable_shape* shape, N&& node_test, P&& piece) {
  // A shape without a tree gives false, which differs from a finished walk that met no piece.
  if (!shape || !shape->state || !shape->tree.nodes || shape->tree.node_count == 0) return false;
  const piece_tree& t = shape->tree;
  uint32_t stack[DESTROYABLE_TREE_STACK];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const uint32_t index = stack[--top];
    if (index >= t.node_count) return false;
    const destroyable_node& n = t.nodes[index];
    if (n.count < 0) continue;
    // Chosen at compile time by what node_test accepts; a test that takes the 16-bit box skips the
    // conversion to metres.
    if constexpr (std::is_invocable_v<N&, const bbox16&>) {
      if (!node_test(n.box)) continue;
    } else {
      vector3 min, max;
      bbox16_to_min_max(n.box, min, max);
      if (!node_test(min, max)) continue;
    }
    if (n.count == 0) {
      // The node itself is already popped, so each inner level adds one entry net. Popping an
      // inner node at depth k on the leftmost path leaves k entries, and its children bring that
      // to k + 2.
      if (top + 2 > DESTROYABLE_TREE_STACK) return msg_set("box tree: deeper than the stack"), false;
      // The right child goes on first so that the left is popped first, which visits leaves in the
      // order pack_node laid them out.
      stack[top++] = n.link + 1;
      stack[top++] = n.link;
      continue;
    }
    if (static_cast<uint64_t>(n.link) + static_cast<uint32_t>(n.count) > t.item_count) return false;
    for (int32_t k = 0; k < n.count; ++k) {
      const int32_t p = t.items[n.link + static_cast<uint32_t>(k)];
      // Ownership is tested here as well as in build_node, because a shape may walk the base's own
      // hierarchy, which also lists pieces it does not own.
      if (p < 0 || !destroyable_shape_owns(shape, static_cast<uint32_t>(p))) continue;
      // Stopping early still returns true, so a caller cannot tell it from a complete walk.
      if (!piece(static_cast<uint32_t>(p))) return true;  // the visitor stops the walk
    }
  }
  return true;
}

// A sphere against 16-bit boxes in their own units (sixteenths of a metre): the closest-point
// distance of bbox_intersects_sphere with every term scaled by 16 or 256, powers of two, so the
// same answer without turning each box into metres.
class sphere_in_sixteenths {
 public:
  sphere_in_sixteenths(const vector3& centre, float radius)
      : centre_{centre.x * 16.0f, centre.y * 16.0f, centre.z * 16.0f}, reach_(radius * 16.0f) {}
  // Clamping the centre to the box gives the closest point. On one axis, a box from 16 to 32 (1 m
  // to 2 m), a centre at 48 (3 m) and a reach of 16 (1 m) give a closest point of 32 and 256 <=
  // 256: touching counts as meeting.
  bool meets(const bbox16& box) const {
    const vector3 closest{float_clamp(centre_.x, box.min[0], box.max[0]),
                          float_clamp(centre_.y, box.min[1], box.max[1]),
                          float_clamp(centre_.z, box.min[2], box.max[2])};
    return vector3_distance_squared(closest, centre_) <= reach_ * reach_;
  }

 private:
  vector3 centre_;
  float reach_;
};

bool segment_meets(const vector3& from, const vector3& to, const vector3& min, const vector3& max) {
  vector3 at;
  return segment_intersects_box(from, to, min, max, at);
}

bool passes_ray_filter(const zvk_destroyable_shape* shape, uint32_t piece) {
  if (!ray_filter_word) return true;
  const destroyable_piece& p = shape->base->pieces[piece];
  // Only the low eight bits of the material's flags take part in the tests below.
  const uint8_t ray_flags = static_cast<uint8_t>(material_from_id(p.material_id)->flags);
  // A piece is skipped only when both the filter bit and the matching material bit are set. The
  // tests are independent: a word of 0x18 skips pieces having either material flag.
  if ((ray_filter_word & PIECE_RAY_SKIP_TRANSPARENT) && (ray_flags & 0x80)) return false;
  if ((ray_filter_word & PIECE_RAY_SKIP_SHATTER) && (ray_flags & 0x1)) return false;
  if ((ray_filter_word & PIECE_RAY_SKIP_FENCES) && p.impact_type == IMPACT_FENCE) return false;
  return true;
}

// The closest hit of the ray on one piece's child shape (fraction 1 when none).
class piece_hit : public kit_ray_collector {
 public:
  kit_ray_hit hit;
  bool found = false;
  // Overwrites without comparing. Ending with the closest hit relies on the cast honouring
  // early_out_fraction, which is lowered here so that only nearer hits are still of interest.
  void add_hit(const kit_ray_hit& h) override {
    hit = h;
    found = true;
    early_out_fraction = h.fraction;
  }
};

// Narrows the work in steps: tree boxes, then the piece's own box, then the cast against its child
// shape. Pieces arrive in tree order, not by distance along the ray, so on_hit has to compare
// fractions itself. It returns false to end the walk.
template <typename F>
bool cast_pieces(const zvk_destroyable_shape* shape, const kit_ray_input& ray, F&& on_hit) {
  const vector3 from{ray.from.x, ray.from.y, ray.from.z}, to{ray.to.x, ray.to.y, ray.to.z};
  return walk(
      shape, [&](const vector3& min, const vector3& max) { return segment_meets(from, to, min, max); },
      [&](uint32_t piece) {
        const kit_shape* child = shape->base->piece_shapes[piece].child;
        const destroyable_piece& p = shape->base->pieces[piece];
        // Returning true here means skip this piece and go on. The costly child cast comes after
        // these cheaper tests.
        if (!child || !passes_ray_filter(shape, piece) || !segment_meets(from, to, p.box_min, p.box_max)) return true;
        // A fresh collector for each piece, so a hit on one does not shorten the cast against the
        // next.
        piece_hit one;
        kit_shape_ray_cast(child, ray, &one);
        return !one.found || on_hit(piece, one.hit);
      });
}

// Keys above key_level are kept for the levels the caller filled in, and deeper ones are cleared.
// Level 1 keeps keys[0], puts the piece in keys[1] and sets depth to 2. A level out of range
// leaves the path untouched.
void set_key(kit_ray_hit* hit, int key_level, uint32_t piece) {
  if (key_level < 0 || key_level >= KIT_KEY_PATH_DEPTH) return;
  hit->path.keys[key_level] = piece;
  for (int k = key_level + 1; k < KIT_KEY_PATH_DEPTH; ++k) hit->path.keys[k] = KIT_KEY_NONE;
  hit->path.depth = key_level + 1;
}

}  // namespace

// On success the scratch memory stays held, so piece_tree_pack has to follow on the same thread:
// it releases the mark on the calling thread's own pool.
bool piece_tree_build(const zvk_destroyable_shape* shape, const piece_tree& source, piece_tree_built* out) {
  *out = piece_tree_built{};
  if (!shape || !shape->state) return msg_set("box tree: no shape"), false;
  mempool* scratch = thread_scratch_pool();
  if (!scratch) return msg_set("box tree: no scratch pool"), false;
  // Taken before the first allocation, so one release gives back the root and all that build_node
  // allocated.
  out->scratch_mark = scratch->get_mark();
  auto* root = static_cast<piece_tree_scratch_node*>(scratch->allocate(sizeof(piece_tree_scratch_node), 8));
  build_context c{shape, &source, scratch, {}};
  shape_box16(shape, &c.shape_box);
  if (root) {
    // A source with no nodes is a valid empty tree, but build_node would fail on index 0. The root
    // is raw pool memory and is therefore set to an empty node by hand.
    if (source.node_count > 0)
      build_node(c, 0, root, 0);
    else
      *root = piece_tree_scratch_node{};
  }
  if (!root || c.failed) {
    scratch->release_to_mark(out->scratch_mark);
    return msg_set("box tree: no scratch memory or a broken hierarchy"), false;
  }
  out->root = root;
  out->size = piece_tree_size(root);
  out->busy = true;
  return true;
}

destroyable_node* piece_tree_pack(piece_tree_built* built, mempool_base* pool) {
  if (!built || !built->busy) return nullptr;
  destroyable_node* block = nullptr;
  const uint32_t nodes = piece_tree_node_count(built->root);
  // An empty tree still packs its root.
  const size_t size = built->size ? built->size : sizeof(destroyable_node);
  if (pool) block = static_cast<destroyable_node*>(pool->allocate(size, 4));
  if (block) {
    // Items start right after the nodes. With 3 nodes and 5 items the block is 3 x 20 + 5 x 4 = 80
    // bytes and the items begin at byte 60. An empty tree counts 0 nodes yet stores its root,
    // hence the 1.
    pack_context c{block, reinterpret_cast<int32_t*>(block + (nodes ? nodes : 1))};
    pack_node(c, built->root, block);
  }
  // Comes after pack_node, which still reads the scratch nodes. It also runs when no block was
  // obtained, and root is cleared because it points into the released memory.
  thread_scratch_pool()->release_to_mark(built->scratch_mark);
  built->busy = false;
  built->root = nullptr;
  return block;
}

piece_tree piece_tree_view(const destroyable_node* block) {
  piece_tree t;
  if (!block) return t;
  // The counts follow from the walk of the packed block itself.
  uint32_t nodes = 1, items = 0;
  // The limit grows while the loop runs: each inner node announces two more nodes. A root with
  // leaves of 3 and 2 items raises nodes from 1 to 3 and ends with 5 items. This needs the gapless
  // node order pack_node produces.
  for (uint32_t i = 0; i < nodes; ++i) {
    if (block[i].count == 0)
      nodes += 2;
    else if (block[i].count > 0)
      items += static_cast<uint32_t>(block[i].count);
  }
  t.nodes = block;
  t.items = reinterpret_cast<const int32_t*>(block + nodes);
  t.node_count = nodes;
  t.item_count = items;
  return t;
}

uint32_t piece_tree_node_count(const piece_tree_scratch_node* node) {
  if (!node || node->count < 0) return 0;
  if (node->count > 0) return 1;
  const auto* pair = static_cast<const piece_tree_scratch_node*>(node->link);
  return 1 + piece_tree_node_count(&pair[0]) + piece_tree_node_count(&pair[1]);
}

uint32_t piece_tree_item_count(const piece_tree_scratch_node* node) {
  if (!node || node->count < 0) return 0;
  if (node->count > 0) return static_cast<uint32_t>(node->count);
  const auto* pair = static_cast<const piece_tree_scratch_node*>(node->link);
  return piece_tree_item_count(&pair[0]) + piece_tree_item_count(&pair[1]);
}

size_t piece_tree_size(const piece_tree_scratch_node* node) {
  return DESTROYABLE_NODE_SIZE * piece_tree_node_count(node) + 4 * size_t{piece_tree_item_count(node)};
}

bool piece_tree_query_segment(const zvk_destroyable_shape* shape, const vector3& from, const vector3& to,
                              kit_array<uint32_t>* out) {
  return walk(
      shape, [&](const vector3& min, const vector3& max) { return segment_meets(from, to, min, max); },
      [&](uint32_t piece) {
        const destroyable_piece& p = shape->base->pieces[piece];
        // The leaf's box covers all its pieces together, so each piece's own box is tested before
        // it is reported.
        if (segment_meets(from, to, p.box_min, p.box_max)) out->push(piece);
        return true;
      });
}

bool piece_tree_query_aabb(const zvk_destroyable_shape* shape, const vector3& min, const vector3& max,
                           kit_array<uint32_t>* out) {
  const bbox query{min, max};
  return walk(
      shape,
      [&](const vector3& lo, const vector3& hi) {
        return bbox_overlap(query, bbox{lo, hi});
      },
      [&](uint32_t piece) {
        const destroyable_piece& p = shape->base->pieces[piece];
        if (bbox_overlap(query, bbox{p.box_min, p.box_max})) out->push(piece);
        return true;
      });
}

bool piece_tree_query_obb(const zvk_destroyable_shape* shape, const vector3& centre, const matrix33& orientation,
                          const vector3& half_extents, kit_array<uint32_t>* out) {
  const obb box{centre, orientation, half_extents};
  return walk(
      shape,
      [&](const vector3& min, const vector3& max) {
        return obb_box_overlap(box, bbox{min, max});
      },
      [&](uint32_t piece) {
        const destroyable_piece& p = shape->base->pieces[piece];
        if (obb_box_overlap(box, bbox{p.box_min, p.box_max})) out->push(piece);
        return true;
      });
}

bool piece_tree_query_sphere(const zvk_destroyable_shape* shape, const vector3& centre, float radius,
                             kit_array<uint32_t>* out) {
  const sphere_in_sixteenths ball(centre, radius);
  return walk(
      shape, [&](const bbox16& box) { return ball.meets(box); },
      [&](uint32_t piece) {
        const destroyable_piece& p = shape->base->pieces[piece];
        // The node test used coarse 16-bit boxes; the piece is decided on its own box in metres.
        if (bbox_intersects_sphere(p.box_min, p.box_max, centre, radius)) out->push(piece);
        return true;
      });
}

void piece_tree_set_ray_filter(uint32_t word) { ray_filter_word = word; }
uint32_t piece_tree_ray_filter() { return ray_filter_word; }

// The fraction already in hit is the limit to beat, so one hit can be carried across several
// shapes. The normal stays in the shape's frame. A shape without a tree returns false, the same as
// a miss.
bool piece_tree_cast_ray(const zvk_destroyable_shape* shape, const kit_ray_input& ray, int key_level,
                         kit_ray_hit* hit) {
  bool found = false;
  cast_pieces(shape, ray, [&](uint32_t piece, const kit_ray_hit& h) {
    // Strictly closer, so of two equal hits the first one visited stays.
    if (h.fraction < hit->fraction) {
      hit->fraction = h.fraction;
      hit->normal = h.normal;
      set_key(hit, key_level, piece);
      found = true;
    }
    return true;
  });
  return found;
}

bool piece_tree_cast_ray_collect(const zvk_destroyable_shape* shape, const kit_ray_input& ray, const matrix33& rotation,
                                 int key_level, kit_ray_collector* collector) {
  // A collector that is already satisfied counts as success, and the tree is not walked.
  if (collector->early_out_fraction <= 0.0f) return true;
  return cast_pieces(shape, ray, [&](uint32_t piece, const kit_ray_hit& h) {
    // Read afresh for each piece, because add_hit may have lowered the limit since the last one.
    if (h.fraction >= collector->early_out_fraction) return true;
    kit_ray_hit out = h;
    const vector3 n = vector3_rotated({h.normal.x, h.normal.y, h.normal.z}, rotation);
    out.normal = {n.x, n.y, n.z};
    set_key(&out, key_level, piece);
    collector->add_hit(out);
    return collector->early_out_fraction > 0.0f;
  });
}

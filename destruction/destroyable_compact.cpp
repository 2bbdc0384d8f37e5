// Compacting a destroyable shape's box tree: once enough pieces have left, the tree is built
// again over the owned pieces into a block of the shared page pool "rbb_dyn_buf".
#include <new>

#include "base/mempool.h"
#include "base/mempool_page.h"
#include "base/sync.h"
#include "destruction/destroyable_shape.h"

namespace {

// One block of pages and one lock serve the compacted trees of all shapes; pages are allocated,
// resized and freed with the lock held.
struct tree_pool {
  critical_section lock;
  page_mempool pages;
  alignas(16) uint8_t block[COMPACT_POOL_SIZE];
  tree_pool() {
    critical_section_init(&lock);
    pages.init_pages(block, sizeof block, COMPACT_PAGE_SIZE, "rbb_dyn_buf", 16);
  }
};

tree_pool& pool() {
  static tree_pool* p = new tree_pool();
  return *p;
}

void use_base_tree(zvk_destroyable_shape* shape) {
  destroyable_shape_release_tree(shape);
  shape->built_count = shape->base->piece_count;
}

// The first compaction waits while more than three quarters of the base's pieces are owned and
// fewer than COMPACT_FIRST_LEFT have gone; the flag stays set meanwhile. Of 100 pieces, 76 owned
// give 304 > 300 and may wait, 75 give 300 and compact. Later rounds compare with built_count, the
// pieces owned at the last build: with 40 built, losing 20 reaches the half.
bool should_compact(zvk_destroyable_shape* shape) {
  const uint32_t owned = shape->owned_count;
  if (shape->flags & SHAPE_FIRST_COMPACTION) {
    const uint32_t total = shape->base->piece_count;
    const uint32_t left = total - owned;
    if (owned * 4 > total * 3 && left < COMPACT_FIRST_LEFT) {
      use_base_tree(shape);
      return false;
    }
    shape->flags &= ~SHAPE_FIRST_COMPACTION;
    return true;
  }
  const uint32_t built = shape->built_count;
  if (built < COMPACT_MIN_BUILT || owned > built) return false;
  const uint32_t left = built - owned;
  return left >= COMPACT_LEFT || left >= built / 2;
}

}  // namespace

void destroyable_shape_release_tree(zvk_destroyable_shape* shape) {
  if (!shape) return;
  if (shape->compacted) {
    critical_section_guard guard(&pool().lock);
    pool().pages.free(shape->compacted);
    shape->compacted = nullptr;
  }
  if (shape->base)
    shape->tree = {shape->base->nodes, shape->base->items, shape->base->node_count, shape->base->item_count};
}

uint32_t destroyable_tree_pool_free_pages() { return pool().pages.free_pages(); }

void destroyable_shape_compact_tree(zvk_destroyable_shape* shape) {
  if (!shape || !shape->state || !should_compact(shape)) return;
  if (shape->owner_mover) destroyable_shape_hooks_get().mover_stress_register(shape->owner_mover);
  // Built from the base's hierarchy: the current tree may already lack pieces that came back.
  const piece_tree source{shape->base->nodes, shape->base->items, shape->base->node_count, shape->base->item_count};
  piece_tree_built built;
  if (!piece_tree_build(shape, source, &built)) {
    // Releasing the tree takes the pool lock itself, so this happens before the guard below is
    // taken.
    use_base_tree(shape);
    return;
  }
  const size_t size = built.size ? built.size : DESTROYABLE_NODE_SIZE;
  tree_pool& p = pool();
  critical_section_guard guard(&p.lock);
  void* page = shape->compacted ? p.pages.resize(shape->compacted, size) : nullptr;
  // There was no block yet, or it could not be resized: the old one is given back first, so its
  // pages can serve the new request.
  if (!page) {
    if (shape->compacted) p.pages.free(shape->compacted);
    shape->compacted = nullptr;
    page = p.pages.allocate(size, 16);
  }
  destroyable_node* packed = nullptr;
  if (page) {
    static_mempool_base in_page(page, p.pages.block_size(page), "rbb_dyn_buf", 4);
    packed = piece_tree_pack(&built, &in_page);
  } else {
    piece_tree_pack(&built, nullptr);  // releases the scratch
  }
  // Without a packed tree the shape returns to the base's hierarchy, and built_count returns to
  // the full piece count to match it.
  if (!packed) {
    if (page) p.pages.free(page);
    shape->compacted = nullptr;
    shape->tree = source;
    shape->built_count = shape->base->piece_count;
    return;
  }
  // The block may be larger than the tree, so it is cut to size. The view is taken afterwards
  // because resizing may return another address.
  void* trimmed = p.pages.resize(page, size);
  shape->compacted = static_cast<destroyable_node*>(trimmed ? trimmed : page);
  shape->tree = piece_tree_view(shape->compacted);
  shape->built_count = shape->owned_count;
  if (shape->tree.nodes[0].count >= 0) bbox16_to_min_max(shape->tree.nodes[0].box, shape->box_min, shape->box_max);
}

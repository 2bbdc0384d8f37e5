/*
 * Files scene entities into square sectors and keeps, beside each sector's ring, an array of
 * compact records in the same order. An insert walks down from the entity's current sector or the
 * root, creates sectors from the shared pool as it goes, links the entity, then widens the y range
 * upwards. Linking and unlinking clear `pack_valid` on the sector's bucket, and emptying a sector
 * sets the tree's `prune_pending`. Both are settled later: `update` releases the empty sectors,
 * and the pack functions gather a bucket's records into one run again. Packing moves record
 * arrays, so it must not overlap a walk that reads them.
 */
#include "render/scene/quadtree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/message.h"

namespace {

constexpr int32_t ITEM_FIRST_CAPACITY = 4;

rl_object_pool g_sector_pool("rl_quadtree_sector", RL_QUADTREE_SECTOR_TAG, sizeof(rl_quadtree_sector),
                             RL_QUADTREE_SECTOR_CAPACITY, true);
int32_t g_live = 0;
int32_t g_peak = 0;

rl_quadtree_sector* sector_of(const rl_scene_entity* entity) {
  // Quadtree sectors are the only kind of partition sector.
  return static_cast<rl_quadtree_sector*>(entity->partition_link.sector);
}

// May write to the entity: out-of-date bounds are recomputed first, so filing and queries work
// from current bounds.
const bounding_volume& world_bounds(rl_scene_entity* entity) {
  if ((entity->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(entity);
  return entity->world_bounds;
}

// The entity's bounding circle in x and z lies inside the square (centre -/+ half).
bool circle_inside(rl_scene_entity* entity, const vector3& centre, float half) {
  const bounding_volume& b = world_bounds(entity);
  return b.centre.x - b.radius >= centre.x - half && b.centre.x + b.radius <= centre.x + half &&
         b.centre.z - b.radius >= centre.z - half && b.centre.z + b.radius <= centre.z + half;
}

// A position exactly on a centre line goes to the side that adds nothing. With the centre at (0,
// 0), x = 10 and z = -5 give 1 + 2 = 3, while x = 0 and z = 0 give 0.
int quadrant(const vector3& position, const vector3& centre) {
  return (position.x > centre.x ? 1 : 0) + (position.z < centre.z ? 2 : 0);
}

// Slots below the count can be null: with a child only at index 2 the count is 3, so loops over
// the children still test each pointer.
void recount_children(rl_quadtree_sector* sector) {
  sector->child_count = 0;
  for (int i = 0; i < 4; ++i)
    if (sector->children[i] != nullptr) sector->child_count = i + 1;
}

// Takes the link out of its sector's ring; an emptied sector asks its tree for a prune.
void unfile(rl_scene_entity* entity) {
  rl_quadtree_sector* sector = sector_of(entity);
  if (sector == nullptr) return;
  // The sector is only flagged here, not released; it stays in the tree and can take entities
  // again until `update` runs.
  if (sector->unlink_entity(&entity->partition_link) == 0 && sector->quadtree != nullptr)
    sector->quadtree->prune_pending = true;
  entity->partition_link.sector = nullptr;
}

rl_quadtree_sector* sector_new(rl_quadtree* tree, rl_quadtree_sector* parent, const vector3& centre) {
  rl_quadtree_sector* sector = g_sector_pool.make<rl_quadtree_sector>();
  if (sector == nullptr) return nullptr;
  sector->quadtree = tree;
  sector->parent = parent;
  sector->depth = parent != nullptr ? static_cast<uint16_t>(parent->depth + 1) : 0;
  sector->centre = centre;
  // A sector at the pack depth is its own bucket and deeper ones inherit it. Sectors above that
  // depth have a null bucket, so their records are never part of a pack.
  if (sector->depth == RL_QUADTREE_PACK_DEPTH)
    sector->bucket = sector;
  else if (parent != nullptr)
    sector->bucket = parent->bucket;
  sector->bottom = parent != nullptr ? RL_QUADTREE_EMPTY_BOTTOM : 0.0f;
  sector->top = parent != nullptr ? RL_QUADTREE_EMPTY_TOP : 0.0f;
  sector->rebuild_bounds();
  return sector;
}

// Raises the sector's y range to the entity's box, then its ancestors' while they change.
void grow_vertical(rl_quadtree_sector* sector, rl_scene_entity* entity) {
  vector3 min, max;
  bounding_volume_to_bbox(world_bounds(entity), min, max);
  for (rl_quadtree_sector* s = sector; s != nullptr; s = s->parent) {
    bool changed = false;
    if (min.y < s->bottom) {
      s->bottom = min.y;
      s->bottom_entity = entity;
      changed = true;
    }
    if (max.y > s->top) {
      s->top = max.y;
      s->top_entity = entity;
      changed = true;
    }
    // Each ancestor's range already covers this sector's, so once one level does not change, none
    // above it can.
    if (!changed) return;
    s->rebuild_bounds();
  }
}

// Children first; then an empty, childless sector other than the root leaves its parent.
void prune(rl_quadtree_sector* sector) {
  for (rl_quadtree_sector* child : sector->children)
    if (child != nullptr) prune(child);
  rl_quadtree_sector* parent = sector->parent;
  if (sector->child_count != 0 || sector->entity_count != 0 || parent == nullptr) return;
  if (parent->bucket != nullptr) parent->bucket->pack_valid = false;
  // The slot is cleared before the release, so the parent holds no pointer to a sector that is
  // back in the pool.
  for (rl_quadtree_sector*& slot : parent->children)
    if (slot == sector) slot = nullptr;
  recount_children(parent);
  sector->release();
}

bool boxes_touch(const vector3& min, const vector3& max, const bbox& box) {
  return min.x <= box.max.x && box.min.x <= max.x && min.y <= box.max.y && box.min.y <= max.y && min.z <= box.max.z &&
         box.min.z <= max.z;
}

void query_sector(rl_quadtree_sector* sector, rl_scene_entity** out, int32_t capacity, const bbox& box,
                  int32_t type_filter, int32_t& count) {
  if (sector->ring != nullptr) {
    rl_partition_link* link = sector->ring;
    do {
      // Tested before each entity, so a full output array ends the walk without a write past
      // `capacity`.
      if (count >= capacity) return;
      rl_scene_entity* entity = link->entity;
      vector3 min, max;
      bounding_volume_to_bbox(world_bounds(entity), min, max);
      if (boxes_touch(min, max, box) &&
          (type_filter == RL_PARTITION_ANY_TYPE || entity->visibility_list == type_filter))
        out[count++] = entity;
      link = link->next;
    } while (link != sector->ring);
  }
  for (int i = 0; i < sector->child_count && count < capacity; ++i)
    if (sector->children[i] != nullptr) query_sector(sector->children[i], out, capacity, box, type_filter, count);
}

// Records below and in the sector; -1 when a sector keeps no array (its walks follow the ring).
int32_t subtree_records(const rl_quadtree_sector* sector) {
  // One sector without an array makes the whole bucket unpackable, since its entities would be
  // absent from the run.
  if (!sector->items_complete) return -1;
  int32_t total = sector->entity_count;
  for (int i = 0; i < sector->child_count; ++i) {
    if (sector->children[i] == nullptr) continue;
    const int32_t below = subtree_records(sector->children[i]);
    if (below < 0) return -1;
    total += below;
  }
  return total;
}

// Moves the sector's records and then each child's subtree's into the pack from `at`; each sector's
// array becomes its slice and its own array is freed.
void pack_subtree(rl_quadtree_sector* sector, rl_partition_item* pack, int32_t& at) {
  const int32_t first = at;
  // `items` may still be a slice of the bucket's previous pack, which is why `pack_bucket` frees
  // that pack only after the whole subtree is copied.
  if (sector->entity_count > 0)
    std::memcpy(pack + at, sector->items, sizeof(rl_partition_item) * size_t(sector->entity_count));
  if (!sector->items_packed) std::free(sector->items);
  sector->items = pack + at;
  sector->items_packed = true;
  // A slice has no spare room: the next sector's records follow directly. Growth therefore has to
  // go through `unpack`.
  sector->item_capacity = sector->entity_count;
  at += sector->entity_count;
  for (int i = 0; i < sector->child_count; ++i)
    if (sector->children[i] != nullptr) pack_subtree(sector->children[i], pack, at);
  sector->subtree_count = at - first;
}

// Packs the bucket again; false when a sector below keeps no array or memory is short.
bool pack_bucket(rl_quadtree_sector* bucket) {
  // Both failure returns come before anything is moved, so the sectors keep their present arrays
  // and slices, and `pack_valid` stays false for a later try.
  const int32_t total = subtree_records(bucket);
  if (total < 0) return false;
  // At least one record is allocated, because malloc of zero bytes may return null and would look
  // like a lack of memory.
  auto* pack = static_cast<rl_partition_item*>(std::malloc(sizeof(rl_partition_item) * size_t(total > 0 ? total : 1)));
  if (pack == nullptr) {
    msg_set("No memory to pack a quadtree bucket's records; its walks go sector by sector.");
    return false;
  }
  int32_t at = 0;
  pack_subtree(bucket, pack, at);
  std::free(bucket->pack);  // every slice of the old pack now lies in the new one
  bucket->pack = pack;
  bucket->pack_valid = true;
  return true;
}

}  // namespace

// The sectors below a bucket are released before it, so no slice of its pack outlives it.
rl_partition_sector::~rl_partition_sector() {
  drop_items();
  std::free(pack);
}

void rl_partition_sector::drop_items() {
  // A slice is not freed here: its memory belongs to the bucket's pack.
  if (!items_packed) std::free(items);
  items = nullptr;
  items_packed = false;
  item_capacity = 0;
  items_complete = false;
}

bool rl_partition_sector::unpack() {
  // Leaves room for at least one more record, so the append that asked for it need not grow the
  // array again: 2 records give a capacity of 4, 3 give 6.
  const int32_t capacity = entity_count > ITEM_FIRST_CAPACITY / 2 ? entity_count * 2 : ITEM_FIRST_CAPACITY;
  auto* own = static_cast<rl_partition_item*>(std::malloc(sizeof(rl_partition_item) * size_t(capacity)));
  if (own == nullptr) {
    msg_set("No memory for a partition sector's entity array; its walks follow the ring.");
    drop_items();
    return false;
  }
  if (entity_count > 0) std::memcpy(own, items, sizeof(rl_partition_item) * size_t(entity_count));
  items = own;
  items_packed = false;
  item_capacity = capacity;
  return true;
}

// Runs before `link_entity` raises the count, so `items[entity_count]` is the new slot and the old
// count is the entity's index.
void rl_partition_sector::append_item(rl_scene_entity* entity) {
  if (!items_complete) return;
  if (items_packed && !unpack()) return;
  if (entity_count >= item_capacity) {
    const int32_t capacity = item_capacity > 0 ? item_capacity * 2 : ITEM_FIRST_CAPACITY;
    // By now the array is the sector's own or null, never a slice, so realloc may take it. On
    // failure the old block is still allocated and `drop_items` frees it.
    auto* grown = static_cast<rl_partition_item*>(std::realloc(items, sizeof(rl_partition_item) * size_t(capacity)));
    if (grown == nullptr) {
      msg_set("No memory for a partition sector's entity array; its walks follow the ring.");
      drop_items();
      return;
    }
    items = grown;
    item_capacity = capacity;
  }
  rl_partition_item_fill(items[entity_count], entity);
  // `rl_partition_item_fill` leaves `listed` alone, so a new record must have it set here from the
  // entity's layer mask.
  items[entity_count].listed = entity->layer_mask != 0 ? 1 : 0;
  entity->partition_link.item = entity_count;
}

// Keeps the ring's order: the records after the removed one move down and their entities learn
// their new place.
void rl_partition_sector::remove_item(const rl_scene_entity* entity) {
  if (!items_complete) return;
  // The stored index is tried first; if it does not point at this entity's record, the array is
  // searched from the start.
  int32_t at = entity->partition_link.item;
  if (at < 0 || at >= entity_count || items[at].entity != entity) {
    for (at = 0; at < entity_count && items[at].entity != entity; ++at) {
    }
  }
  if (at >= entity_count) {
    drop_items();  // not listed: the array no longer matches the ring
    return;
  }
  // Works in place on a slice too, which leaves a gap in the pack; the caller has already marked
  // the pack out of date. With records A B C D, removing B moves C and D to 1 and 2 and rewrites
  // their indices. `entity_count` still includes B at this point.
  std::memmove(items + at, items + at + 1, sizeof(rl_partition_item) * size_t(entity_count - at - 1));
  for (int32_t i = at; i < entity_count - 1; ++i) items[i].entity->partition_link.item = i;
}

void rl_partition_sector::link_entity(rl_partition_link* link) {
  if (bucket != nullptr) bucket->pack_valid = false;
  // The record goes in at the end and the link at the ring's tail, which keeps both in the same
  // order.
  append_item(link->entity);
  if (ring == nullptr) {
    link->next = link->previous = link;
    ring = link;
  } else {
    rl_partition_link* tail = ring->previous;
    link->previous = tail;
    link->next = ring;
    tail->next = link;
    ring->previous = link;
  }
  ++entity_count;
}

int32_t rl_partition_sector::unlink_entity(rl_partition_link* link) {
  if (bucket != nullptr) bucket->pack_valid = false;
  remove_item(link->entity);
  if (link->next == link) {
    ring = nullptr;
  } else if (link->next != nullptr) {
    link->previous->next = link->next;
    link->next->previous = link->previous;
    // The next link becomes the head, just as the next record has become `items[0]`.
    if (ring == link) ring = link->next;
  }
  link->next = link->previous = nullptr;
  link->item = -1;
  if (entity_count > 0) --entity_count;
  // The array was dropped earlier, but an empty ring matches an empty array, so records can be
  // kept again from the next entity on.
  if (entity_count == 0 && !items_complete) items_complete = true;
  return entity_count;
}

// Bounds are copied as they stand, without a refresh; the flags copied with them tell a reader
// when they are out of date. `listed` is not touched, so the visibility pass's mark survives an
// update of the record.
void rl_partition_item_fill(rl_partition_item& item, rl_scene_entity* entity) {
  item.bounds = entity->world_bounds;
  item.flags = entity->flags;
  item.render_flags = entity->render_flags;
  item.list = entity->visibility_list;
  item.kind = entity->kind;
  item.queried = entity->visibility_slot != -1 ? 1 : 0;
  item.entity = entity;
}

void rl_partition_note_change(rl_scene_entity* entity) {
  rl_partition_sector* sector = entity->partition_link.sector;
  if (sector == nullptr || !sector->items_complete) return;
  const int32_t at = entity->partition_link.item;
  // The entity check keeps a stale index from overwriting another entity's record. The write is in
  // place and changes no count, so a valid pack stays valid.
  if (at < 0 || at >= sector->entity_count || sector->items[at].entity != entity) return;
  rl_partition_item_fill(sector->items[at], entity);
}

rl_quadtree_sector::~rl_quadtree_sector() {
  // Children go first: their arrays may be slices of a pack that this sector, or a bucket above
  // it, still owns, and their unlinking writes to that bucket.
  for (rl_quadtree_sector*& child : children) {
    if (child != nullptr) child->release();
    child = nullptr;
  }
  drop_items();  // the sector is going away: no need to keep the array in step
  while (ring != nullptr) {
    rl_partition_link* link = ring;
    unlink_entity(link);
    // With the sector cleared, a later `remove` of this entity finds nothing to unlink.
    link->sector = nullptr;
    if (link->entity != nullptr) link->entity->partition = nullptr;  // its partition is going away
  }
}

void rl_quadtree_sector::release() {
  if (g_sector_pool.contains(this)) {
    g_sector_pool.give_back_now(this);
    return;
  }
  // A sector that is not from the pool is only destroyed; its storage is not freed here.
  this->~rl_quadtree_sector();
}

// Uses the constant, while `insert` sizes children from the tree's `half_size` field, so the two
// must stay equal. Depth 6 gives 128, and depth 10, the deepest under the default limit, gives 8.
float rl_quadtree_sector::half_size() const { return std::ldexp(RL_QUADTREE_HALF_SIZE, -int(depth)); }

void rl_quadtree_sector::rebuild_bounds() {
  float half = half_size();
  vector3 min{centre.x - half, bottom, centre.z - half};
  vector3 max{centre.x + half, top, centre.z + half};
  bbox_to_bounding_volume(min, max, bounds);
}

rl_quadtree* rl_quadtree::create() {
  auto* tree = new (std::nothrow) rl_quadtree;
  if (tree == nullptr) {
    msg_set("No memory for a quadtree.");
    return nullptr;
  }
  tree->root = sector_new(tree, nullptr, vector3{});
  if (tree->root == nullptr) {
    msg_set("No quadtree sector is free for a new quadtree's root.");
    // Deleted directly and not through `release`, which would lower a live count that this tree
    // never raised.
    delete tree;
    return nullptr;
  }
  // The root's y range is [0, 0]: its bounds span (-8192, 0, -8192) to (8192, 0, 8192).
  ++g_live;
  if (g_live > g_peak) g_peak = g_live;
  return tree;
}

rl_quadtree::~rl_quadtree() {
  if (root != nullptr) root->release();
  root = nullptr;
}

void rl_quadtree::release() {
  --g_live;
  delete this;
}

void rl_quadtree::insert(rl_scene_entity* entity) {
  if (entity == nullptr || root == nullptr) return;
  // An entity that still fits its sector's square starts there and can only sink; otherwise, or
  // when it is filed in another tree, the search starts again at the root.
  rl_quadtree_sector* s = sector_of(entity);
  if (s == nullptr || s->quadtree != this || !circle_inside(entity, s->centre, s->half_size())) s = root;

  // For an entity at x = z = 100 with radius 5, the squares shrink to 64..128 at depth 8. The next
  // one, 96..128, would cut the circle at 95, so it stays at depth 8.
  while (s->depth + 1 < depth_limit) {
    int index = quadrant(entity->transform.position, s->centre);
    float child_half = std::ldexp(half_size, -(int(s->depth) + 1));
    vector3 child_centre{s->centre.x + ((index & 1) ? child_half : -child_half), s->centre.y,
                         s->centre.z + ((index & 2) ? -child_half : child_half)};
    if (!circle_inside(entity, child_centre, child_half)) break;
    rl_quadtree_sector* child = s->children[index];
    if (child == nullptr) {
      // Made only once the circle is known to fit, so no sector is created that the entity does
      // not enter.
      child = sector_new(this, s, child_centre);
      if (child == nullptr) break;  // pool empty: the entity stays here
      s->children[index] = child;
      if (s->child_count < index + 1) s->child_count = index + 1;
    }
    s = child;
  }

  if (sector_of(entity) != s) {
    // The link has room for one ring only, so the old sector must let go before the new one takes
    // it. `link_entity` reads `link->entity`, which must be set before the call.
    unfile(entity);
    entity->partition_link.entity = entity;
    entity->partition_link.sector = s;
    s->link_entity(&entity->partition_link);
  }
  // Also needed when the sector did not change, as the entity may have moved up or down within it.
  grow_vertical(s, entity);
}

// Only the link is cleared; `entity->partition` keeps its value, and the sector's y range does not
// shrink.
void rl_quadtree::remove(rl_scene_entity* entity) {
  if (entity != nullptr) unfile(entity);
}

void rl_quadtree::update() {
  if (!prune_pending) return;
  if (root != nullptr) prune(root);
  prune_pending = false;
}

int32_t rl_quadtree::query(rl_scene_entity** out, int32_t capacity, const bbox& box, int32_t type_filter) {
  int32_t count = 0;
  if (out == nullptr || capacity <= 0 || root == nullptr) return 0;
  query_sector(root, out, capacity, box, type_filter, count);
  return count;
}

rl_quadtree* rl_quadtree_new() { return rl_quadtree::create(); }
int32_t rl_quadtree_live_count() { return g_live; }
int32_t rl_quadtree_peak_count() { return g_peak; }
rl_object_pool& rl_quadtree_sector_pool() { return g_sector_pool; }

bool rl_quadtree_subtree_records(rl_quadtree_sector* sector, rl_partition_item*& first, int32_t& count) {
  const rl_partition_sector* bucket = sector->bucket;
  if (bucket == nullptr || !bucket->pack_valid) return false;
  // `items` and `subtree_count` describe the whole run only while the pack is valid, hence the
  // test above. An empty subtree returns true with a count of 0.
  first = sector->items;
  count = sector->subtree_count;
  return true;
}

void rl_quadtree_pack_bucket(rl_quadtree_sector* bucket) {
  if (bucket->bucket == bucket && !bucket->pack_valid) pack_bucket(bucket);
}

namespace {

// Buckets lie at one depth: the walk goes no deeper than them.
int32_t pack_stale_below(rl_quadtree_sector* sector) {
  // Counts only buckets packed by this call: one already valid, or one whose packing failed, adds
  // 0.
  if (sector->bucket == sector) return !sector->pack_valid && pack_bucket(sector) ? 1 : 0;
  int32_t packed = 0;
  for (int i = 0; i < sector->child_count; ++i)
    if (sector->children[i] != nullptr) packed += pack_stale_below(sector->children[i]);
  return packed;
}

}  // namespace

int32_t rl_quadtree_pack_stale(rl_quadtree* tree) {
  if (tree == nullptr || tree->root == nullptr) return 0;
  return pack_stale_below(tree->root);
}

// The loose quadtree: where entities settle, vertical ranges, re-filing, pruning, queries and the
// exhausted sector pool.
#include "render/scene/quadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/render/partition_fixture.h"

namespace {

using render_test::any_bucket_stale;
using render_test::record_arrays;
using render_test::sector_of;

struct quadtree : render_test::partition_fixture {
  rl_quadtree* tree = nullptr;

  void SetUp() override {
    partition_fixture::SetUp();
    tree = rl_quadtree_new();
    ASSERT_NE(tree, nullptr) << thread_scratch_text();
  }
  void release_partitions() override {
    if (tree != nullptr) tree->release();
    tree = nullptr;
  }
  rl_scene_entity* filed(const vector3& position, float half, uint16_t type = RL_LIST_INSTANCES) {
    rl_scene_entity* e = entity(position, half, type);
    tree->insert(e);
    return e;
  }
  uint32_t sectors_out() const { return rl_quadtree_sector_pool().capacity() - rl_quadtree_sector_pool().available(); }
};

TEST_F(quadtree, a_new_tree_is_one_root_sector_over_the_whole_square) {
  EXPECT_EQ(tree->root->tag, RL_QUADTREE_SECTOR_TAG);
  EXPECT_EQ(tree->depth_limit, 11);
  EXPECT_EQ(sectors_out(), 1u);
  vector3 min, max;
  bounding_volume_to_bbox(tree->root->bounds, min, max);
  EXPECT_EQ(min.x, -8192.0f);
  EXPECT_EQ(max.z, 8192.0f);
  EXPECT_EQ(min.y, 0.0f);
  EXPECT_EQ(max.y, 0.0f);
}

TEST_F(quadtree, entities_sink_to_the_deepest_square_holding_their_circle) {
  // A small entity reaches the depth limit; the quadrant follows x > centre and z < centre.
  rl_scene_entity* small = filed(vector3{100.0f, 0.0f, -100.0f}, 0.5f);
  ASSERT_NE(sector_of(small), nullptr);
  EXPECT_EQ(sector_of(small)->depth, 10);
  rl_quadtree_sector* first = sector_of(small);
  while (first->depth > 1) first = first->parent;
  EXPECT_EQ(tree->root->children[1 + 2], first);
  EXPECT_EQ(small->partition_link.entity, small);

  // Straddling x = 4096, the boundary between the children of the sector centred at (4096, 4096).
  rl_scene_entity* straddling = filed(vector3{4097.0f, 0.0f, 2000.0f}, 5.0f);
  rl_quadtree_sector* s = sector_of(straddling);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->depth, 1);
  EXPECT_EQ(s->centre.x, 4096.0f);
  EXPECT_EQ(s->centre.z, 4096.0f);
  EXPECT_EQ(tree->root->children[1], s);

  // Outside the root square: held by the root.
  rl_scene_entity* outside = filed(vector3{9000.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_EQ(sector_of(outside), tree->root);
  EXPECT_EQ(tree->root->entity_count, 1);
}

TEST_F(quadtree, a_shallower_depth_limit_stops_sooner) {
  tree->depth_limit = 10;
  rl_scene_entity* small = filed(vector3{-300.0f, 0.0f, 300.0f}, 0.1f);
  EXPECT_EQ(sector_of(small)->depth, 9);
}

TEST_F(quadtree, vertical_ranges_grow_up_the_ancestors_and_never_shrink) {
  rl_scene_entity* e = filed(vector3{50.0f, 10.0f, 50.0f}, 5.0f);
  rl_quadtree_sector* s = sector_of(e);
  EXPECT_EQ(s->bottom, 5.0f);
  EXPECT_EQ(s->top, 15.0f);
  EXPECT_EQ(s->top_entity, e);
  // The root started at [0, 0]: only its top rises.
  EXPECT_EQ(tree->root->bottom, 0.0f);
  EXPECT_EQ(tree->root->top, 15.0f);
  vector3 min, max;
  bounding_volume_to_bbox(s->bounds, min, max);
  EXPECT_FLOAT_EQ(min.y, 5.0f);
  EXPECT_FLOAT_EQ(max.y, 15.0f);

  tree->remove(e);
  EXPECT_EQ(s->top, 15.0f);
  EXPECT_EQ(tree->root->top, 15.0f);
}

TEST_F(quadtree, moving_within_the_square_keeps_the_sector_and_leaving_it_refiles) {
  rl_scene_entity* a = filed(vector3{4097.0f, 0.0f, 2000.0f}, 5.0f);
  rl_scene_entity* b = filed(vector3{4090.0f, 0.0f, 2100.0f}, 5.0f);
  rl_quadtree_sector* s = sector_of(a);
  ASSERT_EQ(sector_of(b), s);
  rl_partition_link* ring = s->ring;

  a->set_position(vector3{4095.0f, 0.0f, 2001.0f});
  tree->insert(a);
  EXPECT_EQ(sector_of(a), s);
  EXPECT_EQ(s->entity_count, 2);
  EXPECT_EQ(s->ring, ring);
  EXPECT_EQ(ring->next->entity, b);

  // Away from the boundary it sinks deeper; the old sector keeps b only.
  a->set_position(vector3{6000.0f, 0.0f, 6000.0f});
  tree->insert(a);
  EXPECT_GT(sector_of(a)->depth, 1);
  EXPECT_EQ(s->entity_count, 1);
  EXPECT_EQ(s->ring->entity, b);
  EXPECT_EQ(s->ring->next, s->ring);
}

TEST_F(quadtree, an_emptied_sector_stays_until_update_prunes_it_and_its_empty_ancestors) {
  rl_scene_entity* keep = filed(vector3{1000.0f, 0.0f, 1000.0f}, 0.5f);
  rl_scene_entity* gone = filed(vector3{1000.0f, 0.0f, 1200.0f}, 0.5f);
  rl_quadtree_sector* gone_sector = sector_of(gone);
  uint32_t before = sectors_out();

  tree->remove(gone);
  EXPECT_EQ(gone->partition_link.sector, nullptr);
  EXPECT_EQ(gone_sector->entity_count, 0);
  EXPECT_TRUE(tree->prune_pending);
  EXPECT_EQ(sectors_out(), before);

  tree->update();
  EXPECT_FALSE(tree->prune_pending);
  EXPECT_LT(sectors_out(), before);
  // The kept entity's path is whole, every sector on it either holds it or leads to it.
  int depth = 0;
  for (rl_quadtree_sector* s = sector_of(keep); s != nullptr; s = s->parent) ++depth;
  EXPECT_EQ(depth, 11);

  tree->remove(keep);
  tree->update();
  EXPECT_EQ(sectors_out(), 1u);  // the root is never pruned
  EXPECT_EQ(tree->root->child_count, 0);
  for (rl_quadtree_sector* child : tree->root->children) EXPECT_EQ(child, nullptr);
}

TEST_F(quadtree, queries_take_touching_boxes_filter_by_type_and_stop_at_capacity) {
  filed(vector3{10.0f, 0.0f, 10.0f}, 1.0f, RL_LIST_INSTANCES);
  filed(vector3{13.0f, 0.0f, 10.0f}, 1.0f, RL_LIST_LIGHTS);       // touches the query box at x = 12
  filed(vector3{4097.0f, 0.0f, 10.0f}, 5.0f, RL_LIST_LANDMARKS);  // far away
  filed(vector3{9.0f, 0.0f, 9.0f}, 3.0f, RL_LIST_LOW_LOD);
  bbox box{vector3{8.0f, -1.0f, 8.0f}, vector3{12.0f, 1.0f, 12.0f}};
  rl_scene_entity* out[8] = {};

  struct row {
    int32_t capacity;
    int32_t filter;
    int32_t expected;
  };
  const row rows[] = {
      {8, RL_PARTITION_ANY_TYPE, 3}, {8, RL_LIST_LIGHTS, 1}, {8, RL_LIST_LANDMARKS, 0}, {2, -1, 2}, {0, -1, 0},
  };
  for (const row& r : rows) {
    int32_t n = tree->query(out, r.capacity, box, r.filter);
    EXPECT_EQ(n, r.expected) << "capacity " << r.capacity << " filter " << r.filter;
    for (int i = 0; i < n && r.filter != -1; ++i) EXPECT_EQ(out[i]->visibility_list, r.filter);
  }
  EXPECT_EQ(tree->query(out, 8, box, -1), 3);
  EXPECT_EQ(std::count_if(out, out + 3, [](rl_scene_entity* e) { return e->visibility_list == RL_LIST_LANDMARKS; }), 0);
}

TEST_F(quadtree, an_empty_sector_pool_leaves_entities_in_the_deepest_sector_and_is_counted) {
  ASSERT_EQ(rl_quadtree_sector_pool().capacity(), 4846u);
  // Tiny entities on a coarse grid each open a path of new sectors until the pool runs dry.
  int placed = 0;
  for (int i = 0; i < 64 * 64 && rl_quadtree_sector_pool().available() > 0; ++i, ++placed)
    filed(vector3{-8000.0f + 250.0f * float(i % 64), 0.0f, -8000.0f + 250.0f * float(i / 64)}, 0.1f);
  EXPECT_EQ(sectors_out(), 4846u);
  EXPECT_EQ(exhausted(), 1u);

  // The 4,847th sector is refused: the next entity stays higher up than the depth limit allows.
  rl_scene_entity* late = filed(
      vector3{-8000.0f + 250.0f * float(placed % 64) + 125.0f, 0.0f, -8000.0f + 250.0f * float(placed / 64) + 125.0f},
      0.1f);
  ASSERT_NE(sector_of(late), nullptr);
  EXPECT_LT(sector_of(late)->depth, 10);
  EXPECT_EQ(exhausted(), 1u);

  for (auto& e : entities) tree->remove(e.get());
  tree->update();
  EXPECT_EQ(sectors_out(), 1u);
  EXPECT_EQ(exhausted(), 0u);
}

// Every sector's entity array against its ring, in ring order; returns the entities seen.
int expect_items_follow_rings(const rl_quadtree_sector* s) {
  if (s == nullptr) return 0;
  std::vector<const rl_scene_entity*> ring;
  if (s->ring != nullptr) {
    const rl_partition_link* link = s->ring;
    do {
      ring.push_back(link->entity);
      link = link->next;
    } while (link != s->ring && ring.size() <= 100000);
  }
  EXPECT_TRUE(s->items_complete);
  EXPECT_EQ(int(ring.size()), s->entity_count);
  if (s->items_complete && int(ring.size()) == s->entity_count) {
    std::vector<const rl_scene_entity*> listed;
    for (int32_t i = 0; i < s->entity_count; ++i) {
      const rl_partition_item& r = s->items[i];
      const rl_scene_entity* e = r.entity;
      listed.push_back(e);
      // The record holds what the entity holds now.
      EXPECT_EQ(e->partition_link.item, i);
      EXPECT_EQ(r.flags, e->flags);
      EXPECT_EQ(r.render_flags, e->render_flags);
      EXPECT_EQ(r.list, e->visibility_list);
      EXPECT_EQ(r.kind, e->kind);
      if ((e->flags & RL_ENTITY_BOUNDS_DIRTY) == 0) {
        const bounding_volume& b = e->world_bounds;
        EXPECT_TRUE(r.bounds.centre.x == b.centre.x && r.bounds.centre.y == b.centre.y &&
                    r.bounds.centre.z == b.centre.z && r.bounds.half_extents.x == b.half_extents.x &&
                    r.bounds.half_extents.y == b.half_extents.y && r.bounds.half_extents.z == b.half_extents.z);
      }
    }
    EXPECT_EQ(listed, ring);
  }
  int seen = int(ring.size());
  for (const rl_quadtree_sector* child : s->children) seen += expect_items_follow_rings(child);
  return seen;
}

TEST_F(quadtree, each_sectors_entity_array_follows_its_ring_through_filing_moves_and_removals) {
  tree->depth_limit = 5;  // large squares: many entities share a sector
  std::vector<rl_scene_entity*> filed_ones;
  uint32_t seed = 99;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return (float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f) * range;
  };
  for (int i = 0; i < 400; ++i) filed_ones.push_back(filed(vector3{next(3000.0f), 0.0f, next(3000.0f)}, 1.0f));
  EXPECT_EQ(expect_items_follow_rings(tree->root), 400);
  for (size_t i = 0; i < filed_ones.size(); i += 3) {
    filed_ones[i]->set_position(vector3{next(3000.0f), 0.0f, next(3000.0f)});
    tree->insert(filed_ones[i]);
  }
  EXPECT_EQ(expect_items_follow_rings(tree->root), 400);
  // Flag changes and moves within the sector (not refiled) reach the records; so do bounds brought
  // up to date.
  for (size_t i = 0; i < filed_ones.size(); i += 5) {
    filed_ones[i]->set_flags(uint16_t(filed_ones[i]->flags ^ RL_ENTITY_INSTANCE_A));
    filed_ones[i]->set_render_flags(uint16_t(filed_ones[i]->render_flags ^ 0x21));
  }
  for (size_t i = 2; i < filed_ones.size(); i += 5) {
    filed_ones[i]->set_position(filed_ones[i]->transform.position + vector3{0.0f, 0.5f, 0.0f});
    if (i % 2 == 0) rl_scene_entity_refresh_world_bounds(filed_ones[i]);
  }
  EXPECT_EQ(expect_items_follow_rings(tree->root), 400);
  // Out of the middle, the head and the tail of the rings.
  int left = 400;
  for (size_t i = 1; i < filed_ones.size(); i += 4, --left) tree->remove(filed_ones[i]);
  EXPECT_EQ(expect_items_follow_rings(tree->root), left);
  tree->update();
  EXPECT_EQ(expect_items_follow_rings(tree->root), left);
}

// The rings' entities of the sector and every sector below it, in walk order.
void ring_entities_below(const rl_quadtree_sector* s, std::vector<const rl_scene_entity*>& out) {
  if (s == nullptr) return;
  if (s->ring != nullptr) {
    const rl_partition_link* link = s->ring;
    do {
      out.push_back(link->entity);
      link = link->next;
    } while (link != s->ring);
  }
  for (int i = 0; i < s->child_count; ++i) ring_entities_below(s->children[i], out);
}

// Checks that each sector of a packed bucket yields its subtree's entities as one run in walk
// order, and that a sector of a stale bucket yields none; returns the packed buckets seen.
int expect_runs(rl_quadtree_sector* s) {
  if (s == nullptr) return 0;
  rl_partition_item* first = nullptr;
  int32_t count = 0;
  const bool packed_bucket = s->bucket != nullptr && s->bucket->pack_valid;
  if (rl_quadtree_subtree_records(s, first, count)) {
    std::vector<const rl_scene_entity*> expected, run;
    ring_entities_below(s, expected);
    for (int32_t i = 0; i < count; ++i) run.push_back(first[i].entity);
    EXPECT_EQ(run, expected) << "sector at depth " << s->depth;
    EXPECT_TRUE(packed_bucket);
  } else {
    EXPECT_FALSE(packed_bucket) << "a packed bucket answers for every sector in it";
  }
  int packed = s->bucket == s && packed_bucket ? 1 : 0;
  for (rl_quadtree_sector* child : s->children) packed += expect_runs(child);
  return packed;
}

// Buckets pack their subtrees' records; the sectors' arrays become slices of the pack and must keep
// following their rings as entities are filed, moved, changed and removed, with the packs going
// out of date and packed again.
TEST_F(quadtree, packed_buckets_keep_each_subtree_as_one_run_through_filing_moves_and_removals) {
  tree->depth_limit = 10;
  std::vector<rl_scene_entity*> filed_ones;
  uint32_t seed = 17;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return (float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f) * range;
  };
  for (int i = 0; i < 600; ++i)
    filed_ones.push_back(filed(vector3{next(700.0f), 0.0f, next(700.0f)}, i % 10 == 0 ? 40.0f : 1.5f));
  EXPECT_EQ(expect_items_follow_rings(tree->root), 600);
  EXPECT_GT(rl_quadtree_pack_stale(tree), 8);
  EXPECT_FALSE(any_bucket_stale(tree->root));
  EXPECT_EQ(rl_quadtree_pack_stale(tree), 0);
  EXPECT_GT(expect_runs(tree->root), 8);
  EXPECT_EQ(expect_items_follow_rings(tree->root), 600);
  // Flag changes reach the packed records in place; the packs stay as they are.
  for (size_t i = 0; i < filed_ones.size(); i += 5) filed_ones[i]->set_flags(uint16_t(filed_ones[i]->flags ^ 0x40));
  EXPECT_FALSE(any_bucket_stale(tree->root));
  EXPECT_EQ(expect_items_follow_rings(tree->root), 600);
  // Moves refile a third of the entities (slices gain and lose records); the packs go out of date.
  for (size_t i = 0; i < filed_ones.size(); i += 3) {
    filed_ones[i]->set_position(vector3{next(700.0f), 0.0f, next(700.0f)});
    tree->insert(filed_ones[i]);
  }
  EXPECT_TRUE(any_bucket_stale(tree->root));
  EXPECT_EQ(expect_items_follow_rings(tree->root), 600);
  // Asking a stale bucket for its runs moves no array: only the pack step does.
  std::vector<const rl_partition_item*> before, after;
  record_arrays(tree->root, before);
  expect_runs(tree->root);
  record_arrays(tree->root, after);
  EXPECT_EQ(before, after);
  EXPECT_GT(rl_quadtree_pack_stale(tree), 0);
  EXPECT_FALSE(any_bucket_stale(tree->root));
  EXPECT_GT(expect_runs(tree->root), 8);
  int left = 600;
  for (size_t i = 1; i < filed_ones.size(); i += 4, --left) tree->remove(filed_ones[i]);
  EXPECT_EQ(expect_items_follow_rings(tree->root), left);
  tree->update();  // prunes the emptied sectors
  EXPECT_EQ(expect_items_follow_rings(tree->root), left);
  EXPECT_GT(rl_quadtree_pack_stale(tree), 0);
  EXPECT_GT(expect_runs(tree->root), 8);
  EXPECT_EQ(expect_items_follow_rings(tree->root), left);
}

TEST_F(quadtree, releasing_the_tree_unfiles_what_it_still_holds) {
  rl_scene_entity* e = filed(vector3{1.0f, 0.0f, 1.0f}, 0.5f);
  e->partition = tree;
  tree->release();
  tree = nullptr;
  EXPECT_EQ(e->partition_link.sector, nullptr);
  EXPECT_EQ(e->partition, nullptr);
  EXPECT_EQ(sectors_out(), 0u);
  EXPECT_EQ(rl_quadtree_live_count(), 0);
}

}  // namespace

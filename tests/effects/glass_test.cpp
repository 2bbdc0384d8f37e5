// Breakable glass: panes from broken pieces, the ring cut and its limits, the shards' flight, the
// release at 5 s and of the vertex block four frames later, the owner leaving, the tint table and
// the vertex packing.
#include "effects/glass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/clock.h"
#include "base/mempool.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "render/resources/vertex_pack.h"

namespace {

// A pane from a piece whose thin side is y: x across, z up the pane, normal -y.
glass_pane_desc window(float width = 1.0f, float height = 1.0f) {
  // The box is centred on the origin and 0.02 thick. At the default size the pane's area is 1, the
  // figure the shard areas are compared with.
  glass_pane_desc d;
  d.box_min = {-width * 0.5f, -0.01f, -height * 0.5f};
  d.box_max = {width * 0.5f, 0.01f, height * 0.5f};
  return d;
}

// Half the length of the cross product of two edges, whatever the winding of the triangle.
float area(const glass_shard* s) {
  return 0.5f * vector3_length(vector3_cross(s->points[1] - s->points[0], s->points[2] - s->points[0]));
}

class glass_test : public ::testing::Test {
 protected:
  // A member of the fixture, so it outlives the skin instance pool that draws on it: TearDown
  // resets that pool before the fixture is destroyed.
  static_mempool memory_{1u << 20, "rl factory"};

  void SetUp() override {
    // The page counts have to be set before the pools are created from them.
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory_));
    game_clock_reset();
    // Breaking draws on the random numbers, so a fixed seed makes the shards the same on each run.
    random_seed(11);
    glass_reset();
  }
  void TearDown() override {
    // The glass goes first, while the instance and bone pools its meshes use still exist.
    glass_reset();
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
  }
  static void frame_ms(int ms) {
    game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000);
    glass_render_update();
  }
  // Creates and breaks one pane; the pane, or null when it was released at once.
  static glass_pane* broken(const glass_pane_desc& d, const vector3& hit, const vector3& impulse = {}) {
    // Creating a pane only puts it on the pending list; glass_update does the breaking. That
    // update may also release the pane straight away, so in_use is read after it.
    glass_pane* pane = glass_pane_create(d, hit, impulse);
    if (!pane) return nullptr;
    glass_update();
    return pane->in_use ? pane : nullptr;
  }
  static float shard_area(const glass_pane* pane) {
    float sum = 0.0f;
    const glass_shard* s = pane->shards;
    // The walk is bounded by the count and does not look for a null at the end of the list.
    for (int i = 0; i < pane->shard_count; ++i, s = s->next) sum += area(s);
    return sum;
  }
};

TEST_F(glass_test, a_pane_spans_its_piece_and_a_weak_impulse_sends_the_shards_along_its_normal_at_forty) {
  glass_pane* pane = glass_pane_create(window(2.0f, 1.0f), {}, {0.001f, 0.0f, 0.0f});
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(glass_pending_count(), 1);
  // The corners are in the pane's own frame, x across and y up, although up was z in the piece's
  // box. A 2 by 1 window therefore runs from -1, 0.5 to 1, -0.5.
  EXPECT_FLOAT_EQ(pane->corners[0].x, -1.0f);
  EXPECT_FLOAT_EQ(pane->corners[0].y, 0.5f);
  EXPECT_FLOAT_EQ(pane->corners[3].x, 1.0f);
  EXPECT_FLOAT_EQ(pane->corners[3].y, -0.5f);
  EXPECT_NEAR(pane->thickness, 0.02f, 1e-6f);
  const vector3 normal = pane->transform.orientation.forward;
  EXPECT_NEAR(normal.y, -1.0f, 1e-6f);
  EXPECT_NEAR(pane->impulse.x, normal.x * 40.0f, 1e-4f);
  EXPECT_NEAR(pane->impulse.y, normal.y * 40.0f, 1e-4f);
  EXPECT_NEAR(pane->impulse.z, normal.z * 40.0f, 1e-4f);
  // A real impulse: 0.2 of its direction and 0.8 of the normal, turned to the impulse's side.
  glass_pane* pushed = glass_pane_create(window(), {}, {0.0f, 10.0f, 0.0f});
  ASSERT_NE(pushed, nullptr);
  // The normal points to -y, against the impulse. The mix is 0.2 * 1 + 0.8 * -1 = -0.6, which is
  // turned to the impulse's side as 0.6 and multiplied by its strength of 10, giving 6.
  EXPECT_NEAR(pushed->impulse.y, 10.0f * 0.6f, 1e-4f);
}

TEST_F(glass_test, a_hit_far_outside_the_pane_still_breaks_all_of_it) {
  glass_pane* pane = broken(window(), {20.0f, 0.0f, 0.0f});
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(glass_broken_count(), 1);
  EXPECT_GT(pane->shard_count, 0);
  // The hole forms round the hit, which lies 20 m away here, so the shards cover the full area of
  // 1.
  EXPECT_NEAR(shard_area(pane), 1.0f, 1e-3f);
}

TEST_F(glass_test, a_pane_inside_ring_five_makes_no_shards_and_is_released_at_once) {
  EXPECT_EQ(broken(window(0.1f, 0.1f), {}), nullptr);
  EXPECT_EQ(glass_panes_used(), 0);
  EXPECT_EQ(glass_shards_used(), 0);
  EXPECT_EQ(glass_broken_count(), 0);
  EXPECT_EQ(glass_pending_count(), 0);
}

TEST_F(glass_test, a_hit_in_the_middle_leaves_a_hole_and_no_pane_keeps_more_than_300_shards) {
  glass_pane* pane = broken(window(), {0.0f, 0.0f, 0.0f});
  ASSERT_NE(pane, nullptr);
  const float covered = shard_area(pane);
  EXPECT_LT(covered, 1.0f);  // rings 1 to 4 leave the hole round the hit
  EXPECT_GT(covered, 0.5f);
  glass_reset();  // the page pool holds the vertices of about 400 shards
  glass_pane* large = broken(window(8.0f, 8.0f), {0.1f, 0.0f, 0.2f});
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->shard_count, GLASS_PANE_SHARDS_MAX);
  EXPECT_LE(glass_shards_used(), GLASS_SHARDS_MAX);
}

TEST_F(glass_test, with_the_shard_pool_over_half_used_about_half_the_new_triangles_are_dropped) {
  // The same break twice from the same seed: alone, then with the pool more than half used.
  random_seed(5);
  glass_pane* alone = broken(window(3.0f, 3.0f), {0.3f, 0.0f, 0.2f});
  ASSERT_NE(alone, nullptr);
  const int full = alone->shard_count;
  // The count must be large enough for the quarter and three-quarter bounds to mean something, and
  // below the cap, which would otherwise hide part of the full count.
  ASSERT_GT(full, 60);
  ASSERT_LT(full, GLASS_PANE_SHARDS_MAX);
  glass_reset();
  // One shard over half of the pool, the least that starts the dropping.
  ASSERT_EQ(glass_shards_hold(GLASS_SHARDS_MAX / 2 + 1), GLASS_SHARDS_MAX / 2 + 1);
  random_seed(5);
  glass_pane* crowded = broken(window(3.0f, 3.0f), {0.3f, 0.0f, 0.2f});
  // A crowded break that left no pane counts as 0 and fails the lower bound below instead of
  // reading through null.
  const int made = crowded ? crowded->shard_count : 0;
  EXPECT_GT(made, full / 4);
  EXPECT_LT(made, full * 3 / 4);
  glass_teardown();
  glass_shards_unhold();
  EXPECT_EQ(glass_shards_used(), 0);
}

TEST_F(glass_test, shards_fly_for_five_seconds_and_the_block_returns_four_frames_after_release) {
  const size_t empty = glass_pool_free_bytes();
  glass_pane* pane = broken(window(), {0.2f, 0.0f, 0.1f});
  ASSERT_NE(pane, nullptr);
  ASSERT_GT(pane->batch_count, 0);
  EXPECT_LT(glass_pool_free_bytes(), empty);
  const glass_shard* first = pane->shards;
  frame_ms(1000);
  // The speed falls to 0.15 of itself each second, and the distance is the sum of that over time:
  // after 1 s (0.15 - 1) / ln 0.15 = 0.448 of the starting velocity. The y check below also takes
  // off a fall of 4 m.
  const float d = glass_damped_distance(1.0f);
  EXPECT_NEAR(d, (0.15f - 1.0f) / std::log(0.15f), 1e-5f);
  const matrix43& bone = pane->mesh_instances[0]->bones[0];
  EXPECT_NEAR(bone.position.x, first->velocity.x * d, 1e-3f);
  EXPECT_NEAR(bone.position.y, first->velocity.y * d - 4.0f, 1e-3f);
  // 1 s + 39 * 0.1 s = 4.9 s, one step before the release.
  for (int i = 0; i < 39; ++i) frame_ms(100);  // 4.9 s
  EXPECT_EQ(glass_broken_count(), 1);
  frame_ms(100);  // 5 s: released
  EXPECT_EQ(glass_broken_count(), 0);
  EXPECT_EQ(glass_panes_used(), 0);
  EXPECT_EQ(glass_shards_used(), 0);
  // The pane and its shards are given back at once, but the vertex block waits in this queue.
  // Three more frames leave the free bytes below the starting figure, and the fourth restores them
  // exactly.
  EXPECT_EQ(glass_release_queue_count(), 1);
  for (int i = 0; i < 3; ++i) {
    frame_ms(16);
    EXPECT_LT(glass_pool_free_bytes(), empty) << "frame " << i + 1;
  }
  frame_ms(16);
  EXPECT_EQ(glass_pool_free_bytes(), empty);
  EXPECT_EQ(glass_release_queue_count(), 0);
}

TEST_F(glass_test, a_pane_whose_owner_leaves_while_pending_never_breaks) {
  zvk_mover owner;
  glass_pane* pane = glass_pane_create(window(), {}, {});
  ASSERT_NE(pane, nullptr);
  glass_ring_add(&owner, &pane->owner_link);
  ASSERT_EQ(glass_ring_count(&owner), 1);
  // The building streams out: its ring is emptied and every record released.
  glass_record* record = owner.glass_ring;
  glass_ring_remove(&owner, record);
  glass_pane_release(glass_pane_from_record(record));
  EXPECT_EQ(glass_pending_count(), 0);
  EXPECT_EQ(glass_panes_used(), 0);
  // The update has nothing pending any more, so it must neither break the pane nor take shards.
  glass_update();
  EXPECT_EQ(glass_broken_count(), 0);
  EXPECT_EQ(glass_shards_used(), 0);
  // Released while listed in its owner's ring: the ring lets it go too.
  glass_pane* second = glass_pane_create(window(), {}, {});
  ASSERT_NE(second, nullptr);
  second->owner_link.mover = OBJECT_HANDLE_NONE;
  glass_ring_add(&owner, &second->owner_link);
  glass_ring_remove(&owner, &second->owner_link);
  EXPECT_EQ(glass_ring_count(&owner), 0);
}

TEST_F(glass_test, twenty_panes_at_most_and_a_released_pane_in_no_list_is_left_alone) {
  for (int i = 0; i < GLASS_PANES_MAX; ++i) ASSERT_NE(glass_pane_create(window(), {}, {}), nullptr);
  EXPECT_EQ(glass_pane_create(window(), {}, {}), nullptr);
  // A pane of the test's own that was never created through the pool. Releasing it must leave the
  // pending count at 20.
  glass_pane loose;
  glass_pane_release(&loose);
  EXPECT_EQ(glass_pending_count(), GLASS_PANES_MAX);
}

TEST_F(glass_test, the_tint_table_gives_linear_colours_and_white_when_empty) {
  float colour[4];
  // Neither bitmap has a row while the table is empty, so the colour stays white.
  const int32_t bitmaps[2] = {5, 7};
  glass_piece_color(bitmaps, 2, colour);
  for (float c : colour) EXPECT_FLOAT_EQ(c, 1.0f);
  xml_node* table = xtbl_open_text(
      "<root><Table><Glass><Bitmap_name>window_d.tga</Bitmap_name><Color><R>255</R><G>0</G></Color></Glass>"
      "</Table></root>");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(glass_table_read(table, "glass test"));
  xtbl_close(table);
  ASSERT_EQ(glass_info_count(), 1);
  const glass_info* row = glass_info_from_index(0);
  EXPECT_FLOAT_EQ(row->color[0], 1.0f);
  EXPECT_FLOAT_EQ(row->color[1], 0.0f);
  EXPECT_FLOAT_EQ(row->color[2], 1.0f);  // a missing channel counts 255
  // The first bitmap has no row and the second one does, so the search must go on past a miss.
  const int32_t tinted[2] = {5, row->bitmap};
  glass_piece_color(tinted, 2, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.0f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST(glass_vertex, pack_vector4_ubyte_puts_zero_at_127_in_every_byte) {
  EXPECT_EQ(pack_vector4_ubyte(0.0f, 0.0f, 0.0f, 0.0f), 0x7F7F7F7Fu);
  // 1 becomes FF, -1 becomes 00 and 0 becomes 7F. The first argument lands in the lowest byte, so
  // the word reads from right to left.
  EXPECT_EQ(pack_vector4_ubyte(1.0f, -1.0f, 0.0f, 0.0f), 0x7F7F00FFu);
}

}  // namespace

/*
 * Streams in a grid building and checks that its render model follows broken pieces, blasts,
 * shakes, fractures and movement. A change is first only recorded, in mover flags, in the shape's
 * change ring or in blast, shake and crumble records, and reaches the model when a pass runs. The
 * tests call those passes by hand, so they can look at the model before and after. The render code
 * finds the mover by handle through hooks that read g_mover, so that pointer must be set while the
 * building is streamed in.
 */
#include "destruction/building_render_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "destruction/destroyable_shape.h"
#include "destruction/mover_fader.h"
#include "destruction/zvk_mover.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/scene/render_world.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

zvk_mover* g_mover = nullptr;
// Knows one mover at a time; any other handle gives null, and so does every handle once g_mover is
// cleared.
zvk_mover* the_mover(object_handle handle) { return g_mover && g_mover->handle == handle ? g_mover : nullptr; }
object* the_object(object_handle handle) { return the_mover(handle); }
// The fixture's unique_ptr owns the mover, so the delete hook must not free it.
void no_delete(object*) {}

// The inner radius is taken off the distance first: 12 - 4 = 8 gives the same 0.4 as 8 with no
// inner radius. The factor is 1 up to half the radius and then falls in a line to 0, so 8 of 10
// gives (10 - 8) / (10 - 5) = 0.4. A radius of 0 gives 0 and no division by zero.
TEST(building_render_model, blast_falloff_by_inner_and_outer_radius) {
  struct row {
    float distance, inner, radius, factor;
  };
  const row rows[] = {{5, 0, 10, 1.0f},  {8, 0, 10, 0.4f}, {10, 0, 10, 0.0f}, {0, 0, 10, 1.0f},
                      {12, 4, 10, 0.4f}, {3, 4, 10, 1.0f}, {5, 0, 0, 0.0f}};
  for (const row& r : rows) {
    EXPECT_NEAR(building_blast_factor(r.distance, r.inner, r.radius), r.factor, 1e-5f)
        << r.distance << " " << r.inner << " " << r.radius;
  }
}

// The first argument counts the links left. With 7 of 10, the lost share 0.3 gives 0.909, as 0.3 /
// 0.33 does; at depth 2 a share of 0.5 gives only 0.667, as 0.5 / 0.75 does. No links at all gives
// 0.
TEST(building_render_model, crumble_factor_by_lost_links_and_depth) {
  EXPECT_NEAR(building_crumble_factor(7, 10, 1), 0.909f, 1e-3f);
  EXPECT_NEAR(building_crumble_factor(5, 10, 1), 1.0f, 1e-6f) << "capped at 1";
  EXPECT_NEAR(building_crumble_factor(5, 10, 2), 2.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(building_crumble_factor(10, 10, 1), 0.0f, 1e-6f);
  EXPECT_EQ(building_crumble_factor(0, 0, 1), 0.0f);
}

class building_model_test : public destroyable_test {
 protected:
  // Hooks are reset and the render model installed before the test's own hooks go in, so those
  // have the last word.
  void SetUp() override {
    destroyable_test::SetUp();
    zvk_mover_hooks_reset();
    building_render_model_install();
    zvk_mover_hooks_get().delete_object = no_delete;
    building_render_hooks_get().mover_from_handle = the_mover;
    mover_fader_hooks_get().owner_from_handle = the_object;
    camera_view_clear();  // every piece in view: faders are made
    ASSERT_TRUE(rl_destroyable_pools_init(&pool_memory_)) << thread_scratch_text();
    // Taken once the pools exist and before any model is made; the tear-down compares against it
    // to find models that were not given back.
    models_ = rl_destroyable_model_pool_free();
  }
  void TearDown() override {
    if (mover_) {
      // Streamed out while g_mover still answers for the handle; the mover is destroyed and the
      // pointer cleared only afterwards.
      mover_->stream_in_out(false);
      mover_.reset();
    }
    g_mover = nullptr;
    mover_fader_clear_all();
    building_render_model_clear();
    building_render_hooks_reset();
    mover_fader_hooks_reset();
    zvk_mover_hooks_reset();
    camera_view_reset();
    // Has to be read before the pools are reset, since it compares the free count with the one
    // from the set-up.
    EXPECT_EQ(rl_destroyable_model_pool_free(), models_) << "models left behind";
    rl_destroyable_pools_reset();
    destroyable_test::TearDown();
  }

  // Builds the property block a level would supply, reads it into a new mover and streams that in
  // at (10, 0, 0). The fixture keeps ownership; the returned pointer is valid until the tear-down.
  zvk_mover* stream_in(const char* chunk) {
    prop_block block;
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, vector3{10, 0, 0}, matrix33()));
    prop_block_add_string(chunk, &block, pk_chunk_name);
    const uint32_t uid = 0x100, shape_uid = 601;
    EXPECT_TRUE(prop_block_set_value(&block, pk_uid.hash, &uid, 4));
    EXPECT_TRUE(prop_block_set_value(&block, pk_shape_uid.hash, &shape_uid, 4));
    mover_ = std::make_unique<zvk_mover>();
    mover_->type = OBJECT_TYPE_MOVER;
    mover_->subtype = 1;
    mover_->handle = 0x01ff0042;
    // Set before serializing and streaming in, so that a lookup by handle during either finds the
    // mover.
    g_mover = mover_.get();
    EXPECT_TRUE(mover_->serialize_prop_block(&block, true)) << thread_scratch_text();
    EXPECT_TRUE(mover_->stream_in_out(true)) << thread_scratch_text();
    return mover_.get();
  }

  // Counts the pieces the shape itself still owns, which is what the model's visible count is
  // measured against.
  static int owned_count(const zvk_mover* m) {
    int n = 0;
    for (uint32_t i = 0; i < m->shape->base->piece_count; ++i) n += destroyable_shape_owns(m->shape, i);
    return n;
  }

  std::unique_ptr<zvk_mover> mover_;
  int models_ = 0;
  static_mempool pool_memory_{4u << 20, "rl factory"};
};

TEST_F(building_model_test, a_broken_piece_leaves_the_model_in_the_same_frame) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* m = stream_in("bldg");
  rl_destroyable_model_instance* model = building_model_of(m);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(rl_destroyable_model_item_count(model), 12 + 3) << "one item per piece and per group";
  // Of the 15 items only the 12 pieces show; the 3 group items start hidden.
  EXPECT_EQ(rl_destroyable_model_visible_count(model), 12);

  for (uint32_t piece : {5u, 6u}) {
    destroyable_shape_set_piece(m->shape, piece, false);
    // Clearing the piece only ends its ownership. This call records the removal that the render
    // pass later takes from the change ring.
    destroyable_shape_remove_piece(m->shape, piece, false);
  }
  EXPECT_TRUE(m->mover_flags & MOVER_RENDER_PIECE_CHANGES) << "the shape asked for render work";
  pending_render_pass();
  EXPECT_FALSE(rl_destroyable_model_item_shown(model, 5));
  EXPECT_FALSE(rl_destroyable_model_item_shown(model, 6));
  EXPECT_EQ(m->shape->removal_head, PIECE_NONE) << "the change ring is drained";
  EXPECT_EQ(rl_destroyable_model_visible_count(model), owned_count(m));
  // Two pieces were broken, so two faders.
  EXPECT_EQ(mover_fader_count(), 2) << "each destroyed piece fades out where it was";
  EXPECT_EQ(m->mover_flags & MOVER_RENDER_PIECE_CHANGES, 0u);
}

TEST_F(building_model_test, a_blast_displaces_jittery_pieces_and_a_shake_puts_them_back) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  materials_main().materials[1].flags |= MATERIAL_ALLOW_JITTER;  // concrete
  zvk_mover* m = stream_in("bldg");
  rl_destroyable_model_instance* model = building_model_of(m);
  ASSERT_NE(model, nullptr);
  // A copy, so it still holds the original placement after the model's item has moved.
  const matrix43 before = rl_destroyable_model_item_transform(model, 0);
  ASSERT_TRUE(building_blast_add(m, {0.5f, 0.5f, 0.5f}, 1.5f, 0.0f, false, 255));
  EXPECT_FALSE(building_blast_add(m, {0.5f, 0.5f, 0.5f}, 1.5f, 0.0f, false, 255)) << "one blast per mover";
  // The pass uses up the waiting blast; its record must be gone afterwards.
  building_shake_pass(m);
  EXPECT_EQ(building_blast_count(), 0);
  EXPECT_TRUE(m->shape->state->pieces[0].flags & PIECE_MARK_DISPLACED);
  EXPECT_GT(vector3_distance(rl_destroyable_model_item_transform(model, 0).position, before.position), 0.0f);
  EXPECT_FALSE(m->shape->state->pieces[11].flags & PIECE_MARK_DISPLACED) << "out of reach";

  ASSERT_TRUE(building_shake_add(m, {0.5f, 0.5f, 0.5f}, 3.0f));
  // The shake clears the displaced mark and puts the piece back where `before` has it, within a
  // small tolerance.
  building_shake_ring_pass(m);
  EXPECT_EQ(building_shake_count(), 0);
  EXPECT_FALSE(m->shape->state->pieces[0].flags & PIECE_MARK_DISPLACED);
  EXPECT_NEAR(vector3_distance(rl_destroyable_model_item_transform(model, 0).position, before.position), 0.0f, 1e-6f);
  // The material table is global, so the flag is taken off again.
  materials_main().materials[1].flags &= ~MATERIAL_ALLOW_JITTER;
}

// A fracture moves pieces to a new part (another shape of the family): the building's own piece
// update hides them in its model without fading them (the part draws them now), once however
// often it is asked for.
TEST_F(building_model_test, pieces_that_left_for_a_part_leave_the_model_at_the_piece_update) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* m = stream_in("bldg");
  rl_destroyable_model_instance* model = building_model_of(m);
  ASSERT_NE(model, nullptr);
  // Made from the same base and key as the building's shape, so a piece index means the same piece
  // in both.
  zvk_destroyable_shape* part = destroyable_shape_create(m->shape->base, m->shape->key);
  ASSERT_NE(part, nullptr);
  for (uint32_t piece = 8; piece < 12; ++piece) {
    // Ownership passes from one shape to the other piece by piece, with no removal recorded; that
    // is what separates a piece that moved from one that broke.
    destroyable_shape_set_piece(m->shape, piece, false);
    destroyable_shape_set_piece(part, piece, true);
  }
  EXPECT_EQ(rl_destroyable_model_visible_count(model), 12) << "nothing changes before the update";
  // Asked for twice on purpose; one pass must serve both requests and clear the flag.
  m->request_piece_update();
  m->request_piece_update();
  EXPECT_TRUE(m->mover_flags & MOVER_RENDER_PIECE_CHANGES);
  pending_render_pass();
  for (uint32_t piece = 0; piece < 12; ++piece)
    EXPECT_EQ(rl_destroyable_model_item_shown(model, piece), piece < 8) << "piece " << piece;
  EXPECT_EQ(rl_destroyable_model_visible_count(model), owned_count(m));
  EXPECT_EQ(mover_fader_count(), 0) << "a piece that moved to a part does not fade";
  EXPECT_EQ(m->mover_flags & MOVER_RENDER_PIECE_CHANGES, 0u);
  // The test created this shape itself, so it also releases it.
  destroyable_shape_release(part);
}

// A moving building's model takes the new transform at the hand-off, never while the render
// thread may draw it.
TEST_F(building_model_test, a_moved_building_model_follows_at_the_hand_off) {
  ASSERT_NE(load_grid("bldg", 2, 2, 1), nullptr);
  zvk_mover* m = stream_in("bldg");
  rl_destroyable_model_instance* model = building_model_of(m);
  ASSERT_NE(model, nullptr);
  EXPECT_LT(vector3_distance(model->transform.position, {10, 0, 0}), 1e-6f);
  matrix33 turned;
  matrix33_from_axis_angle(turned, {0, 1, 0}, 0.5f);
  m->position = {12, 1, -3};  // as the physics step's transform sync leaves it
  m->orientation = turned;
  // Only notes the new placement. The model keeps (10, 0, 0) until rl_destroyable_pieces_sync_all
  // applies what is pending.
  m->update_render();
  EXPECT_LT(vector3_distance(model->transform.position, {10, 0, 0}), 1e-6f) << "kept until the hand-off";
  EXPECT_EQ(rl_destroyable_model_placements_pending(), 1);
  rl_destroyable_pieces_sync_all();
  EXPECT_LT(vector3_distance(model->transform.position, {12, 1, -3}), 1e-6f);
  EXPECT_TRUE(matrix33_nearly_equal(model->transform.orientation, turned, 1e-6f));
  // The sync empties the list, so the same placement is not applied again by the next one.
  EXPECT_EQ(rl_destroyable_model_placements_pending(), 0);
}

TEST_F(building_model_test, destruction_off_only_frees_the_records) {
  ASSERT_NE(load_grid("bldg", 2, 2, 1), nullptr);
  zvk_mover* m = stream_in("bldg");
  // Both records wait for the pass; the test needs them present first, or the zero counts below
  // would prove nothing.
  ASSERT_TRUE(building_blast_add(m, {}, 5.0f, 0.0f, true, 255));
  ASSERT_TRUE(building_crumble_seed_add(m, 0));
  // With this bit set, the pass drops the blast and the crumble seed without acting on them, so no
  // piece breaks off and no fader appears.
  m->zvk_flags |= 0x8;
  building_shake_pass(m);
  EXPECT_EQ(building_blast_count(), 0);
  EXPECT_EQ(building_crumble_seed_count(), 0);
  EXPECT_EQ(mover_fader_count(), 0);
}

}  // namespace

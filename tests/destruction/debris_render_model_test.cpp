// A debris general mover draws its one piece from its building's mesh, placed where the mover's
// transform carries the piece's place in the building, hidden while faded out or while a fader
// draws the mover, and gives its instance back when it goes.
#include "destruction/debris_render_model.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/mempool.h"
#include "base/message.h"
#include "destruction/destroyable_shape.h"
#include "destruction/general_mover.h"
#include "destruction/mover_fader.h"
#include "destruction/zvk_mover.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/scene/render_world.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/level_object_state.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

// Shared setup for tests that stream a real building and a debris mover against a private piece
// pool. A test loads the chunk "bldg", calls debris_of() and then reads the mover's render
// instance. TearDown compares the live instance count with the one SetUp took, so an instance that
// is not given back fails the test that made it.
class debris_model_test : public destroyable_test {
 protected:
  void SetUp() override {
    destroyable_test::SetUp();
    level_object_states_refill();
    ASSERT_TRUE(rl_destroyable_pools_init(&pool_memory_)) << thread_scratch_text();
    general_mover_hooks_reset();
    // The movers here belong to unique_ptrs or to the test's stack, so a request to destroy one
    // must not free it.
    general_mover_hooks_get().destroy_object = [](object*) {};
    debris_render_model_install();
    general_mover_install();
    pieces_ = rl_destroyable_piece_live_count();
  }
  void TearDown() override {
    // Reverse of the order in debris_of(): the debris goes before the building it was made from.
    // Both pointers stay null in a test that never calls debris_of(). The count is read before the
    // pools are reset, while it still tells what the movers left.
    if (debris_) debris_->stream_in_out(false);
    debris_.reset();
    if (building_) building_->stream_in_out(false);
    building_.reset();
    general_mover_hooks_reset();
    EXPECT_EQ(rl_destroyable_piece_live_count(), pieces_) << "piece instances left behind";
    rl_destroyable_pools_reset();
    destroyable_test::TearDown();
  }

  // The grid building "bldg" at (10, 0, 0), and a debris mover carrying `piece` out of it.
  general_mover* debris_of(uint32_t piece) {
    prop_block block;
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, vector3{10, 0, 0}, matrix33()));
    prop_block_add_string("bldg", &block, pk_chunk_name);
    const uint32_t uid = 0x100, shape_uid = 902;
    prop_block_set_value(&block, pk_uid.hash, &uid, sizeof uid);
    prop_block_set_value(&block, pk_shape_uid.hash, &shape_uid, sizeof shape_uid);
    building_ = std::make_unique<zvk_mover>();
    building_->handle = 0x6101;
    EXPECT_TRUE(building_->serialize_prop_block(&block, true)) << thread_scratch_text();
    EXPECT_TRUE(building_->stream_in_out(true)) << thread_scratch_text();
    // The building lets go of the piece before the mover takes it, so the two never both hold it.
    destroyable_shape_set_piece(building_->shape, piece, false);
    prop_block props;
    general_mover_debris_desc desc;
    desc.building = building_.get();
    desc.piece = piece;
    desc.motion_type = 1;
    EXPECT_TRUE(general_mover_debris_properties(desc, &props)) << thread_scratch_text();
    debris_ = std::make_unique<general_mover>();
    debris_->type = OBJECT_TYPE_MOVER;
    debris_->handle = 0x7101;
    EXPECT_TRUE(debris_->serialize_prop_block(&props, true)) << thread_scratch_text();
    EXPECT_TRUE(debris_->stream_in_out(true)) << thread_scratch_text();
    return debris_.get();
  }

  static const rl_destroyable_piece_instance* instance_of(const general_mover* m) {
    // Null before stream-in and after stream-out, so callers check the result before they read
    // through it.
    return static_cast<const rl_destroyable_piece_instance*>(m->render_model);
  }

  std::unique_ptr<zvk_mover> building_;
  std::unique_ptr<general_mover> debris_;
  int pieces_ = 0;
  // 4 MiB that the pools use from SetUp until the reset in TearDown.
  static_mempool pool_memory_{4u << 20, "rl factory"};
};

TEST_F(debris_model_test, the_piece_is_drawn_where_the_mover_carries_it) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  general_mover* m = debris_of(5);
  const rl_destroyable_piece_instance* instance = instance_of(m);
  ASSERT_NE(instance, nullptr) << "the streamed-in debris mover has its piece's instance";
  EXPECT_EQ(rl_destroyable_piece_live_count(), pieces_ + 1);
  EXPECT_EQ(instance->submesh, building_->shape->base->piece_shapes[5].submesh);
  // The grid is filled along x first, so in 4 x 3 x 1 boxes index 5 is x 1, y 1: centre (1.5, 1.5,
  // 0.5), drawn at (11.5, 1.5, 0.5).
  const vector3 local = building_->shape->base->pieces[5].position;
  EXPECT_LT(vector3_distance(instance->position, local + vector3{10, 0, 0}), 1e-5f) << "at its place in the building";
  EXPECT_FLOAT_EQ(instance->alpha, 1.0f);

  // The body carried the mover off and turned it a quarter round y.
  matrix33 turned;
  // The piece lies off the mover's origin, so the turn has to swing its position as well as its
  // orientation.
  matrix33_from_axis_angle(turned, {0, 1, 0}, 1.5707963f);
  m->position = {20, 3, -4};
  m->orientation = turned;
  m->update_render();
  EXPECT_TRUE(instance->changed) << "handed to its drawing instance at the hand-off";
  EXPECT_LT(vector3_distance(instance->position, vector3_to_world(local, m->position, turned)), 1e-5f);
  EXPECT_TRUE(matrix33_nearly_equal(instance->orientation, turned, 1e-6f));

  struct row {
    uint16_t alpha;
    uint32_t flags;
    float drawn;
  };
  // Half of full alpha is 127 in whole numbers, drawn as 127/255. The third row hides a mover of
  // full alpha by the fader flag alone, and the last shows that the piece comes back once the flag
  // is cleared.
  for (const row& r : {row{MOVER_ALPHA_FULL / 2, 0u, 127.0f / 255.0f}, row{0, 0u, 0.0f},
                       row{MOVER_ALPHA_FULL, MOVER_FADER_RUNNING, 0.0f}, row{MOVER_ALPHA_FULL, 0u, 1.0f}}) {
    m->alpha = r.alpha;
    // Drops the previous row's fader bit and keeps the mover's other flags; otherwise the third
    // row's bit would still hide the fourth.
    m->mover_flags = (m->mover_flags & ~MOVER_FADER_RUNNING) | r.flags;
    m->update_render();
    EXPECT_NEAR(instance->alpha, r.drawn, 1e-6f) << "alpha " << r.alpha << " flags " << r.flags;
  }

  // `instance` must not be read after this. TearDown streams the same mover out a second time.
  m->stream_in_out(false);
  EXPECT_EQ(m->render_model, nullptr);
  EXPECT_EQ(rl_destroyable_piece_live_count(), pieces_) << "given back at stream-out";
}

TEST_F(debris_model_test, a_chunk_object_builds_no_piece_model) {
  general_mover chunk_object;
  // Having no piece to draw counts as success: the build returns true and leaves render_model
  // null.
  EXPECT_TRUE(debris_model_build(&chunk_object));
  EXPECT_EQ(chunk_object.render_model, nullptr);
  EXPECT_EQ(rl_destroyable_piece_live_count(), pieces_);
}

// Detonated, the piece fades out where it lies for the time left until the mover goes (at least
// 0.3 s), following the mover; a chunk object, drawing no piece, makes no fader.
TEST_F(debris_model_test, a_detonated_piece_fades_out_until_the_mover_goes) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  general_mover* m = debris_of(5);
  // Static because the hook's lambda captures nothing; assigned on its own line so that a repeated
  // run of the test gets the new mover.
  static general_mover* owner;
  owner = m;
  mover_fader_hooks_reset();
  mover_fader_hooks_get().owner_from_handle = [](object_handle h) -> object* {
    return h == owner->handle ? owner : nullptr;
  };
  mover_fader_system_init();
  camera_view_clear();
  m->position = {20, 3, -4};
  struct row {
    int32_t removal_ms;
    float alive_after, gone_after;
  };
  // The two updates of a row add up. With 1000 ms left the fader lives at 0.95 s and is gone at
  // 1.05 s; with 0 ms the 0.3 s minimum applies, so it lives at 0.25 s and is gone at 0.35 s.
  for (const row& r : {row{1000, 0.95f, 0.1f}, row{0, 0.25f, 0.1f}}) {
    SCOPED_TRACE(r.removal_ms);
    // Set before the fader starts, which takes its length from the time left.
    object_mover_schedule_removal(m, r.removal_ms);
    ASSERT_TRUE(debris_model_fader_start(m));
    EXPECT_EQ(mover_fader_count(), 1);
    vector3 at;
    ASSERT_TRUE(mover_fader_transform(m->handle, 0, &at, nullptr));
    const vector3 local = building_->shape->base->pieces[5].position;
    // The mover is moved but not turned, so adding its position is enough.
    EXPECT_LT(vector3_distance(at, local + m->position), 1e-4f) << "at the piece's place on the mover";
    mover_fader_update(r.alive_after);
    EXPECT_EQ(mover_fader_count(), 1);
    mover_fader_update(r.gone_after);
    EXPECT_EQ(mover_fader_count(), 0);
  }
  general_mover chunk_object;
  EXPECT_FALSE(debris_model_fader_start(&chunk_object));
  EXPECT_EQ(mover_fader_count(), 0);
  mover_fader_clear_all();
  // Drops the hook that reads `owner`, which dangles once TearDown destroys the mover.
  mover_fader_hooks_reset();
  camera_view_reset();
}

}  // namespace

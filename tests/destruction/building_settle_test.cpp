// The out-of-view settle of a building whose chunk regrows on stream-in: the stream-in arms it, a
// building in view keeps waiting, one out of view is disarmed and, when fixed and damaged to 2.0,
// settles from its anchored pieces over its intact links, the next frame's clear taking the marks.
#include "destruction/building_settle.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/message.h"
#include "base/random.h"
#include "destruction/destruction_manager.h"
#include "destruction/zvk_mover.h"
#include "render/scene/render_world.h"
#include "services/activity_services.h"
#include "tests/ai/off_screen_view.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

// Installed as the override_active hook of the activity services, so a stream-in sees an override
// until activity_services_reset in TearDown takes it out again.
bool override_on() { return true; }

class building_settle_test : public destroyable_test {
 protected:
  // The hooks are reset first and delete_object is replaced after, so the reset cannot drop the
  // stub. The stub does nothing because mover_ owns the building; a hook that really deleted it
  // would leave the unique_ptr pointing at freed memory.
  void SetUp() override {
    destroyable_test::SetUp();
    zvk_mover_hooks_reset();
    zvk_mover_hooks_get().delete_object = [](object*) {};
    camera_view_clear();
  }
  // Two tests also call this by hand between passes, followed by SetUp, so it has to return all
  // they change to its starting state. After such a loop mover_ is empty when the framework calls
  // it once more, hence the null check. The stream-out comes first because it needs the mover
  // alive and the chunk still loaded.
  void TearDown() override {
    if (mover_) mover_->stream_in_out(false);
    mover_.reset();
    activity_services_reset();
    // The material table is shared by the whole program. Left set, the flag would let concrete
    // regrow in each test that runs afterwards.
    materials_main().materials[1].flags &= ~MATERIAL_ALLOW_REGROW;
    zvk_mover_hooks_reset();
    camera_view_reset();
    destroyable_test::TearDown();
  }

  // A 4 x 1 x 1 line of linked concrete boxes at x 10..14, its chunk flags as given.
  zvk_mover* stream_in(const char* chunk_flags) {
    // The grid is loaded under the name that the property block gives below, so the mover can find
    // its chunk when it streams in.
    EXPECT_NE(load_grid("line", 4, 1, 1), nullptr);
    prop_block block;
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, vector3{10, 0, 0}, matrix33()));
    prop_block_add_string("line", &block, pk_chunk_name);
    // A null argument leaves the property out altogether, which is not the same as passing an
    // empty string.
    if (chunk_flags) prop_block_add_string(chunk_flags, &block, pk_chunk_flags);
    const uint32_t uid = 0x100, shape_uid = 602;
    EXPECT_TRUE(prop_block_set_value(&block, pk_uid.hash, &uid, 4));
    EXPECT_TRUE(prop_block_set_value(&block, pk_shape_uid.hash, &shape_uid, 4));
    // Assigning here destroys a mover still held from an earlier call without streaming it out, so
    // a test that needs a second building calls TearDown and SetUp in between.
    mover_ = std::make_unique<zvk_mover>();
    mover_->type = OBJECT_TYPE_MOVER;
    mover_->subtype = 1;
    mover_->handle = 0x01ff0043;
    // The properties are read before the stream-in, which depends on the chunk name and flags they
    // carry.
    EXPECT_TRUE(mover_->serialize_prop_block(&block, true)) << thread_scratch_text();
    EXPECT_TRUE(mover_->stream_in_out(true)) << thread_scratch_text();
    return mover_.get();
  }

  // A settling building: armed, fixed, damaged to 2.0, piece 0 anchored to the world and out of
  // view; every link weakened to 1.
  zvk_mover* damaged_out_of_view() {
    zvk_mover* m = stream_in("regrow_on_stream");
    // Exactly the threshold value, so the tests also show that the settle takes damage equal to
    // the limit and not just above it.
    m->damage_percent = BUILDING_SETTLE_DAMAGE;
    m->shape->state->pieces[0].flags |= PIECE_ANCHORED;
    // The weakened value makes a reset visible: a link that the settle passes over stays at 1
    // instead of returning to its base strength.
    for (uint32_t link = 0; link < m->shape->base->link_count; ++link) m->shape->state->links[link] = 1;
    off_screen_testing::look_away_from_positive_z(vector3{0, 0, -100});
    return m;
  }

  // The mark lives in the piece's state flags, so it can be read until building_settle_clear
  // removes it.
  static bool visited(const zvk_mover* m, uint32_t piece) {
    return (m->shape->state->pieces[piece].flags & PIECE_MARK_SETTLE_VISITED) != 0;
  }

  // Tries both orders, since a link may name its two pieces either way round. Returns -1 when the
  // pieces share no link, so callers must test the result before they index with it.
  static int link_between(const zvk_mover* m, int a, int b) {
    for (uint32_t link = 0; link < m->shape->base->link_count; ++link) {
      const destroyable_link& l = m->shape->base->links[link];
      if ((l.piece_a == a && l.piece_b == b) || (l.piece_a == b && l.piece_b == a)) return static_cast<int>(link);
    }
    return -1;
  }

  std::unique_ptr<zvk_mover> mover_;
};

TEST_F(building_settle_test, the_stream_in_arms_a_regrowing_chunk_outside_an_override) {
  struct row {
    const char* what;
    const char* chunk_flags;
    bool override_active, armed;
  } rows[] = {
      {"a regrowing chunk", "regrow_on_stream", false, true},
      {"a chunk that does not regrow", "building", false, false},
      {"a regrowing chunk under a game-state override", "regrow_on_stream", true, false},
  };
  // The first and last rows use the same chunk flags and differ just in the override, so the last
  // one shows that the override alone stops the arming.
  for (const row& r : rows) {
    // The hook has to be in place before stream_in, because the flag is decided during the
    // stream-in and is not revisited here.
    if (r.override_active) activity_services_get().override_active = override_on;
    zvk_mover* m = stream_in(r.chunk_flags);
    EXPECT_EQ((m->zvk_flags & ZVK_SETTLE_CHECK) != 0, r.armed) << r.what;
    TearDown();
    SetUp();
  }
}

TEST_F(building_settle_test, a_building_in_view_waits_and_one_out_of_view_is_disarmed) {
  zvk_mover* m = stream_in("regrow_on_stream");
  ASSERT_TRUE(m->zvk_flags & ZVK_SETTLE_CHECK);
  // The check returns false both while it waits and when it gives up, so the flags, not the
  // result, tell the two cases apart.
  EXPECT_FALSE(building_settle_check(m));
  EXPECT_TRUE(m->zvk_flags & ZVK_SETTLE_CHECK) << "in view: still waiting";
  off_screen_testing::look_away_from_positive_z(vector3{0, 0, -100});
  EXPECT_FALSE(building_settle_check(m)) << "an undamaged building has nothing to settle";
  // Neither bit may remain: the building no longer waits, and with nothing settled there are no
  // marks for a later clear to take away.
  EXPECT_EQ(m->zvk_flags & (ZVK_SETTLE_CHECK | ZVK_SETTLE_CLEAR), 0u);
  for (uint32_t piece = 0; piece < 4; ++piece) EXPECT_FALSE(visited(m, piece)) << piece;
}

TEST_F(building_settle_test, a_damaged_fixed_building_settles_its_links_from_the_anchors_and_clears_the_next_frame) {
  zvk_mover* m = damaged_out_of_view();
  ASSERT_TRUE(building_settle_check(m));
  // Comparing both bits at once proves that the check was dropped and the clear was requested in
  // the same call.
  EXPECT_EQ(m->zvk_flags & (ZVK_SETTLE_CHECK | ZVK_SETTLE_CLEAR), ZVK_SETTLE_CLEAR);
  for (uint32_t piece = 0; piece < 4; ++piece) EXPECT_TRUE(visited(m, piece)) << "reached over the links: " << piece;
  for (uint32_t link = 0; link < m->shape->base->link_count; ++link)
    EXPECT_EQ(m->shape->state->links[link], m->shape->base->links[link].strength) << "reset to full: " << link;
  // The first call used up ZVK_SETTLE_CHECK, so this one has no work although the damage and the
  // camera are unchanged.
  EXPECT_FALSE(building_settle_check(m)) << "settled once";
  building_settle_clear(m);
  EXPECT_EQ(m->zvk_flags & ZVK_SETTLE_CLEAR, 0u);
  for (uint32_t piece = 0; piece < 4; ++piece) EXPECT_FALSE(visited(m, piece)) << piece;
}

TEST_F(building_settle_test, a_dynamic_building_or_one_without_anchors_settles_nothing) {
  zvk_mover* m = damaged_out_of_view();
  m->mtype = 1;
  EXPECT_FALSE(building_settle_check(m)) << "a dynamic building";
  EXPECT_FALSE(visited(m, 0));
  m->mtype = 0;
  // The call above has already disarmed the building, so the flag is set again by hand; without it
  // the next check would return false for the wrong reason.
  m->zvk_flags |= ZVK_SETTLE_CHECK;
  m->shape->state->pieces[0].flags &= ~PIECE_ANCHORED;
  // True says that the settle ran, not that it reached a piece. With no anchor the visit has no
  // start and marks nothing.
  EXPECT_TRUE(building_settle_check(m)) << "the settle runs";
  for (uint32_t piece = 0; piece < 4; ++piece) EXPECT_FALSE(visited(m, piece)) << "no piece to start from: " << piece;
}

// A regrowing neighbour breaks away as debris on 90 draws in 100, and the visit does not pass
// through it; otherwise it is reached like any other piece. The draw is the program's generator's.
TEST_F(building_settle_test, a_regrowing_neighbour_breaks_away_or_is_reached_as_the_draw_says) {
  bool saw_break = false, saw_reach = false;
  // Seeds are tried until both outcomes have occurred, with a cap of 199 so that a draw stuck on
  // one side ends in a failure and not in an endless loop.
  for (uint32_t seed = 1; seed < 200 && !(saw_break && saw_reach); ++seed) {
    zvk_mover* m = damaged_out_of_view();
    materials_main().materials[1].flags |= MATERIAL_ALLOW_REGROW;  // concrete: every piece regrows
    // The draw is made once to predict the outcome, then the same seed is set again so that the
    // settle repeats it. This holds as long as the settle's first draw is the one for piece 1.
    // With a chance of 90, a draw of 89 breaks the piece away and a draw of 90 leaves it standing.
    random_seed(seed);
    const bool breaks = random_int_range(0, 99) < BUILDING_SETTLE_BREAK_CHANCE;
    random_seed(seed);
    ASSERT_TRUE(building_settle_check(m));
    const bool debris = (m->shape->state->pieces[1].flags & PIECE_STATE_DEBRIS) != 0;
    EXPECT_EQ(debris, breaks) << seed;
    // Piece 1 is marked in both cases; what differs is whether the visit goes on from it.
    EXPECT_TRUE(visited(m, 1)) << seed;
    if (breaks) {
      EXPECT_FALSE(visited(m, 2)) << "the visit stops at a piece that broke away: " << seed;
    } else {
      const int link = link_between(m, 0, 1);
      ASSERT_GE(link, 0);
      EXPECT_EQ(m->shape->state->links[link], m->shape->base->links[link].strength) << "its link is reset: " << seed;
    }
    (breaks ? saw_break : saw_reach) = true;
    TearDown();
    SetUp();
  }
  EXPECT_TRUE(saw_break && saw_reach) << "both draws were seen";
}

}  // namespace

// A building made by the chunk writer broken by an explosion request through the destruction
// pass: the handlers weaken it, the fracture pass splits it into new building movers and removed
// pieces.
#include <gtest/gtest.h>

#include "tests/destruction/destruction_fixture.h"

namespace {

using handler_pass_test = destruction_test;

// Queues one explosion and runs the queue once, then checks by a piece count that the building,
// its new parts and the removed pieces account for the whole.
TEST_F(handler_pass_test, an_explosion_request_breaks_a_building_within_one_pass) {
  ASSERT_NE(load_grid("tower", 4, 9, 1), nullptr);
  zvk_mover* b = building("tower", 800, {50, 0, 0});
  anchor_bottom(b);
  // Taken before the pass, because the split hands pieces to new movers. It is the total that the
  // three tallies must add up to afterwards.
  const uint32_t pieces = b->shape->owned_count;
  explosions = {{1.5f, 2.2f, 100000, 400.0f, 0, false}};
  ASSERT_TRUE(destruction_queue_add_explosion(b->handle, OBJECT_HANDLE_NONE, 0, 1.0f, {52.0f, 3.5f, 0.5f}, {}, false))
      << thread_scratch_text();
  destruction_queue_process();
  EXPECT_EQ(destruction_queue_count(), 0);
  const piece_tally t = tally(b);
  EXPECT_GT(t.removed, 0u) << "pieces the blast isolated are removed";
  // Fatal, since the loop below would pass with nothing to check if no part had been made.
  ASSERT_FALSE(parts.empty()) << "the top of the tower falls as a new building";
  uint32_t in_parts = 0;
  for (zvk_mover* part : parts) {
    in_parts += part->shape->owned_count;
    EXPECT_NE(part->body, BODY_NONE);
    EXPECT_TRUE(part->mover_flags & MOVER_DEBRIS);
  }
  EXPECT_EQ(in_parts, t.parts);
  EXPECT_EQ(t.building + t.parts + t.removed, pieces);
  EXPECT_EQ(t.other, 0u);
  EXPECT_FALSE(b->is_being_destroyed());
  EXPECT_EQ(piece_impulse_count(), 0) << "the pass empties the impulse pool";
  // Walks the base shape's full piece count, so pieces that left the building are checked too. A
  // mark left set here would still be there when a later pass starts.
  for (uint32_t i = 0; i < b->shape->base->piece_count; ++i) {
    EXPECT_EQ(b->shape->state->pieces[i].flags & (PIECE_STATE_VISITED | PIECE_STATE_HELD | PIECE_STATE_FREE), 0u) << i;
  }
}

TEST_F(handler_pass_test, every_kind_handled_through_the_queue_leaves_the_pools_as_they_were) {
  ASSERT_NE(load_grid("block", 4, 4, 1, true), nullptr);
  zvk_mover* b = building("block", 801, {20, 0, 0});
  anchor_bottom(b);
  explosions = {{1.0f, 6.0f, 3000, 100.0f, EXPLOSION_SHATTERS_LINKS, true}};
  const vector3 at{21.5f, 2.5f, 0.5f};
  direct_hit_entry hits[2] = {{5, 800}, {6, 90000}};
  // All four kinds of request wait in the queue together and a single process call handles them,
  // so each handler runs on what the earlier ones left.
  ASSERT_TRUE(destruction_queue_add_direct_hit(b->handle, OBJECT_HANDLE_NONE, 2, hits, at, {0, 0, 1}, false));
  const int32_t sub[1] = {9};
  ASSERT_TRUE(destruction_queue_add_sub_pieces(b->handle, sub, 1, false));
  ASSERT_TRUE(destruction_queue_add_explosion(b->handle, OBJECT_HANDLE_NONE, 0, 1.0f, at, {1, 0, 0}, false));
  ASSERT_TRUE(destruction_queue_add_repair(b->handle, at, 1.0f, 2, OBJECT_HANDLE_NONE, false));
  destruction_queue_process();
  const piece_tally t = tally(b);
  // Compared with the base shape's count, which covers pieces whether they stayed, moved to a part
  // or were removed.
  EXPECT_EQ(t.building + t.parts + t.removed, b->shape->base->piece_count);
  EXPECT_GT(t.removed + t.parts, 0u);
  EXPECT_FALSE(b->zvk_flags & ZVK_BIG_BLAST) << "the fracture pass reads and clears the big-blast mark";
  EXPECT_EQ(piece_impulse_count(), 0);
}

}  // namespace

// Continuous support under a driven clock: managed squad spawn nodes with their records, the
// respawn delay counted from the moment the squad object vanished, the spawn point out of the
// player's minimum distance, and the records that go with their node or target.
#include "ai/campaign/continuous_support.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/prop_keys.h"

namespace {

// The widening to 64 bits comes before the multiplication: in a 32-bit int the product would
// overflow for steps above 2,147,483 ms. Both clock arguments move by the same amount.
void advance(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// The clock and the support records are not members of the fixture, so SetUp resets both for each
// test. TearDown clears the records before the base class takes down the squad world, because they
// hold handles of objects in it.
class continuous_support_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    game_clock_reset();
    support_free_all();
  }
  void TearDown() override {
    support_clear_all();
    squad_world::TearDown();
  }

  // A failed creation is reported with EXPECT and the scratch text, since the ASSERT macros return
  // without a value and cannot stand in a function that returns a pointer.
  object_squad_spawn_node* node_at(vector3 offset) {
    prop_block block;
    place(&block, centre_ + offset);
    prop_block_add_string("five", &block, pk_squad_def);
    object_squad_spawn_node* n = squad_spawn_node_from_object(make("object_squad_spawn_node", &block));
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    return n;
  }
  object_spawn_region* region_at(vector3 offset, const char* team = nullptr) {
    prop_block block;
    place(&block, centre_ + offset);
    // Without a team the property is left out of the block altogether; the tests rely on such a
    // region accepting the squads of node_at.
    if (team) prop_block_add_string(team, &block, pk_team);
    object_spawn_region* r = spawn_region_from_object(make("object_spawn_region", &block));
    EXPECT_NE(r, nullptr) << thread_scratch_text();
    return r;
  }
  // Frames of 50 ms for up to `ms`; the time at which the record first held a squad, -1 never.
  int frames_until_squad(const support_record* r, int ms) {
    // The update runs before the clock moves, so 0 means the squad came without any wait. The
    // bound is inclusive: 100 ms gives three updates, at 0, 50 and 100. On success the clock stays
    // at the moment of the spawn; after -1 it has moved 50 ms past the limit.
    for (int t = 0; t <= ms; t += 50) {
      support_update();
      if (squad_from_handle(r->tracker.squad)) return t;
      advance(50);
    }
    return -1;
  }
  // No clock time passes here, so the next frames_until_squad counts from the very moment the
  // squad went.
  void vanish(object_handle squad) {
    object_destroy(squad_from_handle(squad), w_, false);
    world_run_pending(w_, 1);
  }
};

TEST_F(continuous_support_test, a_node_started_twice_keeps_one_record_and_a_17th_node_is_refused) {
  object_squad_spawn_node* node = node_at({10, 0, 0});
  probe_object* target = probe(centre_ + vector3{20, 0, 0}, zone_);
  ASSERT_TRUE(support_start(nullptr, node, 10000));
  // A target and a kind other than the defaults are set first, so that the second start has
  // something to put back.
  support_set_orders(node, target->handle, ORDERS_KIND_ATTACK, -1);
  ASSERT_EQ(support_find(node->handle)->target, target->handle);
  ASSERT_TRUE(support_start(nullptr, node, -5));
  EXPECT_EQ(support_records_used(), 1);
  const support_record* r = support_find(node->handle);
  EXPECT_EQ(r->respawn_delay, 0) << "a negative delay becomes 0";
  EXPECT_EQ(r->target, node->handle) << "the second start aims at the node again";
  EXPECT_EQ(r->orders_kind, ORDERS_KIND_WAIT);

  object_squad_spawn_node* nodes[SUPPORT_RECORDS_MAX];
  nodes[0] = node;
  // The first node already holds a record, so starting at 1 fills the table exactly.
  for (int i = 1; i < SUPPORT_RECORDS_MAX; ++i) {
    nodes[i] = node_at({10, 0, 2.0f * static_cast<float>(i)});
    ASSERT_TRUE(support_start(nullptr, nodes[i], 1000));
  }
  object_squad_spawn_node* extra = node_at({-10, 0, 0});
  EXPECT_FALSE(support_start(nullptr, extra, 1000));
  EXPECT_EQ(support_find(extra->handle), nullptr);
  // Starting a managed node again reuses its record, which is why it succeeds while the table is
  // full and the extra node was refused.
  EXPECT_TRUE(support_start(nullptr, nodes[5], 2000)) << "a managed node may still be started again";
  EXPECT_EQ(support_records_used(), SUPPORT_RECORDS_MAX);
  EXPECT_FALSE(support_start(nullptr, nullptr, 1000));

  support_free_all();  // the world load and the multiplayer start
  EXPECT_EQ(support_records_used(), 0);
  EXPECT_EQ(support_find(node->handle), nullptr);
}

TEST_F(continuous_support_test, the_replacement_spawns_the_delay_after_the_squad_object_vanished) {
  object_squad_spawn_node* node = node_at({40, 0, 0});
  object_spawn_region* region = region_at({0, 0, 100});
  ASSERT_TRUE(support_start(nullptr, node, 30000));
  support_record* r = support_find(node->handle);
  support_set_region(node, region->handle, 30.0f);
  // The limit lies 1000 ms beyond the delay, so a slightly late spawn shows its real time instead
  // of -1.
  EXPECT_EQ(frames_until_squad(r, 31000), 30000) << "the first squad after the delay from the start";
  object_squad* s = squad_from_handle(r->tracker.squad);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(node->squad, s->handle) << "the node knows its squad";
  EXPECT_EQ(s->position.z, region->position.z) << "spawned at the region";
  const orders* o = squad_get_orders(s);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->kind, ORDERS_KIND_WAIT);
  EXPECT_EQ(o->target, node->handle);
  EXPECT_GT(support_squads_spawned(), 0);

  // While the squad object exists nothing spawns, however long.
  for (int i = 0; i < 40; ++i) advance(1000), support_update();
  EXPECT_EQ(r->tracker.squad, s->handle);
  // By now 40 s have passed since the first spawn, more than the 30 s delay. If the delay ran from
  // the spawn, the replacement would appear at 0; the 30000 expected below shows that it starts
  // when the squad goes.
  vanish(s->handle);
  EXPECT_EQ(frames_until_squad(r, 31000), 30000) << "the replacement 30 s after the squad vanished";
}

TEST_F(continuous_support_test, a_region_nearer_the_player_than_the_minimum_waits_until_he_moves_away) {
  object_squad_spawn_node* node = node_at({40, 0, 0});
  object_spawn_region* region = region_at({0, 0, 20});
  // With a delay of 0 the distance is the one thing that can hold the squad back.
  ASSERT_TRUE(support_start(nullptr, node, 0));
  support_set_region(node, region->handle, 30.0f);
  support_record* r = support_find(node->handle);
  EXPECT_EQ(frames_until_squad(r, 10000), -1) << "the player stands 20 m from the region";
  // The region lies at z 20, so moving the player from z 0 to -15 widens the gap from 20 to 35 m,
  // past the minimum of 30.
  player_->position = centre_ + vector3{0, 0, -15};
  EXPECT_EQ(frames_until_squad(r, 1000), 0) << "35 m away: at once";
}

// Without a region: the accepting spawn region nearest the player among those at least the minimum
// distance away.
TEST_F(continuous_support_test, without_a_region_the_nearest_accepting_point_beyond_the_minimum_is_used) {
  object_squad_spawn_node* node = node_at({40, 0, 0});
  region_at({0, 0, 20});            // too near
  region_at({0, 0, -50}, "Korid");  // another team's
  region_at({0, 0, 90});
  // Distances from the player are 20, 50, 90 and 60 m. The expected region is created last, after
  // the one at 90 m, so taking the first acceptable region would fail.
  object_spawn_region* chosen = region_at({0, 0, 60});
  ASSERT_TRUE(support_start(nullptr, node, 0));
  support_record* r = support_find(node->handle);
  ASSERT_EQ(frames_until_squad(r, 100), 0);
  EXPECT_EQ(squad_from_handle(r->tracker.squad)->position.z, chosen->position.z);
}

TEST_F(continuous_support_test, a_record_whose_node_or_target_went_away_is_freed_at_the_next_update) {
  region_at({0, 0, 60});
  object_squad_spawn_node* gone_node = node_at({40, 0, 0});
  object_squad_spawn_node* kept = node_at({40, 0, 4});
  object_squad_spawn_node* lost_target = node_at({40, 0, 8});
  probe_object* target = probe(centre_ + vector3{20, 0, 0}, zone_);
  for (object* n : {static_cast<object*>(gone_node), static_cast<object*>(kept), static_cast<object*>(lost_target)})
    ASSERT_TRUE(support_start(nullptr, n, 60000));
  support_set_orders(lost_target, target->handle, ORDERS_KIND_DEFEND, -1);
  // The handles are copied while the objects exist, because the node must not be read through its
  // pointer once it is destroyed.
  const object_handle gone_handle = gone_node->handle, lost_handle = lost_target->handle;
  object_destroy(gone_node, w_, false);
  object_destroy(target, w_, false);
  world_run_pending(w_, 1);
  // The drop counter is a running total, so the test compares the difference: two records go, one
  // for a lost node and one for a lost target.
  const int before = support_records_dropped();
  // The whole delay passes in one step, which makes all three records due at the same update. That
  // update has to free two of them without spawning and still spawn for the third.
  advance(60000);
  support_update();
  EXPECT_EQ(support_find(gone_handle), nullptr);
  EXPECT_EQ(support_find(lost_handle), nullptr);
  EXPECT_EQ(support_records_dropped(), before + 2);
  ASSERT_NE(support_find(kept->handle), nullptr);
  EXPECT_NE(squad_from_handle(support_find(kept->handle)->tracker.squad), nullptr) << "the kept node spawned";
  EXPECT_EQ(squad_from_handle(lost_target->squad), nullptr) << "nothing spawned for the lost target";
}

TEST_F(continuous_support_test, an_adopted_squad_counts_until_it_vanishes_and_stop_lets_it_go) {
  region_at({0, 0, 60});
  object_squad_spawn_node* node = node_at({40, 0, 0});
  object_squad* s = squad_at(centre_ + vector3{40, 0, 0});
  ASSERT_NE(s, nullptr);
  // The squad gets its own orders before the start, so that the record's tracker has an id to take
  // over.
  s->orders = orders_create(info_of(ORDERS_KIND_DEFEND, centre_, node->handle, 1));
  ASSERT_TRUE(support_start(s, node, 0));
  support_record* r = support_find(node->handle);
  EXPECT_EQ(r->tracker.orders, s->orders);
  EXPECT_EQ(r->tracker.anchor, node->handle);
  // The delay is 0, so a record that did not count the adopted squad would spawn another at the
  // first of these updates.
  for (int i = 0; i < 5; ++i) advance(1000), support_update();
  EXPECT_EQ(r->tracker.squad, s->handle) << "no second squad while the adopted one lives";
  support_stop(node->handle);
  EXPECT_EQ(support_find(node->handle), nullptr);
  s = squad_from_handle(s->handle);
  // Any of three states passes: the squad is gone, is being destroyed, or carries the released
  // flag.
  EXPECT_TRUE(!s || s->is_being_destroyed() || (s->squad_flags & SQUAD_RELEASED)) << "the squad is let go";
}

}  // namespace

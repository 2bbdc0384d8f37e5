/*
 * Runs the building damage code on small grid buildings whose piece counts make the expected
 * fractions easy to work out. Pieces are taken straight out of a shape, or hits go in through
 * building_take_hit; the tests then read the mover's damage and flags or the requests waiting in
 * the destruction queue. After a direct change of pieces, building_damage_update has to run before
 * the results are read. The hooks, materials, statistics and local player are global, so several
 * tests put back what they change.
 */
#include "destruction/building_damage.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/statistics.h"
#include "destruction/vehicle_services.h"
#include "tests/destruction/building_scene.h"
#include "world/building_tracker.h"
#include "world/gameplay_properties.h"
#include "world/materials.h"
#include "world/object_attach.h"

namespace {

class building_damage_test : public building_scene {
 protected:
  void SetUp() override {
    building_scene::SetUp();
    // A negative value stands for no percentage of its own; the threshold then starts from 0.5.
    props_.fully_destroyed_pct = -1.0f;
    props_.importance = IMPORTANCE_HIGH;
  }

  // A row of `count` pieces; `removed` of them taken out, then the damage update.
  static void remove(zvk_mover* m, uint32_t from, uint32_t to) {
    // The range excludes `to`, and earlier removals stay in force: (0, 2) followed by (2, 3)
    // leaves three pieces missing.
    for (uint32_t p = from; p < to; ++p) destroyable_shape_set_piece(m->shape, p, false);
    building_damage_update(m);
  }

  // Null unless exactly one request waits, so a test expecting one also notices a second.
  static const destruction_request* only_request() {
    return destruction_queue_count() == 1 ? destruction_queue_at(0) : nullptr;
  }

  // Movers keep a plain pointer to this, so it lives in the fixture and not in a helper.
  gameplay_properties props_;
};

// Of ten pieces, two lost give 0.2 and the building stands. Three give 0.3, which already counts
// as destroyed, and five give 0.5 and set the fully destroyed flag: reaching a threshold is
// enough.
TEST_F(building_damage_test, destroyed_at_its_threshold_and_fully_destroyed_at_the_larger_one) {
  ASSERT_NE(load_grid("row10", 10, 1, 1), nullptr);
  zvk_mover* m = building("row10", {0, 0, 0}, 801);
  ASSERT_NE(m, nullptr);
  m->mover_props = &props_;
  EXPECT_FLOAT_EQ(m->game_destroyed_pct, 0.3f);
  EXPECT_FLOAT_EQ(building_fully_destroyed_threshold(m), 0.5f) << "the larger of 0.5 (for -1) and 0.3";
  remove(m, 0, 2);
  EXPECT_NEAR(m->damage_percent, 0.2f, 1e-5f);
  EXPECT_FALSE(m->is_dead());
  remove(m, 2, 3);
  EXPECT_TRUE(m->is_dead());
  EXPECT_FALSE(m->zvk_flags & ZVK_FULLY_DESTROYED);
  remove(m, 3, 5);
  EXPECT_TRUE(m->zvk_flags & ZVK_FULLY_DESTROYED);
  // Repair brings it back below both.
  for (uint32_t p = 0; p < 5; ++p) destroyable_shape_set_piece(m->shape, p, true);
  building_damage_update(m);
  EXPECT_FALSE(m->is_dead());
  EXPECT_FALSE(m->zvk_flags & ZVK_FULLY_DESTROYED);
  // A higher game threshold is also the fully destroyed one.
  m->game_destroyed_pct = 0.7f;
  EXPECT_FLOAT_EQ(building_fully_destroyed_threshold(m), 0.7f);
}

TEST_F(building_damage_test, a_mining_building_holds_until_almost_nothing_is_left) {
  ASSERT_NE(load_grid("mine", 10, 10, 1), nullptr);
  zvk_mover* m = building("mine", {0, 0, 0}, 802);
  ASSERT_NE(m, nullptr);
  m->zvk_flags |= ZVK_MINING;
  m->salvage_num_pieces = 3;
  // Two of 100 pieces are left. The loss of 0.98 is far above the 0.3 that kills the plain
  // building in the test before, yet this one dies only when the next piece goes.
  remove(m, 0, 98);
  EXPECT_NEAR(m->damage_percent, 0.98f, 1e-4f);
  EXPECT_FALSE(m->is_dead());
  remove(m, 98, 99);
  EXPECT_TRUE(m->is_dead());
}

TEST_F(building_damage_test, bullets_become_direct_hit_entries_scaled_by_the_piece_kind) {
  ASSERT_NE(load_grid("wall", 3, 1, 1), nullptr);
  zvk_mover* m = building("wall", {0, 0, 0}, 803);
  ASSERT_NE(m, nullptr);
  const vector3 at{0.5f, 0.5f, 0.0f}, dir{0, 0, 1};
  // Without bullet damage on the material nothing is queued and no stimulus is raised.
  static int stimuli = 0;
  // A static keeps its value when the test is repeated in the same process, so it starts from 0 by
  // hand.
  stimuli = 0;
  building_damage_hooks_get().damage_stimulus = [](zvk_mover*, const vector3&, object_handle, float) { ++stimuli; };
  // True although nothing is queued: the result does not tell whether the hit did damage.
  EXPECT_TRUE(building_take_hit(m, 5, 2.0f, &at, &dir, BUILDING_HIT_BULLET, 0));
  EXPECT_EQ(destruction_queue_count(), 0);
  EXPECT_EQ(stimuli, 0);

  for (int i = 0; i < materials_main().material_count; ++i)
    materials_main().materials[i].flags |= MATERIAL_BULLET_DAMAGE;
  EXPECT_TRUE(building_take_hit(m, 5, 2.0f, &at, &dir, BUILDING_HIT_BULLET, 0));
  const destruction_request* r = only_request();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, DESTRUCTION_DIRECT_HIT);
  EXPECT_EQ(r->cause, 5u);
  ASSERT_EQ(r->entry_count, 1);
  // A bullet gives 200 per point of damage here, so 2.0 becomes 400.
  EXPECT_EQ(destruction_damage_decode(r->entries.hits[0].damage), 400u);
  EXPECT_TRUE(building_take_hit(m, 5, 2.0f, &at, &dir, BUILDING_HIT_BULLET, 0));
  // A second hit on piece 0 adds to its entry, 400 + 400, and does not open another request.
  EXPECT_EQ(destruction_damage_decode(only_request()->entries.hits[0].damage), 800u) << "the entry grows";
  // A piece that shatters takes 7.5 per point of damage.
  const_cast<destroyable_base*>(m->shape->base)->pieces[1].flags |= PIECE_SHATTERS;
  EXPECT_TRUE(building_take_hit(m, 5, 2.0f, &at, &dir, BUILDING_HIT_BULLET, 1));
  // Another piece gets a second entry in the same request: 2.0 * 7.5 = 15.
  ASSERT_EQ(only_request()->entry_count, 2);
  EXPECT_EQ(destruction_damage_decode(only_request()->entries.hits[1].damage), 15u);
  // Three hits after the materials were flagged; the first hit of the test raised none.
  EXPECT_EQ(stimuli, 3);
  // The flag sits in the shape's base, not in this building's own state, so it is taken off again.
  const_cast<destroyable_base*>(m->shape->base)->pieces[1].flags &= ~PIECE_SHATTERS;
}

TEST_F(building_damage_test, a_vehicle_stopped_by_an_anchored_piece) {
  ASSERT_NE(load_grid("block", 2, 1, 1), nullptr);
  zvk_mover* m = building("block", {0, 0, 0}, 804);
  ASSERT_NE(m, nullptr);
  const vector3 at{0.5f, 0.5f, 0.0f};
  // The default service does not count the attacker's hit, so it is refused before any strength
  // matters.
  EXPECT_FALSE(building_take_hit(m, 5, 5.0f, &at, nullptr, BUILDING_HIT_VEHICLE, 0)) << "does not count";
  EXPECT_EQ(destruction_queue_count(), 0);
  destruction_vehicle_services_get().attacker_counts_vehicle_hit = [](object_handle) { return true; };
  for (uint32_t l = 0; l < m->shape->base->link_count; ++l) m->shape->state->links[l] = 100;
  m->shape->state->pieces[0].flags |= PIECE_ANCHORED;
  m->shape->state->pieces[0].hit_points = 1000;
  // A vehicle hit of 5.0 weighs 500 here. It fails against 1000 hit points and gets through below,
  // once the piece has 400.
  EXPECT_FALSE(building_take_hit(m, 5, 5.0f, &at, nullptr, BUILDING_HIT_VEHICLE, 0)) << "500 against 1000 hit points";
  m->shape->state->pieces[0].hit_points = 400;
  EXPECT_TRUE(building_take_hit(m, 5, 5.0f, &at, nullptr, BUILDING_HIT_VEHICLE, 0));
  EXPECT_EQ(destruction_queue_count(), 1);
}

TEST_F(building_damage_test, a_credited_building_counts_once) {
  ASSERT_NE(load_grid("poster", 4, 1, 1), nullptr);
  zvk_mover* m = building("poster", {0, 0, 0}, 805);
  ASSERT_NE(m, nullptr);
  m->zvk_flags |= ZVK_PROPAGANDA;
  building_tracker_clear();
  // Compared with its earlier value, because the statistic may not start at 0.
  const int32_t before = stat_get_value(STAT_PROPAGANDA_DESTROYED);
  building_set_destroyed(m, true);
  // Restoring the building does not take it out of credited_movers, so destroying it a second time
  // earns nothing.
  building_set_destroyed(m, false);
  building_set_destroyed(m, true);
  EXPECT_EQ(stat_get_value(STAT_PROPAGANDA_DESTROYED), before + 1);
  EXPECT_EQ(building_tracker_seen().propaganda, 1);
  EXPECT_TRUE(handle_set_contains(m->handle, &world_main().credited_movers));
}

TEST_F(building_damage_test, children_counted_with_their_parent_share_its_damage_and_invulnerability) {
  ASSERT_NE(load_grid("wing", 4, 1, 1), nullptr);
  zvk_mover* parent = building("wing", {0, 0, 0}, 806);
  zvk_mover* child = building("wing", {0, 0, 5}, 807);
  ASSERT_TRUE(parent && child);
  object_attach_child(child, parent);
  // Attaching alone is not what this test relies on; the flag marks the child as part of the
  // parent's count.
  child->zvk_flags |= ZVK_COUNTS_WITH_PARENT;
  remove(child, 0, 2);
  // By itself the child would stand at 2 of 4, or 0.5. Both movers must show the family's 0.25.
  EXPECT_NEAR(parent->damage_percent, 0.25f, 1e-5f) << "2 of the family's 8 pieces";
  EXPECT_EQ(child->damage_percent, parent->damage_percent);
  building_toggle_invulnerable(parent);
  EXPECT_TRUE(child->zvk_flags & BUILDING_INVULNERABLE);
  building_toggle_invulnerable(parent);
  EXPECT_FALSE(child->zvk_flags & BUILDING_INVULNERABLE);
  // Detached before the fixture clears up, so neither mover is left tied to the other.
  object_detach_from_parent(child);
}

TEST_F(building_damage_test, far_players_leave_mining_buildings_alone_and_old_damage_is_cleared_away) {
  ASSERT_NE(load_grid("ore", 2, 1, 1), nullptr);
  zvk_mover* m = building("ore", {0, 0, 0}, 808);
  // A second building plays the local player; the distance test needs only its handle and
  // position.
  zvk_mover* player = building("ore", {30, 0, 0}, 809);
  ASSERT_TRUE(m && player);
  local_player_set_handle(player->handle);
  // At the same 30 m a building without the mining flag is not protected, so distance alone is not
  // enough.
  EXPECT_FALSE(building_is_protected(m));
  m->zvk_flags |= ZVK_MINING;
  EXPECT_TRUE(building_is_protected(m)) << "30 m away";
  EXPECT_FALSE(building_is_protected_from(m, player->handle)) << "the player's own hits count";
  player->position = {10, 0, 0};
  EXPECT_FALSE(building_is_protected(m)) << "within 20 m";
  m->zvk_flags &= ~ZVK_MINING;

  static int32_t now = 0;
  // Answers with the test's clock for mark 0 and with -1 for any other mark.
  building_damage_hooks_get().player_play_time = [](int mark) { return mark == 0 ? now : -1; };
  m->team = 1;
  m->zvk_flags &= ~ZVK_UNTOUCHED;
  struct row {
    int32_t left_at, now;
    bool removed;
  };
  // The limit is 300000 and must be exceeded: 350001 - 50000 = 300001 removes the building, 300000
  // does not. A stream-out time of 0 means none was recorded, so even 900000 leaves it alone.
  for (const row& r : {row{50000, 350001, true}, row{50000, 350000, false}, row{0, 900000, false}}) {
    // Cleared for each row, so the flag read below comes from this row's call.
    m->zvk_flags &= ~ZVK_REMOVE_FROM_LEVEL;
    m->stream_out_play_time = r.left_at;
    now = r.now;
    building_check_stream_out_time(m);
    EXPECT_EQ((m->zvk_flags & ZVK_REMOVE_FROM_LEVEL) != 0, r.removed) << r.now;
    // The time is used up whether or not the building was removed.
    EXPECT_EQ(m->stream_out_play_time, 0);
  }
  // The player handle is global and would otherwise name a mover of this finished test.
  local_player_set_handle(OBJECT_HANDLE_NONE);
}

}  // namespace

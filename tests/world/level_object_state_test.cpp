/*
 * Exercises the fixed pool of level object states and the pool of script point states that can
 * hang from them. A level_object_info supplies the starting hit points, damage lowers a state's
 * two counters, and freeing a state also returns its script points. Both pools are global, so the
 * fixture refills the state pool before and after each test, and the tests give back the script
 * points they take. The script point pass calls one installed update function for the points that
 * have a mover.
 */
#include "world/level_object_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/match_state.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects.h"

namespace {

// A record as the table gives it: 20 hit points, 10 dislodge hit points.
level_object_info record(uint8_t damage_mask, uint8_t flags) {
  level_object_info info;
  info.damage_mask = damage_mask;
  info.flags = flags;
  info.hitpoints = 20;
  info.dislodge_hitpoints = 10;
  return info;
}

class level_object_states : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    level_object_states_refill();
  }
  void TearDown() override {
    level_object_states_refill();
    // The damage test turns this global into a networked client; left so, later tests would see
    // unforced damage ignored.
    g_multi_match = multi_match_state();
    world_test::TearDown();
  }
};

TEST_F(level_object_states, the_7073rd_state_of_a_level_is_refused_until_the_next_level) {
  level_object_info info = record(0xff, 0x43);
  std::vector<level_object_state*> taken;
  for (int i = 0; i < LEVEL_OBJECT_STATES; ++i) {
    level_object_state* state = level_object_state_alloc(&info);
    ASSERT_NE(state, nullptr) << i;
    taken.push_back(state);
  }
  EXPECT_EQ(level_object_state_alloc(&info), nullptr);
  EXPECT_EQ(taken[7071]->hitpoints, 20);
  EXPECT_EQ(taken[7071]->effects[2], OBJECT_HANDLE_NONE);
  EXPECT_EQ(taken[7071]->values[1], -1);

  level_object_state_free(taken[5]);
  level_object_state_free(taken[5]);  // a second free is ignored
  // Had the second free counted, the pool would hand the same state to two owners. One free state,
  // and one successful alloc after it, show that it did not.
  EXPECT_EQ(level_object_states_free_count(), 1);
  EXPECT_EQ(level_object_state_alloc(&info), taken[5]);
  EXPECT_EQ(level_object_state_alloc(&info), nullptr);
  level_object_states_refill();
  EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES);
  EXPECT_NE(level_object_state_alloc(&info), nullptr);
  // States are free at this point, so the refusal is due to the null info alone.
  EXPECT_EQ(level_object_state_alloc(nullptr), nullptr);
}

// States come out lowest first, a freed one is the next taken, and a refill makes every state of
// the last level free again: they come out from the first once more, and an old one is not taken.
TEST_F(level_object_states, a_refill_gives_the_states_out_again_from_the_first) {
  level_object_info info = record(0xff, 0x43);
  std::vector<level_object_state*> taken;
  for (int i = 0; i < 10; ++i) taken.push_back(level_object_state_alloc(&info));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(taken[i], taken[0] + i);
  // Freed states come back last in, first out: 7, then 3, and only then the untouched one after
  // index 9.
  level_object_state_free(taken[3]);
  level_object_state_free(taken[7]);
  EXPECT_EQ(level_object_state_alloc(&info), taken[7]);
  EXPECT_EQ(level_object_state_alloc(&info), taken[3]);
  EXPECT_EQ(level_object_state_alloc(&info), taken[9] + 1);

  level_object_states_refill();
  EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES);
  EXPECT_EQ(level_object_state_alloc(&info), taken[0]);
  level_object_state_free(taken[9]);  // of the last level: ignored
  EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES - 1);
  // Had the stale free been taken, index 9 would come out ahead of index 1 and break this run.
  for (int i = 1; i < 12; ++i) EXPECT_EQ(level_object_state_alloc(&info), taken[0] + i) << i;
}

TEST_F(level_object_states, damage_kinds_reach_hit_points_through_the_mask) {
  const uint8_t without_bullets = 0xff & ~LEVEL_OBJECT_DAMAGED_BY_BULLETS;
  // Hit points are gated by the mask, dislodge points by the flags, and both stop at zero: 30 off
  // 20 and 10 leaves 0 and 0, 5 off leaves 15 and 5. Kinds 0 and 6 change neither counter even
  // with each bit set.
  struct {
    uint8_t mask, flags;
    int32_t amount;
    int kind;
    bool client, force;
    int32_t hitpoints, dislodge;
  } cases[] = {
      {without_bullets, 0x43, 30, 3, false, false, 20, 0},  // dislodged by bullets, not damaged
      {0xff, 0x43, 30, 3, false, false, 0, 0},
      {0xff, 0x43, 5, 1, false, false, 15, 5},
      {0x01, 0x02, 5, 5, false, false, 20, 5},  // kind 5 dislodges through flag 0x02
      {0x01, 0x01, 5, 5, false, false, 20, 10},
      {0xff, 0xff, 5, 0, false, false, 20, 10},
      {0xff, 0xff, 5, 6, false, false, 20, 10},
      {0xff, 0x43, 5, 1, true, false, 20, 10},  // a networked client changes nothing
      {0xff, 0x43, 5, 1, true, true, 15, 5},
  };
  for (const auto& c : cases) {
    level_object_info info = record(c.mask, c.flags);
    level_object_state* state = level_object_state_alloc(&info);
    ASSERT_NE(state, nullptr);
    // Mode 1 with host 0 makes this a client, where only a forced call lowers the counters.
    g_multi_match.network_mode = c.client ? 1 : 0;
    g_multi_match.host = 0;
    level_object_state_damage(state, c.amount, c.kind, c.force);
    EXPECT_EQ(state->hitpoints, c.hitpoints) << "kind " << c.kind << " mask " << int{c.mask};
    EXPECT_EQ(state->dislodge_hitpoints, c.dislodge) << "kind " << c.kind << " mask " << int{c.mask};
    level_object_state_free(state);
  }
  level_object_state_damage(nullptr, 5, 1, true);
}

TEST_F(level_object_states, freeing_returns_script_points_and_passes_over_vanished_effects) {
  level_object_info info = record(0xff, 0x43);
  level_object_state* state = level_object_state_alloc(&info);
  ASSERT_NE(state, nullptr);
  probe_object* effect = probe({}, zone("terr_07_07"));
  ASSERT_NE(effect, nullptr) << message();
  state->effects[0] = effect->handle;
  state->effects[1] = 0x12ff0042;  // never existed
  object_destroy(effect, w_, false);
  // The delete pass has to run before the free below, so that effects[0] names an object that is
  // gone.
  world_run_pending(w_, PENDING_DELETE);
  int used = script_point_states_used();
  // Slots 0 and 3 are filled and 1 and 2 are not, so freeing has to look past a gap.
  state->script_points[0] = script_point_state_alloc();
  state->script_points[3] = script_point_state_alloc();
  EXPECT_EQ(script_point_states_used(), used + 2);
  level_object_state_free(state);
  EXPECT_EQ(script_point_states_used(), used);
  EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES);
}

// The installed update is a lambda without captures, so it records through this global.
std::vector<int32_t> g_updated;

TEST_F(level_object_states, the_frame_pass_updates_script_points_that_have_a_mover) {
  std::vector<script_point_state*> taken;
  while (script_point_state* state = script_point_state_alloc()) taken.push_back(state);
  EXPECT_EQ(taken.size(), static_cast<size_t>(SCRIPT_POINT_STATES));
  EXPECT_EQ(taken[0]->values[5], -1);
  EXPECT_EQ(taken[0]->script_point, -1);
  probe_object* mover = probe({}, zone("terr_07_07"));
  ASSERT_NE(mover, nullptr) << message();
  taken[1]->mover = mover;
  taken[1]->script_point = 7;
  taken[4]->mover = mover;
  taken[4]->script_point = 9;
  g_updated.clear();
  script_point_states_update();  // no update installed: nothing runs
  script_point_update_set([](object*, script_point_state* state) {
    g_updated.push_back(state->script_point);
    script_point_state_free(state);  // an update may end its own script point
  });
  script_point_states_update();
  // The first pass updated points 7 and 9 and the update freed both, so this one finds nothing and
  // each number is logged once.
  script_point_states_update();
  script_point_update_set(nullptr);
  EXPECT_EQ(g_updated, (std::vector<int32_t>{7, 9}));
  // The update already freed entries 1 and 4; freeing them again must not disturb the count.
  for (script_point_state* state : taken) script_point_state_free(state);
  EXPECT_EQ(script_point_states_used(), 0);
}

}  // namespace

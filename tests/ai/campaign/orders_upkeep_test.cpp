// The orders' maintenance under a driven clock: defend and follow orders end with their target
// within 1.5 s, attack orders follow their target (the player's through his reinforcement point)
// every 2 to 4 s, and the pool is collected in the frame it holds more than 96 records.
#include "ai/campaign/orders_upkeep.h"

#include <iterator>

#include "base/clock.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/orders.h"
#include "world/object_hierarchy.h"

namespace {

void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

const vector3 POINT{4.0f, 0.0f, 4.0f};
const vector3 REINFORCE{-30.0f, 0.0f, 12.0f};

class orders_upkeep_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    game_clock_reset();
    orders_upkeep_reset();
    orders_upkeep_sources_get().player_reinforcement_point = [](vector3* out) {
      *out = REINFORCE;
      return true;
    };
  }
  void TearDown() override {
    orders_upkeep_sources_reset();
    squad_world::TearDown();
  }
  // Runs frames of 50 ms for `ms`; the time at which `done` first held, -1 when never.
  template <typename F>
  int run_until(int ms, F&& done) {
    for (int t = 0; t <= ms; t += 50) {
      orders_update();
      if (done()) return t;
      advance_ms(50);
    }
    return -1;
  }
};

TEST_F(orders_upkeep_test, defend_and_follow_orders_end_with_their_target_but_a_players_stay) {
  orders_update();  // both timers start now
  probe_object* guarded = probe(centre_ + POINT, zone_);
  const int32_t gone = orders_create(info_of(ORDERS_KIND_DEFEND, POINT, guarded->handle));
  const int32_t none = orders_create(info_of(ORDERS_KIND_FOLLOW, POINT));
  const int32_t player = orders_create(info_of(ORDERS_KIND_DEFEND, POINT, player_->handle));
  const int32_t waits = orders_create(info_of(ORDERS_KIND_WAIT, POINT));
  object_destroy(guarded, w_, false);
  world_run_pending(w_, 1);
  const int t = run_until(1600, [&] { return !orders_from_id(gone) && !orders_from_id(none); });
  EXPECT_GE(t, 0);
  EXPECT_LE(t, 1500);
  EXPECT_NE(orders_from_id(player), nullptr) << "the player's orders stay";
  EXPECT_NE(orders_from_id(waits), nullptr) << "only kinds 1 and 7 end with their target";
}

// The target's death ends defend and follow orders, but a dead player is still their target: he
// comes back, and the squads guarding or following him keep their orders.
TEST_F(orders_upkeep_test, a_dead_player_keeps_his_orders_and_a_dead_character_loses_them) {
  orders_update();
  probe_object* character = probe(centre_ + POINT, zone_);
  character->dead = true;
  player_->dead = true;
  player_->subtype = OBJECT_SUBTYPE_PLAYER;
  ASSERT_TRUE(object_is_player(player_));
  struct row {
    int kind;
    object_handle target;
    bool kept;
  };
  const row rows[] = {{ORDERS_KIND_DEFEND, player_->handle, true},
                      {ORDERS_KIND_FOLLOW, player_->handle, true},
                      {ORDERS_KIND_DEFEND, character->handle, false},
                      {ORDERS_KIND_FOLLOW, character->handle, false},
                      {ORDERS_KIND_ATTACK, character->handle, true}};
  int32_t ids[std::size(rows)];
  for (size_t i = 0; i < std::size(rows); ++i) ids[i] = orders_create(info_of(rows[i].kind, POINT, rows[i].target));
  advance_ms(ORDERS_TARGET_CHECK_MAX_MS + 50);
  orders_update();
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(orders_from_id(ids[i]) != nullptr, rows[i].kept) << "row " << i;
  player_->subtype = 0xff;
}

// Buildings a tank squad may take down: movers of the building kind, standing on their own, not
// destroyed, at least 3 m on each side and heavier than 2000. The pick prefers the nearest one no
// other tank squad claims, then the nearest claimed one; equal distances keep the earlier entry.
TEST_F(orders_upkeep_test, the_target_building_is_the_nearest_unclaimed_one) {
  struct building_row {
    float x;
    float size;
    float mass;
    bool dead;
    bool parented;
    bool qualifies;
  };
  const building_row rows[] = {
      {10.0f, 10.0f, 5000.0f, false, false, true},   // 0: near, claimed below
      {20.0f, 10.0f, 5000.0f, false, false, true},   // 1: farther, unclaimed
      {-20.0f, 10.0f, 5000.0f, false, false, true},  // 2: as far as 1, later in the list
      {5.0f, 2.9f, 5000.0f, false, false, false},    // 3: too small
      {5.0f, 10.0f, 2000.0f, false, false, false},   // 4: too light
      {5.0f, 10.0f, 5000.0f, true, false, false},    // 5: destroyed
      {5.0f, 10.0f, 5000.0f, false, true, false},    // 6: a piece of another
  };
  object* listed[std::size(rows)];
  probe_object* probes[std::size(rows)];
  for (size_t i = 0; i < std::size(rows); ++i) {
    probe_object* b = probe(centre_ + vector3{rows[i].x, 0.0f, 0.0f}, zone_);
    ASSERT_NE(b, nullptr);
    b->type = OBJECT_TYPE_MOVER;
    b->subtype = OBJECT_SUBTYPE_BUILDING_MOVER;
    b->box_set = true;
    b->box_min = vector3{-rows[i].size * 0.5f, 0.0f, -rows[i].size * 0.5f};
    b->box_max = vector3{rows[i].size * 0.5f, rows[i].size, rows[i].size * 0.5f};
    b->mass = rows[i].mass;
    b->dead = rows[i].dead;
    if (rows[i].parented) b->parent_handle = player_->handle;
    listed[i] = probes[i] = b;
  }
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(orders_building_qualifies(probes[i]->handle), rows[i].qualifies) << "building " << i;

  orders* o = orders_from_id(orders_create(info_of(ORDERS_KIND_ATTACK, POINT)));
  ASSERT_NE(o, nullptr);
  probe_object* tank = probe(centre_, zone_);
  static object_handle claimed[2];
  claimed[0] = probes[0]->handle;
  claimed[1] = OBJECT_HANDLE_NONE;
  orders_upkeep_sources_get().tank_building_claimed = [](object_handle building, const orders*) {
    return building == claimed[0] || building == claimed[1];
  };

  orders_set_target_list(o, listed + 3, 4);
  EXPECT_FALSE(orders_has_target_building(o));
  EXPECT_EQ(orders_pick_target_building(o, tank), nullptr) << "no listed building qualifies";

  orders_set_target_list(o, listed, static_cast<int>(std::size(listed)));
  EXPECT_TRUE(orders_has_target_building(o));
  EXPECT_EQ(orders_pick_target_building(o, tank), probes[1]) << "the unclaimed one over the nearer claimed one, and "
                                                                "the earlier of two as far";
  claimed[1] = probes[1]->handle;
  EXPECT_EQ(orders_pick_target_building(o, tank), probes[2]);
  claimed[1] = probes[2]->handle;
  orders_set_target_list(o, listed, 3);
  claimed[0] = OBJECT_HANDLE_NONE;
  EXPECT_EQ(orders_pick_target_building(o, tank), probes[0]) << "the nearest unclaimed";
  claimed[0] = probes[0]->handle;
  claimed[1] = probes[1]->handle;
  object* swapped[] = {probes[2], probes[0], probes[1]};
  orders_set_target_list(o, swapped, 3);
  EXPECT_EQ(orders_pick_target_building(o, tank), probes[2]) << "the only unclaimed one";
  probes[1]->position = centre_ + vector3{10.0f, 0.0f, 0.0f};
  claimed[1] = probes[1]->handle;
  object* all_claimed[] = {probes[1], probes[0]};
  orders_set_target_list(o, all_claimed, 2);
  EXPECT_EQ(orders_pick_target_building(o, tank), probes[1]) << "all claimed: the nearest, the earlier on a tie";

  for (probe_object* b : probes) {
    b->type = PROBE_TYPE;
    b->subtype = 0xff;
    b->parent_handle = OBJECT_HANDLE_NONE;
  }
}

TEST_F(orders_upkeep_test, attack_orders_follow_their_target_every_two_to_four_seconds) {
  orders_update();
  probe_object* target = probe(centre_ + POINT, zone_);
  orders* on_player = orders_from_id(orders_create(info_of(ORDERS_KIND_ATTACK, POINT, player_->handle)));
  orders* on_target = orders_from_id(orders_create(info_of(ORDERS_KIND_ATTACK, POINT, target->handle)));
  ASSERT_NE(on_player, nullptr);
  ASSERT_NE(on_target, nullptr);
  target->position = centre_ + vector3{50.0f, 0.0f, 0.0f};
  const int t = run_until(4100, [&] { return on_player->position.x == REINFORCE.x; });
  EXPECT_GE(t, 2000);
  EXPECT_LE(t, 4000);
  EXPECT_EQ(on_target->position.x, target->position.x);
}

TEST_F(orders_upkeep_test, more_than_96_in_use_are_collected_in_the_same_frame) {
  object_squad* s = squad_at(centre_ + POINT);
  ASSERT_NE(s, nullptr);
  s->orders = orders_create(info_of(ORDERS_KIND_WAIT, POINT));
  for (int i = 0; i < 95; ++i) ASSERT_NE(orders_create(info_of(ORDERS_KIND_WAIT, POINT)), -1);
  orders_update();
  EXPECT_EQ(orders_used(), 96) << "96 stay";
  ASSERT_NE(orders_create(info_of(ORDERS_KIND_WAIT, POINT)), -1);
  orders_update();
  EXPECT_EQ(orders_used(), 1) << "only the squad's record is left";
  EXPECT_NE(orders_from_id(s->orders), nullptr);
}

}  // namespace

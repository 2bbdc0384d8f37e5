// The orders' maintenance under a driven clock: defend and follow orders end with their target
// within 1.5 s, attack orders follow their target (the player's through his reinforcement point)
// every 2 to 4 s, and the pool is collected in the frame it holds more than 96 records.
#include "ai/campaign/orders_upkeep.h"
#include "base/clock.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/orders.h"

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
    orders_upkeep_stand_ins_get().player_reinforcement_point = [](vector3* out) {
      *out = REINFORCE;
      return true;
    };
  }
  void TearDown() override {
    orders_upkeep_stand_ins_reset();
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

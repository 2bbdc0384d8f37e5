// Bumping aside: which idlers may be bumped aside (the idler's own test), which movers may do it,
// where an idler is asked, and the move request the ask leaves.
#include "characters/human_bump_aside.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/gameflow.h"
#include "characters/ai_services.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "tests/characters/damage_fixture.h"

namespace {

using damage_testing::damage_world_test;

class bump_aside : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    character_ai_services_reset();
    busy = nullptr;
    // The AI's view: idle unless the test says otherwise, nobody aims.
    character_ai_services& ai = character_ai_services_get();
    ai.npc_idle = [](const human* h) { return h != busy; };
    ai.npc_aims = [](const human*) { return false; };
  }
  void TearDown() override {
    character_ai_services_reset();
    game_mode_set_bits(0);
    damage_world_test::TearDown();
  }
  // A non-player character running toward +z at 4 m/s.
  npc* runner(vector3 at = {}) {
    npc* n = make_npc(at);
    if (n) {
      n->action_sub_state = HUMAN_SUB_RUN;
      n->current_speed = 4.0f;
      n->move_mode = HUMAN_MODE_PATH;
    }
    return n;
  }
  npc* idler(vector3 at) { return make_npc(at); }
  // The one character the AI above has busy.
  static inline const human* busy = nullptr;
};

TEST_F(bump_aside, only_a_living_idle_npc_on_foot_and_free_may_be_bumped_aside) {
  const struct {
    const char* what;
    std::function<void(human*)> make;
    bool eligible;
  } rows[] = {
      {"an idle npc", [](human*) {}, true},
      {"a crouched idle npc", [](human* h) { h->posture = 1; }, true},
      {"the player", nullptr, false},
      {"a dead npc", [](human* h) { h->hit_points = 0.0f; }, false},
      {"an npc in a vehicle", [](human* h) { h->vehicle_handle = h->handle; }, false},
      {"an npc seated", [](human* h) { h->movement_state = HUMAN_ACTION_SEATED; }, false},
      {"an npc in ragdoll", [](human* h) { h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED; }, false},
      {"an npc lying prone", [](human* h) { h->posture = 2; }, false},
      {"an npc walking its own path", [](human* h) { h->move_mode = HUMAN_MODE_PATH; }, false},
      {"an npc still moving", [](human* h) { h->current_speed = 1.2f; }, false},
      {"an npc busy in the AI's eyes (fight, scripted step)", [](human* h) { busy = h; }, false},
      {"an npc already asked to make way", [](human* h) { timestamp_set(h->move_request_timer, 2000); }, false},
  };
  for (const auto& row : rows) {
    human* h = row.make ? static_cast<human*>(make_npc({3.0f, 0.0f, 0.0f})) : make_player({3.0f, 0.0f, 0.0f});
    ASSERT_NE(h, nullptr) << row.what;
    if (row.make) row.make(h);
    EXPECT_EQ(human_bump_aside_eligible(h), row.eligible) << row.what;
    // Back to a plain living character on foot, so the world's end takes it apart as usual.
    h->is_local_player = false;
    h->hit_points = 100.0f;
    h->vehicle_handle = OBJECT_HANDLE_NONE;
    h->movement_state = HUMAN_ACTION_ON_FOOT;
    h->ragdoll_state = HUMAN_RAGDOLL_NONE;
  }
  // An npc in combat: the AI reports it alert.
  character_ai_services_get().ai_combat_alert = [](const npc_ai_info*) { return 1; };
  npc* alert = make_npc({5.0f, 0.0f, 0.0f});
  ASSERT_NE(alert, nullptr);
  ASSERT_NE(alert->ai_info, nullptr);
  EXPECT_FALSE(human_bump_aside_eligible(alert)) << "an npc in combat";
}

TEST_F(bump_aside, the_player_or_a_running_npc_fast_enough_bumps_and_only_in_single_player) {
  npc* idler = this->idler({0.0f, 0.0f, 1.5f});
  ASSERT_NE(idler, nullptr);
  const struct {
    const char* what;
    bool player;
    int sub_state;
    float speed;
    bool bumps;
  } rows[] = {
      {"a running npc", false, HUMAN_SUB_RUN, 4.0f, true},
      {"a sprinting npc", false, HUMAN_SUB_SPRINT, 6.0f, true},
      {"a walking npc avoids instead", false, HUMAN_SUB_WALK, 1.3f, false},
      {"a running npc held to a crawl", false, HUMAN_SUB_RUN, 0.5f, false},
      {"the player walking", true, HUMAN_SUB_WALK, 1.3f, true},
      {"the player at the least speed", true, HUMAN_SUB_WALK, HUMAN_BUMP_ASIDE_SPEED_MIN, true},
      {"the player shuffling", true, HUMAN_SUB_WALK, 0.6f, false},
  };
  for (const auto& row : rows) {
    human* mover = row.player ? static_cast<human*>(make_player()) : static_cast<human*>(make_npc());
    ASSERT_NE(mover, nullptr) << row.what;
    mover->action_sub_state = row.sub_state;
    mover->current_speed = row.speed;
    EXPECT_EQ(human_can_bump_aside(mover, idler), row.bumps) << row.what;
    EXPECT_FALSE(human_can_bump_aside(mover, mover)) << row.what;
  }
  npc* n = runner();
  ASSERT_NE(n, nullptr);
  // Crouched still is an idle pose too; lying prone is not.
  idler->posture = 1;
  EXPECT_TRUE(human_can_bump_aside(n, idler));
  game_mode_set_bits(GAME_MODE_MULTIPLAYER_MASK);
  EXPECT_FALSE(human_can_bump_aside(n, idler)) << "never in a multiplayer game";
}

TEST_F(bump_aside, an_idler_close_ahead_on_the_line_is_asked_once_to_the_side_it_stands_on) {
  npc* n = runner();
  ASSERT_NE(n, nullptr);
  const vector3 ahead{0.0f, 0.0f, 1.0f};
  const struct {
    vector3 at;
    bool in_reach;
  } rows[] = {
      {{0.3f, 0.0f, 1.5f}, true},    // ahead, a little right of the line
      {{-0.8f, 0.0f, 2.0f}, true},   // at the reach, a body width left
      {{0.0f, 0.0f, 2.5f}, false},   // too far yet
      {{1.2f, 0.0f, 1.0f}, false},   // beside the line
      {{0.0f, 0.0f, -1.0f}, false},  // behind
  };
  for (const auto& row : rows) {
    npc* idler = this->idler(row.at);
    ASSERT_NE(idler, nullptr);
    EXPECT_EQ(human_bump_aside_in_reach(n, ahead, idler), row.in_reach) << row.at.x << " " << row.at.z;
  }
  npc* idler = this->idler({0.3f, 0.0f, 1.5f});
  ASSERT_NE(idler, nullptr);
  ASSERT_TRUE(human_bump_aside_ask(n, ahead, idler));
  EXPECT_EQ(idler->move_request_object, n->handle);
  EXPECT_GT(idler->move_request_direction.x, 0.9f) << "away from the line, on its own side";
  EXPECT_TRUE(timestamp_valid(idler->move_request_timer));
  EXPECT_FALSE(human_bump_aside_ask(n, ahead, idler)) << "asked already";
}

}  // namespace

// The onlooker control context in a small match: players of two teams in the main world, the
// local one watching; the keyboard's onlooker keys step, lock and unlock the view.
#include "camera/onlooker.h"

#include <gtest/gtest.h>

#include "app/gameflow.h"
#include "base/clock.h"
#include "base/input_clock.h"
#include "base/keyboard.h"
#include "base/mouse.h"
#include "camera/camera_context.h"
#include "camera/camera_controller.h"
#include "camera/controls/control_actions.h"
#include "camera/player_controls.h"
#include "camera/vehicle_services.h"
#include "characters/player.h"
#include "game/multiplayer_services_wiring.h"
#include "game/onlooker_wiring.h"
#include "multi/multi_watch.h"
#include "physics/physics_world.h"
#include "services/multiplayer_services.h"
#include "tests/world/world_fixture.h"
#include "world/world.h"

namespace {

constexpr int KEY_LBRACKET = 0x1A, KEY_RBRACKET = 0x1B, KEY_PGUP = 0xC9;
// The input clock reads this value in milliseconds; frame() moves it together with the game clock
// so the two keep the same pace.
uint32_t g_now = 1000;
uint32_t now() { return g_now; }

class onlooker_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    world_test::SetUp();
    g_now = 1000;
    input_set_clock(now);
    keyboard_reset();
    mouse_reset();
    control_state_clear(0);
    ASSERT_TRUE(controls_init());
    game_clock_reset();
    gameflow_reset();
    camera_record_clear();
    player_dispatch_reset();
    multi_watch_reset();
    // The camera hooks are copied before the wiring is installed, so TearDown can put back what
    // was there.
    saved_camera_ = camera_context_hooks_get();
    ASSERT_TRUE(onlooker_wiring_install() && multiplayer_services_wiring_install());  // the match's round robin
    zone_ = zone("terr_07_07");
    local_ = add_player(0, {0, 0, 0});
    ASSERT_NE(local_, nullptr) << thread_scratch_text();
    player_set_local(local_);
    // The local player is dead from the start. It is on team 0, so the cases can tell a living
    // teammate from a member who merely shares the team.
    local_->hit_points = 0.0f;  // watching after its death
    local_->movement_state = 11;
  }
  void TearDown() override {
    multiplayer_services_reset();
    camera_vehicle_services_reset();
    camera_context_hooks_get() = saved_camera_;
    player_set_local(nullptr);
    player_dispatch_reset();
    camera_record_clear();
    keyboard_reset();
    input_set_clock(nullptr);
    game_clock_reset();
    world_test::TearDown();
  }

  // Returns null if the creation fails or the handle does not lead to a player, so callers check
  // the result before using it.
  player* add_player(int team, vector3 at) {
    object* created = create("player", at, zone_);
    player* p = created ? player_from_handle(created->handle) : nullptr;
    if (p) p->team = team;
    return p;
  }

  // One frame of `ms`: the game clock, the devices, the context switch.
  void frame(int ms = 33, int pressed = -1, int pressed_too = -1) {
    // Key presses are posted before the update and releases after it, so a key is down for exactly
    // this update and its release is picked up by the next one. A value of -1 means no key.
    for (int k : {pressed, pressed_too})
      if (k >= 0) {
        ASSERT_TRUE(keyboard_post(k, true, 0));
      }
    g_now += static_cast<uint32_t>(ms);
    // The game clock takes microseconds: 33 ms is passed as 33000.
    game_clock_advance(ms * 1000LL, ms * 1000LL);
    controls_update();
    control_context_switch();
    for (int k : {pressed, pressed_too})
      if (k >= 0) {
        ASSERT_TRUE(keyboard_post(k, false, 0));
      }
  }
  void enter() {
    control_context_requested = CONTROL_CONTEXT_ONLOOKER;
    frame();
  }
  static object_handle followed() { return onlooker_get().watched; }
  static object_handle camera_target_handle() { return camera_record().target_handle; }

  world_zone* zone_ = nullptr;
  player* local_ = nullptr;
  camera_context_hooks saved_camera_;
};

TEST_F(onlooker_test, a_dead_teammate_keeps_the_camera_three_seconds_then_the_next_living_one_takes_it) {
  player* a = add_player(0, {2, 0, 0});
  player* b = add_player(0, {4, 0, 0});
  player* enemy = add_player(1, {6, 0, 0});
  ASSERT_TRUE(a && b && enemy) << thread_scratch_text();
  enter();
  ASSERT_EQ(control_context_current, CONTROL_CONTEXT_ONLOOKER);
  const object_handle first = followed();
  ASSERT_TRUE(first == a->handle || first == b->handle) << "a living teammate, never the enemy";
  EXPECT_EQ(camera_target_handle(), first);
  EXPECT_EQ(camera_record().follow.settings, ONLOOKER_FOLLOW_SETTINGS);
  player* dying = player_from_handle(first);
  // Which teammate is chosen first is left open, so the roles are worked out from the handle
  // actually followed.
  player* other = dying == a ? b : a;
  dying->hit_points = 0.0f;
  // This short frame lets the onlooker notice the death. Counted from the death, the next frame
  // ends at 33 + 2900 = 2933 ms, still under 3 s, and the one after at 3133 ms, past it.
  frame();
  frame(2900);
  EXPECT_EQ(followed(), first) << "still on the body before 3 s";
  EXPECT_EQ(camera_target_handle(), first);
  frame(200);
  EXPECT_EQ(followed(), other->handle);
  EXPECT_EQ(camera_target_handle(), other->handle);
  EXPECT_NE(followed(), enemy->handle);
}

TEST_F(onlooker_test, alone_in_the_match_it_follows_the_local_player) {
  add_player(1, {6, 0, 0});  // only an enemy lives
  enter();
  // With no living teammate the view falls back to the local player, although that player is dead
  // too, and does not go to the enemy.
  EXPECT_EQ(followed(), local_->handle);
  EXPECT_EQ(camera_target_handle(), local_->handle);
}

TEST_F(onlooker_test, a_removed_player_is_left_at_once_and_the_keys_step_through_teammates_only) {
  player* a = add_player(0, {2, 0, 0});
  player* b = add_player(0, {4, 0, 0});
  ASSERT_NE(add_player(1, {6, 0, 0}), nullptr);
  ASSERT_TRUE(a && b);
  enter();
  const object_handle first = followed();
  frame(33, KEY_PGUP);
  const object_handle second = followed();
  EXPECT_NE(second, first) << "the next key steps on";
  EXPECT_TRUE(second == a->handle || second == b->handle);
  ASSERT_TRUE(object_destroy(player_from_handle(second), w_, false));
  // The destruction is followed by a run of the world's pending work before the camera is asked to
  // look for its target again.
  world_run_pending(w_, 1);
  // The camera is updated by itself, without a context switch, so the new target must come from
  // the camera's side. The full frame further down then brings the onlooker's own record into
  // line.
  camera_update(0.033f);
  EXPECT_EQ(camera_target_handle(), first) << "the camera's own update asks the chooser";
  frame();
  EXPECT_EQ(followed(), first) << "the removed one is left";
  EXPECT_EQ(camera_target_handle(), first);
}

TEST_F(onlooker_test, lock_follows_the_aim_and_unlock_wins_when_both_keys_come_in_one_frame) {
  ASSERT_NE(add_player(0, {2, 0, 0}), nullptr);
  enter();
  // A nonzero turning rate is planted first; without it the check that locking stops the orbit
  // would prove nothing.
  camera_record().on_foot.look_rate_yaw = 2.0f;
  frame(33, KEY_LBRACKET);
  EXPECT_TRUE(onlooker_get().locked);
  EXPECT_TRUE(camera_record().flags & CAMERA_FLAG_EASE);
  EXPECT_EQ(camera_record().on_foot.look_rate_yaw, 0.0f) << "locking stops the orbit";
  frame();
  EXPECT_TRUE(camera_record().flags & CAMERA_FLAG_EASE) << "kept set while locked";
  // The lock key is posted before the unlock key, and the view is already locked, so the result
  // shows that unlocking prevails over a lock request in the same frame.
  frame(33, KEY_LBRACKET, KEY_RBRACKET);
  EXPECT_FALSE(onlooker_get().locked);
  EXPECT_FALSE(camera_record().flags & CAMERA_FLAG_EASE);
  // Leaving for the player context must also undo what the onlooker changed in the camera, so the
  // follow settings are compared with their default.
  control_context_requested = CONTROL_CONTEXT_PLAYER;
  frame();
  EXPECT_EQ(followed(), local_->handle) << "leaving remembers the local player";
  EXPECT_EQ(camera_record().follow.settings, camera_record().follow.settings_default);
}

}  // namespace

// The fire button in the running demo: the player stands with the rocket launcher as the scripted
// shot places it, and the left mouse button reaches the weapon through the fire button's handler.
// A press while the fire lock-out runs (the one a dropped or thrown held object starts) fires
// nothing and is not kept for later; a press after it ends fires.
#include "base/mouse.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int64_t FRAME_US = 33333;  // 30 frames a second
constexpr int32_t LOCKOUT_MS = 500;
// The launcher is in hand well before the first press; the lock-out started with it runs out 15
// frames later, long before the second.
constexpr uint32_t LOCKED_PRESS = 40, AFTER_LOCKED = 60, FREE_PRESS = 70, AFTER_FREE = 90;
constexpr uint32_t FRAMES = AFTER_FREE + 30;  // the first frames pass before the player exists
enum note : int { NOTE_BEFORE, NOTE_AFTER_LOCKED, NOTE_AFTER_FREE, NOTE_LOCKED_OUT };

uint32_t g_frame = 0;

int32_t rounds_left(const player* p) {
  human_weapon_view v;
  return human_weapon_view_of(p, &v) ? v.magazine_rounds + v.reserve_rounds : -1;
}

// Runs after the frame's controls: a button posted here is read by the next frame.
void observe(float) {
  const player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  switch (++g_frame) {
    case LOCKED_PRESS:
      n[NOTE_BEFORE] = rounds_left(p);
      player_fire_lockout_start(LOCKOUT_MS);
      mouse_post_button(0, true);
      break;
    case LOCKED_PRESS + 1:
      n[NOTE_LOCKED_OUT] = player_fire_locked_out();
      mouse_post_button(0, false);
      break;
    case AFTER_LOCKED: n[NOTE_AFTER_LOCKED] = rounds_left(p); break;
    case FREE_PRESS: mouse_post_button(0, true); break;
    case FREE_PRESS + 1: mouse_post_button(0, false); break;
    case AFTER_FREE: n[NOTE_AFTER_FREE] = rounds_left(p); break;
    default: break;
  }
}

class fire_button_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(fire_button_game, the_fire_lock_out_holds_back_a_press_and_then_lets_one_fire) {
  g_frame = 0;
  const demo_result r = run("demo_shot.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_BEFORE], 5) << "the launcher with its five rockets is in hand";
  EXPECT_EQ(n[NOTE_LOCKED_OUT], 1);
  EXPECT_EQ(n[NOTE_AFTER_LOCKED], 5) << "the press during the lock-out fired nothing, then or later";
  EXPECT_EQ(n[NOTE_AFTER_FREE], 4) << "the press after it fired one rocket";
}

}  // namespace

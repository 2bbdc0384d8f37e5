// The detonate command in the running demo: a remote charge of the player's lies stuck on the
// ground some way off; the key of the detonate action sets it off, marks the player, and the
// player, the detonator in hand, plays the detonate gesture (action 409).
#include <cmath>

#include "base/keyboard.h"
#include "camera/player_controls.h"
#include "characters/anim/anim_controller.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_locomotion.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

namespace {

constexpr int KEY_LCTRL = 0x1D;  // the detonate action's key
constexpr int SETTLE_FRAMES = 30;
// Counted from g_start, not from the start of the run: with the earliest start, frame 30, the key
// goes down at frame 120.
constexpr int STICK_FRAMES = 90;
constexpr int ACTION_DETONATE = 409;
constexpr float CHARGE_DISTANCE = 14.0f;

enum note : int {
  NOTE_PLACED,
  NOTE_STUCK,
  NOTE_DETONATED_FLAG,
  NOTE_GESTURE,
  NOTE_ANIM_GROUP,
  NOTE_DONE,
  NOTE_START_FRAME,
  NOTE_ARMED,
  NOTE_HOLDS,
  NOTE_FRAMES
};

// A negative g_start means the player has not settled yet; drive sets it once and times every
// later step from it.
int g_frame = 0, g_start = -1;
object_handle g_charge = OBJECT_HANDLE_NONE;

// Either early return leaves NOTE_PLACED unset and g_charge at OBJECT_HANDLE_NONE, so the test
// fails on its own assertion instead of crashing here.
void place_charge(player* p) {
  const weapon_info* row = weapon_info_find("remote_charge");
  if (!row) return;
  // The charge starts 14 m ahead of the player and 1 m above his position, facing down and moving
  // down at 4 m/s, so that it meets the ground there.
  const vector3 at = p->position + p->orientation.forward * CHARGE_DISTANCE + vector3{0.0f, 1.0f, 0.0f};
  matrix33 orientation;
  matrix33_from_direction(orientation, vector3{0.0f, -1.0f, 0.0f});
  projectile* charge = projectile_create(p->handle, row, orientation, at, vector3{0.0f, -4.0f, 0.0f}, at, 0xffffffffu);
  if (!charge) return;
  g_charge = charge->handle;
  g_demo.notes[NOTE_PLACED] = 1;
}

void drive(float) {
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  ++g_frame;
  n[NOTE_FRAMES] = g_frame;
  // Waits for both the frame count and ground contact, then arms the player and places the charge
  // in one frame. Returning here keeps the timed steps below from running until the next frame, at
  // t = 1.
  if (g_start < 0) {
    if (g_frame < SETTLE_FRAMES || !human_on_ground(p)) return;
    g_start = g_frame;
    n[NOTE_START_FRAME] = g_start;
    inventory_entry* detonator = inventory_add_weapon_by_name("remote_charge", p, 1, 3, -1, false, false);
    human_select_inventory_entry(p, detonator);
    n[NOTE_ARMED] = detonator != nullptr;
    place_charge(p);
    return;
  }
  const int t = g_frame - g_start;
  // Looked up from the handle each frame, because a pointer kept across frames could outlive the
  // charge.
  const projectile* charge = projectile_from_object(object_from_handle(g_charge));
  // Whether the charge has stuck is noted before the key is posted, since the detonation may
  // remove it.
  if (t == STICK_FRAMES) {
    n[NOTE_STUCK] = charge && projectile_is_stuck(charge);
    keyboard_post(KEY_LCTRL, true, 0);
  }
  if (t == STICK_FRAMES + 1) keyboard_post(KEY_LCTRL, false, 0);
  // Press, release and reading take a frame each: a start at frame 30 gives 120, 121 and 122. The
  // results are read just once, here.
  if (t == STICK_FRAMES + 2) {
    anim_controller* c = human_anim_controller(p);
    n[NOTE_DETONATED_FLAG] = (p->player_flags & PLAYER_CONTROL_DETONATED) != 0;
    n[NOTE_GESTURE] = c && anim_controller_find_slot(ACTION_DETONATE, c) >= 0;
    n[NOTE_ANIM_GROUP] = c ? c->anim_group : -1;
    n[NOTE_HOLDS] = human_get_weapon(p) != nullptr;
    n[NOTE_DONE] = 1;
  }
}

class detonate_gesture_game : public demo_game {};

TEST_F(detonate_gesture_game, the_detonate_key_sets_off_the_stuck_charge_and_plays_the_gesture) {
  // The globals outlive a run, so they are reset before drive is used again.
  g_frame = 0;
  g_start = -1;
  g_charge = OBJECT_HANDLE_NONE;
  const demo_result r = run(nullptr, 400, drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_DONE], 1) << "the player never settled: " << n[NOTE_START_FRAME] << " of " << n[NOTE_FRAMES];
  ASSERT_EQ(n[NOTE_PLACED], 1);
  ASSERT_EQ(n[NOTE_STUCK], 1) << "the charge sticks where it lands";
  EXPECT_EQ(n[NOTE_DETONATED_FLAG], 1) << "the detonation marks the player";
  ASSERT_EQ(n[NOTE_ARMED], 1);
  EXPECT_EQ(n[NOTE_HOLDS], 1);
  EXPECT_EQ(n[NOTE_ANIM_GROUP], 10) << "the detonator in hand";
  EXPECT_EQ(n[NOTE_GESTURE], 1) << "the gesture plays";
}

}  // namespace

// The demo guard switching weapons in the running headless game: it carries the character table's
// rifle and rocket launcher; told to take the rifle it draws it with the demo set's "equip" action,
// the rifle coming into the hand when the draw passes its "impact start" marker, not at once; told
// to take the launcher it holsters the rifle with "unequip" and draws the launcher; told to put its
// weapon away it holsters it and holds none.
#include <cstring>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/inventory.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/inventory_items.h"

namespace {

constexpr uint32_t FRAMES = 150;
constexpr uint32_t DRAW_AT = 30, SWITCH_AT = 70, HOLSTER_AT = 110;
enum note : int {
  NOTE_FRAME,
  NOTE_CARRIES,
  NOTE_DRAW_PLAYED,
  NOTE_DRAWN_FRAME,
  NOTE_UNEQUIP_PLAYED,
  NOTE_EQUIP_PLAYED,
  NOTE_SWITCHED_FRAME,
  NOTE_HOLSTER_PLAYED,
  NOTE_HOLSTERED,
};

inventory_entry* g_target = nullptr;

anim_controller* controller_of(npc* guard) {
  const human_instance* r = human_instance_of(guard);
  return r && r->anim ? r->anim->controller : nullptr;
}

bool plays(anim_controller* c, int action, int moving) {
  return c && (anim_controller_find_slot(action, c) >= 0 || anim_controller_find_slot(moving, c) >= 0);
}
bool equips(anim_controller* c) { return plays(c, HUMAN_ACTION_EQUIP, HUMAN_ACTION_MOVE_EQUIP); }
bool unequips(anim_controller* c) { return plays(c, HUMAN_ACTION_UNEQUIP, HUMAN_ACTION_MOVE_UNEQUIP); }

// The frames from `since` until the guard holds the target (0 while it does not).
void note_taken(npc* guard, uint32_t frame, uint32_t since, int which) {
  if (!g_demo.notes[which] && g_target && guard->equipped_entry == g_target)
    g_demo.notes[which] = static_cast<int32_t>(frame - since);
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  npc* guard = demo_guard();
  anim_controller* c = guard ? controller_of(guard) : nullptr;
  if (!c) return;
  if (frame == DRAW_AT) {
    // The character table's inventory: a rifle and a rocket launcher, neither in hand.
    inventory_entry* rifle = inventory_find_by_name("rifle", guard);
    g_demo.notes[NOTE_CARRIES] = rifle && inventory_find_by_name("rocket_launcher", guard);
    if (guard->equipped_entry) human_put_away_weapon(guard);
    g_target = rifle;
    if (g_target) human_select_inventory_entry(guard, g_target);
  } else if (frame > DRAW_AT && frame < SWITCH_AT) {
    g_demo.notes[NOTE_DRAW_PLAYED] |= equips(c);
    note_taken(guard, frame, DRAW_AT, NOTE_DRAWN_FRAME);
  } else if (frame == SWITCH_AT) {
    g_target = inventory_find_by_name("rocket_launcher", guard);
    if (g_target) human_select_inventory_entry(guard, g_target);
  } else if (frame > SWITCH_AT && frame < HOLSTER_AT) {
    g_demo.notes[NOTE_UNEQUIP_PLAYED] |= unequips(c);
    g_demo.notes[NOTE_EQUIP_PLAYED] |= equips(c);
    note_taken(guard, frame, SWITCH_AT, NOTE_SWITCHED_FRAME);
  } else if (frame == HOLSTER_AT) {
    human_put_away_weapon(guard);
  } else if (frame > HOLSTER_AT) {
    g_demo.notes[NOTE_HOLSTER_PLAYED] |= unequips(c);
    g_demo.notes[NOTE_HOLSTERED] = guard->equipped_entry == nullptr;
  }
}

class guard_equip_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }  // 30 frames a second: a switch takes about a second
};

TEST_F(guard_equip_game, the_guard_draws_switches_and_holsters_through_the_demo_sets_actions) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_CARRIES], 1) << "the guard carries the character table's weapons";
  EXPECT_EQ(r.notes[NOTE_DRAW_PLAYED], 1) << "the rifle is drawn with the equip action";
  EXPECT_GT(r.notes[NOTE_DRAWN_FRAME], 2) << "and comes into the hand at the draw's marker, not at once";
  EXPECT_EQ(r.notes[NOTE_UNEQUIP_PLAYED], 1) << "switching holsters the rifle with an action";
  EXPECT_EQ(r.notes[NOTE_EQUIP_PLAYED], 1) << "and draws the launcher with one";
  EXPECT_GT(r.notes[NOTE_SWITCHED_FRAME], 2) << "the weapons change hands at the marker";
  EXPECT_EQ(r.notes[NOTE_HOLSTER_PLAYED], 1) << "putting the weapon away plays the holster";
  EXPECT_EQ(r.notes[NOTE_HOLSTERED], 1) << "and leaves the hands empty";
}

}  // namespace

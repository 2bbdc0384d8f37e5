// The demo guard switching weapons in the running headless game: given the character table's
// inventory it holds a weapon; told to take its other weapon it holsters the one in hand with the
// demo set's "unequip" action and draws the other with "equip", the weapons changing hands when
// the draw passes its "impact start" marker, not at once; told to put its weapon away it holsters
// it and holds none.
#include <cstring>

#include "characters/anim/anim_controller.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/inventory.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/inventory_items.h"

namespace {

constexpr uint32_t FRAMES = 150;
constexpr uint32_t SWITCH_AT = 40, HOLSTER_AT = 100;
enum note : int {
  NOTE_FRAME,
  NOTE_ARMED,
  NOTE_UNEQUIP_PLAYED,
  NOTE_EQUIP_PLAYED,
  NOTE_SWITCHED_FRAME,
  NOTE_TAKES_OTHER,
  NOTE_HOLSTER_PLAYED,
  NOTE_HOLSTERED,
};

inventory_entry* g_target = nullptr;

anim_controller* controller_of(npc* guard) {
  const human_instance* r = human_instance_of(guard);
  return r && r->anim ? r->anim->controller : nullptr;
}

bool plays(anim_controller* c, int action) { return c && anim_controller_find_slot(action, c) >= 0; }

// The guard's other weapon: the rifle or the rocket launcher, whichever is not in hand.
inventory_entry* other_weapon(npc* guard) {
  inventory_entry* rifle = inventory_find_by_name("rifle", guard);
  return guard->equipped_entry == rifle ? inventory_find_by_name("rocket_launcher", guard) : rifle;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  npc* guard = demo_guard();
  anim_controller* c = guard ? controller_of(guard) : nullptr;
  if (!c) return;
  if (frame == SWITCH_AT) {
    g_demo.notes[NOTE_ARMED] = guard->equipped_entry != nullptr;
    g_target = other_weapon(guard);
    if (g_target) human_select_inventory_entry(guard, g_target);
    return;
  }
  if (frame > SWITCH_AT && frame < HOLSTER_AT) {
    g_demo.notes[NOTE_UNEQUIP_PLAYED] |= plays(c, HUMAN_ACTION_UNEQUIP) || plays(c, HUMAN_ACTION_MOVE_UNEQUIP);
    g_demo.notes[NOTE_EQUIP_PLAYED] |= plays(c, HUMAN_ACTION_EQUIP) || plays(c, HUMAN_ACTION_MOVE_EQUIP);
    if (!g_demo.notes[NOTE_SWITCHED_FRAME] && g_target && guard->equipped_entry == g_target) {
      g_demo.notes[NOTE_SWITCHED_FRAME] = static_cast<int32_t>(frame - SWITCH_AT);
      g_demo.notes[NOTE_TAKES_OTHER] = 1;
    }
  }
  if (frame == HOLSTER_AT) human_put_away_weapon(guard);
  if (frame > HOLSTER_AT) {
    g_demo.notes[NOTE_HOLSTER_PLAYED] |= plays(c, HUMAN_ACTION_UNEQUIP) || plays(c, HUMAN_ACTION_MOVE_UNEQUIP);
    g_demo.notes[NOTE_HOLSTERED] = guard->equipped_entry == nullptr;
  }
}

class guard_equip_game : public demo_game {};

TEST_F(guard_equip_game, the_guard_holsters_and_draws_through_the_demo_sets_actions) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_ARMED], 1) << "the guard holds a weapon of its inventory";
  EXPECT_EQ(r.notes[NOTE_UNEQUIP_PLAYED], 1) << "the weapon in hand is holstered with an action";
  EXPECT_EQ(r.notes[NOTE_EQUIP_PLAYED], 1) << "the other is drawn with an action";
  ASSERT_EQ(r.notes[NOTE_TAKES_OTHER], 1) << "the guard ends with the other weapon in hand";
  EXPECT_GT(r.notes[NOTE_SWITCHED_FRAME], 2) << "the weapons change hands at the draw's marker, not at once";
  EXPECT_EQ(r.notes[NOTE_HOLSTER_PLAYED], 1) << "putting the weapon away plays the holster";
  EXPECT_EQ(r.notes[NOTE_HOLSTERED], 1) << "and leaves the hands empty";
}

}  // namespace

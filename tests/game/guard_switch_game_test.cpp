// A guard of the demo type streams in with its table's inventory and draws its first weapon
// through the "equip" action; told to take another weapon it holsters the one in its hands through
// "unequip" and draws the new one, the weapons changing hands at the clips' "impact start".
#include <cstring>

#include "base/console.h"
#include "characters/anim/anim_controller.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/inventory_items.h"
#include "world/level/level_start.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 90, PLACE_FRAME = 3, SWITCH_FRAME = 45;
constexpr int NOTE_FRAME = 0, NOTE_DRAW_SEEN = 1, NOTE_FIRST_HELD = 2, NOTE_HOLSTER_SEEN = 3, NOTE_EMPTY_HANDED = 4,
              NOTE_SECOND_DRAW_SEEN = 5, NOTE_SECOND_HELD = 6, NOTE_HELD_IN_HAND = 7, NOTE_SWITCH_TAKEN = 8,
              NOTE_FIRST_HELD_ACTION = 9, NOTE_EMPTY_ACTION = 10, NOTE_SECOND_HELD_ACTION = 11;
const vector3 GUARD_PLACE{74.0f, 10.5f, -130.0f};

object_handle g_guard = OBJECT_HANDLE_NONE;

void place_guard() { g_guard = demo_guard_place(GUARD_PLACE); }

// The action playing in the switch group, or -1.
int switch_action(const npc* guard) {
  const anim_controller* c = human_anim_controller(guard);
  if (!c) return -1;
  for (int i = 0; i < c->slot_count; ++i)
    if (c->slots[i].anim >= 0 && c->slots[i].action_group == HUMAN_GROUP_EQUIP) return c->slots[i].action;
  return -1;
}

const char* equipped_name(const npc* guard) {
  return guard->equipped_entry && guard->equipped_entry->info ? guard->equipped_entry->info->name : "";
}

// The first frame something was seen (0 never), and the switch action playing then.
void first(int note, uint32_t frame, int action_note = -1, int action = -1) {
  if (g_demo.notes[note]) return;
  g_demo.notes[note] = static_cast<int32_t>(frame);
  if (action_note >= 0) g_demo.notes[action_note] = action;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == PLACE_FRAME) place_guard();
  npc* guard = npc_from_handle(g_guard);
  if (!guard) return;
  const int action = switch_action(guard);
  const char* held = equipped_name(guard);
  if (frame < SWITCH_FRAME) {
    if (action == HUMAN_ACTION_EQUIP || action == HUMAN_ACTION_MOVE_EQUIP) first(NOTE_DRAW_SEEN, frame);
    if (std::strcmp(held, "rifle") == 0) first(NOTE_FIRST_HELD, frame, NOTE_FIRST_HELD_ACTION, action);
  }
  if (frame == SWITCH_FRAME) {
    inventory_entry* launcher = inventory_find_by_name("rocket_launcher", guard);
    if (launcher) human_select_inventory_entry(guard, launcher);
    g_demo.notes[NOTE_SWITCH_TAKEN] = launcher && guard->next_inventory_entry == launcher;
  }
  if (frame <= SWITCH_FRAME) return;
  if (action == HUMAN_ACTION_UNEQUIP || action == HUMAN_ACTION_MOVE_UNEQUIP) first(NOTE_HOLSTER_SEEN, frame);
  if (!guard->equipped_entry) first(NOTE_EMPTY_HANDED, frame, NOTE_EMPTY_ACTION, action);
  if (g_demo.notes[NOTE_EMPTY_HANDED] && (action == HUMAN_ACTION_EQUIP || action == HUMAN_ACTION_MOVE_EQUIP))
    first(NOTE_SECOND_DRAW_SEEN, frame);
  if (std::strcmp(held, "rocket_launcher") == 0) {
    first(NOTE_SECOND_HELD, frame, NOTE_SECOND_HELD_ACTION, action);
    const object* weapon = object_from_handle(guard->equipped_entry->held);
    g_demo.notes[NOTE_HELD_IN_HAND] = weapon && weapon->parent_handle == guard->handle;
  }
}

// Frames of 1/30 s, the clips' own rate.
class guard_switch : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }
};

TEST_F(guard_switch, the_guard_draws_its_first_weapon_then_holsters_it_and_draws_another) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const auto* n = r.notes;
  EXPECT_GT(n[NOTE_DRAW_SEEN], 0) << "the first weapon is drawn through the equip action";
  EXPECT_GT(n[NOTE_FIRST_HELD], n[NOTE_DRAW_SEEN]) << "the rifle changes hands during the draw, not before";
  EXPECT_EQ(n[NOTE_FIRST_HELD_ACTION], HUMAN_ACTION_EQUIP);
  EXPECT_EQ(n[NOTE_SWITCH_TAKEN], 1);
  EXPECT_GT(n[NOTE_HOLSTER_SEEN], 0) << "the rifle is put away through the unequip action";
  EXPECT_GT(n[NOTE_EMPTY_HANDED], n[NOTE_HOLSTER_SEEN]) << "it leaves the hands at the clip's marker";
  EXPECT_EQ(n[NOTE_EMPTY_ACTION], HUMAN_ACTION_UNEQUIP);
  EXPECT_GT(n[NOTE_SECOND_DRAW_SEEN], n[NOTE_EMPTY_HANDED]);
  EXPECT_GT(n[NOTE_SECOND_HELD], n[NOTE_SECOND_DRAW_SEEN]) << "the launcher changes hands during its draw";
  EXPECT_EQ(n[NOTE_SECOND_HELD_ACTION], HUMAN_ACTION_EQUIP);
  EXPECT_EQ(n[NOTE_HELD_IN_HAND], 1) << "the launcher hangs from the guard";
}

}  // namespace

namespace {

// The zone's guard is told to take its launcher and the level is saved while the rifle is being
// holstered; the level starts again from that save (its objects' handles taken anew).
constexpr uint32_t SAVE_RUN_FRAMES = 120, ZONE_SWITCH_FRAME = 40, SAVE_FRAME = 43, LOOK_FRAME = 110;
constexpr int NOTE_MID_SWITCH = 1, NOTE_SAVE_TAKEN = 2, NOTE_RELOADED = 3;

void save_mid_switch(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  npc* guard = demo_guard();
  if (frame == 1) demo_guards_at_peace();  // the guard switches weapons, not to fight the player
  if (frame == ZONE_SWITCH_FRAME && guard)
    if (inventory_entry* launcher = inventory_find_by_name("rocket_launcher", guard))
      human_select_inventory_entry(guard, launcher);
  if (frame == SAVE_FRAME) {
    g_demo.notes[NOTE_MID_SWITCH] = guard && guard->equipped_entry != guard->next_inventory_entry;
    g_demo.notes[NOTE_SAVE_TAKEN] = console_execute("checkpoint");
  }
  if (frame == LOOK_FRAME) {
    g_demo.notes[NOTE_RELOADED] = level_state().objects_at_release >= 0;
  }
}

TEST_F(guard_switch, a_save_taken_mid_switch_restores_the_level) {
  const demo_result r = run(nullptr, SAVE_RUN_FRAMES, save_mid_switch);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_MID_SWITCH], 1) << "the save is taken while the guard switches";
  EXPECT_EQ(r.notes[NOTE_SAVE_TAKEN], 1);
  EXPECT_EQ(r.notes[NOTE_RELOADED], 1) << "the level started again from the save";
}

}  // namespace

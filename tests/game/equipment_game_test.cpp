// A demo guard in the running game: streamed in, it takes the character table's default inventory
// (a rifle and a rocket launcher as weapon objects of the weapons subsystem), draws the rifle, and
// switches to the launcher when it is selected; the inventory's weapons go with the guard.
#include "characters/human_equipment.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 120;
// The frames form one timeline: placed at 5, first weapon checked at 25, launcher selected at 40,
// guard destroyed at 90, leftovers counted at 95. Keep that order when changing one of them.
constexpr uint32_t PLACE_FRAME = 5;
constexpr uint32_t SELECT_FRAME = 40;
constexpr uint32_t DESTROY_FRAME = 90;
constexpr int NOTE_ENTRIES = 0, NOTE_FIRST_RIFLE = 1, NOTE_LAUNCHER = 2, NOTE_HELD = 3, NOTE_WEAPONS_LEFT = 4,
              NOTE_POOL_LEFT = 5, NOTE_SWITCH_FRAMES = 6;

uint32_t g_frame = 0;
object_handle g_guard = OBJECT_HANDLE_NONE;
// Counts taken just before the guard is made, so entries and weapons that others already hold
// cancel out in count_left.
int g_pool_before = 0;
int g_weapons_before = 0;

// False also when the guard has no weapon in hand or the weapon has no table row, so it can be
// asked in the middle of a switch.
bool holds(const npc* n, const char* row_name) {
  const weapon* w = weapon_from_object(human_get_weapon(n));
  return w && w->winfo && std::strcmp(w->winfo->name, row_name) == 0;
}

void observe(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) {
    g_pool_before = inventory_entries_used();
    g_weapons_before = weapons_used();
    prop_block block;
    const vector3 at = world_main().stream_position + vector3{0.0f, 1.0f, 0.0f};
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
    object* made = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
    g_guard = made ? made->handle : OBJECT_HANDLE_NONE;
  }
  // The guard is looked up by handle every frame and no pointer is kept across frames; once the
  // lookup gives null, the remaining steps are skipped.
  npc* n = npc_from_handle(g_guard);
  if (!n || g_frame <= PLACE_FRAME) return;
  if (g_frame == PLACE_FRAME + 20) {
    g_demo.notes[NOTE_ENTRIES] = inventory_count(n);
    g_demo.notes[NOTE_FIRST_RIFLE] = holds(n, "rifle");
    const weapon* w = weapon_from_object(human_get_weapon(n));
    g_demo.notes[NOTE_HELD] = w && (w->flags & ITEM_HELD) && w->owner == n->handle;
  }
  if (g_frame == SELECT_FRAME)
    if (inventory_entry* launcher = inventory_find_by_name("rocket_launcher", n))
      human_select_inventory_entry(n, launcher);
  // Only the first frame with the launcher in hand is recorded: seen at frame 52, it would give 12
  // switch frames.
  if (g_frame > SELECT_FRAME && !g_demo.notes[NOTE_LAUNCHER] && holds(n, "rocket_launcher")) {
    g_demo.notes[NOTE_LAUNCHER] = 1;
    g_demo.notes[NOTE_SWITCH_FRAMES] = static_cast<int32_t>(g_frame - SELECT_FRAME);
  }
  if (g_frame == DESTROY_FRAME) object_destroy(n, &world_main(), false);
}

void count_left(float) {
  // Reads the g_frame that observe advances, five frames after the destroy call, which leaves time
  // for the removal to finish.
  if (g_frame != DESTROY_FRAME + 5) return;
  g_demo.notes[NOTE_POOL_LEFT] = inventory_entries_used() - g_pool_before;
  g_demo.notes[NOTE_WEAPONS_LEFT] = weapons_used() - g_weapons_before;
}

void observe_frames(float t) {
  // Must come before observe, which raises g_frame from 0 on this same call; the pass is therefore
  // added once per count from 0.
  if (g_frame == 0) world_pass_add(WORLD_PASS_CHECKPOINT, "equipment test after pending", count_left);
  observe(t);
}

TEST_F(demo_game, a_demo_guard_draws_its_first_weapon_and_switches_to_the_selected_one) {
  const demo_result r = run(nullptr, FRAMES, observe_frames);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_ENTRIES], 2) << "the rifle and the launcher; the flare names no weapon";
  EXPECT_EQ(r.notes[NOTE_FIRST_RIFLE], 1) << "the first weapon is drawn at stream-in";
  EXPECT_EQ(r.notes[NOTE_HELD], 1) << "held and owned by the guard";
  EXPECT_EQ(r.notes[NOTE_LAUNCHER], 1);
  // The switch is looked for only after SELECT_FRAME, so a recorded value is at least 1 and 0
  // means the launcher was never seen in hand.
  EXPECT_GE(r.notes[NOTE_SWITCH_FRAMES], 1);
  EXPECT_EQ(r.notes[NOTE_POOL_LEFT], 0) << "the guard's entries went back to the pool";
  EXPECT_EQ(r.notes[NOTE_WEAPONS_LEFT], 0) << "and its weapons with it";
}

}  // namespace

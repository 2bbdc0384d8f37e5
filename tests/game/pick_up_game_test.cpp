// Pick-ups in the running demo game: the local player's pick-up scan touches what lies at its feet
// (a rifle's rounds go to the carried rifle's reserve, two money pick-ups show one message with
// their sum, a health pick-up waits for a hurt player and comes back after its respawn delay), and
// the items' update pass cleans up dropped items far away or when item records run short, with the
// world's item count steady once the test's own items are gone.
#include <cstring>

#include "characters/human.h"
#include "characters/inventory.h"
#include "tests/game/demo_game.h"
#include "ui/hud_messages.h"
#include "weapons/item.h"
#include "weapons/item_passes.h"
#include "weapons/item_table.h"
#include "weapons/item_touch.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/camera_position.h"
#include "world/inventory_items.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 600;
// Indices into the demo's notes: the observer writes them while the game runs and the test body
// reads them from the result. Yes-or-no answers are stored as 0 or 1.
enum note : int {
  NOTE_PLAYER,
  NOTE_ROUNDS_OFFERED,
  NOTE_RESERVE_GAINED,
  NOTE_MONEY_MESSAGES,
  NOTE_MONEY_TEXT_SUM,
  NOTE_CASH_GAINED,
  NOTE_MONEY_ITEMS_GONE,
  NOTE_MONEY_DESTROYS,
  NOTE_HEALTH_STAYED_AT_FULL,
  NOTE_HEALED,
  NOTE_HEALTH_HIDDEN,
  NOTE_RESPAWN_LEFT_MS,
  NOTE_HEALTH_BACK,
  NOTE_FAR_KEPT_YOUNG,
  NOTE_FAR_GONE_OLD,
  NOTE_FILLED_FREE,
  NOTE_CLEANED_FOR_RECORDS,
  NOTE_ITEMS_AT_150,
  NOTE_ITEMS_AT_END,
  NOTE_PASSES,
};

constexpr int FILLERS_MAX = ITEM_POOL_SIZE;
// Handles are kept between frames instead of pointers, because the game may destroy these items at
// any step. Each use looks the object up again.
object_handle g_dropped = OBJECT_HANDLE_NONE, g_money[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
object_handle g_health = OBJECT_HANDLE_NONE, g_far = OBJECT_HANDLE_NONE;
object_handle g_fillers[FILLERS_MAX];
int g_filler_count = 0, g_cleaned_before = 0;
float g_cash_before = 0.0f;
int g_destroys_before = 0;
int32_t g_reserve_before = 0;

human* player_now() { return human_from_handle(local_player_handle()); }

// Creates one item from a row of the item table, in the zone that holds the position. Answers
// OBJECT_HANDLE_NONE when either the properties or the object cannot be made.
object_handle spawn_item(const char* row_name, const vector3& at, uint32_t flags) {
  prop_block block;
  if (!item_create_props_init(&block, at, matrix33(), item_info_find(row_name), flags, 0, -1.0f))
    return OBJECT_HANDLE_NONE;
  world& wm = world_main();
  object* o = object_create(&wm, object_type_id("item"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

// An item counts as gone as soon as it is marked for destruction, even while its handle still
// finds the object.
bool gone(object_handle handle) {
  const object* o = object_from_handle(handle);
  return !o || o->is_being_destroyed();
}

// Adds a rifle only when the player has none, so the call at frame 25 finds the one that frame 20
// prepared. Null when there is no entry or no weapon behind it.
weapon* carried_rifle(human* p) {
  inventory_entry* e = inventory_find_by_name("rifle", p);
  if (!e) e = inventory_add_weapon_by_name("rifle", p, 1, -1, -1, false, false);
  return e ? weapon_from_handle(e->held) : nullptr;
}

void rifle_at_feet(human* p) {
  weapon* mine = carried_rifle(p);
  if (!mine) return;
  // Emptying the reserve leaves room for the dropped rounds. The baseline is read back from the
  // weapon after the change, so the gain counts only what came later.
  weapon_set_reserve_ammo(mine, 0);
  g_reserve_before = mine->reserve_rounds;
  prop_block block;
  const vector3 at = p->position + vector3{0.0f, 0.3f, 0.0f};
  if (!weapon_create_props_init(&block, at, matrix33(), weapon_info_find("rifle"))) return;
  world& wm = world_main();
  weapon* dropped = weapon_from_object(
      object_create(&wm, object_type_id("weapon"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE));
  if (!dropped) return;
  g_dropped = dropped->handle;
  // Read at once, before the scan can take the rounds. Magazine and reserve both count, and the
  // sum must equal the gain noted at frame 25.
  g_demo.notes[NOTE_ROUNDS_OFFERED] = dropped->magazine_rounds + dropped->reserve_rounds;
}

void fill_item_records(const vector3& at) {
  g_filler_count = 0;
  // Spawns until 14 records are free: with 50 free at the start it would make 36 items. The free
  // count is read anew each time round, and a failed spawn ends the loop, which could otherwise
  // run forever.
  while (ITEM_POOL_SIZE - items_used() > 14 && g_filler_count < FILLERS_MAX) {
    const object_handle h = spawn_item("cash_small", at, ITEM_NO_BODY);
    if (h == OBJECT_HANDLE_NONE) break;
    g_fillers[g_filler_count++] = h;
  }
  g_demo.notes[NOTE_FILLED_FREE] = ITEM_POOL_SIZE - items_used();
  g_cleaned_before = items_cleaned_up();
}

// Runs the scenario as a timetable: one frame sets up a situation and a later one notes the
// outcome, leaving the game's own passes time to act in between. Moving a case means keeping that
// gap and the order of the cases.
void observe(float) {
  // Counts every call, also those without a player, so a step whose frame passes while there is no
  // player is skipped and not made up later.
  static uint32_t frame = 0;
  ++frame;
  human* p = player_now();
  if (!p) return;
  g_demo.notes[NOTE_PLAYER] = 1;
  const vector3 feet = p->position;
  // Looked up before the switch, so at frame 50 it still reflects the old handle. The new pack is
  // seen from the next call on.
  item* health = item_from_object(object_from_handle(g_health));
  switch (frame) {
    case 20:
      // The pick-up scan is a step of the players' own update, not a pass of its own.
      g_demo.notes[NOTE_PASSES] = world_pass_slot_of("items before physics") == WORLD_PASS_ITEMS &&
                                  world_pass_slot_of("items after physics") == WORLD_PASS_ITEMS_AFTER &&
                                  world_pass_slot_of("pick-up scan") == -1;
      rifle_at_feet(p);
      break;
    case 25:
      if (weapon* mine = carried_rifle(p)) g_demo.notes[NOTE_RESERVE_GAINED] = mine->reserve_rounds - g_reserve_before;
      break;
    case 40:
      // Old messages are cleared and the cash and destroy counts saved first, so that frame 42
      // measures these two pick-ups alone.
      hud_messages_clear();
      g_cash_before = item_touch_local_cash();
      g_destroys_before = item_touch_destroyed_count();
      g_money[0] = spawn_item("cash_small", feet, ITEM_NO_BODY);
      g_money[1] = spawn_item("cash_small", feet, ITEM_NO_BODY);
      break;
    case 42:
      g_demo.notes[NOTE_MONEY_MESSAGES] = hud_money_messages_shown();
      g_demo.notes[NOTE_MONEY_TEXT_SUM] = std::strcmp(hud_money_message_text(), "You picked up $40.00") == 0;
      g_demo.notes[NOTE_CASH_GAINED] = static_cast<int32_t>(item_touch_local_cash() - g_cash_before);
      // Each call adds 0 or 1, so 2 means both items are gone.
      g_demo.notes[NOTE_MONEY_ITEMS_GONE] = gone(g_money[0]) + gone(g_money[1]);
      g_demo.notes[NOTE_MONEY_DESTROYS] = item_touch_destroyed_count() - g_destroys_before;
      break;
    case 50:
      // Health is filled before the pack appears, so the scans up to frame 55 meet a player with
      // nothing to heal.
      p->hit_points = static_cast<float>(p->max_hit_points);
      g_health = spawn_item("health_pack", feet, ITEM_NO_BODY | ITEM_RESPAWNS);
      break;
    case 55:
      g_demo.notes[NOTE_HEALTH_STAYED_AT_FULL] = health && !health->hidden && !health->is_being_destroyed();
      // Half health makes the waiting pack useful; the result is checked three frames later.
      p->hit_points = static_cast<float>(p->max_hit_points) * 0.5f;
      break;
    case 58:
      g_demo.notes[NOTE_HEALED] = p->hit_points == static_cast<float>(p->max_hit_points);
      g_demo.notes[NOTE_HEALTH_HIDDEN] = health && health->hidden && !health->is_being_destroyed();
      if (health) {
        // The time left has to be read before the shift, which uses it up. Moving the timer by
        // 20000 ms covers the longest delay the test accepts, so the pack can be back by frame 61
        // without a real wait.
        g_demo.notes[NOTE_RESPAWN_LEFT_MS] = timestamp_time_left(health->respawn_timer);
        timestamp_shift(health->respawn_timer, 20000);
      }
      break;
    case 61: g_demo.notes[NOTE_HEALTH_BACK] = health && !health->hidden && !health->is_being_destroyed(); break;
    case 70:
      // Placed 160 units from the camera, not from the player, and first checked while still
      // young.
      g_far = spawn_item("cash_small", camera_world_position() + vector3{160.0f, 0.0f, 0.0f}, ITEM_NO_BODY);
      break;
    case 73:
      g_demo.notes[NOTE_FAR_KEPT_YOUNG] = !gone(g_far);
      // One millisecond more than 10 s, so the item is just past its protected age when frame 75
      // looks.
      if (item* far = item_from_object(object_from_handle(g_far))) timestamp_shift(far->deletion_timer, 10001);
      break;
    case 75: g_demo.notes[NOTE_FAR_GONE_OLD] = gone(g_far); break;
    // The offset of 30 units keeps the fillers away from the player's feet, where the scan would
    // collect them and free records by itself.
    case 80: fill_item_records(feet + vector3{30.0f, 0.0f, 0.0f}); break;
    case 81:
      // Noted before the fillers are destroyed. One of them may already have been cleaned up,
      // hence the lookup and null check for each handle.
      g_demo.notes[NOTE_CLEANED_FOR_RECORDS] = items_cleaned_up() - g_cleaned_before;
      for (int i = 0; i < g_filler_count; ++i)
        if (object* o = object_from_handle(g_fillers[i])) object_destroy(o, &world_main(), false);
      break;
    // Sampled long after the fillers were destroyed at frame 81, and again at frame 590. Equal
    // counts mean that nothing leaks or drains in between.
    case 150: g_demo.notes[NOTE_ITEMS_AT_150] = world_main().type_lists[OBJECT_TYPE_ITEM].count; break;
    case FRAMES - 10: g_demo.notes[NOTE_ITEMS_AT_END] = world_main().type_lists[OBJECT_TYPE_ITEM].count; break;
    default: break;
  }
}

class pick_up_game : public demo_game {};

TEST_F(pick_up_game, the_player_picks_up_rounds_money_and_health_and_dropped_items_are_cleaned_up) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLAYER], 1) << "the demo has a local player";
  EXPECT_EQ(r.notes[NOTE_PASSES], 1) << "the item passes run at their places and the scan within the players' update";
  ASSERT_GT(r.notes[NOTE_ROUNDS_OFFERED], 0);
  EXPECT_EQ(r.notes[NOTE_RESERVE_GAINED], r.notes[NOTE_ROUNDS_OFFERED]) << "the dropped rifle's rounds";
  EXPECT_EQ(r.notes[NOTE_MONEY_MESSAGES], 1) << "one message for both pick-ups";
  EXPECT_EQ(r.notes[NOTE_MONEY_TEXT_SUM], 1) << "showing their sum";
  EXPECT_EQ(r.notes[NOTE_CASH_GAINED], 40);
  EXPECT_EQ(r.notes[NOTE_MONEY_ITEMS_GONE], 2);
  EXPECT_EQ(r.notes[NOTE_MONEY_DESTROYS], 2) << "a money pick-up that destroys itself is destroyed once";
  EXPECT_EQ(r.notes[NOTE_HEALTH_STAYED_AT_FULL], 1) << "a health pick-up waits while the player is at full health";
  EXPECT_EQ(r.notes[NOTE_HEALED], 1);
  EXPECT_EQ(r.notes[NOTE_HEALTH_HIDDEN], 1) << "a respawning pick-up hides";
  // The lower bound allows for the time that passed between the pick-up and the reading at frame
  // 58; the upper one is the full delay.
  EXPECT_GT(r.notes[NOTE_RESPAWN_LEFT_MS], 19000);
  EXPECT_LE(r.notes[NOTE_RESPAWN_LEFT_MS], 20000);
  EXPECT_EQ(r.notes[NOTE_HEALTH_BACK], 1) << "and comes back once its 20 s have passed";
  EXPECT_EQ(r.notes[NOTE_FAR_KEPT_YOUNG], 1) << "a far dropped item stays its first 10 s";
  EXPECT_EQ(r.notes[NOTE_FAR_GONE_OLD], 1) << "and goes after them";
  EXPECT_EQ(r.notes[NOTE_FILLED_FREE], 14);
  EXPECT_EQ(r.notes[NOTE_CLEANED_FOR_RECORDS], 1) << "one dropped item goes to free a 15th record";
  EXPECT_GT(r.notes[NOTE_ITEMS_AT_150], 0);
  EXPECT_EQ(r.notes[NOTE_ITEMS_AT_END], r.notes[NOTE_ITEMS_AT_150]) << "the item count is steady";
}

}  // namespace

// The progress block in the running demo game: a building the test marks as a mining deposit is
// destroyed, the local player's block counts one mining find, the checkpoint saves it, the player
// made again from the save holds it, and `zvktool save info` lists it from the save on disk; the
// buildings read the player's play time; a load runs the hub's post-load step, and the telemetry
// records carry the local player's context.
#include <cstdio>
#include <cstring>

#include "app/gameplay_tables.h"
#include "app/save.h"
#include "app/telemetry.h"
#include "base/console.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "destruction/building_damage.h"
#include "destruction/zvk_mover.h"
#include "platform/online.h"
#include "tests/game/demo_game.h"
#include "tests/tools/tool_run.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 260, BREAK_FRAME = 60, SAVE_FRAME = 120, LOOK_FRAME = 240;
constexpr int NOTE_BROKEN = 0, NOTE_FINDS_BEFORE = 1, NOTE_FINDS_AFTER = 2, NOTE_SAVED = 3, NOTE_FINDS_RESTORED = 4,
              NOTE_TOOL_CODE = 5, NOTE_TOOL_LISTS = 6, NOTE_MOVER_PLAY_TIME = 7, NOTE_PLAY_TIME = 8,
              NOTE_MOVER_DEAD = 9, NOTE_TOOL_AUTOSAVE = 10, NOTE_TOOL_INVENTORY = 11, NOTE_CARRIED = 12,
              NOTE_TOOL_RIFLE = 13, NOTE_TOOL_SCRIPTS = 14, NOTE_TOOL_ACTIVITIES = 15;

// The first destroyable building of the level that is not debris.
zvk_mover* some_building() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (!(m->mover_flags & MOVER_DEBRIS) && !(m->zvk_flags & ZVK_DEAD)) return m;
  }
  return nullptr;
}

int32_t mining_finds() {
  const player_meta_data* block = player_get_salvage_record();
  return block ? block->mining_finds : -1;
}

// What `zvktool save info` prints of the save on disk.
void look_at_save() {
  save_slot_info list[SAVE_LIST_MAX];
  if (save_list_enumerate(list) != 1) return;
  char name[64], path[512];
  if (!save_file_name(list[0].save_number, name, sizeof name) || !online_data_path(path, sizeof path, name, false))
    return;
  const tool_result r = run_command(tool_save_main, {"info", path});
  g_demo.notes[NOTE_TOOL_CODE] = r.code;
  g_demo.notes[NOTE_TOOL_LISTS] = r.out.find("mining finds 1,") != std::string::npos;
  g_demo.notes[NOTE_TOOL_AUTOSAVE] = r.out.find("autosave: 1") != std::string::npos;
  // The inventory section: its record count and one line per record the player carries.
  int records = -1;
  const size_t at = r.out.find("inventory: ");
  if (at != std::string::npos && std::sscanf(r.out.c_str() + at, "inventory: %d records", &records) != 1) records = -1;
  g_demo.notes[NOTE_TOOL_INVENTORY] = records;
  g_demo.notes[NOTE_TOOL_RIFLE] = r.out.find(" rifle ammunition ") != std::string::npos;
  // The scripts' section reads back (the demo territory has no script files).
  g_demo.notes[NOTE_TOOL_SCRIPTS] =
      r.out.find("scripts: 0 templates, 0 groups, 0 variables, 0 waiting") != std::string::npos;
  // The activities' section reads back: no node pending, the mayhem activity unheld.
  g_demo.notes[NOTE_TOOL_ACTIVITIES] =
      r.out.find("activities: pending node ffffffff") != std::string::npos &&
      r.out.find("  Mayhem             hold 00000000 block 00000000") != std::string::npos;
}

void mine_and_save(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == BREAK_FRAME) {
    zvk_mover* m = some_building();
    if (!m) return;
    g_demo.notes[NOTE_FINDS_BEFORE] = mining_finds();
    m->zvk_flags |= ZVK_MINING;
    building_set_destroyed(m, true);
    g_demo.notes[NOTE_BROKEN] = 1;
    g_demo.notes[NOTE_FINDS_AFTER] = mining_finds();
  } else if (frame == SAVE_FRAME) {
    // The player carries a rifle into the save.
    if (player* p = local_player_get()) {
      inventory_add_weapon_by_name("rifle", p, 1, 30, inventory_first_free_slot(p), false, false);
      g_demo.notes[NOTE_CARRIED] = inventory_count(p);
    }
    g_demo.notes[NOTE_SAVED] = console_execute("checkpoint");
  } else if (frame == LOOK_FRAME) {
    g_demo.notes[NOTE_FINDS_RESTORED] = mining_finds();
    look_at_save();
    // The buildings read the local player's play time when they are left.
    const player_meta_data* block = player_get_salvage_record();
    g_demo.notes[NOTE_MOVER_PLAY_TIME] = zvk_mover_hooks_get().player_play_time();
    g_demo.notes[NOTE_PLAY_TIME] = block ? static_cast<int32_t>(block->play_time_ms) : -1;
    g_demo.notes[NOTE_MOVER_DEAD] = zvk_mover_hooks_get().player_dead();
  }
}

// A building left long ago in play time, and one the player never touched, when a progress block
// has been loaded.
constexpr uint32_t CHECK_FRAME = 40;
constexpr int NOTE_OLD_MARKED = 0, NOTE_OLD_TIME_CLEARED = 1, NOTE_UNTOUCHED_KEPT = 2, NOTE_HANDED_ON = 3,
              NOTE_BUILDINGS = 4, NOTE_POST_LOAD_RUNS = 5, NOTE_CONTEXT_IS_PLAYER = 6;

bool count_post_load(int) {
  ++g_demo.notes[NOTE_POST_LOAD_RUNS];
  return true;
}

void check_after_load(float) {
  static uint32_t frame = 0;
  static object_handle old_one = OBJECT_HANDLE_NONE;
  ++frame;
  player* p = local_player_get();
  if (!p) return;
  if (frame == CHECK_FRAME) {
    const world& w = world_main();
    const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
    zvk_mover* found[2] = {};
    for (int i = 0; i < list.count && !found[1]; ++i) {
      object* o = w.objects[list.items[i]];
      if (!o || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
      auto* m = static_cast<zvk_mover*>(o);
      if (m->shape && !(m->mover_flags & MOVER_DEBRIS) && !m->is_dead()) found[found[0] ? 1 : 0] = m;
    }
    if (!found[1]) return;
    g_demo.notes[NOTE_BUILDINGS] = 2;
    p->meta.play_time_ms = 400000;
    for (zvk_mover* m : found) {
      m->team = 1;
      m->stream_out_play_time = 1;  // left 399.999 s of play time ago
    }
    found[0]->zvk_flags &= ~ZVK_UNTOUCHED;
    found[1]->zvk_flags |= ZVK_UNTOUCHED;
    old_one = found[0]->handle;
    gameplay_hook_add(GAMEPLAY_HOOK_POST_LOAD, "test post-load", count_post_load);
    progress_hooks_get().after_load(&p->meta);
    g_demo.notes[NOTE_CONTEXT_IS_PLAYER] = telemetry_player_context() == p->handle && p->handle != 0;
    g_demo.notes[NOTE_OLD_MARKED] = (found[0]->zvk_flags & ZVK_REMOVE_FROM_LEVEL) != 0;
    g_demo.notes[NOTE_OLD_TIME_CLEARED] = found[0]->stream_out_play_time == 0;
    g_demo.notes[NOTE_UNTOUCHED_KEPT] = !(found[1]->zvk_flags & ZVK_REMOVE_FROM_LEVEL);
  } else if (frame == CHECK_FRAME + 2) {
    // The destruction manager takes the mark over in its next frame.
    const object* o = object_from_handle(old_one);
    const auto* m = o ? static_cast<const zvk_mover*>(o) : nullptr;
    g_demo.notes[NOTE_HANDED_ON] = !m || !(m->zvk_flags & ZVK_REMOVE_FROM_LEVEL);
  }
}

class progress_game : public demo_game {};

TEST_F(progress_game, after_a_load_buildings_left_too_long_ago_are_marked_to_come_back) {
  const demo_result r = run(nullptr, CHECK_FRAME + 10, check_after_load);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_BUILDINGS], 2) << "two destroyable buildings in the demo";
  EXPECT_EQ(n[NOTE_OLD_MARKED], 1);
  EXPECT_EQ(n[NOTE_OLD_TIME_CLEARED], 1);
  EXPECT_EQ(n[NOTE_UNTOUCHED_KEPT], 1) << "a building the player never touched stays";
  EXPECT_EQ(n[NOTE_HANDED_ON], 1);
  EXPECT_EQ(n[NOTE_POST_LOAD_RUNS], 1) << "the hub's post-load step runs once a load";
  EXPECT_EQ(n[NOTE_CONTEXT_IS_PLAYER], 1);
}

TEST_F(progress_game, a_mining_find_is_counted_saved_restored_and_listed_by_the_tool) {
  const demo_result r = run(nullptr, FRAMES, mine_and_save);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_BROKEN], 1);
  EXPECT_EQ(n[NOTE_FINDS_BEFORE], 0);
  EXPECT_EQ(n[NOTE_FINDS_AFTER], 1);
  EXPECT_EQ(n[NOTE_SAVED], 1);
  EXPECT_EQ(n[NOTE_FINDS_RESTORED], 1) << "the player made again from the save";
  EXPECT_EQ(n[NOTE_TOOL_CODE], 0);
  EXPECT_EQ(n[NOTE_TOOL_LISTS], 1);
  EXPECT_GT(n[NOTE_PLAY_TIME], 0);
  EXPECT_EQ(n[NOTE_MOVER_PLAY_TIME], n[NOTE_PLAY_TIME]);
  EXPECT_EQ(n[NOTE_MOVER_DEAD], 0);
  // The checkpoint's save is the autosave, and its inventory section lists what the player carried.
  EXPECT_EQ(n[NOTE_TOOL_AUTOSAVE], 1);
  EXPECT_GT(n[NOTE_CARRIED], 0);
  EXPECT_EQ(n[NOTE_TOOL_INVENTORY], n[NOTE_CARRIED]);
  EXPECT_EQ(n[NOTE_TOOL_RIFLE], 1);
  EXPECT_EQ(n[NOTE_TOOL_SCRIPTS], 1);
  EXPECT_EQ(n[NOTE_TOOL_ACTIVITIES], 1);
}

}  // namespace

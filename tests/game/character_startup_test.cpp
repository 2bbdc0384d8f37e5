// The character table as the game loads it at start-up: the demo table's entries are there in the
// first frame, by name and by checksum, their prop items are the item table's rows, they name the
// footstep set of the footstep table, the container callbacks are installed, and the run ends as
// usual. A guard made on the running game takes the demo skin and a body.
#include "app/gameplay_tables.h"
#include "app/stream2.h"
#include "base/hash.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/rig_instances.h"
#include "characters/character_containers.h"
#include "characters/character_table.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "weapons/item_table.h"

namespace {

constexpr int NOTE_CHARACTERS = 0, NOTE_PC_BY_NAME = 1, NOTE_PC_BY_CHECKSUM = 2, NOTE_PC_HIT_POINTS = 3,
              NOTE_GUARD_RIFLE = 4, NOTE_FOOTSTEPS = 5, NOTE_CALLBACKS = 6, NOTE_PC_BONES = 7, NOTE_PACKAGE_HOOK = 8,
              NOTE_CIVILIAN_TEAM = 9, NOTE_VURUREDO_TEAM = 10;

void note_characters(float) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  g_demo.notes[NOTE_CHARACTERS] = character_info_count();
  const character_info* pc = character_info_find("zvk_PC");
  g_demo.notes[NOTE_PC_BY_NAME] = pc ? 1 : 0;
  g_demo.notes[NOTE_PC_BY_CHECKSUM] = pc && character_info_find_by_crc(name_crc("ZVK_PC", 0)) == pc ? 1 : 0;
  g_demo.notes[NOTE_PC_HIT_POINTS] = pc ? pc->max_hit_points : -1;
  const character_info* guard = character_info_find("zvk_demo_guard");
  const item_info* rifle = item_info_find("rifle");
  g_demo.notes[NOTE_GUARD_RIFLE] = guard && guard->prop_count == 1 && guard->props[0].item_count == 1 && rifle &&
                                           guard->props[0].items[0].item == rifle
                                       ? 1
                                       : 0;
  const footstep_set* steps = footstep_set_find("default");
  g_demo.notes[NOTE_FOOTSTEPS] = steps && pc && pc->footsteps == steps && guard && guard->footsteps == steps ? 1 : 0;
  int bones = 0;
  for (int i = 0; pc && i < CHARACTER_BONE_COUNT; ++i) bones += pc->bones[i] >= 0;
  g_demo.notes[NOTE_PC_BONES] = bones;
  int installed = 0;
  for (int category : {HUMAN_STREAM_CATEGORY, PLAYER_STREAM_CATEGORY}) {
    const stream2_category* c = stream_category_get(category);
    installed += c && c->loaded == character_container_loaded && c->unloaded == character_container_unloaded;
  }
  g_demo.notes[NOTE_CALLBACKS] = installed;
  // The package load of the character table comes after the item table's.
  const gameplay_hook_list& tables = gameplay_hooks(GAMEPLAY_HOOK_TABLES_LOAD);
  int items = -1, characters = -1;
  for (int i = 0; i < tables.count; ++i) {
    if (std::strcmp(tables.hooks[i].name, "item table") == 0) items = i;
    if (std::strcmp(tables.hooks[i].name, "character table") == 0) characters = i;
  }
  g_demo.notes[NOTE_PACKAGE_HOOK] = items >= 0 && characters > items ? 1 : 0;
  const character_info* civilian = character_info_find("zvk_demo_civilian");
  const character_info* vururedo = character_info_find("zvk_demo_vururedo");
  g_demo.notes[NOTE_CIVILIAN_TEAM] = civilian ? civilian->team : -1;
  g_demo.notes[NOTE_VURUREDO_TEAM] = vururedo ? vururedo->team : -1;
}

class character_startup : public demo_game {};

TEST_F(character_startup, the_demo_table_is_loaded_by_the_first_frame) {
  const demo_result r = run(nullptr, 3, note_characters);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_CHARACTERS], 6)
      << "the player, the guard, the house's soldier, the civilian, the Vururedo and the officer";
  EXPECT_EQ(r.notes[NOTE_CIVILIAN_TEAM], TEAM_CIVILIAN);
  EXPECT_EQ(r.notes[NOTE_VURUREDO_TEAM], TEAM_VURUREDO);
  EXPECT_EQ(r.notes[NOTE_PC_BY_NAME], 1);
  EXPECT_EQ(r.notes[NOTE_PC_BY_CHECKSUM], 1);
  EXPECT_EQ(r.notes[NOTE_PC_HIT_POINTS], 500);
  EXPECT_EQ(r.notes[NOTE_GUARD_RIFLE], 1) << "the guard's prop item is the item table's \"rifle\"";
  EXPECT_EQ(r.notes[NOTE_FOOTSTEPS], 1) << "both characters name the footstep set \"default\"";
  EXPECT_EQ(r.notes[NOTE_PC_BONES], CHARACTER_BONE_COUNT) << "the ten bones of the demo skeleton";
  EXPECT_EQ(r.notes[NOTE_PACKAGE_HOOK], 1) << "a package's character table loads after its item table";
  EXPECT_EQ(r.notes[NOTE_CALLBACKS], 2) << "the container callbacks of the categories \"Human\" and \"Player\"";
}

// The demo guard in the headless game: the characters' shared container streams in with its rig
// instance, and a guard's character instance, made and streamed in on the running game's data
// beside the player start, attaches the demo humanoid's skin and takes a character body; streamed
// out and removed it gives everything back.
constexpr int GUARD_NOTE_SEEN = 0, GUARD_NOTE_CONTAINER = 1, GUARD_NOTE_RIG = 2, GUARD_NOTE_TEAM = 3,
              GUARD_NOTE_SKIN = 5, GUARD_NOTE_BODY = 6, GUARD_NOTE_RELEASED = 7, GUARD_NOTE_WORLD_HOOK = 8,
              GUARD_NOTE_FRAMES = 9;
constexpr int GUARD_WAIT_FRAMES = 20;

void note_demo_guard(float) {
  if (g_demo.notes[GUARD_NOTE_SEEN] || ++g_demo.notes[GUARD_NOTE_FRAMES] < GUARD_WAIT_FRAMES) return;
  g_demo.notes[GUARD_NOTE_SEEN] = 1;
  const character_info* info = character_info_find("zvk_demo_guard");
  stream2_container* container = info ? info->container : nullptr;
  g_demo.notes[GUARD_NOTE_CONTAINER] = container && stream2_container_state(container) == STREAM2_LOADED;
  g_demo.notes[GUARD_NOTE_RIG] = info && rig_instance_find(info->name, container) ? 1 : 0;
  // The local player holds an instance of its own all along.
  const int attached_before = anim_instances_attached_count();
  npc guard;
  guard.info = info;
  guard.position = vector3{33.0f, 10.0f, -30.0f};
  if (!info || !human_create_character_instance(&guard) || !human_stream_in_out(&guard, true)) return;
  g_demo.notes[GUARD_NOTE_TEAM] = guard.team;
  const human_instance* r = human_instance_of(&guard);
  g_demo.notes[GUARD_NOTE_SKIN] = r && r->anim && r->anim->has_skin && r->anim->skin ? 1 : 0;
  g_demo.notes[GUARD_NOTE_BODY] = r && r->has_body ? 1 : 0;
  human_stream_in_out(&guard, false);
  human_detach_all(&guard);
  g_demo.notes[GUARD_NOTE_RELEASED] =
      human_instance_of(&guard) == nullptr && anim_instances_attached_count() == attached_before;
  const gameplay_hook_list& world = gameplay_hooks(GAMEPLAY_HOOK_WORLD_LOAD);
  for (int i = 0; i < world.count; ++i)
    g_demo.notes[GUARD_NOTE_WORLD_HOOK] += std::strcmp(world.hooks[i].name, "humans") == 0;
}

class demo_character : public demo_game {};

TEST_F(demo_character, the_guards_container_loads_and_its_instance_takes_the_demo_skin_and_a_body) {
  const demo_result r = run(nullptr, GUARD_WAIT_FRAMES + 5, note_demo_guard);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[GUARD_NOTE_SEEN], 1);
  EXPECT_EQ(r.notes[GUARD_NOTE_CONTAINER], 1);
  EXPECT_EQ(r.notes[GUARD_NOTE_RIG], 1);
  EXPECT_EQ(r.notes[GUARD_NOTE_TEAM], 1) << "the table's VIZ";
  EXPECT_EQ(r.notes[GUARD_NOTE_SKIN], 1);
  EXPECT_EQ(r.notes[GUARD_NOTE_BODY], 1);
  EXPECT_EQ(r.notes[GUARD_NOTE_RELEASED], 1);
  EXPECT_EQ(r.notes[GUARD_NOTE_WORLD_HOOK], 1);
}

}  // namespace

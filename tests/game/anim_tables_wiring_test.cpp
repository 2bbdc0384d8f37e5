// The animation tables in the running demo game: the start-up step reads the demo tables, every
// entry of the demo humanoid's sets names a row, each demo clip has its row, the standard marker
// names resolve, and the trigger readers reach the audio stand-ins through the game's wiring.
#include <gtest/gtest.h>

#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_tables.h"
#include "services/audio_services.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int NOTE_SETS = 0, NOTE_ENTRIES = 1, NOTE_UNRESOLVED = 2, NOTE_CLIPS = 3, NOTE_MARKERS = 4, NOTE_TREES = 5,
              NOTE_FOOT_MARKERS = 6, NOTE_BASE_STATES = 7, NOTE_FOLEY = 8, NOTE_SEEN = 9;

const char* const DEMO_CLIPS[] = {"idle.anim",          "walk.anim",        "run.anim",     "sprint.anim",
                                  "jump_standing.anim", "land_normal.anim", "land_run.anim"};
const char* const ON_FOOT_STATES[] = {"stand",       "walk",        "run",           "sprint",
                                      "crouch",      "crouch walk", "walk left",     "run backpedal",
                                      "stand ready", "run ready",   "stand no ammo", "crouch walk no ammo"};

void note_tables(float) {
  if (g_demo.notes[NOTE_SEEN]) return;
  g_demo.notes[NOTE_SEEN] = 1;
  g_demo.notes[NOTE_SETS] = anim_set_count();
  g_demo.notes[NOTE_ENTRIES] = anim_set_entry_count();
  for (int group = 0; group < ANIM_GROUP_COUNT; ++group) {
    const anim_group_record* g = anim_group_get(group);
    for (int id = 0; id < ANIM_ID_COUNT; ++id) {
      if (g->count[id] == 0) continue;
      // An entry without a row is found with its count but gives -1.
      for (int set = 0; set < anim_set_count(); ++set) {
        int count = 0;
        if (anim_set_find_anim(group, set, id, &count) < 0 && count > 0) ++g_demo.notes[NOTE_UNRESOLVED];
      }
    }
  }
  for (const char* clip : DEMO_CLIPS) g_demo.notes[NOTE_CLIPS] += anim_action_info_find(clip) != nullptr;
  for (int i = 0; i < ANIM_STANDARD_MARKER_COUNT; ++i) g_demo.notes[NOTE_MARKERS] += anim_standard_marker(i) >= 0;
  g_demo.notes[NOTE_TREES] = anim_blend_tree_count();
  if (const anim_action_info* walk = anim_action_info_find("walk.anim"))
    g_demo.notes[NOTE_FOOT_MARKERS] = anim_marker_count(walk->anim_index);
  int base = anim_set_index(anim_set_find("demo_human"));
  for (const char* state : ON_FOOT_STATES)
    g_demo.notes[NOTE_BASE_STATES] += anim_set_find_anim(0, base, anim_state_from_name(state)) >= 0;
  int id = -1;
  g_demo.notes[NOTE_FOLEY] = audio_services_get().foley_get_id("foot_walk_default", &id) == 0 && id >= 0;
}

using anim_wiring_test = demo_game;

TEST_F(anim_wiring_test, the_demo_tables_load_at_start_up_and_resolve) {
  const demo_result r = run(nullptr, 2, note_tables);
  ASSERT_EQ(r.notes[NOTE_SEEN], 1);
  EXPECT_EQ(r.notes[NOTE_SETS], 5)
      << "the default set, the humans' set, the guard's own, the demo car's and the demo walker's";
  EXPECT_GT(r.notes[NOTE_ENTRIES], 321);
  EXPECT_EQ(r.notes[NOTE_UNRESOLVED], 0);
  EXPECT_EQ(r.notes[NOTE_CLIPS], 7);
  EXPECT_EQ(r.notes[NOTE_MARKERS], ANIM_STANDARD_MARKER_COUNT);
  EXPECT_EQ(r.notes[NOTE_TREES], 1);
  EXPECT_EQ(r.notes[NOTE_FOOT_MARKERS], 2);
  EXPECT_EQ(r.notes[NOTE_BASE_STATES], 12);
  EXPECT_EQ(r.notes[NOTE_FOLEY], 1);
}

}  // namespace

// The console forms of the captive, story, lookout and terrorize scripts: each writes its
// assignment (or the attack chance, clamped) and a bad argument changes nothing.
#include "ai/behaviours/scripted_console.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/behaviours/captives.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/lookout_saboteur.h"
#include "ai/behaviours/story_characters.h"
#include "ai/behaviours/terrorize.h"
#include "ai/npc_ai_info.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/ai/behaviour_bed.h"

namespace scripted_console_cases {
namespace {

using scripted_console_test = behaviour_bed::thinker_test;

// Command lines are run through the console one after another, and the character's assignment
// record or the global attack chance is read back after each. Both tables depend on their order,
// because a refused line is expected to leave what the line before it wrote.
TEST_F(scripted_console_test, each_command_writes_its_assignment_and_a_bad_argument_changes_nothing) {
  ASSERT_TRUE(scripted_console_register());
  ASSERT_TRUE(scripted_console_register()) << "a second call does nothing";
  npc* post = thinker({5.0f, 0.0f, 0.0f}, "guard");
  ASSERT_NE(post, nullptr);
  // The commands take characters as handles written in decimal.
  const std::string me = std::to_string(n_->handle), there = std::to_string(post->handle);
  struct command_case {
    std::string line;
    int32_t kind;
    int32_t parameter;
  };
  // The two refused lookout lines expect 20 because the accepted line before them stored it;
  // placed first, they would have to expect something else.
  const command_case cases[] = {
      {"spawn_trapped_npc " + me, CUSTOM_KIND_TRAPPED_BUILDING, 0},
      {"player_free_trapped_npc " + me, CUSTOM_KIND_TRAPPED_BUILDING, 1},
      {"spawn_trapped_npc " + me + " jail", CUSTOM_KIND_TRAPPED_JAIL, 0},
      {"custom_action_wounded_follow " + me, CUSTOM_KIND_FOLLOW_WOUNDED, -1},
      {"old_coot_tell_story " + me, CUSTOM_KIND_OLD_COOT_RAMBLE, -1},
      {"spawn_vururedo_lookout " + me + " " + there + " 20", CUSTOM_KIND_LOOKOUT, 20},
      {"spawn_vururedo_lookout " + me + " " + there + " 5000", CUSTOM_KIND_LOOKOUT, 20},  // refused
      {"spawn_vururedo_lookout nobody " + there + " 20", CUSTOM_KIND_LOOKOUT, 20},        // refused
  };
  for (const command_case& c : cases) {
    console_execute(c.line.c_str());
    EXPECT_EQ(n_->ai_info->scripted_mode, c.kind) << c.line;
    EXPECT_EQ(n_->ai_info->scripted_value, c.parameter) << c.line;
  }
  // Checked after the refused lines as well, so it also shows that they left the lookout's post
  // alone.
  EXPECT_EQ(n_->ai_info->scripted_object, post->handle);
  EXPECT_NE(n_->human_flags[0] & HUMAN_F0_PROTECTED, 0u) << "a lookout is protected";
  struct chance_case {
    const char* line;
    int32_t stored;
  };
  // 150 and -5 are cut to 100 and 0. The word and the missing argument then both leave the 40
  // written just before them, so neither is read as 0.
  for (const chance_case& c : {chance_case{"orders_terrorize_attack_chance 150", 100},
                               {"orders_terrorize_attack_chance -5", 0},
                               {"orders_terrorize_attack_chance 40", 40},
                               {"orders_terrorize_attack_chance many", 40},
                               {"orders_terrorize_attack_chance", 40}}) {
    console_execute(c.line);
    EXPECT_EQ(terrorize_attack_chance(), c.stored) << c.line;
  }
  // The chance is one global value, put back to 0 so that later tests do not inherit 40.
  terrorize_set_attack_chance(0);
}

}  // namespace
}  // namespace scripted_console_cases

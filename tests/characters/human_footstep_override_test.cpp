// Scripted footstep overrides: an action of the footstep group (1024) whose clip has foot markers
// sets the feet down at its own markers, the running sub-state makes the step heard, and the
// locomotion markers are not read while it plays. An action of that group without foot markers
// leaves the locomotion steps as they are.
#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"

#include "characters/ai_services.h"
#include "characters/anim/anim_lib.h"
#include "characters/footsteps.h"
#include "characters/human_anim.h"
#include "characters/human_footsteps.h"
#include "characters/player.h"
#include "characters/stimuli.h"
#include "services/audio_services.h"
#include "tests/characters/equipment_fixture.h"

namespace {

constexpr int FOOTSTEP_GROUP = 1024;
constexpr int LEFT_FRAME = 8;    // frames at 30 per second of the 30-frame clip
constexpr int RIGHT_FRAME = 20;  // frames at 30 per second

int g_sounds = 0;
int g_locomotion_reads = 0;

class footstep_override : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    load({{"s\\steps.anim", 60}, {"s\\wave.anim", 60}, {"demo_stand.anim", 60}},
         default_group("", set_id("Action", "turn left walk", "s\\steps.anim") +
                               set_id("Action", "turn right walk", "s\\wave.anim")),
         "", "", demo_anim_set_record());
    const int left = anim_marker_name_add("left-foot");
    const int right = anim_marker_name_add("right-foot");
    ASSERT_GE(anim_marker_add(lib("s\\steps.anim"), left, LEFT_FRAME), 0);
    ASSERT_GE(anim_marker_add(lib("s\\steps.anim"), right, RIGHT_FRAME), 0);
    anim_marker_names_resolve();
    g_sounds = g_locomotion_reads = 0;
    footstep_hooks_reset();
    character_ai_services_reset();
    audio_services_reset();
    footstep_hooks& f = footstep_hooks_get();
    audio_services_get().foley_play_at = [](int, const human*) { ++g_sounds; };
    f.ground_material = [](const human*) { return -1; };
    f.locomotion_markers = [](const human*, human_foot_markers* m) {
      ++g_locomotion_reads;
      m->left_down = 1.0f;
      m->right_down = 2.0f;
      m->cycle_frames = 30.0f;
      m->frame = 0.0f;
      m->sub_state = 1;
      return true;
    };
    set_.walk_foley = set_.run_foley = 5;
    npc_sound_info_queue_clear();
  }
  void TearDown() override {
    for (human* h : animated_) human_anim_attach(h, nullptr);
    footstep_hooks_reset();
    character_ai_services_reset();
    audio_services_reset();
    npc_sound_info_queue_clear();
    local_player_set_handle(OBJECT_HANDLE_NONE);
    equipment_test::TearDown();
  }

  // The local player, animated by the fixture's controller and stepping with the test's set.
  player* walker() {
    player* p = make_player();
    if (!p) return nullptr;
    EXPECT_TRUE(human_anim_attach(p, c_));
    animated_.push_back(p);
    local_player_set_handle(p->handle);
    info_ = *p->info;
    info_.footsteps = &set_;
    p->info = &info_;
    return p;
  }
  int footstep_noises() {
    int n = 0;
    while (npc_sound_info* s = npc_sound_info_queue_take()) n += s->kind == NPC_SOUND_FOOTSTEPS;
    return n;
  }

  std::vector<human*> animated_;
  footstep_set set_;
  character_info info_;
};

TEST_F(footstep_override, the_actions_foot_markers_set_the_feet_down_and_mute_the_locomotion_markers) {
  struct gait_case {
    int sub_state;
    int noises;  // only a running or sprinting step is heard
  };
  for (const gait_case& g : {gait_case{1, 0}, gait_case{LOCOMOTION_SUB_STATE_RUN, 2}}) {
    player* p = walker();
    ASSERT_NE(p, nullptr);
    p->action_sub_state = g.sub_state;
    g_sounds = g_locomotion_reads = 0;
    ASSERT_GE(anim_play_action(c_, anim_action_from_name("turn left walk"), FOOTSTEP_GROUP, 0, 1.0f, 1.0f), 0);
    int left_at = -1, right_at = -1, noises = 0;
    for (int f = 1; f <= 26; ++f) {
      frame();
      human_update_footsteps(p);
      if (left_at < 0 && p->footsteps.foot_state == FOOT_LEFT_DOWN) left_at = f;
      if (right_at < 0 && p->footsteps.foot_state == FOOT_RIGHT_DOWN) right_at = f;
      noises += footstep_noises();
      game_clock_advance(200000, 200000);  // past the noise's 500 ms interval between the two steps
    }
    EXPECT_NEAR(left_at, LEFT_FRAME, 1) << g.sub_state;
    EXPECT_NEAR(right_at, RIGHT_FRAME, 1) << g.sub_state;
    EXPECT_EQ(g_sounds, 2) << "one sound per marker";
    EXPECT_EQ(g_locomotion_reads, 0) << "the locomotion markers are not read while the override plays";
    EXPECT_EQ(noises, g.noises) << g.sub_state;
    anim_stop_action(anim_action_from_name("turn left walk"), c_, 0);
    frames(2);
  }
}

TEST_F(footstep_override, an_action_of_the_group_without_foot_markers_leaves_the_locomotion_steps) {
  player* p = walker();
  ASSERT_NE(p, nullptr);
  ASSERT_GE(anim_play_action(c_, anim_action_from_name("turn right walk"), FOOTSTEP_GROUP, 0, 1.0f, 1.0f), 0);
  frame();
  human_update_footsteps(p);
  EXPECT_EQ(g_locomotion_reads, 1);
}

}  // namespace
